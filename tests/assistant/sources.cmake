# sources tests.
# The chunk index, its ranking and the notebook passages of a turn; the sources of a notebook
# (text, mind maps, queued files, removal, the cloud copy) and the studio's text, with fakes.
hz_test(assistant_sources_test SOURCES core/chunk_index_test.cpp core/notebook_sources_test.cpp
  core/studio_content_test.cpp LIBS hz_assistant_area LABELS unit)
# Picked PDF and Word files through the stand-in's parse route.
hz_test(assistant_sources_parse_test SOURCES core/notebook_sources_parse_test.cpp
  LIBS hz_assistant_area hz_backend_harness PkgConfig::LIBZIP LABELS integration)
# The area's wiring over an engine's own notebook store.
hz_test(assistant_sources_wiring_test SOURCES core/sources_wiring_test.cpp LIBS hz_assistant_area hz_notes_fixture
  LABELS unit)
