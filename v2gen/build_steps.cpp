// The two steps of a run and the files that they read and write. Of SUBSYS_C.ROM only the first
// 10240 bytes are read, in two regions; each image of the sub-system set is 8192 bytes long:
//
//   SUBSYSCG.ROM   input offsets 0 to 2047, four times over
//   SUBSYS_A.ROM   input offsets 2048 to 10239
//   SUBSYS_B.ROM   the same bytes as SUBSYS_A.ROM
//
// The initiator image INITIATE.ROM, 8192 bytes when INITIATE.BIN holds L <= 6144 bytes:
//
//   0      L     INITIATE.BIN, whole
//   L      6144  zero bytes (none when L is 6144 or more)
//   6144   512   the first 512 bytes of BOOT_BAS.ROM
//   6656   512   the first 512 bytes of BOOT_DOS.ROM
//   7168   1022  zero bytes
//   8190   2     0x60 0x00
//
// A longer INITIATE.BIN is copied whole and moves everything after it by L - 6144. Bytes beyond
// the end of a short input are written as 0xFF (padding_byte).
#include "build_steps.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "byte_stream.h"
#include "output_guard.h"

namespace {

// Every file of a run, in the order in which each step opens them.
constexpr RunFile run_files[] = {
    {"SUBSYS_C.ROM", Step::subsystem, Use::read, nullptr},
    {"SUBSYSCG.ROM", Step::subsystem, Use::write, nullptr},
    {"SUBSYS_A.ROM", Step::subsystem, Use::write_in_normal_mode, "SUBSYS_B.ROM"},
    {"SUBSYS_B.ROM", Step::subsystem, Use::write_in_normal_mode, "SUBSYS_A.ROM"},
    {"INITIATE.BIN", Step::initiator, Use::read, nullptr},
    {"BOOT_BAS.ROM", Step::initiator, Use::read, nullptr},
    {"BOOT_DOS.ROM", Step::initiator, Use::read, nullptr},
    {"INITIATE.ROM", Step::initiator, Use::write, nullptr},
};
static_assert(std::size(run_files) <= max_run_files, "the run's table fits the guard");

constexpr std::uint64_t character_region_size = 2048;
constexpr int character_region_copies = 4;
constexpr std::uint64_t program_region_offset = 2048;
constexpr std::size_t program_region_size = 8192;

constexpr std::uint64_t initiator_section_size = 6144;
constexpr std::uint64_t boot_block_size = 512;
constexpr std::uint32_t tail_zero_count = 1022;
constexpr int tail_first_byte = 0x60;
constexpr int tail_last_byte = 0x00;

using ProgramRegion = std::array<unsigned char, program_region_size>;

bool write_character_image(Stream image, ByteStream& source) {
  if (!image) {
    return false;
  }
  for (int copy = 0; copy < character_region_copies; ++copy) {
    seek_to(source, 0);
    copy_counted(source, *image, character_region_size);
  }
  return close_stream(std::move(image));
}

bool write_program_image(Stream image, const ProgramRegion& region) {
  if (!image) {
    return false;
  }
  write_bytes(*image, region.data(), region.size());
  return close_stream(std::move(image));
}

}  // namespace

// Every output is opened, and checked, before the first one is written; a failed read or write
// stops the step before the next output is touched.
bool build_subsystem_images(bool compatible) {
  StepFiles files(run_files, std::size(run_files), Step::subsystem, compatible);
  if (!open_step_files(files)) {
    return false;
  }
  ByteStream& source = input(files, "SUBSYS_C.ROM");
  if (!write_character_image(begin_output(files, "SUBSYSCG.ROM"), source) ||
      stream_failed(source)) {
    return false;
  }
  if (compatible) {
    return close_input(files, "SUBSYS_C.ROM");
  }
  // Both program images are written from the bytes held here, not by reading SUBSYS_A.ROM back:
  // another run in the same folder may have just emptied it.
  ProgramRegion region;
  seek_to(source, program_region_offset);
  read_counted(source, region.data(), region.size());
  return close_input(files, "SUBSYS_C.ROM") &&
         write_program_image(begin_output(files, "SUBSYS_A.ROM"), region) &&
         write_program_image(begin_output(files, "SUBSYS_B.ROM"), region);
}

// Every source is opened before the image is created, so that a missing one cannot leave an
// emptied or partial INITIATE.ROM in place of a good one. Each source is closed as soon as it is
// used; the step ends at the first failed read or write.
bool build_initiator_image() {
  StepFiles files(run_files, std::size(run_files), Step::initiator, false);
  if (!open_step_files(files)) {
    return false;
  }
  Stream image = begin_output(files, "INITIATE.ROM");
  if (!image) {
    return false;
  }
  std::uint64_t copied = copy_to_end(input(files, "INITIATE.BIN"), *image);
  if (!close_input(files, "INITIATE.BIN") || stream_failed(*image)) {
    return false;
  }
  if (copied < initiator_section_size) {
    fill_zero(*image, static_cast<std::uint32_t>(initiator_section_size - copied));
  }
  copy_counted(input(files, "BOOT_BAS.ROM"), *image, boot_block_size);
  if (!close_input(files, "BOOT_BAS.ROM") || stream_failed(*image)) {
    return false;
  }
  copy_counted(input(files, "BOOT_DOS.ROM"), *image, boot_block_size);
  fill_zero(*image, tail_zero_count);
  write_byte(*image, tail_first_byte);
  write_byte(*image, tail_last_byte);
  bool dos_read = close_input(files, "BOOT_DOS.ROM");
  bool image_written = close_stream(std::move(image));
  return dos_read && image_written;
}
