# studio: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
# The studio pane, its text generators and the artifact viewers.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/studio_runs.cpp)
list(APPEND HZ_ASSISTANT_UI_SOURCES ui/studio_pane.cpp ui/artifact_viewers.cpp ui/studio_pane_wiring.cpp)
list(APPEND HZ_ASSISTANT_UI_DEPS hz_richtext_ui hz_kit_ui hz_engine hz_engine_ui hz_accounts_ui hz_ai_core hz_seams)
