// The V1 input files of the tests, and what the V2 image files must hold, written out from their
// layouts independently of the code that builds them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_files.h"

// A folder's files by name, as folder_contents gives them.
using Contents = std::map<std::string, std::string>;

// length bytes of source from offset on, 0xFF for each byte beyond its end.
inline std::string slice_padded(const std::string& source, std::size_t offset, std::size_t length) {
  std::string bytes = offset < source.size() ? source.substr(offset, length) : std::string();
  return bytes + std::string(length - bytes.size(), '\xFF');
}

inline std::string expected_character_image(const std::string& subsys_c) {
  std::string quarter = slice_padded(subsys_c, 0, 2048);
  return quarter + quarter + quarter + quarter;
}

inline std::string expected_program_image(const std::string& subsys_c) {
  return slice_padded(subsys_c, 2048, 8192);
}

// INITIATE.ROM's first part: INITIATE.BIN, zero-filled to this size, or longer with all of it.
constexpr std::size_t initiator_part = 6144;

inline std::string expected_initiator_image(const std::string& initiator, const std::string& basic,
                                            const std::string& dos) {
  std::size_t fill = initiator_part - std::min(initiator.size(), initiator_part);
  return initiator + std::string(fill, '\0') + slice_padded(basic, 0, 512) +
         slice_padded(dos, 0, 512) + std::string(1022, '\0') + std::string("\x60\x00", 2);
}

// Starts the bytes with those that a text-mode stream on Windows would change (CR LF, LF) or stop
// at (0x1A), so that a file opened in the wrong mode shows.
inline std::string with_text_mode_traps(std::string bytes) {
  const std::string traps("\r\n\x1A\xFF\n\r\x1A", 7);
  return bytes.replace(0, traps.size(), traps);
}

enum class Mode { normal, compatible };

// The V1 inputs of a typical run, with bytes that show where each byte of an image came from, and
// the files that v2gen makes of them (expected_files below says which file is which).
struct V1Inputs {
  std::string subsys_c = with_text_mode_traps(pattern_bytes(10240, 1));
  std::string initiator = with_text_mode_traps(pattern_bytes(3000, 2));
  std::string basic_boot = pattern_bytes(512, 3);
  std::string dos_boot = pattern_bytes(512, 4);

  // The inputs.
  Contents files() const;
  // What the outputs hold that a run in the mode makes, by name; only those of steps up to
  // last_step (1 for the sub-system set alone).
  Contents outputs(Mode mode = Mode::normal, int last_step = 2) const;
  // The three files of the first step.
  Contents subsystem_set() const { return outputs(Mode::normal, 1); }
  std::string initiator_image() const;
  Contents with_subsystem_set() const;
  Contents everything(Mode mode = Mode::normal) const;
  void write_to(const std::filesystem::path& folder) const;
};

// Whether a run reads the file, makes it in both modes, or in the normal mode alone.
enum class Made { input, always, in_normal_mode };

// Every file of a run, in the order in which v2gen reads and writes them, with the step (1 or 2)
// that does, an output's size when no input is longer than its part of the layout (a typical run
// of the tests, the demo; 0 for an input), and the bytes that it holds. Each row stands on one
// line, {"NAME", Made::..., STEP, SIZE, ...}, where the guides' test and CI read the names and
// sizes; TheSizesAreThoseOfTheBytes in build_steps_test.cpp holds each size to its bytes.
struct ExpectedFile {
  const char* name;
  Made made;
  int step;
  std::size_t size;
  std::string (*bytes)(const V1Inputs&);
};

inline std::string subsys_c_of(const V1Inputs& v) { return v.subsys_c; }
inline std::string initiator_of(const V1Inputs& v) { return v.initiator; }
inline std::string basic_boot_of(const V1Inputs& v) { return v.basic_boot; }
inline std::string dos_boot_of(const V1Inputs& v) { return v.dos_boot; }
inline std::string character_image_of(const V1Inputs& v) {
  return expected_character_image(v.subsys_c);
}
inline std::string program_image_of(const V1Inputs& v) {
  return expected_program_image(v.subsys_c);
}
inline std::string initiator_image_of(const V1Inputs& v) { return v.initiator_image(); }

