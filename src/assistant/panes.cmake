# panes: the workspace's left pane (history, sources, preview), the narrow tab bar and the
# add-source dialog with its four flows.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/source_adding.cpp core/workspace_sources.cpp)
list(APPEND HZ_ASSISTANT_CORE_DEPS hz_kit_core)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/workspace_left_pane.cpp ui/add_source_dialog.cpp ui/workspace_pane_wiring.cpp
  ui/lazy_row_list.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_kit_ui)
