// What the table of a run's files (build_steps.cpp) says of each file: the step that reads or
// writes it, how, and what it holds.
#pragma once

#include <cstddef>

enum class Step { subsystem, initiator };  // in the order in which they run

enum class Use { read, write, write_in_normal_mode };

// For an input, which of the sources it is; for an output, which image it gets. Outputs that hold
// the same image hold the same bytes, so they alone may be one file.
enum class Holds {
  subsystem_source,
  initiator_source,
  basic_boot_source,
  dos_boot_source,
  character_image,
  program_image,
  initiator_image,
};

struct RunFile {
  const char* name;
  Step step;
  Use use;
  Holds holds;
};

// Room for more rows than a run has today; a step opens only its own files, at most
// max_open_streams of them.
constexpr std::size_t max_run_files = 16;

constexpr bool is_output(const RunFile& file, bool compatible) {
  return file.use == Use::write || (file.use == Use::write_in_normal_mode && !compatible);
}

// Whether the file takes part in a run of that mode.
constexpr bool is_in_mode(const RunFile& file, bool compatible) {
  return file.use == Use::read || is_output(file, compatible);
}
