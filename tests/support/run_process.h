// Runs a real program the way a user's shell would, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProcessResult {
  int status;       // as the system reports it to the caller: see seen_status in platform.h
  std::string out;  // standard output, unless it went to a file
  std::string err;  // standard error
};

// Runs program with the arguments in folder, with no standard input, and waits for it. Standard
// output is captured, or goes to stdout_path (opened for writing) when that is not empty.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const std::string& stdout_path = "");
