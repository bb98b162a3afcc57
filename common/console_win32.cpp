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

// The C runtime would convert through its own locale and garble anything outside ASCII, so the
// line goes to the console as UTF-16, after whatever the stream still holds.
bool write_console(std::FILE* stream, HANDLE console, const char* text) {
  std::fflush(stream);
  std::u16string line = utf16_of(text) + u"\r\n";
  DWORD written = 0;
  return WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

// The ANSI code page is what other Windows programs expect in a file or pipe. Characters that it
// lacks become '?': with best fit they would become look-alikes, and so another text.
std::string ansi_of(const char* text) {
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8) {
    return text;
  }
  std::u16string wide = utf16_of(text);
  auto units = reinterpret_cast<const wchar_t*>(wide.data());
  const int count = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  int size = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0, "?",
                                 &defaulted);
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, units, count, ansi.data(), size, "?",
                      &defaulted);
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

void keep_own_console_window_open() {
  DWORD processes[2];
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleProcessList(processes, 2) != 1 || !GetConsoleMode(input, &mode) ||
      console_of(stdout) == nullptr || console_of(stderr) == nullptr) {
    return;
  }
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
