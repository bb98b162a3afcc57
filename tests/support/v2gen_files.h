// The V1 input files of the tests, and what the V2 image files must hold, written out from their
// layouts independently of the code that builds them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "test_files.h"

// A folder's files by name, as folder_contents gives them.
using Contents = std::map<std::string, std::string>;

// length bytes of source from offset on, 0xFF for each byte beyond its end.
inline std::string slice_padded(const std::string& source, std::size_t offset, std::size_t length) {
  std::string bytes = offset < source.size() ? source.substr(offset, length) : std::string();
  return bytes + std::string(length - bytes.size(), '\xFF');
}

inline std::string expected_character_image(const std::string& subsys_c) {
  std::string quarter = slice_padded(subsys_c, 0, 2048);
  return quarter + quarter + quarter + quarter;
}

inline std::string expected_program_image(const std::string& subsys_c) {
  return slice_padded(subsys_c, 2048, 8192);
}

inline std::string expected_initiator_image(const std::string& initiator, const std::string& basic,
                                            const std::string& dos) {
  std::size_t fill = 6144 - std::min<std::size_t>(initiator.size(), 6144);
  return initiator + std::string(fill, '\0') + slice_padded(basic, 0, 512) +
         slice_padded(dos, 0, 512) + std::string(1022, '\0') + std::string("\x60\x00", 2);
}

// Starts the bytes with those that a text-mode stream on Windows would change (CR LF, LF) or stop
// at (0x1A), so that a file opened in the wrong mode shows.
inline std::string with_text_mode_traps(std::string bytes) {
  const std::string traps("\r\n\x1A\xFF\n\r\x1A", 7);
  return bytes.replace(0, traps.size(), traps);
}

// The four V1 inputs of a typical run, with bytes that show where each byte of an image came
// from, and the files that v2gen makes of them.
struct V1Inputs {
  std::string subsys_c = with_text_mode_traps(pattern_bytes(10240, 1));
  std::string initiator = with_text_mode_traps(pattern_bytes(3000, 2));
  std::string basic_boot = pattern_bytes(512, 3);
  std::string dos_boot = pattern_bytes(512, 4);

  Contents files() const {
    return {{"SUBSYS_C.ROM", subsys_c},
            {"INITIATE.BIN", initiator},
            {"BOOT_BAS.ROM", basic_boot},
            {"BOOT_DOS.ROM", dos_boot}};
  }
  // The three files of the first step.
  Contents subsystem_set() const {
    return {{"SUBSYSCG.ROM", expected_character_image(subsys_c)},
            {"SUBSYS_A.ROM", expected_program_image(subsys_c)},
            {"SUBSYS_B.ROM", expected_program_image(subsys_c)}};
  }
  std::string initiator_image() const {
    return expected_initiator_image(initiator, basic_boot, dos_boot);
  }
  Contents with_subsystem_set() const {
    Contents contents = files();
    contents.merge(subsystem_set());
    return contents;
  }
  Contents everything() const {
    Contents contents = with_subsystem_set();
    contents["INITIATE.ROM"] = initiator_image();
    return contents;
  }
  void write_to(const std::filesystem::path& folder) const {
    for (const auto& [name, bytes] : files()) {
      write_file(folder / name, bytes);
    }
  }
};
