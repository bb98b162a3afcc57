#include <cwchar>

#include "program_entry.h"
#include "utf16.h"

namespace {

// Windows limits a command line to 32767 UTF-16 units, each of which takes at most three bytes of
// UTF-8, and every argument but the last takes at least two of them (a character and a space).
// The arguments fit in these arrays, so that no run fails before it has begun for the want of
// memory.
constexpr std::size_t command_line_units = 32767;
char argument_bytes[3 * command_line_units + command_line_units + 1];
char* argument_pointers[command_line_units / 2 + 2];

}  // namespace

// The C runtime's main would get the arguments in the ANSI code page, converted with best fit:
// a full-width "ｓａｖｅ.dat" would arrive as "save.dat", "..＼x" as "..\x". The start code of
// -municode calls this, and no header declares it.
extern "C" int wmain(int argc, wchar_t* argv[]);
extern "C" int wmain(int argc, wchar_t* argv[]) {
  char* free_byte = argument_bytes;
  char* const end = argument_bytes + sizeof argument_bytes;
  int count = 0;
  for (; count < argc && count + 1 < static_cast<int>(std::size(argument_pointers)); ++count) {
    const auto* text = reinterpret_cast<const char16_t*>(argv[count]);
    const std::size_t length = std::wcslen(argv[count]);
    argument_pointers[count] = free_byte;
    for (std::size_t at = 0; at < length && end - free_byte > 4;) {
      free_byte += put_utf8(next_from_utf16(text, length, at), free_byte);
    }
    *free_byte++ = '\0';
  }
  argument_pointers[count] = nullptr;
  return program_main(count, argument_pointers);
}
