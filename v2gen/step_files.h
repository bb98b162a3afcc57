// The files of a run, by row of the run's table (run_file.h).
//
// Each step holds its outputs to the same-file rule (same_file_rule.h) against every file of the
// run in the step's mode, inputs included, and its inputs against the outputs of the other steps:
// an input that is an output would be read after it was written. open_step_files opens the step's
// inputs and those of its outputs that are there, keeping their bytes, and applies the rule to the
// open files and a look at every other name. The first step of a run applies the rule of every
// later step too, so that what will be refused is refused before any output is begun; each later
// step applies its own again, since any file may have changed meanwhile. An output that is not
// there is made only when its turn comes (begin_output), so that a run that stops at any moment
// leaves no file that it had not begun to write, and nothing that another run wrote meanwhile is
// taken back.
//
// A symbolic link to nothing at an output is refused, as cp refuses one: what it would create could
// be anywhere that whoever planted it chose. Only one is the output whose name it holds: a link at
// one output to the name of another of the same bytes in the same folder, which is missing and is
// made at its own turn (SUBSYS_A.ROM and SUBSYS_B.ROM). A link to nothing at an input may lead to
// an output that the run is to make, and is refused too.
#pragma once

#include <cstddef>

#include "byte_stream.h"
#include "file_platform.h"
#include "run_file.h"

// What the first step of a run saw of every file before it began any output, for the later steps:
// the run's mode, and what was at each name (a file's identity where one was there).
struct RunSeen {
  bool taken;  // whether a first step has filled it
  bool compatible;
  Look found[max_run_files];
  FileIdentity identity[max_run_files];
};

struct StepFiles {
  const RunFile* run;
  std::size_t run_size;
  Step step;
  bool compatible;
  // Set for the first step of a run: it judges the files of every later step as well, in the run's
  // mode, and fills run_seen; a later step compares its open inputs with run_seen.
  bool judges_later_steps;
  RunSeen* run_seen;
  Stream streams[max_run_files];  // by row
  bool begun[max_run_files];      // outputs handed over by begin_output
  // For an output that is a link to another output of its bytes, that output's row; its own row
  // otherwise. Such an output has no turn: it is written as the output that it leads to.
  std::size_t written_as[max_run_files];
  // The step's outputs that have a turn, in the order of the table.
  std::size_t turns[max_run_files];
  std::size_t turn_count;

  StepFiles(const RunFile* table, std::size_t size, Step which, bool compatible_mode)
      : run(table),
        run_size(size),
        step(which),
        compatible(compatible_mode),
        judges_later_steps(false),
        run_seen(nullptr),
        begun(),
        written_as(),
        turns(),
        turn_count(0) {}
};

// False when an input cannot be opened, or when an output is a file of the run that it must not be
// or cannot be told apart from them, or a link to nothing that is not the output whose name it
// holds: then no file has been changed or made. An output that cannot be opened is no refusal: it
// fails the step at its turn.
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

// The row of the output whose turn it is.
inline std::size_t output_row(const StepFiles& files, std::size_t turn) {
  return files.turns[turn];
}

// Whether every output of the step has been begun, itself or as the output that it leads to: a
// step that ends with one never begun must not report success.
bool all_outputs_begun(const StepFiles& files);
