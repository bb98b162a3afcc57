// The programs' lines on the standard streams, written so that whoever reads them can: a console
// on Windows shows every character in any code page, while files and pipes get the bytes that they
// have always had. console_posix.cpp and console_win32.cpp say how on each system.
#pragma once

#include <cstdio>
#include <initializer_list>

// Japanese text in both of its spellings: UTF-8 for a reader known to take it, and the Shift-JIS
// (code page 932) bytes that files, pipes and every other reader get.
struct JapaneseText {
  const char* utf8;
  const char* shift_jis;
};

// Writes the parts of a line, one after the other (UTF-8 on Windows, the system's bytes
// elsewhere), and a line end to stream. On Windows a console gets them as UTF-16; a file or pipe
// gets them in the ANSI code page, with '?' for each character that the code page lacks, never a
// look-alike. On a terminal or console each control character shows as '?'. False when the stream
// refused the line. Nothing is allocated on the way, so a line is written whatever memory is left.
bool print_line(std::FILE* stream, std::initializer_list<const char*> parts);

inline bool print_line(std::FILE* stream, const char* text) { return print_line(stream, {text}); }

// Writes a Japanese line and a line end to stream: as UTF-8 to a Windows console or to a terminal
// whose locale uses UTF-8, as the Shift-JIS bytes to everything else.
bool print_japanese_line(std::FILE* stream, const JapaneseText& text);

// Writes out what stream still holds. False when that, or any write before it, was refused.
inline bool finish_output(std::FILE* stream) {
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

// Windows closes a console window that was made for one program the moment the program ends, as
// after a double click in Explorer. There, and only there (the console serves this process alone,
// and all three standard streams are that console), this asks for a key and waits for it, so
// that the user can read what the program said, with this line. Elsewhere it does nothing.
constexpr const char* own_window_wait_line = "Press any key to close this window.";
void keep_own_console_window_open();
