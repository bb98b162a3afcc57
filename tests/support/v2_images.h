// What the V2 image files must hold, written out from their layouts independently of the code
// that builds them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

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
