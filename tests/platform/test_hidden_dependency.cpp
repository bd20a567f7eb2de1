// A library the loader cannot find on its own.
extern "C" __attribute__((visibility("default"))) int TaktorTestHidden() {
  return 7;
}
