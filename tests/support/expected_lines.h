// The lines that the programs print, as their users know them, spelled once for every test: the
// end-to-end tests and the console scripts, which read each `constexpr char NAME[] = "TEXT";` line
// below as lines[NAME] (tests/console/screen.sh), so each stays on one line and holds no escape.
// A line is given without its end (line_end in platform.h); %s stands for what the program fills
// in, in order (filled). The Japanese lines are UTF-8 here: files and pipes get them in Shift-JIS
// (shift_jis in platform.h).
#pragma once

#include <initializer_list>
#include <string>

// clang-format off
constexpr char v2gen_mode_line[] = "Generate compatible ROM mode";
constexpr char v2gen_banner_title[] = "Korvel File generator for V2 v0.3";
constexpr char v2gen_banner_purpose[] = "このプログラムは、Korvel V1用のファイルから、V2に必要なファイルを作り出すプログラムです";
constexpr char v2gen_banner_requirement[] = "同じディレクトリに、V1用の以下のファイルが必要です";
constexpr char v2gen_banner_files[] = "BOOT_BAS.ROM, BOOT_DOS.ROM, SUBSYS_C.ROM";
constexpr char v2gen_failure_line[] = "Error!";
constexpr char v2gen_success_line[] = "Succeed to generate V2 files!";
constexpr char v2gen_wait_line[] = "Press any key to close this window.";
constexpr char dummygen_announcement[] = "Genarating 0x%s bytes of dummy file '%s'.";
constexpr char dummygen_invalid_size[] = "dummygen: invalid size '%s': expected a hexadecimal byte count";
// clang-format on

// The line format with each %s replaced by the next of the values.
inline std::string filled(const char* format, std::initializer_list<std::string> values) {
  std::string line = format;
  std::string::size_type at = 0;
  for (const std::string& value : values) {
    at = line.find("%s", at);
    line.replace(at, 2, value);
    at += value.size();
  }
  return line;
}
