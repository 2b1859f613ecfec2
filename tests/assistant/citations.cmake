# citations tests.
