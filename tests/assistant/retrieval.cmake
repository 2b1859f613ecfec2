# retrieval tests: passages as JSON, citation numbers, subjects, the local textbook library and
# the backend client with a fake transport; the stand-in's notebook and retrieval routes.
set(HZ_RETRIEVAL_TEST_DATA "${CMAKE_CURRENT_SOURCE_DIR}/core/data")
hz_test(assistant_retrieval_test SOURCES core/retrieval_test.cpp core/rag_service_test.cpp
  LIBS hz_assistant_area hz_app_core LABELS unit)
hz_test_target(assistant_retrieval_test program)
target_compile_definitions(${program} PRIVATE HZ_RETRIEVAL_TEST_DATA="${HZ_RETRIEVAL_TEST_DATA}")
hz_test(assistant_retrieval_integration_test
  SOURCES core/rag_standin_test.cpp ${PROJECT_SOURCE_DIR}/tests/backend/standin_fixture.cpp
  LIBS hz_assistant_area hz_backend_harness LABELS integration)
hz_test_target(assistant_retrieval_integration_test program)
target_compile_definitions(${program} PRIVATE HZ_RETRIEVAL_TEST_DATA="${HZ_RETRIEVAL_TEST_DATA}")
