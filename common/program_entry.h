// Each program's own main, reached from the system's entry: program_entry_posix.cpp passes the
// arguments on as the system's bytes; program_entry_win32.cpp takes them as UTF-16, as typed,
// and passes them on in UTF-8, so that no character turns into a look-alike on the way.
#pragma once

int program_main(int argc, char* argv[]);
