# studio3: the studio's 测验 and 闪卡 dialogs and their openers.
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/studio_set_dialog.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_kit_ui hz_quiz_ui)
