#include "run_process.h"

#include "platform.h"

std::vector<Redirection> refusing_standard_outputs() {
  std::vector<Redirection> refusals = {Redirection{"", true}};
  if (!full_device().empty()) {
    refusals.push_back(Redirection{full_device()});
  }
  return refusals;
}
