# Notebook records and the store over a scripted content API: serialised changes, the cloud
# merge, folders and deletion.
hz_test(assistant_notebooks_test SOURCES core/notebook_store_test.cpp LIBS hz_assistant_area hz_notes_fixture
  LABELS unit)
# One account's notebooks on two computers against the stand-in.
hz_test(assistant_notebooks_cloud_test SOURCES core/notebook_cloud_test.cpp
  LIBS hz_assistant_area hz_notes_fixture hz_backend_harness LABELS integration)
# The web source fetcher against pages and video endpoints served on this computer.
hz_test(assistant_web_fetcher_test SOURCES core/web_source_fetcher_test.cpp LIBS hz_assistant_area PkgConfig::HTTPLIB
  LABELS unit)
