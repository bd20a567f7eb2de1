// A library with a reference nothing resolves.
extern "C" int TaktorTestNowhere();
extern "C" __attribute__((visibility("default"))) int TaktorTestUnresolved() {
  return TaktorTestNowhere();
}
