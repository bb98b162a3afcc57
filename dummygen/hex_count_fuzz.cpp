// Checks parse_hex_count against a second, plainly different reading of the same rules: collect
// the digits, keep the last eight, convert them with the standard library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hex_count.h"

namespace {

std::optional<std::uint32_t> reference_count(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') {
    ++at;
  }
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
    at += 2;
  }
  std::size_t end = text.find_first_not_of("0123456789abcdefABCDEF", at);
  std::string digits = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (digits.empty()) {
    return std::nullopt;
  }
  if (digits.size() > 8) {
    digits = digits.substr(digits.size() - 8);
  }
  auto value = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  return negative ? static_cast<std::uint32_t>(0x100000000ULL - value) : value;
}

}  // namespace

// libFuzzer's entry, which libFuzzer calls and no header declares.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Command-line arguments end at their first NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  if (parse_hex_count(text.c_str()) != reference_count(text)) {
    std::abort();
  }
  return 0;
}
