#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ascii.h"
#include "console.h"

namespace {

// The locale that the user's environment names for characters, as setlocale would pick it (the
// first of the variables that is set and not empty), but read from its name alone: a UTF-8 locale
// that is not installed still means a UTF-8 terminal.
bool environment_names_utf8() {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(variable);
    if (locale != nullptr && *locale != '\0') {
      break;
    }
  }
  if (locale == nullptr) {
    return false;
  }
  // language_TERRITORY.codeset@modifier: the codeset, with case and dashes as anyone spells them.
  const char* expected = "utf8";
  for (const char* at = std::strchr(locale, '.'); at != nullptr && *++at != '\0' && *at != '@';) {
    if (*at != '-' && *at != '_' && ascii_lower(*at) != *expected++) {
      return false;
    }
  }
  return std::strchr(locale, '.') != nullptr && *expected == '\0';
}

// Asked once for each stream: a stream does not change what it goes to while a program runs.
bool is_terminal(std::FILE* stream) {
  static std::FILE* asked[2] = {};
  static bool answers[2] = {};
  for (int at = 0; at < 2; ++at) {
    if (asked[at] == stream) {
      return answers[at];
    }
    if (asked[at] == nullptr) {
      asked[at] = stream;
      answers[at] = isatty(fileno(stream)) == 1;
      return answers[at];
    }
  }
  return isatty(fileno(stream)) == 1;
}

bool terminal_reads_utf8(std::FILE* stream) {
  return is_terminal(stream) && environment_names_utf8();
}

// A terminal takes control characters as commands (ESC starts a sequence that can clear the
// screen or retitle the window), so each one in a line, C0, DEL and C1, shows as '?'. C1 is two
// bytes in UTF-8, and a byte of its own in the 8-bit sets.
bool write_shown_on_terminal(std::FILE* stream, const char* text, bool utf8) {
  for (const char* at = text; *at != '\0'; ++at) {
    auto byte = static_cast<unsigned char>(*at);
    bool c1 = false;
    if (utf8 && byte == 0xC2 && static_cast<unsigned char>(at[1]) >= 0x80 &&
        static_cast<unsigned char>(at[1]) <= 0x9F) {
      c1 = true;
      ++at;
    } else if (!utf8 && byte >= 0x80 && byte <= 0x9F) {
      c1 = true;
    }
    if (std::fputc(byte < 0x20 || byte == 0x7F || c1 ? '?' : *at, stream) == EOF) {
      return false;
    }
  }
  return true;
}

bool write_line_as_is(std::FILE* stream, const char* text) {
  return std::fputs(text, stream) >= 0 && std::fputc('\n', stream) != EOF;
}

}  // namespace

bool print_line(std::FILE* stream, std::initializer_list<const char*> parts) {
  bool terminal = is_terminal(stream);
  bool utf8 = terminal && environment_names_utf8();
  for (const char* part : parts) {
    if (terminal ? !write_shown_on_terminal(stream, part, utf8) : std::fputs(part, stream) < 0) {
      return false;
    }
  }
  return std::fputc('\n', stream) != EOF;
}

bool print_japanese_line(std::FILE* stream, const JapaneseText& text) {
  return write_line_as_is(stream, terminal_reads_utf8(stream) ? text.utf8 : text.shift_jis);
}

void keep_own_console_window_open() {}
