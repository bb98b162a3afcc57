// Linked into programs that carry the C++ runtime inside them, where the C library is 2.38 or
// newer. Its headers turn strtoul into __isoc23_strtoul (C23 also reads "0b" numbers), so a C++
// runtime built against them asks the C library for that name, which only 2.38 and later have:
// the programs would not start on Debian 12 (2.36). The runtime reads a tunable from the
// environment with it, where both spellings read alike, so the name leads to the older function.
#undef _GNU_SOURCE
#include <stdlib.h>

// Declared here: the headers declare the name only for C23 (or give strtoul an alias of it).
extern "C" unsigned long __isoc23_strtoul(const char* text, char** end, int base);
extern "C" unsigned long __isoc23_strtoul(const char* text, char** end, int base) {
  return strtoul(text, end, base);
}
