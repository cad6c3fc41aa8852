/* A tiny library for the loader tests. */
int tessel_fake_answer(void) { return 42; }
