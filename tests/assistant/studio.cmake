# studio tests.
# The studio's text runs against the AI stand-in, and the pane's rules.
hz_test(assistant_studio_test SOURCES core/studio_runs_test.cpp
  LIBS hz_assistant_area hz_backend_harness LABELS integration)
# The pane and the artifact viewer driven offscreen over the stand-in.
hz_test(assistant_studio_ui_test UI SOURCES ui/studio_pane_test.cpp
  LIBS hz_assistant_area_ui hz_backend_harness LABELS ui integration)
# The studio inside the 芮可 tab a window registers.
hz_test(assistant_studio_wiring_test UI SOURCES ui/studio_pane_wiring_test.cpp LIBS hz_assistant_area_ui hz_ai_core
  LABELS ui)
