# spaces tests.
# The subject spaces over an in-memory notebook list and over the real note and card stores.
hz_test(assistant_spaces_test SOURCES core/subject_spaces_test.cpp
  LIBS hz_assistant_area hz_notes_fixture hz_flashcards_core LABELS unit)
# The top bar and the space switcher, driven offscreen.
hz_test(assistant_spaces_ui_test UI SOURCES ui/workspace_top_bar_test.cpp ui/subject_space_switcher_test.cpp
  LIBS hz_assistant_area_ui hz_notes_fixture LABELS ui)
