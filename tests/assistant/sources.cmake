# sources tests.
