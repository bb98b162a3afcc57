// Runs a real program the way a user's shell would, for the end-to-end tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ProcessResult {
  int status;       // as the system reports it to the caller: see seen_status in platform.h
  std::string out;  // standard output, unless it went elsewhere
  std::string err;  // standard error, unless it went with standard output
};

// Where the program's standard output and standard error go. By default each is captured.
struct Redirection {
  std::string stdout_path;            // when not empty, standard output goes to this file
  bool stdout_closed = false;         // the program starts without standard output (`>&-`)
  bool stderr_to_stdout = false;      // standard error shares standard output (`2>&1`)
  bool stdout_broken_pipe = false;    // standard output is a pipe that nobody reads (`| true`)
  std::uint64_t file_size_limit = 0;  // when not 0, the bytes that a file may grow to (`ulimit -f`)
  std::uint64_t address_space_limit =
      0;                      // when not 0, the bytes of memory it may map (`ulimit -v`)
  bool unprivileged = false;  // started by root, it runs as the user nobody
  // Standard output and standard error are one terminal, whose bytes (a few KiB at most, with no
  // line end translated) come back as out.
  bool terminal = false;
  // When not empty, the program's whole environment ("NAME=value"); POSIX only, as terminal is.
  std::vector<std::string> environment = {};
};

// Says in a few words what the redirection does, for test traces.
std::string describe(const Redirection& redirection);

// The standard outputs that refuse what a program writes: closed, a pipe whose reader has gone,
// and full where the system has a device that refuses writes (see full_device in platform.h).
std::vector<Redirection> refusing_standard_outputs();

// Whether the system limits the size of the files that a process writes (file_size_limit), the
// memory that it may map (address_space_limit) and runs a process as another user (unprivileged).
bool can_limit_file_size();
bool can_limit_address_space();
bool can_run_unprivileged();
// Whether a program can be given a terminal (terminal): a pseudo-terminal, where there is one.
bool can_run_in_terminal();

// The user and group that unprivileged runs as.
constexpr unsigned unprivileged_id = 65534;

// No program run by the tests takes more than a few seconds; one that runs longer hangs (a loop
// that never ends, say) and is stopped, and run_process then throws.
constexpr unsigned run_time_limit_seconds = 120;

// Runs program with the arguments (UTF-8 on Windows, bytes elsewhere) in folder, with no standard
// input, and waits for it. A program that a signal ends is reported as status 128 + the signal.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const Redirection& redirection = {});
