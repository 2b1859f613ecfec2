# retrieval: passages, citation numbers, the backend retrieval client and the textbook library.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/source_chunk.cpp core/source_refs.cpp core/rag_service.cpp
  core/textbook_rag.cpp)
