# studio2: the studio's flashcard and quiz runs, quick notes and suggested-question chips.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/studio_cards_quiz.cpp core/studio_cards_quiz_wiring.cpp core/quick_notes.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_flashcards_core hz_quiz_core hz_notes_core)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/quick_note_dialog.cpp ui/suggested_questions.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_kit_ui)
