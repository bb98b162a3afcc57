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

// Opens each output of names with open_write_unemptied, then compares each opened file with the
// V1 inputs (by name, and the step's open sources by their streams), with the other outputs of
// names and with other_outputs, the run's outputs that the other step writes (by name). False
// when one of them is the same file as an input or as another output, SUBSYS_A.ROM and
// SUBSYS_B.ROM excepted (they hold the same bytes): then no file has been changed, and those that
// the opens created are gone. An output that cannot be opened is no refusal: it fails the step
// when its turn comes (begin_output).
bool open_guarded_outputs(std::initializer_list<const char*> names,
                          std::initializer_list<const char*> other_outputs,
                          std::initializer_list<const ByteStream*> sources,
                          std::vector<Output>& outputs);

// Empties the output for its first byte and hands its stream over. No stream when the output could
// not be opened or emptied; it is then still the caller's to discard.
Stream begin_output(Output& output);

// Discards the outputs from first on that no step began (discard_stream): those that a failure
// leaves unwritten stay as they were, or are gone when the step created them.
void discard_outputs(std::vector<Output>& outputs, std::size_t first);
