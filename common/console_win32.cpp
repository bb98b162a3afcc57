#include <io.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "console.h"
#include "utf16.h"

namespace {

// The stream's console, or nullptr when it goes to a file, a pipe or nowhere.
HANDLE console_of(std::FILE* stream) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

std::u16string utf16_of(const char* text) { return utf16_from_utf8(text, std::strlen(text)); }

bool is_control(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// The C runtime would convert through its own locale and garble anything outside ASCII, so the
// line goes to the console as UTF-16, after whatever the stream still holds. A console that takes
// escape sequences would obey control characters in a name, so each one shows as '?'.
bool write_console(std::FILE* stream, HANDLE console, const char* text) {
  std::fflush(stream);
  std::u16string line = utf16_of(text);
  for (char16_t& unit : line) {
    if (is_control(unit)) {
      unit = u'?';
    }
  }
  line += u"\r\n";
  DWORD written = 0;
  return WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

// The ANSI code page is what other Windows programs expect in a file or pipe. Characters that it
// lacks become '?', one for each character (a pair of UTF-16 units is one): with best fit they
// would become look-alikes, and so another text.
std::string ansi_of(const char* text) {
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8) {
    return text;
  }
  std::u16string wide = utf16_of(text);
  std::string ansi;
  char bytes[16];
  for (std::size_t at = 0; at < wide.size();) {
    int units =
        is_high_surrogate(wide[at]) && at + 1 < wide.size() && is_low_surrogate(wide[at + 1]) ? 2
                                                                                              : 1;
    BOOL defaulted = FALSE;
    int size = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS,
                                   reinterpret_cast<const wchar_t*>(wide.data() + at), units, bytes,
                                   sizeof bytes, nullptr, &defaulted);
    if (size <= 0 || defaulted) {
      ansi += '?';
    } else {
      ansi.append(bytes, static_cast<std::size_t>(size));
    }
    at += static_cast<std::size_t>(units);
  }
  return ansi;
}

bool write_bytes_line(std::FILE* stream, const std::string& bytes) {
  return std::fputs(bytes.c_str(), stream) >= 0 && std::fputc('\n', stream) != EOF;
}

}  // namespace

bool print_line(std::FILE* stream, const char* text) {
  HANDLE console = console_of(stream);
  return console != nullptr ? write_console(stream, console, text)
                            : write_bytes_line(stream, ansi_of(text));
}

bool print_japanese_line(std::FILE* stream, const JapaneseText& text) {
  HANDLE console = console_of(stream);
  return console != nullptr ? write_console(stream, console, text.utf8)
                            : write_bytes_line(stream, text.shift_jis);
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
  print_line(stdout, "Press any key to close this window.");
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      return;
    }
  }
}
