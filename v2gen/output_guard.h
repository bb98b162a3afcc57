// The guard that keeps every file of a run whole. An output that is the same file as an input
// would be emptied before the input is read, as cp refuses to do; one that is the same file as
// another output would end up holding the other's bytes. Files are told apart by what they are,
// through every link (file_identity), and each output by the file that it opened, so that what is
// checked is what is written.
//
// The run's files come from one table (build_steps.cpp); each step opens its own through the
// guard and takes them by name.
#pragma once

#include <cstddef>

#include "byte_stream.h"

enum class Step { subsystem, initiator };  // in the order in which they run

enum class Use { read, write, write_in_normal_mode };

// One file of a run: the step that reads or writes it and how. same_bytes_as names another output
// of the step that gets the very same bytes, so that both names may be one file.
struct RunFile {
  const char* name;
  Step step;
  Use use;
  const char* same_bytes_as;
};

// Room for more rows than a run has today; a step opens only its own files, at most
// max_open_streams of them.
constexpr std::size_t max_run_files = 16;

// The files of one step of a run, while it works. Whatever output the step has not begun when this
// goes (on a failure path) stays as it was, or is gone when the step's open created it.
struct StepFiles {
  const RunFile* run;
  std::size_t run_size;
  Step step;
  bool compatible;
  Stream streams[max_run_files];  // by row of the run's table

  StepFiles(const RunFile* table, std::size_t size, Step which, bool compatible_mode)
      : run(table), run_size(size), step(which), compatible(compatible_mode) {}
  ~StepFiles();
  StepFiles(const StepFiles&) = delete;
  StepFiles& operator=(const StepFiles&) = delete;
};

// Opens the step's inputs, then its outputs without emptying them, and compares each opened
// output with every file of the run that it must not be: the step's inputs and its other outputs
// (as opened), the files of the later steps and the inputs of the earlier ones (by name; each
// earlier step compared its own outputs with this step's files). False when an input cannot be
// opened, when an output is one of those files (SUBSYS_A.ROM and SUBSYS_B.ROM, which hold the same
// bytes, excepted) or cannot be told apart from them, and when an output is a symbolic link that
// leads nowhere (unless to the output it may share a file with): then no file has been changed,
// and none is left where there was none. An output that cannot be opened is no refusal: it fails
// the step when its turn comes (begin_output).
bool open_step_files(StepFiles& files);

// An input of the step, open.
ByteStream& input(StepFiles& files, const char* name);

// Closes an input; false when reading it failed (close_stream).
bool close_input(StepFiles& files, const char* name);

// Empties the output for its first byte and hands its stream over. No stream when the output could
// not be opened or emptied.
Stream begin_output(StepFiles& files, const char* name);
