# studio tests.
# The studio's text runs against the AI stand-in, and the pane's rules.
hz_test(assistant_studio_test SOURCES core/studio_runs_test.cpp
  LIBS hz_assistant_core hz_backend_harness LABELS integration)
