#include "step_files.h"

#include <cstring>
#include <utility>

#include "file_platform.h"
#include "same_file_rule.h"

namespace {

// The files of the run as one step holds them: in the mode that the step was given.
struct StepView {
  const RunFile* run;
  std::size_t size;
  Step step;
  bool compatible;
};

StepView view_of(const StepFiles& files) {
  return {files.run, files.run_size, files.step, files.compatible};
}

bool is_run_output(const StepView& view, std::size_t row) {
  return is_output(view.run[row], view.compatible);
}

bool is_own_output(const StepView& view, std::size_t row) {
  return view.run[row].step == view.step && is_run_output(view, row);
}

bool is_own_input(const StepView& view, std::size_t row) {
  return view.run[row].step == view.step && view.run[row].use == Use::read;
}

// The table holds each source in one row of its step, which build_steps.cpp checks as it compiles.
std::size_t input_row(const StepFiles& files, Holds source) {
  std::size_t row = 0;
  while (!(is_own_input(view_of(files), row) && files.run[row].holds == source)) {
    ++row;
  }
  return row;
}

// The output that the link to nothing at the output row is, when its target is the plain name, or
// "./" and the name, of another output of the same bytes that is missing; row itself when it is
// none.
std::size_t output_the_link_names(const StepView& view, std::size_t row) {
  char target[64];
  if (!file_link_target(view.run[row].name, target, sizeof target)) {
    return row;
  }
  const char* name = std::strncmp(target, "./", 2) == 0 ? target + 2 : target;
  for (std::size_t other = 0; other < view.size; ++other) {
    FileIdentity unused{};
    if (other != row && is_own_output(view, other) &&
        view.run[other].holds == view.run[row].holds &&
        std::strcmp(view.run[other].name, name) == 0 &&
        file_look(view.run[other].name, unused) == Look::nothing) {
      return other;
    }
  }
  return row;
}

// What a look at the name shows of the file. A link to nothing cannot be told from a file that
// the run is to make, unless it is the output whose name it holds, which is as missing as that
// output; one at an output of another step is that step's to judge.
Seen seen_by_name(const StepView& view, std::size_t row, FileIdentity& identity) {
  switch (file_look(view.run[row].name, identity)) {
    case Look::file:
      return Seen::identified;
    case Look::nothing:
      return Seen::missing;
    case Look::link_to_nothing:
      if (is_run_output(view, row) && !is_own_output(view, row)) {
        return Seen::missing;
      }
      return is_own_output(view, row) && output_the_link_names(view, row) != row
                 ? Seen::missing
                 : Seen::unidentified;
    case Look::failed:
      break;
  }
  return Seen::unidentified;
}

// The rule as the step holds it: each of its outputs stands apart from every file of the run, and
// none of its inputs is, or may be, an output of another step.
bool step_rule_holds(const StepView& view, const SeenFile (&seen)[max_run_files]) {
  for (std::size_t row = 0; row < view.size; ++row) {
    if (is_own_output(view, row) && !stands_apart(seen, view.size, row)) {
      return false;
    }
    if (!is_own_input(view, row)) {
      continue;
    }
    if (seen[row].seen == Seen::unidentified) {
      return false;  // it may be an output, made yet or not
    }
    for (std::size_t output = 0; output < view.size; ++output) {
      if (!is_run_output(view, output) || seen[output].seen == Seen::missing) {
        continue;
      }
      if (seen[output].seen == Seen::unidentified ||
          (seen[row].seen == Seen::identified && seen[row].identity == seen[output].identity)) {
        return false;
      }
    }
  }
  return true;
}

// What can be seen now of every file of the run in the step's mode: an open file by what it is,
// any other by its name.
void see_files(const StepFiles& files, SeenFile (&seen)[max_run_files]) {
  const StepView view = view_of(files);
  for (std::size_t row = 0; row < files.run_size; ++row) {
    SeenFile& file = seen[row];
    file = {Seen::missing, {}, files.run[row].holds};
    if (files.streams[row]) {
      file.seen = stream_identity(*files.streams[row], file.identity) ? Seen::identified
                                                                      : Seen::unidentified;
    } else if (is_in_mode(files.run[row], files.compatible)) {
      file.seen = seen_by_name(view, row, file.identity);
    }
  }
}

// Opens the outputs that are there and gives a turn to each that is not the output that it leads
// to; false for a link to nothing that is no such output.
bool open_outputs(StepFiles& files) {
  const StepView view = view_of(files);
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (!is_own_output(view, row)) {
      continue;
    }
    KeptOpen found = KeptOpen::failed;
    files.streams[row] = open_write_kept(files.run[row].name, false, found);
    files.written_as[row] = row;
    if (found == KeptOpen::link_to_nothing) {
      files.written_as[row] = output_the_link_names(view, row);
      if (files.written_as[row] == row) {
        return false;
      }
    } else {
      files.turns[files.turn_count++] = row;
    }
  }
  return true;
}

}  // namespace

bool step_files_stand_apart(const RunFile* table, std::size_t size, Step step, bool compatible) {
  const StepView view{table, size, step, compatible};
  SeenFile seen[max_run_files];
  for (std::size_t row = 0; row < size; ++row) {
    seen[row] = {Seen::missing, {}, table[row].holds};
    if (is_in_mode(table[row], compatible)) {
      seen[row].seen = seen_by_name(view, row, seen[row].identity);
    }
  }
  return step_rule_holds(view, seen);
}

bool open_step_files(StepFiles& files) {
  const StepView view = view_of(files);
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_input(view, row)) {
      files.streams[row] = open_read(files.run[row].name);
      if (!files.streams[row]) {
        return false;
      }
    }
  }
  if (!open_outputs(files)) {
    return false;
  }
  SeenFile seen[max_run_files];
  see_files(files, seen);
  return step_rule_holds(view, seen);
}

ByteStream& input(StepFiles& files, Holds source) {
  return *files.streams[input_row(files, source)];
}

bool close_input(StepFiles& files, Holds source) {
  return close_stream(std::move(files.streams[input_row(files, source)]));
}

bool writes(const StepFiles& files, Holds image) {
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(view_of(files), row) && files.run[row].holds == image) {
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
    if (found == KeptOpen::created) {
      files.begun[row] = true;
      return std::move(output);
    }
    if (found == KeptOpen::existing) {
      // Something took the name since the step's files were opened: another run, or a link. It
      // is written only if it may be.
      SeenFile seen[max_run_files];
      see_files(files, seen);
      if (!stands_apart(seen, files.run_size, row)) {
        output.reset();
      }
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
    if (is_own_output(view_of(files), row) && !files.begun[files.written_as[row]]) {
      return false;
    }
  }
  return true;
}
