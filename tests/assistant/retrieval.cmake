# retrieval tests: citation numbers, subjects, the local textbook library and the backend
# client with a fake transport; the stand-in's notebook and retrieval routes, and the client
# against them.
set(HZ_RETRIEVAL_TEST_DATA "${CMAKE_CURRENT_SOURCE_DIR}/core/data")
hz_test(assistant_retrieval_integration_test
  SOURCES core/rag_standin_test.cpp ${PROJECT_SOURCE_DIR}/tests/backend/standin_fixture.cpp
  LIBS hz_assistant_core hz_backend_harness LABELS integration)
target_compile_definitions(assistant_retrieval_integration_test PRIVATE HZ_RETRIEVAL_TEST_DATA="${HZ_RETRIEVAL_TEST_DATA}")
