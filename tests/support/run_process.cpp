/*
 * Puts redirections into words for test traces and builds those under which writing to standard
 * output fails.
 */
#include "run_process.h"

#include "platform.h"

std::string describe(const Redirection& redirection) {
  // The first match wins, so a closed output is named even when a path is also set.
  if (redirection.stdout_closed) {
    return "standard output closed";
  }
  if (redirection.stdout_broken_pipe) {
    return "standard output a pipe that nobody reads";
  }
  if (!redirection.stdout_path.empty()) {
    return "standard output to " + redirection.stdout_path;
  }
  return "standard output captured";
}

std::vector<Redirection> refusing_standard_outputs() {
  Redirection closed;
  closed.stdout_closed = true;
  Redirection broken_pipe;
  broken_pipe.stdout_broken_pipe = true;
  std::vector<Redirection> refusals = {closed, broken_pipe};
  // Without such a device, two refusals are returned, not three.
  if (!full_device().empty()) {
    Redirection full;
    full.stdout_path = full_device();
    refusals.push_back(full);
  }
  return refusals;
}
