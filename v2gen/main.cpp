// v2gen: makes the image files that version 2 of the emulator needs out of those of version 1.
// Run it in the folder that holds the version 1 files; it takes no file or folder argument.
//
//   v2gen                  reads the V1 files and writes the whole V2 image set
//   v2gen -compatiblerom   compatible ROM mode: the outputs that the mode writes only
//
// build_steps.cpp's table names every file of each mode.
//
// The option matches in any mix of ASCII capitals and small letters, as the whole and only
// argument; every other command line gives the normal mode, silently.
//
// An output that is, through any link, one of the inputs (it would be emptied before it is read) or
// another output (it would end up with the other's bytes) is refused before any output is begun;
// only outputs whose bytes are the same may be one file. So is a symbolic link to nothing at an
// output (but for one of SUBSYS_A.ROM and SUBSYS_B.ROM to the other) or at an input, and a file of
// the run that cannot be looked at.
//
// Exit status: 0 after "Succeed to generate V2 files!", 1 after "Error!", -1 when standard output
// refused the success line. Everything goes to standard output; nothing to standard error. The
// banner's Japanese lines are Shift-JIS bytes in a file or pipe, and readable in any console.
//
// In a console window of its own that a person can see (double-clicked in Explorer) it ends with
// "Press any key to close this window." and waits for a key.
#include <cstdio>

#include "ascii.h"
#include "build_steps.h"
#include "console.h"
#include "messages.h"
#include "program_entry.h"

namespace {

constexpr const char* compatible_option = "-compatiblerom";

constexpr int status_success = 0;
constexpr int status_error = 1;  // after "Error!"
constexpr int status_output_refused = -1;

bool equals_ignoring_ascii_case(const char* argument, const char* option) {
  for (; *argument != '\0' && *option != '\0'; ++argument, ++option) {
    if (ascii_lower(*argument) != ascii_lower(*option)) {
      return false;
    }
  }
  return *argument == '\0' && *option == '\0';
}

void print_banner() {
  print_line(stdout, banner_title);
  print_japanese_line(stdout, banner_purpose);
  print_japanese_line(stdout, banner_requirement);
  print_line(stdout, banner_files);
}

int run(int argc, char* argv[]) {
  bool compatible = false;
  if (argc == 2 && equals_ignoring_ascii_case(argv[1], compatible_option)) {
    print_line(stdout, mode_line);
    compatible = true;
  }
  print_banner();

  if (!build_subsystem_images(compatible) || !build_initiator_image()) {
    print_line(stdout, failure_line);
    return status_error;
  }
  // On a file or a pipe the earlier lines may still wait in the buffer: they count too.
  if (!print_line(stdout, success_line) || !finish_output(stdout)) {
    return status_output_refused;
  }
  return status_success;
}

}  // namespace

int program_main(int argc, char* argv[]) {
  int status = run(argc, argv);
  keep_own_console_window_open();
  return status;
}
