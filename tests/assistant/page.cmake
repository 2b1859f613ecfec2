# page tests.
# The citation links of the answer cards and their targets.
hz_test(assistant_chat_markup_test SOURCES core/chat_markup_test.cpp LIBS hz_assistant_area LABELS unit)
# The assistant page driven offscreen over the stand-in's chat: sending, answers and their
# citation links and actions, attachments, the skill chip, the layouts and remembered widths.
hz_test(assistant_page_ui_test UI SOURCES ui/tovik_chat_test.cpp ui/tovik_composer_test.cpp ui/tovik_layout_test.cpp
  LIBS hz_assistant_area_ui hz_backend_harness LABELS ui integration)
# The 芮可 tab as a window registers and builds it.
hz_test(assistant_ui_test UI SOURCES ui/assistant_ui_test.cpp LIBS hz_assistant_area_ui hz_ai_core LABELS ui)
