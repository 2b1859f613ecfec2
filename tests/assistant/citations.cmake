# citations tests.
# The mention rule, keyword refinement and model menu entries; note lookup over a real note store.
hz_test(assistant_citations_test SOURCES core/skill_mention_test.cpp core/note_resolver_test.cpp
  core/model_menu_entries_test.cpp LIBS hz_assistant_area hz_notes_fixture hz_accounts_core LABELS unit)
# The popup, model menu, history list and note navigation, driven offscreen.
hz_test(assistant_citations_ui_test UI SOURCES ui/skill_mention_popup_test.cpp ui/model_menu_test.cpp
  ui/chat_history_list_test.cpp ui/note_navigator_test.cpp LIBS hz_assistant_area_ui hz_notes_fixture LABELS ui)
# The same widgets bound to a real chat over the AI stand-in.
hz_test(assistant_citations_chat_test UI SOURCES ui/citations_chat_test.cpp
  LIBS hz_assistant_area_ui hz_accounts_core hz_backend_harness LABELS ui integration)
