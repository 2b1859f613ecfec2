# notebooks tests.
