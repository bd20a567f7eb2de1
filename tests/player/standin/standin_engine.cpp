// A stand-in engine library for the binding tests: it reports the API version it was built with
// (STANDIN_VERSION), and each of its other exports answers with its place in the engine's table
// (TaktorOpen 2 ... TaktorOutGetDevCaps 14), so that a test sees which export a slot holds.
// Built without TaktorGetAPIVersion when STANDIN_WITHOUT_VERSION is defined.
#include "taktor/taktor_ex.h"

extern "C" {

#ifndef STANDIN_WITHOUT_VERSION
TAKTOR_API uint16_t TaktorGetAPIVersion(void) {
  return STANDIN_VERSION;
}
#endif
TAKTOR_API int16_t TaktorOpen(uint16_t, uint16_t) {
  return 2;
}
TAKTOR_API int16_t TaktorClose(uint16_t) {
  return 3;
}
TAKTOR_API int16_t TaktorLoad(uint16_t, const char*) {
  return 4;
}
TAKTOR_API int16_t TaktorStop(uint16_t, int16_t) {
  return 5;
}
TAKTOR_API int16_t TaktorPlay(uint16_t, const int16_t*, int16_t) {
  return 6;
}
TAKTOR_API int16_t TaktorPause(uint16_t) {
  return 7;
}
TAKTOR_API int16_t TaktorGetWord(uint16_t, uint16_t, uint16_t*) {
  return 8;
}
TAKTOR_API int16_t TaktorSetWord(uint16_t, uint16_t, uint16_t) {
  return 9;
}
TAKTOR_API int16_t TaktorGetLong(uint16_t, uint16_t, void*) {
  return 10;
}
TAKTOR_API int16_t TaktorSetLong(uint16_t, uint16_t, uint32_t) {
  return 11;
}
TAKTOR_API int16_t TaktorStatus(uint16_t) {
  return 12;
}
TAKTOR_API int16_t TaktorOutGetNumDevs(uint16_t, int16_t*) {
  return 13;
}
TAKTOR_API int16_t TaktorOutGetDevCaps(uint16_t, TaktorDeviceRecord*, uint16_t) {
  return 14;
}
}
