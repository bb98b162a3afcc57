#include <csignal>

#include "program_entry.h"

int main(int argc, char* argv[]) {
  // A write to a pipe that nobody reads, or past the file-size limit (ulimit -f), would otherwise
  // end the process on the spot, with a file half written and no word said. Ignored, each is a
  // failed write (EPIPE, EFBIG) that the programs report like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return program_main(argc, argv);
}
