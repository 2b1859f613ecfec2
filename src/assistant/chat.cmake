# chat: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
# The chat turn and its texts, the saved sessions, the follow-up quiz, the skills.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/assistant_chat.cpp core/assistant_chat_texts.cpp core/assistant_sessions.cpp
  core/assistant_followup_quiz.cpp core/quiz_sets.cpp core/assistant_chat_wiring.cpp core/skill_engine.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_ai_core hz_quiz_core hz_notes_core hz_platform)
