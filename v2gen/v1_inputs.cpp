#include "v1_inputs.h"

#include <vector>

#include "file_platform.h"

namespace {

constexpr const char* v1_inputs[] = {"SUBSYS_C.ROM", "INITIATE.BIN", "BOOT_BAS.ROM",
                                     "BOOT_DOS.ROM"};

}  // namespace

bool outputs_spare_the_inputs(std::initializer_list<const char*> outputs) {
  // Outputs that are not there yet, or that cannot be told (the open that follows decides about
  // those), are new files: the inputs are looked at only when an output exists.
  std::vector<FileIdentity> existing;
  for (const char* output : outputs) {
    FileIdentity identity{};
    if (file_identity(output, identity)) {
      existing.push_back(identity);
    }
  }
  if (existing.empty()) {
    return true;
  }
  for (const char* input : v1_inputs) {
    FileIdentity read{};
    if (!file_identity(input, read)) {
      continue;
    }
    for (const FileIdentity& written : existing) {
      if (read == written) {
        return false;
      }
    }
  }
  return true;
}
