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

// What a look found at each name of the run, or of the file open under it.
struct Looks {
  Look found[max_run_files];
  FileIdentity identity[max_run_files];
  bool taken[max_run_files];  // whether the look has been taken
};

// No look taken yet: every file counts as nothing until it is looked at.
Looks nothing_looked_at() {
  Looks looks{};
  for (Look& found : looks.found) {
    found = Look::nothing;
  }
  return looks;
}

// The output that the link to nothing at the output row is, when its target is the plain name, or
// "./" and the name, of another output of the same bytes that is missing; row itself when it is
// none.
std::size_t output_the_link_names(const StepView& view, std::size_t row, const Looks& looks) {
  char target[64];
  if (!file_link_target(view.run[row].name, target, sizeof target)) {
    return row;
  }
  const char* name = std::strncmp(target, "./", 2) == 0 ? target + 2 : target;
  for (std::size_t other = 0; other < view.size; ++other) {
    if (other != row && is_own_output(view, other) &&
        view.run[other].holds == view.run[row].holds &&
        std::strcmp(view.run[other].name, name) == 0 && looks.found[other] == Look::nothing) {
      return other;
    }
  }
  return row;
}

// What the step makes of each file that it holds to the rule: a file that cannot be looked at
// might be any other. A link to nothing cannot be told from a file that the run is to make, unless
// it is the output whose name it holds, which is as missing as that output; one at an output of
// another step is that step's to judge.
void see_files(const StepView& view, const Looks& looks, SeenFile (&seen)[max_run_files]) {
  for (std::size_t row = 0; row < view.size; ++row) {
    SeenFile& file = seen[row];
    file = {Seen::missing, looks.identity[row], view.run[row].holds};
    if (!is_in_mode(view.run[row], view.compatible)) {
      continue;
    }
    switch (looks.found[row]) {
      case Look::file:
        file.seen = Seen::identified;
        break;
      case Look::nothing:
        break;
      case Look::link_to_nothing:
        if (!is_run_output(view, row) ||
            (is_own_output(view, row) && output_the_link_names(view, row, looks) == row)) {
          file.seen = Seen::unidentified;
        }
        break;
      case Look::failed:
        file.seen = Seen::unidentified;
        break;
    }
  }
}

