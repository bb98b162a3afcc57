#include "v1_inputs.h"

#include <cerrno>

#include "file_platform.h"

namespace {

constexpr const char* v1_inputs[] = {"SUBSYS_C.ROM", "INITIATE.BIN", "BOOT_BAS.ROM",
                                     "BOOT_DOS.ROM"};

}  // namespace

bool outputs_spare_the_inputs(std::initializer_list<const char*> outputs) {
  for (const char* output : outputs) {
    FileIdentity written{};
    if (!file_identity(output, written)) {
      // Nothing there yet, or nothing that can be told: the open that follows decides.
      continue;
    }
    for (const char* input : v1_inputs) {
      FileIdentity read{};
      if (file_identity(input, read) && read == written) {
        return false;
      }
    }
  }
  return true;
}
