#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "console.h"

namespace {

// Asks the user's locale only for a terminal, and sets it back at once: nothing else in the
// programs may depend on the locale.
bool terminal_reads_utf8(std::FILE* stream) {
  if (isatty(fileno(stream)) != 1 || std::setlocale(LC_CTYPE, "") == nullptr) {
    return false;
  }
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace

bool print_line(std::FILE* stream, const char* text) {
  return std::fputs(text, stream) >= 0 && std::fputc('\n', stream) != EOF;
}

bool print_japanese_line(std::FILE* stream, const JapaneseText& text) {
  return print_line(stream, terminal_reads_utf8(stream) ? text.utf8 : text.shift_jis);
}

void keep_own_console_window_open() {}
