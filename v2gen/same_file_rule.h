// The rule that keeps every file of a run whole. An output that is the same file as an input would
// be emptied before the input is read, as cp refuses to do; one that is the same file as another
// output would end up holding the other's bytes. So an output may be no other file of the run but
// one that holds the very same bytes. Files are told apart by what they are, through every link
// (file_look); the rule works on what was seen of each file alone.
#pragma once

#include <cstddef>

#include "file_platform.h"
#include "run_file.h"

enum class Seen {
  missing,       // no file by that name: none of the others
  identified,    // its identity is known
  unidentified,  // a file that is or may be there, but that cannot be told from any other
};

struct SeenFile {
  Seen seen;
  FileIdentity identity;  // when identified
  Holds holds;
};

// Whether the file at output may be written: it is missing, or identified and the same file as
// none of the others but those that hold the same bytes. A file that cannot be identified might be
// any of them.
bool stands_apart(const SeenFile* files, std::size_t count, std::size_t output);
