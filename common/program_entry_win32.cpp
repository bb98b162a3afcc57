#include <cwchar>
#include <string>
#include <vector>

#include "program_entry.h"
#include "utf16.h"

// The C runtime's main would get the arguments in the ANSI code page, converted with best fit:
// a full-width "ｓａｖｅ.dat" would arrive as "save.dat", "..＼x" as "..\x".
extern "C" int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> arguments;
  for (int at = 0; at < argc; ++at) {
    arguments.push_back(
        utf8_from_utf16(reinterpret_cast<const char16_t*>(argv[at]), std::wcslen(argv[at])));
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  return program_main(argc, pointers.data());
}
