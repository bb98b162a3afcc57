// Writes synthetic V1 files into the current folder for the demo. Every 16 bytes of a file read
// as its name and their offset ("SUBSYS_C@0800   "), so that a hex dump of the outputs shows
// where each byte came from. BOOT_DOS.ROM is short, to show the 0xFF padding, and INITIATE.BIN
// too, to show the zero fill.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write_sample(const char* file_name, const char* label, std::size_t size) {
  std::string bytes;
  for (std::size_t offset = 0; bytes.size() < size; offset += 16) {
    char row[32];
    std::snprintf(row, sizeof row, "%-8s@%04zX  \n", label, offset);
    bytes += row;
  }
  bytes.resize(size);
  std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main() {
  bool written = write_sample("SUBSYS_C.ROM", "SUBSYS_C", 10240) &&
                 write_sample("INITIATE.BIN", "INITIATE", 3000) &&
                 write_sample("BOOT_BAS.ROM", "BOOT_BAS", 512) &&
                 write_sample("BOOT_DOS.ROM", "BOOT_DOS", 400);
  return written ? 0 : 1;
}
