# studio2 tests.
# The studio's flashcard and quiz runs and quick notes against the AI stand-in, with the
# account's real card store, quiz bank and note store.
hz_test(assistant_studio2_test SOURCES core/studio_cards_quiz_test.cpp
  LIBS hz_assistant_area hz_notes_fixture hz_accounts_core hz_backend_harness LABELS integration)
# The quick-note dialog over the real sources service, and the suggested-question chips.
hz_test(assistant_studio2_ui_test UI SOURCES ui/quick_note_dialog_test.cpp LIBS hz_assistant_area_ui LABELS ui)
