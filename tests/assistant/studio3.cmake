# studio3 tests.
# The studio's 闪卡 and 测验 dialog driven offscreen.
hz_test(assistant_studio3_ui_test UI SOURCES ui/studio_set_dialog_test.cpp LIBS hz_assistant_ui LABELS ui)
# The buttons and quiz links inside the 芮可 tab a window registers.
hz_test(assistant_studio3_wiring_test UI SOURCES ui/studio3_wiring_test.cpp LIBS hz_assistant_ui hz_ai_core LABELS ui)
