// The guard that keeps every file of a run whole. An output that is the same file as a V1 input
// would be emptied before the input is read, as cp refuses to do; one that is the same file as
// another output would end up holding the other's bytes. Files are told apart by what they are,
// through every link (file_identity), and each output by the file that it opened, so that what is
// checked is what is written.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "byte_stream.h"

// An output of a step, opened but not emptied yet.
struct Output {
  const char* name;
  Stream stream;  // none when it could not be opened
};

// The files of the run that a step's outputs must not be, besides each other: the inputs that the
// step has open, and by name the files that the steps before it read or wrote and those that the
// steps after it will read or write.
struct RunFiles {
  std::initializer_list<const ByteStream*> sources;
  std::initializer_list<const char*> earlier;
  std::initializer_list<const char*> later;
};

// Opens each output of names with open_write_unemptied, then compares each opened file with the
// run's other files and with the other outputs of names. False when one of them is the same file
// as another, SUBSYS_A.ROM and SUBSYS_B.ROM excepted (they hold the same bytes): then no file has
// been changed, and those that the opens created are gone. An output that cannot be opened is no
// refusal: it fails the step when its turn comes (begin_output).
bool open_guarded_outputs(std::initializer_list<const char*> names, const RunFiles& run,
                          std::vector<Output>& outputs);

// Empties the output for its first byte and hands its stream over. No stream when the output could
// not be opened or emptied; it is then still the caller's to discard.
Stream begin_output(Output& output);

// Discards the outputs from first on that no step began (discard_stream): those that a failure
// leaves unwritten stay as they were, or are gone when the step created them.
void discard_outputs(std::vector<Output>& outputs, std::size_t first);
