// The lines that v2gen prints, each followed by a newline. Banner lines 2 and 3 are Japanese, in
// both spellings: UTF-8 for a console or terminal that shows it, and the Shift-JIS (code page 932)
// bytes that files and pipes get, as they always have. Every text is spelled as the program's
// users know it ("Succeed to generate" included) and stays so: scripts look for these lines.
#pragma once

#include "console.h"

constexpr const char* mode_line = "Generate compatible ROM mode";
constexpr const char* banner_title = "Korvel File generator for V2 v0.3";
constexpr JapaneseText banner_purpose = {
    u8"このプログラムは、Korvel V1用のファイルから、V2に必要なファイルを作り出すプログラムです",
    "\x82\xb1\x82\xcc\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xcd\x81\x41"
    "Korvel V1"
    "\x97\x70\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xa9\x82\xe7\x81\x41"
    "V2"
    "\x82\xc9\x95\x4b\x97\x76\x82\xc8\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xec\x82\xe8"
    "\x8f\x6f\x82\xb7\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xc5\x82\xb7"};
constexpr JapaneseText banner_requirement = {
    u8"同じディレクトリに、V1用の以下のファイルが必要です",
    "\x93\xaf\x82\xb6\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xc9\x81\x41"
    "V1"
    "\x97\x70\x82\xcc\x88\xc8\x89\xba\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x95\x4b"
    "\x97\x76\x82\xc5\x82\xb7"};
constexpr const char* banner_files = "BOOT_BAS.ROM, BOOT_DOS.ROM, SUBSYS_C.ROM";
constexpr const char* failure_line = "Error!";
constexpr const char* success_line = "Succeed to generate V2 files!";

// Every line above, in the spelling that a guide can show: the one list of v2gen's lines, which
// the guides' test holds the manual and the guides to (with the wait line of console.h). A line
// added above goes here too; the guides' test fails on one that is missing.
constexpr const char* v2gen_lines[] = {
    mode_line,    banner_title, banner_purpose.utf8, banner_requirement.utf8,
    banner_files, failure_line, success_line};
// A typical run's lines in their order, as a file or pipe gets them: the benchmark's printer.
constexpr const char* typical_run_lines[] = {banner_title, banner_purpose.shift_jis,
                                             banner_requirement.shift_jis, banner_files,
                                             success_line};