// The rule as the step holds it: each of its outputs stands apart from every file of the run, and,
// when compare_inputs is set, none of its inputs is, or may be, an output of another step.
bool step_rule_holds(const StepView& view, const Looks& looks, bool compare_inputs) {
  SeenFile seen[max_run_files];
  see_files(view, looks, seen);
  for (std::size_t row = 0; row < view.size; ++row) {
    if (is_own_output(view, row) && !stands_apart(seen, view.size, row)) {
      return false;
    }
    if (!compare_inputs || !is_own_input(view, row)) {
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

// Whether the step judges the files of the row's step as that step's own.
bool judges(const StepFiles& files, std::size_t row) {
  return files.run[row].step == files.step || files.judges_later_steps;
}

bool is_looked_at(const StepFiles& files, std::size_t row) {
  return files.judges_later_steps || is_in_mode(files.run[row], files.compatible);
}

void look_at(const StepFiles& files, std::size_t row, Looks& looks) {
  looks.taken[row] = true;
  looks.found[row] = Look::nothing;
  if (files.streams[row]) {
    looks.found[row] =
        stream_identity(*files.streams[row], looks.identity[row]) ? Look::file : Look::failed;
  } else if (is_looked_at(files, row)) {
    looks.found[row] = file_look(files.run[row].name, looks.identity[row]);
  }
}

// Whether the open input is the very file that the first step of the run saw at its name before
// any output was begun, and found to be none of them: the outputs made since are new files.
bool is_as_seen_before(const StepFiles& files, std::size_t row, const Looks& looks) {
  const RunSeen* seen = files.run_seen;
  return seen != nullptr && seen->taken && seen->found[row] == Look::file &&
         looks.found[row] == Look::file && seen->identity[row] == looks.identity[row];
}

// Looks at the files of the run that the rule needs (those of every step when later steps are
// judged too): an open file by what it is, any other by its name. First each output that the step
// judges and each input of a judged step that is not open, and, for a later step, its inputs, to
// be compared with what the first step saw; then the other outputs where an input is to be
// compared with them, and the rest only where an output is there to be compared with. True when
// the step is to compare its inputs with the outputs of the other steps: the first step does, and a
// later one for an input that is not the file seen before the run (one put there since, or one
// that could not be seen then, as a link to nothing under Wine), which may be an output made since.
bool look_at_files(const StepFiles& files, Looks& looks) {
  const bool later = !files.judges_later_steps && files.run_seen != nullptr;
  bool compares_inputs = files.judges_later_steps;
  for (std::size_t row = 0; row < files.run_size; ++row) {
    const bool output = files.run[row].use != Use::read;
    if (!looks.taken[row] && judges(files, row) &&
        (output || !files.streams[row] || (later && files.run[row].step == files.step))) {
      look_at(files, row, looks);
    }
    if (!output && files.run[row].step == files.step && looks.taken[row] &&
        !is_as_seen_before(files, row, looks)) {
      compares_inputs = true;
    }
  }
  bool output_there = false;
  bool judged_output_there = false;
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (files.run[row].use == Use::read || !(judges(files, row) || compares_inputs)) {
      continue;
    }
    if (!looks.taken[row]) {
      look_at(files, row, looks);
    }
    if (looks.found[row] != Look::nothing) {
      output_there = true;
      judged_output_there = judged_output_there || judges(files, row);
    }
  }
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (!looks.taken[row] &&
        (judged_output_there || (output_there && compares_inputs && judges(files, row)))) {
      look_at(files, row, looks);
    }
  }
  return compares_inputs;
}

// Opens the outputs that are there and gives a turn to each that is not the output that it leads
// to; false for a link to nothing that is no such output. The opens are the looks at those names.
bool open_outputs(StepFiles& files, Looks& looks) {
  const StepView view = view_of(files);
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (is_own_output(view, row)) {
      KeptOpen found = KeptOpen::failed;
      files.streams[row] = open_write_kept(files.run[row].name, false, found);
      // What an open that failed found is told by a look of its own.
      looks.taken[row] = found == KeptOpen::missing || found == KeptOpen::link_to_nothing;
      looks.found[row] = found == KeptOpen::missing           ? Look::nothing
                         : found == KeptOpen::link_to_nothing ? Look::link_to_nothing
                                                              : Look::file;
    }
  }
  for (std::size_t row = 0; row < files.run_size; ++row) {
    if (!is_own_output(view, row)) {
      continue;
    }
    files.written_as[row] = row;
    if (looks.found[row] != Look::link_to_nothing) {
      files.turns[files.turn_count++] = row;
    } else if ((files.written_as[row] = output_the_link_names(view, row, looks)) == row) {
      return false;
    }
  }
  return true;
}

}  // namespace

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
  Looks looks = nothing_looked_at();
  if (!open_outputs(files, looks)) {
    return false;
  }
  const bool compares_inputs = look_at_files(files, looks);
  if (!step_rule_holds(view, looks, compares_inputs)) {
    return false;
  }
  if (!files.judges_later_steps) {
    return true;
  }
  // Each later step as it will judge itself, in the run's mode, and what they will compare with.
  for (std::size_t row = 0; row < files.run_size; ++row) {
    const Step later = files.run[row].step;
    if (later != files.step && (row == 0 || files.run[row - 1].step != later) &&
        !step_rule_holds({files.run, files.run_size, later, files.compatible}, looks, true)) {
      return false;
    }
  }
  if (files.run_seen != nullptr) {
    *files.run_seen = {true, files.compatible, {}, {}};
    for (std::size_t row = 0; row < files.run_size; ++row) {
      files.run_seen->found[row] = looks.taken[row] ? looks.found[row] : Look::nothing;
      files.run_seen->identity[row] = looks.identity[row];
    }
  }
  return true;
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
      Looks looks = nothing_looked_at();
      look_at_files(files, looks);
      SeenFile seen[max_run_files];
      see_files(view_of(files), looks, seen);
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
