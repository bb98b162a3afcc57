// Prints the five lines of a typical v2gen run and does nothing else.
#include <cstdio>

#include "messages.h"

int main() {
  std::puts(banner_title);
  std::puts(banner_purpose.shift_jis);
  std::puts(banner_requirement.shift_jis);
  std::puts(banner_files);
  std::puts(success_line);
  return 0;
}
