# page tests.
