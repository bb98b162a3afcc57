#include "step_files.h"

#include <utility>

#include "file_platform.h"
#include "same_file_rule.h"

namespace {

bool is_own_output(const StepFiles& files, std::size_t row) {
  return files.run[row].step == files.step && is_output(files.run[row], files.compatible);
}

bool is_own_input(const StepFiles& files, std::size_t row) {
  return files.run[row].step == files.step && files.run[row].use == Use::read;
}

// The table holds each source in one row of its step, which build_steps.cpp checks as it compiles.
std::size_t input_row(const StepFiles& files, Holds source) {
  std::size_t row = 0;
  while (!(is_own_input(files, row) && files.run[row].holds == source)) {
    ++row;
  }
  return row;
}

// What can be seen now of every file of the run in this mode: an open file by what it is, any
// other by its name. A name that leads to nothing is none of the files.
void see_files(const StepFiles& files, SeenFile (&seen)[max_run_files]) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    SeenFile& file = seen[row];
    file = {Seen::missing, {}, files.run[row].holds};
    if (files.streams[row]) {
      file.seen = stream_identity(*files.streams[row], file.identity) ? Seen::told : Seen::untold;
    } else if (is_in_mode(files.run[row], files.compatible) &&
               file_identity(files.run[row].name, file.identity)) {
      file.seen = Seen::told;
    }
  }
}

// Whether an output of the same bytes is missing, which a link that leads nowhere may lead to once
// that output is made.
bool may_lead_to_an_output_of_its_bytes(const StepFiles& files, std::size_t row,
                                        const KeptOpen (&found)[max_run_files]) {
  for (std::size_t other = 0; other < files.run_size; ++other) {
    if (other != row && is_own_output(files, other) && found[other] == KeptOpen::missing &&
        files.run[other].holds == files.run[row].holds) {
      return true;
    }
  }
  return false;
}

// Opens the outputs that are there and sets their turns; false for a link that leads nowhere that
// no output of the step may come to fill.
bool open_outputs(StepFiles& files) {
  KeptOpen found[max_run_files] = {};
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row)) {
      files.streams[row] = open_write_kept(files.run[row].name, false, found[row]);
      files.dangling[row] = found[row] == KeptOpen::link_to_nothing;
      files.turns[files.turn_count++] = row;
    }
  }
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (found[row] == KeptOpen::link_to_nothing &&
        !may_lead_to_an_output_of_its_bytes(files, row, found)) {
      return false;
    }
  }
  return true;
}

// Only outputs that are there are compared: one that is missing is made when its turn comes, and a
// file made then can be no other.
bool outputs_stand_apart(const StepFiles& files) {
  bool any_there = false;
  for (std::size_t row = 0; row < files.run_size; ++row) {
    any_there = any_there || (is_own_output(files, row) && files.streams[row]);
  }
  if (!any_there) {
    return true;
  }
  SeenFile seen[max_run_files];
  see_files(files, seen);
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row) && !stands_apart(seen, files.run_size, row)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool open_step_files(StepFiles& files) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_input(files, row)) {
      files.streams[row] = open_read(files.run[row].name);
      if (!files.streams[row]) {
        return false;
      }
    }
  }
  return open_outputs(files) && outputs_stand_apart(files);
}

ByteStream& input(StepFiles& files, Holds source) {
  return *files.streams[input_row(files, source)];
}

bool close_input(StepFiles& files, Holds source) {
  return close_stream(std::move(files.streams[input_row(files, source)]));
}

bool writes(const StepFiles& files, Holds image) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row) && files.run[row].holds == image) {
      return true;
    }
  }
  return false;
}

Stream begin_output(StepFiles& files, std::size_t turn) {
  const std::size_t row = files.turns[turn];
  Stream& output = files.streams[row];
  if (!output) {
    KeptOpen found = KeptOpen::failed;
    output = open_write_kept(files.run[row].name, true, found);
    if (found == KeptOpen::link_to_nothing) {
      // It may lead to a later output of the same bytes that is missing, which is then made
      // first; a link that leads nowhere is never one, so no two of them hand the turn on forever.
      files.dangling[row] = true;
      for (std::size_t later = turn + 1; later < files.turn_count; ++later) {
        std::size_t other = files.turns[later];
        if (files.run[other].holds == files.run[row].holds && !files.streams[other] &&
            !files.dangling[other]) {
          std::swap(files.turns[turn], files.turns[later]);
          return begin_output(files, turn);
        }
      }
    } else if (found == KeptOpen::existing) {
      // Something took the name since the step's files were opened: another run, a link, or the
      // output that this one leads to. It is written only if it may be.
      SeenFile seen[max_run_files];
      see_files(files, seen);
      if (!stands_apart(seen, files.run_size, row)) {
        output.reset();
      }
    } else if (found == KeptOpen::created) {
      files.begun[row] = true;
      return std::move(output);
    }
  }
  if (!output || !empty_stream(*output)) {
    return nullptr;
  }
  files.begun[row] = true;
  return std::move(output);
}

bool all_outputs_begun(const StepFiles& files) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(files, row) && !files.begun[row]) {
      return false;
    }
  }
  return true;
}
