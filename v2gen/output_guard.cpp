#include "output_guard.h"

#include <cstring>
#include <utility>

#include "file_platform.h"

namespace {

bool is_output(const RunFile& file, bool compatible) {
  return file.use == Use::write || (file.use == Use::write_in_normal_mode && !compatible);
}

bool is_own_output(const StepFiles& files, std::size_t row) {
  return files.run[row].step == files.step && is_output(files.run[row], files.compatible);
}

bool is_own_input(const StepFiles& files, std::size_t row) {
  return files.run[row].step == files.step && files.run[row].use == Use::read;
}

// The files of other steps that the step's outputs are compared with by name. An earlier step's
// outputs are left out: that step compared them with this step's files before it wrote them.
bool is_compared_by_name(const StepFiles& files, std::size_t row) {
  const RunFile& file = files.run[row];
  bool in_mode = file.use == Use::read || is_output(file, files.compatible);
  return in_mode && (file.step > files.step || (file.step < files.step && file.use == Use::read));
}

bool may_share_file(const RunFile& output, const RunFile& other) {
  return output.same_bytes_as != nullptr && std::strcmp(output.same_bytes_as, other.name) == 0;
}

std::size_t row_of(const StepFiles& files, const char* name) {
  std::size_t row = 0;
  while (row < files.run_size && std::strcmp(files.run[row].name, name) != 0) {
    ++row;
  }
  return row;
}

// Every output that nothing has been written to: closed, and removed when its open made it.
void remove_unbegun_outputs(StepFiles& files) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row) && files.streams[row]) {
      remove_created(std::move(files.streams[row]), files.run[row].name);
    }
  }
}

// Opens the step's outputs. One that is a link to nowhere is opened again once the others are
// open, when it may share a file with one of them: SUBSYS_A.ROM as a link to a missing
// SUBSYS_B.ROM then leads to the file that SUBSYS_B.ROM's open made.
bool open_outputs(StepFiles& files) {
  KeptOpen found[max_run_files] = {};
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row)) {
      files.streams[row] = open_write_kept(files.run[row].name, found[row]);
    }
  }
  bool linked_to_nothing = false;
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row) && found[row] == KeptOpen::link_to_nothing) {
      if (files.run[row].same_bytes_as != nullptr) {
        files.streams[row] = open_write_kept(files.run[row].name, found[row]);
      }
      linked_to_nothing = linked_to_nothing || found[row] == KeptOpen::link_to_nothing;
    }
  }
  return !linked_to_nothing;
}

// The identity of every file that an output is compared with, each asked once. known says which
// could be told: a file that is missing by name is none of the outputs.
bool identify_files(StepFiles& files, FileIdentity (&identity)[max_run_files],
                    bool (&known)[max_run_files]) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (files.streams[row]) {
      known[row] = stream_identity(*files.streams[row], identity[row]);
      // An opened file that cannot be told is not written: it might be any of the others.
      if (!known[row]) {
        return false;
      }
    } else if (is_compared_by_name(files, row)) {
      known[row] = file_identity(files.run[row].name, identity[row]);
    }
  }
  return true;
}

bool outputs_are_apart(StepFiles& files) {
  FileIdentity identity[max_run_files] = {};
  bool known[max_run_files] = {};
  if (!identify_files(files, identity, known)) {
    return false;
  }
  for (std::size_t output = 0; output < files.run_size; ++output) {
    if (!is_own_output(files, output) || !files.streams[output]) {
      continue;
    }
    for (std::size_t other = 0; other < files.run_size; ++other) {
      if (other != output && known[other] && identity[other] == identity[output] &&
          !may_share_file(files.run[output], files.run[other])) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

StepFiles::~StepFiles() { remove_unbegun_outputs(*this); }

bool open_step_files(StepFiles& files) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_input(files, row)) {
      files.streams[row] = open_read(files.run[row].name);
      if (!files.streams[row]) {
        return false;
      }
    }
  }
  if (!open_outputs(files) || !outputs_are_apart(files)) {
    remove_unbegun_outputs(files);
    return false;
  }
  return true;
}

ByteStream& input(StepFiles& files, const char* name) {
  return *files.streams[row_of(files, name)];
}

bool close_input(StepFiles& files, const char* name) {
  return close_stream(std::move(files.streams[row_of(files, name)]));
}

Stream begin_output(StepFiles& files, const char* name) {
  Stream& output = files.streams[row_of(files, name)];
  if (!output || !empty_stream(*output)) {
    return nullptr;
  }
  return std::move(output);
}
