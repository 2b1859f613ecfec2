# studio: appends to HZ_ASSISTANT_CORE_SOURCES / HZ_ASSISTANT_UI_SOURCES (and their _DEPS).
# The studio pane, its text generators and the artifact viewers.
list(APPEND HZ_ASSISTANT_CORE_SOURCES core/studio_runs.cpp)
