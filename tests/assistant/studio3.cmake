# studio3 tests.
# The studio's 闪卡 and 测验 dialog driven offscreen.
hz_test(assistant_studio3_ui_test UI SOURCES ui/studio_set_dialog_test.cpp LIBS hz_assistant_area_ui LABELS ui)
# The buttons and quiz links inside the 芮可 tab a window registers.
hz_test(assistant_studio3_wiring_test UI SOURCES ui/studio3_wiring_test.cpp LIBS hz_assistant_area_ui hz_ai_core LABELS ui)
# Runs started from the studio pane's own buttons in a signed-in window, against the stand-in:
# what the banner, the stores, the pane and the viewer then show; failures and closing mid-run.
hz_test(assistant_studio3_runs_test UI SOURCES ui/studio_runs_from_pane_test.cpp
  LIBS hz_assistant_area_ui hz_ai_core hz_app_core hz_notes_fixture hz_accounts_core hz_backend_harness LABELS ui integration)
