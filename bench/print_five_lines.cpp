// Prints the five lines of a typical v2gen run, as v2gen/messages.h lists them, and does nothing
// else.
#include <cstdio>

#include "messages.h"

int main() {
  for (const char* line : typical_run_lines) {
    std::puts(line);
  }
  return 0;
}
