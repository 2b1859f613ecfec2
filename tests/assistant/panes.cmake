# panes tests.
# The pane's rules: split clamps, type tiles, headers, the link rule, file types, pasted
# titles and the mind-map picker's keys, subjects, filter and refresh merge.
hz_test(assistant_panes_test SOURCES core/source_adding_test.cpp LIBS hz_assistant_area LABELS unit)
# The left pane and the add-source flows driven offscreen over the stand-in's notebook routes,
# a link served on this computer and mind maps of the note store.
hz_test(assistant_panes_ui_test UI SOURCES ui/workspace_left_pane_test.cpp ui/add_source_flows_test.cpp
  LIBS hz_assistant_area_ui hz_notes_fixture hz_backend_harness PkgConfig::HTTPLIB LABELS ui integration)
# The pane inside the 芮可 tab a window registers.
hz_test(assistant_panes_wiring_test UI SOURCES ui/workspace_pane_wiring_test.cpp LIBS hz_assistant_area_ui hz_ai_core
  LABELS ui)
