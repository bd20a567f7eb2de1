// A library whose dependency lies out of the loader's reach.
extern "C" int TaktorTestHidden();
extern "C" __attribute__((visibility("default"))) int TaktorTestNeedsHidden() {
  return TaktorTestHidden() + 1;
}
