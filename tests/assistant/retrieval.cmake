# retrieval tests.
