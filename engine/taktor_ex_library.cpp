// libTaktorEx.so is made of the engine's static libraries, linked whole; this file only gives
// the shared library a translation unit of its own.
#include "taktor/taktor_ex.h"
