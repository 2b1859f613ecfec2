# chat tests.
