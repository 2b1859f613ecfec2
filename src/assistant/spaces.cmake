# spaces: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
# The subject spaces, their switcher and the workspace's top bar.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/subject_spaces.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_notes_core hz_flashcards_core hz_accounts_core hz_platform)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/subject_space_switcher.cpp ui/workspace_top_bar.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_kit_ui hz_engine_ui hz_ai_ui)
