// The sub-system image set, all 8192 bytes long. Of SUBSYS_C.ROM only the first 10240 bytes are
// read, in two regions:
//
//   SUBSYSCG.ROM   input offsets 0 to 2047, four times over
//   SUBSYS_A.ROM   input offsets 2048 to 10239
//   SUBSYS_B.ROM   a copy of the finished SUBSYS_A.ROM
//
// Bytes beyond the end of a short input are written as 0xFF.
#include <cstdint>
#include <utility>

#include "build_steps.h"
#include "byte_stream.h"

namespace {

constexpr std::uint64_t character_region_size = 2048;
constexpr int character_region_copies = 4;
constexpr std::uint64_t program_region_offset = 2048;
constexpr std::uint64_t program_region_size = 8192;

bool write_character_image(ByteStream& source) {
  Stream image = open_write("SUBSYSCG.ROM");
  if (!image) {
    return false;
  }
  for (int copy = 0; copy < character_region_copies; ++copy) {
    seek_to(source, 0);
    copy_counted(source, *image, character_region_size);
  }
  return close_stream(std::move(image));
}

bool write_program_image(ByteStream& source) {
  Stream image = open_write("SUBSYS_A.ROM");
  if (!image) {
    return false;
  }
  seek_to(source, program_region_offset);
  copy_counted(source, *image, program_region_size);
  return close_stream(std::move(image));
}

}  // namespace

bool build_subsystem_images(bool compatible) {
  Stream source = open_read("SUBSYS_C.ROM");
  if (!source) {
    return false;
  }
  // A failed read stops the step before the next output is created.
  bool written = write_character_image(*source) && !stream_failed(*source);
  if (written && !compatible) {
    written = write_program_image(*source) && !stream_failed(*source);
  }
  bool read = close_stream(std::move(source));
  if (!written || !read) {
    return false;
  }
  return compatible || copy_file("SUBSYS_A.ROM", "SUBSYS_B.ROM");
}