inline const ExpectedFile expected_files[] = {
    {"SUBSYS_C.ROM", Made::input, 1, 0, subsys_c_of},
    {"SUBSYSCG.ROM", Made::always, 1, 8192, character_image_of},
    {"SUBSYS_A.ROM", Made::in_normal_mode, 1, 8192, program_image_of},
    {"SUBSYS_B.ROM", Made::in_normal_mode, 1, 8192, program_image_of},
    {"INITIATE.BIN", Made::input, 2, 0, initiator_of},
    {"BOOT_BAS.ROM", Made::input, 2, 0, basic_boot_of},
    {"BOOT_DOS.ROM", Made::input, 2, 0, dos_boot_of},
    {"INITIATE.ROM", Made::always, 2, 8192, initiator_image_of},
};

// The row of the named file; std::out_of_range for a name that the table lacks.
inline const ExpectedFile& expected_file(const std::string& name) {
  for (const ExpectedFile& file : expected_files) {
    if (file.name == name) {
      return file;
    }
  }
  throw std::out_of_range(name + " is not in expected_files");
}

inline bool is_made(const ExpectedFile& file, Mode mode) {
  return file.made == Made::always || (file.made == Made::in_normal_mode && mode == Mode::normal);
}

// The names of the outputs that a run in the mode makes, in the order in which it makes them;
// those of one step alone when step is not 0.
inline std::vector<std::string> output_names(Mode mode = Mode::normal, int step = 0) {
  std::vector<std::string> names;
  for (const ExpectedFile& file : expected_files) {
    if (is_made(file, mode) && (step == 0 || file.step == step)) {
      names.push_back(file.name);
    }
  }
  return names;
}

// The names of the inputs, in the order in which a run opens them; those of one step alone when
// step is not 0.
inline std::vector<std::string> input_names(int step = 0) {
  std::vector<std::string> names;
  for (const ExpectedFile& file : expected_files) {
    if (file.made == Made::input && (step == 0 || file.step == step)) {
      names.push_back(file.name);
    }
  }
  return names;
}

// The names of every file that a run in the mode reads or writes, inputs first.
inline std::vector<std::string> run_names(Mode mode = Mode::normal) {
  std::vector<std::string> names = input_names();
  for (const std::string& output : output_names(mode)) {
    names.push_back(output);
  }
  return names;
}

// The outputs of a normal run that come after the named one.
inline std::vector<std::string> outputs_after(const std::string& name) {
  std::vector<std::string> names = output_names();
  auto found = std::find(names.begin(), names.end(), name);
  return {found == names.end() ? names.end() : found + 1, names.end()};
}

inline Contents V1Inputs::files() const {
  Contents contents;
  for (const ExpectedFile& file : expected_files) {
    if (file.made == Made::input) {
      contents[file.name] = file.bytes(*this);
    }
  }
  return contents;
}

inline Contents V1Inputs::outputs(Mode mode, int last_step) const {
  Contents contents;
  for (const ExpectedFile& file : expected_files) {
    if (is_made(file, mode) && file.step <= last_step) {
      contents[file.name] = file.bytes(*this);
    }
  }
  return contents;
}

inline std::string V1Inputs::initiator_image() const {
  return expected_initiator_image(initiator, basic_boot, dos_boot);
}

inline Contents V1Inputs::with_subsystem_set() const {
  Contents contents = files();
  contents.merge(subsystem_set());
  return contents;
}

inline Contents V1Inputs::everything(Mode mode) const {
  Contents contents = files();
  contents.merge(outputs(mode));
  return contents;
}

inline void V1Inputs::write_to(const std::filesystem::path& folder) const {
  for (const auto& [name, bytes] : files()) {
    write_file(folder / name, bytes);
  }
}
