#include <io.h>
#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "console.h"
#include "utf16.h"

namespace {

// The stream's console, or nullptr when it goes to a file, a pipe or nowhere.
HANDLE console_of(std::FILE* stream) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

bool is_control(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// The C runtime would convert through its own locale and garble anything outside ASCII, so the
// line goes to the console as UTF-16, after whatever the stream still holds, a piece at a time
// through a buffer of its own. A console that takes escape sequences would obey control
// characters in a name, so each one shows as '?'.
class ConsoleLine {
 public:
  explicit ConsoleLine(HANDLE console) : console_(console) {}

  void add(const char* text) {
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
      if (used_ + max_utf16_units > std::size(units_)) {
        write_out();
      }
      std::size_t added = put_utf16(next_from_utf8(text, length, at), units_ + used_);
      for (std::size_t unit = used_; unit < used_ + added; ++unit) {
        if (is_control(units_[unit])) {
          units_[unit] = u'?';
        }
      }
      used_ += added;
    }
  }

  bool end() {
    add_raw(u'\r');
    add_raw(u'\n');
    write_out();
    return written_;
  }

 private:
  void add_raw(char16_t unit) {
    if (used_ == std::size(units_)) {
      write_out();
    }
    units_[used_++] = unit;
  }

  void write_out() {
    DWORD written = 0;
    written_ = written_ &&
               WriteConsoleW(console_, units_, static_cast<DWORD>(used_), &written, nullptr) &&
               written == used_;
    used_ = 0;
  }

  HANDLE console_;
  char16_t units_[256];
  std::size_t used_ = 0;
  bool written_ = true;
};

bool write_console(std::FILE* stream, HANDLE console, std::initializer_list<const char*> parts) {
  std::fflush(stream);
  ConsoleLine line(console);
  for (const char* part : parts) {
    line.add(part);
  }
  return line.end();
}

// The ANSI code page is what other Windows programs expect in a file or pipe. Characters that it
// lacks become '?', one for each character (a pair of UTF-16 units is one): with best fit they
// would become look-alikes, and so another text. Code page 65001 is UTF-8 itself, which
// WideCharToMultiByte would refuse with WC_NO_BEST_FIT_CHARS: the text goes out as it is.
bool write_ansi(std::FILE* stream, const char* text) {
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8) {
    return std::fputs(text, stream) >= 0;
  }
  const std::size_t length = std::strlen(text);
  for (std::size_t at = 0; at < length;) {
    char16_t units[max_utf16_units];
    std::size_t count = put_utf16(next_from_utf8(text, length, at), units);
    char bytes[16];
    BOOL defaulted = FALSE;
    int size = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS,
                                   reinterpret_cast<const wchar_t*>(units), static_cast<int>(count),
                                   bytes, sizeof bytes, nullptr, &defaulted);
    bool shown = size > 0 && !defaulted;
    if (std::fwrite(shown ? bytes : "?", 1, shown ? static_cast<std::size_t>(size) : 1, stream) ==
        0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool print_line(std::FILE* stream, std::initializer_list<const char*> parts) {
  HANDLE console = console_of(stream);
  if (console != nullptr) {
    return write_console(stream, console, parts);
  }
  for (const char* part : parts) {
    if (!write_ansi(stream, part)) {
      return false;
    }
  }
  return std::fputc('\n', stream) != EOF;
}

bool print_japanese_line(std::FILE* stream, const JapaneseText& text) {
  HANDLE console = console_of(stream);
  return console != nullptr
             ? write_console(stream, console, {text.utf8})
             : std::fputs(text.shift_jis, stream) >= 0 && std::fputc('\n', stream) != EOF;
}

namespace {

// A console window that a person can see and that was made for this program alone: after a double
// click in Explorer, not in a Command Prompt (which shares the console), not in a run started
// with CREATE_NO_WINDOW by a launcher or a scheduled task (no window to see, nobody to press a
// key), and never with a stream redirected.
bool own_visible_console_window() {
  DWORD processes[2];
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  HWND window = GetConsoleWindow();
  return window != nullptr && IsWindowVisible(window) && GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(input, &mode) && console_of(stdout) != nullptr &&
         console_of(stderr) != nullptr;
}

}  // namespace

void keep_own_console_window_open() {
  if (!own_visible_console_window()) {
    return;
  }
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  print_line(stdout, own_window_wait_line);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      return;
    }
  }
}
