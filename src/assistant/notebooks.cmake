# Notebooks (study spaces) and their store with its cloud mirror; the web source fetcher
# with its small HTML reader.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/notebook.cpp core/notebook_service.cpp core/html_document.cpp
  core/web_source_fetcher.cpp)
