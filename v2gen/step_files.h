// The files of one step of a run, by row of the run's table (run_file.h), while the step works.
//
// open_step_files opens the step's inputs and those of its outputs that are there, keeping their
// bytes, and holds each output to the same-file rule (same_file_rule.h) against every file of the
// run, before the step writes anything. An output that is not there is made only when its turn
// comes (begin_output), so that a run that stops at any moment leaves no file that it had not begun
// to write, and nothing that another run wrote meanwhile is taken back.
#pragma once

#include <cstddef>

#include "byte_stream.h"
#include "run_file.h"

struct StepFiles {
  const RunFile* run;
  std::size_t run_size;
  Step step;
  bool compatible;
  Stream streams[max_run_files];  // by row
  bool begun[max_run_files];      // outputs handed over by begin_output
  bool dangling[max_run_files];   // outputs seen as links that lead nowhere
  // The step's outputs in the order in which they are begun: that of the table, but for a link
  // that leads nowhere, which gives its turn to a later output of the same bytes that it may lead
  // to, once made.
  std::size_t turns[max_run_files];
  std::size_t turn_count;

  StepFiles(const RunFile* table, std::size_t size, Step which, bool compatible_mode)
      : run(table),
        run_size(size),
        step(which),
        compatible(compatible_mode),
        begun(),
        dangling(),
        turns(),
        turn_count(0) {}
};

// False when an input cannot be opened, when an output is a file of the run that it must not be or
// cannot be told apart from them, or when an output is a symbolic link that leads nowhere and no
// output of the same bytes is missing (which it might lead to): then no file has been changed or
// made. An output that cannot be opened is no refusal: it fails the step at its turn.
bool open_step_files(StepFiles& files);

// The step's input that holds the source.
ByteStream& input(StepFiles& files, Holds source);

// Closes an input; false when reading it failed (close_stream).
bool close_input(StepFiles& files, Holds source);

// Whether one of the step's outputs holds the image.
bool writes(const StepFiles& files, Holds image);

// Empties the output whose turn it is (0 .. files.turn_count - 1), or makes it when it was not
// there, and hands its stream over. A name that something took since open_step_files is held to
// the same-file rule again first. No stream when the output cannot be opened, made or emptied, or
// is refused.
Stream begin_output(StepFiles& files, std::size_t turn);

// The row of the output whose turn it is, once begin_output has begun it.
inline std::size_t output_row(const StepFiles& files, std::size_t turn) {
  return files.turns[turn];
}

// Whether every output of the step has been begun: a step that ends with one never begun must not
// report success.
bool all_outputs_begun(const StepFiles& files);
