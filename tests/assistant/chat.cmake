# chat tests.
# The session order, modes, skills and model entries; the chat turn, sessions and follow-up
# quiz against the AI stand-in, with retrieval and notebooks faked.
hz_test(assistant_chat_unit_test SOURCES core/assistant_chat_unit_test.cpp LIBS hz_assistant_area LABELS unit)
hz_test(assistant_chat_test SOURCES core/assistant_chat_test.cpp
  LIBS hz_assistant_area hz_notes_fixture hz_accounts_core hz_backend_harness LABELS integration)
