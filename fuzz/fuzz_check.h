#pragma once
// The fuzz targets' one assertion: names the broken invariant, then stops the run so that
// libFuzzer keeps the input that broke it (plain assert vanishes in an NDEBUG build).
#include <cstdio>

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                \
    }                                                                                  \
  } while (0)
