// The initiator image INITIATE.ROM, 8192 bytes when INITIATE.BIN holds L <= 6144 bytes:
//
//   0      L     INITIATE.BIN, whole
//   L      6144  zero bytes (none when L is 6144 or more)
//   6144   512   the first 512 bytes of BOOT_BAS.ROM, 0xFF beyond its end
//   6656   512   the first 512 bytes of BOOT_DOS.ROM, 0xFF beyond its end
//   7168   1022  zero bytes
//   8190   2     0x60 0x00
//
// A longer INITIATE.BIN is copied whole and moves everything after it by L - 6144.
#include <cstdint>
#include <utility>
#include <vector>

#include "build_steps.h"
#include "byte_stream.h"
#include "output_guard.h"

namespace {

constexpr std::uint64_t initiator_section_size = 6144;
constexpr std::uint64_t boot_block_size = 512;
constexpr std::int64_t tail_zero_count = 1022;
constexpr int tail_first_byte = 0x60;
constexpr int tail_last_byte = 0x00;

}  // namespace

bool build_initiator_image() {
  // Every source is opened before the image is created, so that a missing one cannot leave an
  // emptied or partial INITIATE.ROM in place of a good one. Streams dropped on a failure path are
  // closed by their handles.
  Stream initiator = open_read("INITIATE.BIN");
  if (!initiator) {
    return false;
  }
  Stream basic_boot = open_read("BOOT_BAS.ROM");
  if (!basic_boot) {
    return false;
  }
  Stream dos_boot = open_read("BOOT_DOS.ROM");
  if (!dos_boot) {
    return false;
  }
  // The sub-system step came first: it read SUBSYS_C.ROM and wrote SUBSYSCG.ROM (and in the normal
  // mode SUBSYS_A.ROM and SUBSYS_B.ROM, which it compared with INITIATE.ROM itself).
  const RunFiles run{
      {initiator.get(), basic_boot.get(), dos_boot.get()}, {"SUBSYS_C.ROM", "SUBSYSCG.ROM"}, {}};
  std::vector<Output> outputs;
  if (!open_guarded_outputs({"INITIATE.ROM"}, run, outputs)) {
    return false;
  }
  Stream image = begin_output(outputs[0]);
  if (!image) {
    discard_outputs(outputs, 0);
    return false;
  }

  // Each source is closed as soon as it is used. The step ends at the first failed read or write.
  std::uint64_t copied = copy_to_end(*initiator, *image);
  if (!close_stream(std::move(initiator)) || stream_failed(*image)) {
    return false;
  }
  if (copied < initiator_section_size) {
    fill_zero(*image, static_cast<std::int64_t>(initiator_section_size - copied));
  }
  copy_counted(*basic_boot, *image, boot_block_size);
  if (!close_stream(std::move(basic_boot)) || stream_failed(*image)) {
    return false;
  }
  copy_counted(*dos_boot, *image, boot_block_size);
  fill_zero(*image, tail_zero_count);
  write_byte(tail_first_byte, *image);
  write_byte(tail_last_byte, *image);
  bool dos_read = close_stream(std::move(dos_boot));
  bool image_written = close_stream(std::move(image));
  return dos_read && image_written;
}
