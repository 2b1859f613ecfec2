# sources: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/chunk_index.cpp core/notebook_sources.cpp core/notebook_chunk_retrieval.cpp
  core/sources_area.cpp
  core/studio_content.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_ai_core hz_notes_core hz_net)
