// The two steps of a run and the images that they write; the table below says which file holds
// which. Of SUBSYS_C.ROM only the first 10240 bytes are read, in two regions; each image of the
// sub-system set is 8192 bytes long:
//
//   character image   input offsets 0 to 2047, four times over
//   program image     input offsets 2048 to 10239
//
// The initiator image, 8192 bytes when INITIATE.BIN holds L <= 6144 bytes:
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
#include "step_files.h"

namespace {

// Every file of a run, in the order in which each step opens them and writes its outputs. A new
// output of an image that a step already writes is one more row here.
constexpr RunFile run_files[] = {
    {"SUBSYS_C.ROM", Step::subsystem, Use::read, Holds::subsystem_source},
    {"SUBSYSCG.ROM", Step::subsystem, Use::write, Holds::character_image},
    {"SUBSYS_A.ROM", Step::subsystem, Use::write_in_normal_mode, Holds::program_image},
    {"SUBSYS_B.ROM", Step::subsystem, Use::write_in_normal_mode, Holds::program_image},
    {"INITIATE.BIN", Step::initiator, Use::read, Holds::initiator_source},
    {"BOOT_BAS.ROM", Step::initiator, Use::read, Holds::basic_boot_source},
    {"BOOT_DOS.ROM", Step::initiator, Use::read, Holds::dos_boot_source},
    {"INITIATE.ROM", Step::initiator, Use::write, Holds::initiator_image},
};
static_assert(std::size(run_files) <= max_run_files, "the run's table fits the step's files");

// The step that reads each source or writes each image.
constexpr Step step_of(Holds holds) {
  switch (holds) {
    case Holds::subsystem_source:
    case Holds::character_image:
    case Holds::program_image:
      return Step::subsystem;
    case Holds::initiator_source:
    case Holds::basic_boot_source:
    case Holds::dos_boot_source:
    case Holds::initiator_image:
      return Step::initiator;
  }
  return Step::subsystem;
}

constexpr bool is_source(Holds holds) {
  return holds == Holds::subsystem_source || holds == Holds::initiator_source ||
         holds == Holds::basic_boot_source || holds == Holds::dos_boot_source;
}

// Every row is read or written by the step that knows what it holds; each source is read from
// exactly one file, and the initiator image, whose sources are read as it is written, is one.
constexpr bool table_is_whole() {
  for (const RunFile& file : run_files) {
    if (file.step != step_of(file.holds) || is_source(file.holds) != (file.use == Use::read)) {
      return false;
    }
    int holding = 0;
    for (const RunFile& other : run_files) {
      holding += other.holds == file.holds ? 1 : 0;
    }
    bool held_once = file.use == Use::read || file.holds == Holds::initiator_image;
    if (held_once && holding != 1) {
      return false;
    }
  }
  return true;
}
static_assert(table_is_whole(), "each row in the step of what it holds, each source read once");

constexpr std::size_t character_region_size = 2048;
constexpr int character_region_copies = 4;
constexpr std::size_t program_region_size = 8192;

constexpr std::uint64_t initiator_section_size = 6144;
constexpr std::uint64_t boot_block_size = 512;
constexpr std::uint32_t tail_zero_count = 1022;
constexpr int tail_first_byte = 0x60;
constexpr int tail_last_byte = 0x00;

// The two regions of SUBSYS_C.ROM, read once, one after the other, from its first byte: any input
// that can be read, a FIFO or a pipe among them, then gives the same images as a file.
struct SubsystemRegions {
  std::array<unsigned char, character_region_size> character;
  std::array<unsigned char, program_region_size> program;
};

bool write_subsystem_image(Stream image, Holds holds, const SubsystemRegions& regions) {
  if (!image) {
    return false;
  }
  if (holds == Holds::character_image) {
    for (int copy = 0; copy < character_region_copies; ++copy) {
      write_bytes(*image, regions.character.data(), regions.character.size());
    }
  } else if (holds == Holds::program_image) {
    write_bytes(*image, regions.program.data(), regions.program.size());
  } else {
    return false;  // no image of this step: the table rules it out
  }
  return close_stream(std::move(image));
}

// The sources are read while the image is written, not held, and each is closed once its part is
// copied, so that a source that fails to read or close ends the step there. A second initiator
// image would find them used up: the table holds one at most (table_is_whole).
bool write_initiator_image(Stream image, StepFiles& files) {
  if (!image) {
    return false;
  }
  std::uint64_t copied = copy_to_end(input(files, Holds::initiator_source), *image);
  if (!close_input(files, Holds::initiator_source) || stream_failed(*image)) {
    return false;
  }
  if (copied < initiator_section_size) {
    fill_zero(*image, static_cast<std::uint32_t>(initiator_section_size - copied));
  }
  copy_counted(input(files, Holds::basic_boot_source), *image, boot_block_size);
  if (!close_input(files, Holds::basic_boot_source) || stream_failed(*image)) {
    return false;
  }
  copy_counted(input(files, Holds::dos_boot_source), *image, boot_block_size);
  fill_zero(*image, tail_zero_count);
  write_byte(*image, tail_first_byte);
  write_byte(*image, tail_last_byte);
  bool dos_read = close_input(files, Holds::dos_boot_source);
  bool image_written = close_stream(std::move(image));
  return dos_read && image_written;
}

// What the sub-system step saw before it began any output, for the initiator step that follows it
// in the same run; a run has one of each, one after the other.
RunSeen seen_before_the_run{};

}  // namespace

// SUBSYS_C.ROM is read whole and closed before the first output is begun, so that a source that
// fails costs no output; a failed write stops the step before the next output is touched.
bool build_subsystem_images(bool compatible) {
  StepFiles files(run_files, std::size(run_files), Step::subsystem, compatible);
  files.judges_later_steps = true;  // so that the run refuses before it begins any output
  seen_before_the_run.taken = false;
  files.run_seen = &seen_before_the_run;
  if (!open_step_files(files)) {
    return false;
  }
  SubsystemRegions regions;
  ByteStream& source = input(files, Holds::subsystem_source);
  read_counted(source, regions.character.data(), regions.character.size());
  if (writes(files, Holds::program_image)) {
    read_counted(source, regions.program.data(), regions.program.size());
  }
  if (!close_input(files, Holds::subsystem_source)) {
    return false;
  }
  for (std::size_t turn = 0; turn < files.turn_count; ++turn) {
    Stream image = begin_output(files, turn);
    if (!write_subsystem_image(std::move(image), run_files[output_row(files, turn)].holds,
                               regions)) {
      return false;
    }
  }
  return all_outputs_begun(files);
}

// Every source is opened before the image is begun, so that a missing one cannot leave an emptied
// or partial INITIATE.ROM in place of a good one. The step ends at the first failed read or write.
// The step builds the same image in either mode; it holds its files apart from those of the run's
// mode, which the sub-system step before it saw (the normal mode when it runs alone).
bool build_initiator_image() {
  StepFiles files(run_files, std::size(run_files), Step::initiator,
                  seen_before_the_run.taken && seen_before_the_run.compatible);
  files.run_seen = &seen_before_the_run;
  const bool opened = open_step_files(files);
  seen_before_the_run.taken = false;  // for this run alone
  if (!opened) {
    return false;
  }
  for (std::size_t turn = 0; turn < files.turn_count; ++turn) {
    Stream image = begin_output(files, turn);
    if (run_files[output_row(files, turn)].holds != Holds::initiator_image ||
        !write_initiator_image(std::move(image), files)) {
      return false;
    }
  }
  return all_outputs_begun(files);
}
