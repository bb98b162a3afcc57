// The build steps on a file system that fails on demand (fake_file_system.h): a read, write or
// close error anywhere fails the step, every stream is closed, and a failed write ends the step at
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "build_steps.h"
#include "fake_file_system.h"
#include "step_files.h"
#include "test_files.h"
#include "v2gen_files.h"

namespace {

struct Case {
  const char* what;
  std::vector<InjectedFault> faults;
  const char* stops_at = nullptr;  // the output whose turn ends the step, or none (before any)
};

void add_inputs(FakeFileSystem& files, const std::vector<InjectedFault>& faults = {}) {
  V1Inputs inputs;
  inputs.initiator = pattern_bytes(200 * 1024, 51);  // longer than a stream buffer
  for (const auto& [name, bytes] : inputs.files()) {
    files.add_file(name, bytes);
  }
  for (const InjectedFault& fault : faults) {
    files.inject(fault);
  }
}

// How many writes the image takes from the usual sources.
int writes_of_the_initiator_image() {
  FakeFileSystem files;
  add_inputs(files);
  EXPECT_TRUE(build_initiator_image());
  return files.calls(FileCall::write, "INITIATE.ROM");
}

TEST(BuildStepsFaults, InitiatorStepFailsAtAnyReadWriteOrCloseError) {
  const int last_write = writes_of_the_initiator_image();
  ASSERT_GT(last_write, 1);
  const Case cases[] = {
      {"a read of INITIATE.BIN after its first block", {{FileCall::read, "INITIATE.BIN", 2, EIO}}},
      {"INITIATE.BIN's close", {{FileCall::close, "INITIATE.BIN", 1, EIO}}},
      {"BOOT_BAS.ROM's close", {{FileCall::close, "BOOT_BAS.ROM", 1, EIO}}},
      {"BOOT_DOS.ROM's close", {{FileCall::close, "BOOT_DOS.ROM", 1, EIO}}},
      {"the first write of INITIATE.ROM", {{FileCall::write, "INITIATE.ROM", 1, ENOSPC}}},
      {"the last write of INITIATE.ROM", {{FileCall::write, "INITIATE.ROM", last_write, ENOSPC}}},
      {"INITIATE.ROM's close", {{FileCall::close, "INITIATE.ROM", 1, EIO}}},
      {"INITIATE.ROM's flush to a failing device", {{FileCall::sync, "INITIATE.ROM", 1, EIO}}},
      {"INITIATE.ROM's flush to a full device", {{FileCall::sync, "INITIATE.ROM", 1, ENOSPC}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    add_inputs(files, c.faults);
    EXPECT_FALSE(build_initiator_image());
    EXPECT_EQ(files.open_files(), 0u);
    const InjectedFault& fault = c.faults.front();
    if (fault.call == FileCall::write) {
      EXPECT_EQ(files.calls(FileCall::write, "INITIATE.ROM"), fault.nth) << "written on";
    }
  }
}

TEST(BuildStepsFaults, InitiatorStepFinishesWhatTheSystemOnlyHalfDid) {
  FakeFileSystem files;
  add_inputs(files);
  const std::string expected = expected_initiator_image(
      files.bytes("INITIATE.BIN"), files.bytes("BOOT_BAS.ROM"), files.bytes("BOOT_DOS.ROM"));
  files.inject({FileCall::read, "INITIATE.BIN", 2, EINTR});
  files.inject({FileCall::read, "INITIATE.BIN", 3, 0, 1000});
  files.inject({FileCall::write, "INITIATE.ROM", 1, 0, 3});
  files.inject({FileCall::write, "INITIATE.ROM", 2, EINTR});
  ASSERT_TRUE(build_initiator_image());
  EXPECT_TRUE(same_bytes(files.bytes("INITIATE.ROM"), expected));
}

// SUBSYS_C.ROM is read whole before any output is begun: a fault in it costs no output. A fault
// in an output ends the step before the next one is made.
TEST(BuildStepsFaults, SubsystemStepFailsAtAnyReadWriteOrCloseError) {
  const Case cases[] = {
      {"a read of SUBSYS_C.ROM after its first",
       {{FileCall::read, "SUBSYS_C.ROM", 1, 0, 1000}, {FileCall::read, "SUBSYS_C.ROM", 2, EIO}}},
      {"SUBSYS_C.ROM's close", {{FileCall::close, "SUBSYS_C.ROM", 1, EIO}}},
      {"the write of SUBSYSCG.ROM", {{FileCall::write, "SUBSYSCG.ROM", 1, ENOSPC}}, "SUBSYSCG.ROM"},
      {"SUBSYSCG.ROM's close", {{FileCall::close, "SUBSYSCG.ROM", 1, EIO}}, "SUBSYSCG.ROM"},
      {"SUBSYSCG.ROM's flush to a failing device",
       {{FileCall::sync, "SUBSYSCG.ROM", 1, EIO}},
       "SUBSYSCG.ROM"},
      {"the write of SUBSYS_A.ROM", {{FileCall::write, "SUBSYS_A.ROM", 1, ENOSPC}}, "SUBSYS_A.ROM"},
      {"SUBSYS_A.ROM's close", {{FileCall::close, "SUBSYS_A.ROM", 1, EIO}}, "SUBSYS_A.ROM"},
      // A read-only folder: the name is neither there nor can it be made.
      {"SUBSYS_A.ROM cannot be made",
       {{FileCall::open, "SUBSYS_A.ROM", 1, EACCES}, {FileCall::open, "SUBSYS_A.ROM", 2, EACCES}},
       "SUBSYS_A.ROM"},
      {"the write of SUBSYS_B.ROM", {{FileCall::write, "SUBSYS_B.ROM", 1, ENOSPC}}, "SUBSYS_B.ROM"},
      {"SUBSYS_B.ROM's flush to a full device",
       {{FileCall::sync, "SUBSYS_B.ROM", 1, ENOSPC}},
       "SUBSYS_B.ROM"},
  };
  const V1Inputs inputs;
  const Contents outputs = inputs.outputs(Mode::normal, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    add_inputs(files, c.faults);
    EXPECT_FALSE(build_subsystem_images(false));
    EXPECT_EQ(files.open_files(), 0u);
    std::vector<std::string> not_made = output_names(Mode::normal, 1);
    if (c.stops_at != nullptr) {
      for (const std::string& name : not_made) {
        if (name == c.stops_at) {
          break;
        }
        EXPECT_TRUE(same_bytes(files.bytes(name), outputs.at(name))) << name;
      }
      not_made = outputs_after(c.stops_at);
    }
    for (const std::string& name : not_made) {
      EXPECT_FALSE(files.exists(name)) << name;
    }
  }
}

TEST(BuildStepsFaults, CompatibleModeFailsWhenReadingItsSourceFailed) {
  FakeFileSystem files;
  add_inputs(files, {{FileCall::close, "SUBSYS_C.ROM", 1, EIO}});
  EXPECT_FALSE(build_subsystem_images(true));
  EXPECT_EQ(files.open_files(), 0u);
}

// An output that is there but cannot be told from the other files might be any of them, an input
// among them: it is not written, and the step writes nothing at all.
TEST(BuildStepsFaults, OutputWhoseIdentityCannotBeToldIsNotWritten) {
  for (const std::string& output : output_names(Mode::normal, 1)) {
    SCOPED_TRACE(output);
    FakeFileSystem files;
    add_inputs(files, {{FileCall::identify, output, 1, EIO}});
    files.add_file(output, "an earlier image");
    EXPECT_FALSE(build_subsystem_images(false));
    EXPECT_EQ(files.bytes(output), "an earlier image");
    for (const std::string& other : output_names(Mode::normal, 1)) {
      EXPECT_TRUE(other == output || !files.exists(other)) << other;
    }
  }
}

// Two runs in one folder: while the first writes its first output, the second writes the whole
// set. The first then fails at its flush, and must leave what the second wrote as it was.
TEST(BuildStepsFaults, FailingRunLeavesWhatAnotherRunWroteMeanwhile) {
  FakeFileSystem files;
  const std::string first = output_names(Mode::normal, 1).front();
  add_inputs(files, {{FileCall::sync, first, 1, EIO}});
  const Contents others = V1Inputs().outputs(Mode::normal, 1);
  files.on_call(FileCall::sync, first, 1, [&] {
    for (const auto& [name, bytes] : others) {
      files.overwrite(name, "the other run's " + name);
    }
  });
  EXPECT_FALSE(build_subsystem_images(false));
  for (const auto& [name, bytes] : others) {
    if (name != first) {
      ASSERT_TRUE(files.exists(name)) << name;
      EXPECT_EQ(files.bytes(name), "the other run's " + name);
    }
  }
}

// A name that was missing when the step looked, and that something took before its turn, is held
// to the same-file rule before it is written: here it became another name of an input.
TEST(BuildStepsFaults, NameTakenMeanwhileIsComparedBeforeItIsWritten) {
  const std::vector<std::string> outputs = output_names(Mode::normal, 1);
  for (const std::string& input : input_names()) {
    SCOPED_TRACE(outputs.back() + " becomes " + input);
    FakeFileSystem files;
    add_inputs(files);
    const std::string bytes = files.bytes(input);
    files.on_call(FileCall::sync, outputs.front(), 1, [&] { files.link(outputs.back(), input); });
    EXPECT_FALSE(build_subsystem_images(false));
    EXPECT_EQ(files.bytes(input), bytes);
  }
}

// A step's files on a table of their own: a step that has not begun each of its outputs cannot
// report success.
TEST(BuildStepsFaults, StepSucceedsOnlyWithEveryOutputBegun) {
  FakeFileSystem files;
  add_inputs(files);
  const RunFile table[] = {
      {"SUBSYS_C.ROM", Step::subsystem, Use::read, Holds::subsystem_source},
      {"ONE.ROM", Step::subsystem, Use::write, Holds::program_image},
      {"TWO.ROM", Step::subsystem, Use::write, Holds::program_image},
      {"THREE.ROM", Step::subsystem, Use::write_in_normal_mode, Holds::program_image},
  };
  StepFiles step(table, std::size(table), Step::subsystem, false);
  ASSERT_TRUE(open_step_files(step));
  ASSERT_EQ(step.turn_count, 3u);
  for (std::size_t turn = 0; turn < step.turn_count; ++turn) {
    EXPECT_FALSE(all_outputs_begun(step)) << "before turn " << turn;
    Stream output = begin_output(step, turn);
    ASSERT_TRUE(output);
    EXPECT_TRUE(close_stream(std::move(output)));
  }
  EXPECT_TRUE(all_outputs_begun(step));
  EXPECT_TRUE(close_input(step, Holds::subsystem_source));
}

// An output that is made at its turn is written at once, and not emptied first: there is nothing
// in it to lose.
TEST(BuildStepsFaults, OutputThatTheOpenMadeIsNotEmptied) {
  FakeFileSystem files;
  std::vector<InjectedFault> faults;
  for (const std::string& output : output_names()) {
    faults.push_back({FileCall::empty, output, 1, EIO});
  }
  add_inputs(files, faults);
  EXPECT_TRUE(build_subsystem_images(false));
  EXPECT_TRUE(build_initiator_image());
}

// A read that finds the end is the end, even where the file would give more later, as a terminal
// does after ^D: what is typed after it must not land in the image.
TEST(BuildStepsFaults, TheEndOfASourceIsRemembered) {
  FakeFileSystem files;
  add_inputs(files, {{FileCall::read, "BOOT_DOS.ROM", 1, 0, 0, true}});
  ASSERT_TRUE(build_initiator_image());
  EXPECT_EQ(files.calls(FileCall::read, "BOOT_DOS.ROM"), 1);
  EXPECT_TRUE(
      same_bytes(files.bytes_at("INITIATE.ROM", 200 * 1024 + 512, 512), std::string(512, '\xFF')));
}

// An output from an earlier run that cannot be emptied stays as it was, and the step writes
// nothing after it.
TEST(BuildStepsFaults, OutputThatCannotBeEmptiedStaysAsItWas) {
  FakeFileSystem files;
  add_inputs(files, {{FileCall::empty, "SUBSYS_A.ROM", 1, EIO}});
  files.add_file("SUBSYS_A.ROM", "an earlier image");
  EXPECT_FALSE(build_subsystem_images(false));
  EXPECT_EQ(files.open_files(), 0u);
  EXPECT_EQ(files.bytes("SUBSYS_A.ROM"), "an earlier image");
  EXPECT_TRUE(same_bytes(files.bytes("SUBSYSCG.ROM"), V1Inputs().outputs().at("SUBSYSCG.ROM")));
  for (const std::string& name : outputs_after("SUBSYS_A.ROM")) {
    EXPECT_FALSE(files.exists(name)) << name;
  }
}

// An INITIATE.BIN of 2 GiB or more overflows a 32-bit count of the bytes copied: it must still be
// copied whole, with no zero fill after it, and the boot blocks and the tail after that.
TEST(BuildStepsFaults, InitiatorOfTwoGibibytesAndMoreIsCopiedWhole) {
  const std::uint64_t two_gibibytes = std::uint64_t{1} << 31;
  for (std::uint64_t length : {two_gibibytes, two_gibibytes + 100, (std::uint64_t{1} << 32) + 1}) {
    SCOPED_TRACE("INITIATE.BIN of " + std::to_string(length) + " bytes");
    FakeFileSystem files;
    add_inputs(files);
    const std::string head = pattern_bytes(1000, 54);
    files.add_file("INITIATE.BIN", head, length - head.size());
    ASSERT_TRUE(build_initiator_image());
    // What follows an INITIATE.BIN that fills its part of the layout, or more.
    const std::string tail =
        expected_initiator_image(std::string(initiator_part, '\0'), files.bytes("BOOT_BAS.ROM"),
                                 files.bytes("BOOT_DOS.ROM"))
            .substr(initiator_part);
    ASSERT_EQ(files.size("INITIATE.ROM"), length + tail.size());
    EXPECT_EQ(files.bytes_at("INITIATE.ROM", 0, head.size()), head);
    EXPECT_TRUE(same_bytes(files.bytes_at("INITIATE.ROM", length, tail.size() + 4096), tail));
    EXPECT_TRUE(same_bytes(files.bytes_at("INITIATE.ROM", length - 16, 16), std::string(16, '\0')));
  }
}

// A run as v2gen makes it: no step begins unless the run may.
bool run_whole(bool compatible) {
  return build_subsystem_images(compatible) && build_initiator_image();
}

// The files of the run, as they were before it.
void expect_untouched(const FakeFileSystem& files, const Contents& before, Mode mode) {
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(files.exists(name)) << name;
    EXPECT_EQ(files.bytes(name), bytes) << name;
  }
  for (const std::string& output : output_names(mode)) {
    EXPECT_TRUE(before.count(output) > 0 || !files.exists(output)) << output << " was made";
  }
}

// A file that cannot be looked at might be any file of the run: a failed look is no missing file,
// whatever made it fail, and the run is refused before any output is begun. Here an output of the
// run is a hard link to the input that the look misses.
TEST(BuildStepsFaults, AFailedLookAtAnyFileOfTheRunRefusesItBeforeAnyOutputIsBegun) {
  for (Mode mode : {Mode::normal, Mode::compatible}) {
    for (const std::string& name : run_names(mode)) {
      for (int error : {EIO, EACCES, ENOMEM}) {
        SCOPED_TRACE(name + " cannot be looked at: " + std::strerror(error) +
                     (mode == Mode::compatible ? ", compatible mode" : ""));
        FakeFileSystem files;
        add_inputs(files, {{FileCall::look, name, 1, error}});
        const std::vector<std::string> inputs = input_names();
        if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) {
          files.link("SUBSYSCG.ROM", name);
        } else {
          // An output is first looked at by the open that keeps its bytes.
          files.inject({FileCall::open, name, 1, error});
        }
        Contents before;
        for (const std::string& file : run_names(mode)) {
          if (files.exists(file)) {
            before[file] = files.bytes(file);
          }
        }
        EXPECT_FALSE(run_whole(mode == Mode::compatible));
        expect_untouched(files, before, mode);
        EXPECT_EQ(files.open_files(), 0u);
      }
    }
  }
}

// An input that leads through a link to an output that the run is to make would be read after
// that output was written: it is refused before the run begins, in either mode, and a good
// INITIATE.ROM of an earlier run stays as it was.
TEST(BuildStepsFaults, AnInputThatLeadsToAnOutputNotMadeYetIsRefused) {
  struct Case {
    const char* input;
    const char* output;
    Mode mode;
  };
  const Case cases[] = {
      {"INITIATE.BIN", "SUBSYS_B.ROM", Mode::normal},
      {"INITIATE.BIN", "SUBSYSCG.ROM", Mode::compatible},
      {"BOOT_BAS.ROM", "SUBSYS_A.ROM", Mode::normal},
      {"BOOT_DOS.ROM", "INITIATE.ROM", Mode::compatible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " links to " + c.output + ", which is missing" +
                 (c.mode == Mode::compatible ? ", compatible mode" : ""));
    FakeFileSystem files;
    add_inputs(files);
    Contents before = {{"SUBSYS_C.ROM", files.bytes("SUBSYS_C.ROM")}};
    if (std::string(c.output) != "INITIATE.ROM") {
      files.add_file("INITIATE.ROM", "a good INITIATE.ROM");
      before["INITIATE.ROM"] = "a good INITIATE.ROM";
    }
    files.symlink(c.input, c.output);
    EXPECT_FALSE(run_whole(c.mode == Mode::compatible));
    expect_untouched(files, before, c.mode);
  }
}

// An input that was missing when the run began, and that something then put there as a link to an
// output that the first step made, is compared with that output before the initiator step writes:
// a good INITIATE.ROM stays as it was.
TEST(BuildStepsFaults, InputPutThereDuringTheRunIsComparedWithWhatTheRunMade) {
  for (const std::string& input : input_names(2)) {
    for (const std::string& output : output_names(Mode::normal, 1)) {
      SCOPED_TRACE(input + " made a link to " + output + " while the first step writes");
      FakeFileSystem files;
      add_inputs(files);
      const std::string bytes = files.bytes(input);
      files.overwrite("INITIATE.ROM", "a good INITIATE.ROM");
      files.remove(input);
      files.on_call(FileCall::sync, output, 1, [&] { files.symlink(input, output); });
      EXPECT_FALSE(run_whole(false));
      EXPECT_EQ(files.bytes("INITIATE.ROM"), "a good INITIATE.ROM");
    }
  }
}

// A symbolic link to nothing at an output is refused before the run begins, wherever it leads,
// but for a link to the plain name of another output of the same bytes that is missing: it is
// then that output, made at its own turn.
TEST(BuildStepsFaults, ALinkToNothingAtAnOutputIsRefusedUnlessItIsAnOutputOfItsBytes) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, target
    bool works;
  };
  const Case cases[] = {
      {"SUBSYS_A.ROM to SUBSYSCG.ROM", {{"SUBSYS_A.ROM", "SUBSYSCG.ROM"}}, false},
      {"SUBSYS_B.ROM to SUBSYSCG.ROM", {{"SUBSYS_B.ROM", "SUBSYSCG.ROM"}}, false},
      {"SUBSYS_B.ROM to another folder", {{"SUBSYS_B.ROM", "/elsewhere/SUBSYS_A.ROM"}}, false},
      {"SUBSYS_B.ROM to INITIATE.ROM", {{"SUBSYS_B.ROM", "INITIATE.ROM"}}, false},
      {"INITIATE.ROM to SUBSYSCG.ROM", {{"INITIATE.ROM", "SUBSYSCG.ROM"}}, false},
      {"SUBSYSCG.ROM to nowhere", {{"SUBSYSCG.ROM", "NOWHERE"}}, false},
      {"SUBSYS_A.ROM and SUBSYS_B.ROM to each other",
       {{"SUBSYS_A.ROM", "SUBSYS_B.ROM"}, {"SUBSYS_B.ROM", "SUBSYS_A.ROM"}},
       false},
      {"SUBSYS_A.ROM to SUBSYS_B.ROM, a link to nothing",
       {{"SUBSYS_A.ROM", "SUBSYS_B.ROM"}, {"SUBSYS_B.ROM", "NOWHERE"}},
       false},
      {"SUBSYS_A.ROM to SUBSYS_B.ROM", {{"SUBSYS_A.ROM", "SUBSYS_B.ROM"}}, true},
      {"SUBSYS_B.ROM to ./SUBSYS_A.ROM", {{"SUBSYS_B.ROM", "./SUBSYS_A.ROM"}}, true},
  };
  const Contents outputs = V1Inputs().outputs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    add_inputs(files);
    for (const auto& [name, target] : c.links) {
      files.symlink(name, target);
    }
    Contents before = {{"SUBSYS_C.ROM", files.bytes("SUBSYS_C.ROM")}};
    if (!c.works) {
      EXPECT_FALSE(run_whole(false));
      expect_untouched(files, before, Mode::normal);
      continue;
    }
    EXPECT_TRUE(run_whole(false));
    for (const auto& [name, bytes] : outputs) {
      FileIdentity unused{};
      ASSERT_EQ(file_look(name.c_str(), unused), Look::file) << name;
    }
    const std::string made = c.links.front().second;
    EXPECT_EQ(files.bytes(made.substr(made.rfind('/') + 1)), outputs.at("SUBSYS_A.ROM"));
  }
}

}  // namespace
