# citations: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
# The "@" skill mention, note lookup for citations, the history list and the model menu.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/skill_mention.cpp core/note_resolver.cpp core/model_menu_entries.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_notes_core hz_flashcards_core hz_ai_core)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/skill_mention_popup.cpp ui/model_menu.cpp ui/chat_history_list.cpp
  ui/note_navigator.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_kit_ui hz_engine_ui hz_seams_ui)
