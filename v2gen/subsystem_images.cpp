// The sub-system image set, all 8192 bytes long. Of SUBSYS_C.ROM only the first 10240 bytes are
// read, in two regions:
//
//   SUBSYSCG.ROM   input offsets 0 to 2047, four times over
//   SUBSYS_A.ROM   input offsets 2048 to 10239
//   SUBSYS_B.ROM   the same bytes as SUBSYS_A.ROM
//
// Bytes beyond the end of a short input are written as 0xFF.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "build_steps.h"
#include "byte_stream.h"
#include "output_guard.h"

namespace {

constexpr std::uint64_t character_region_size = 2048;
constexpr int character_region_copies = 4;
constexpr std::uint64_t program_region_offset = 2048;
constexpr std::size_t program_region_size = 8192;

using ProgramRegion = std::array<unsigned char, program_region_size>;

bool write_character_image(Output& output, ByteStream& source) {
  Stream image = begin_output(output);
  if (!image) {
    return false;
  }
  for (int copy = 0; copy < character_region_copies; ++copy) {
    seek_to(source, 0);
    copy_counted(source, *image, character_region_size);
  }
  return close_stream(std::move(image));
}

bool write_program_image(Output& output, const ProgramRegion& region) {
  Stream image = begin_output(output);
  if (!image) {
    return false;
  }
  write_bytes(*image, region.data(), region.size());
  return close_stream(std::move(image));
}

}  // namespace

bool build_subsystem_images(bool compatible) {
  Stream source = open_read("SUBSYS_C.ROM");
  if (!source) {
    return false;
  }
  // Every output is opened, and checked, before the first one is written. The initiator step reads
  // and writes its files after this one.
  const RunFiles run{
      {source.get()}, {}, {"INITIATE.BIN", "BOOT_BAS.ROM", "BOOT_DOS.ROM", "INITIATE.ROM"}};
  std::vector<Output> outputs;
  bool guarded = compatible ? open_guarded_outputs({"SUBSYSCG.ROM"}, run, outputs)
                            : open_guarded_outputs({"SUBSYSCG.ROM", "SUBSYS_A.ROM", "SUBSYS_B.ROM"},
                                                   run, outputs);
  if (!guarded) {
    return false;
  }
  // A failed read or write stops the step before the next output is touched.
  if (!write_character_image(outputs[0], *source) || stream_failed(*source)) {
    discard_outputs(outputs, 0);
    return false;
  }
  if (compatible) {
    return close_stream(std::move(source));
  }
  // Both program images are written from the bytes held here, not by reading SUBSYS_A.ROM back:
  // another run in the same folder may have just emptied it.
  ProgramRegion region;
  seek_to(*source, program_region_offset);
  read_counted(*source, region.data(), region.size());
  if (!close_stream(std::move(source)) || !write_program_image(outputs[1], region)) {
    discard_outputs(outputs, 1);
    return false;
  }
  if (!write_program_image(outputs[2], region)) {
    discard_outputs(outputs, 2);
    return false;
  }
  return true;
}
