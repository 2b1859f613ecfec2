# citations tests.
# The mention rule, keyword refinement and model menu entries; note lookup over a real note store.
hz_test(assistant_citations_test SOURCES core/skill_mention_test.cpp core/note_resolver_test.cpp
  core/model_menu_entries_test.cpp LIBS hz_assistant_core hz_notes_fixture LABELS unit)
# The popup, model menu, history list and note navigation, driven offscreen.
