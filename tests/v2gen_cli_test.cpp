// Runs the real v2gen in fresh folders and checks both streams, the exit status and every file in
// the folder afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "expected_lines.h"
#include "platform.h"
#include "run_process.h"
#include "test_files.h"
#include "v2gen_files.h"

namespace {

std::string line(const std::string& text) { return text + line_end; }

const std::string mode_line = line(v2gen_mode_line);
// The banner's Japanese lines are Shift-JIS bytes on every platform.
const std::string banner = line(v2gen_banner_title) + line(shift_jis(v2gen_banner_purpose)) +
                           line(shift_jis(v2gen_banner_requirement)) + line(v2gen_banner_files);
const std::string failure_line = line(v2gen_failure_line);
const std::string success_line = line(v2gen_success_line);

class V2genTest : public ::testing::Test {
 protected:
  ProcessResult run(const std::vector<std::string>& arguments = {},
                    const Redirection& redirection = {}) {
    ProcessResult result = run_process(V2GEN_PROGRAM, arguments, folder_.path(), redirection);
    EXPECT_EQ(result.err, "") << "v2gen never writes to standard error";
    return result;
  }

  void write_inputs() { v1_.write_to(folder_.path()); }
  Contents subsystem_set() const { return v1_.subsystem_set(); }
  std::string initiator_image() const { return v1_.initiator_image(); }

  // The contents, with the given entries added or replaced.
  static Contents overlaid(Contents contents, const Contents& entries) {
    for (const auto& [name, bytes] : entries) {
      contents[name] = bytes;
    }
    return contents;
  }

  Contents inputs_and(const Contents& entries) const { return overlaid(v1_.files(), entries); }
  // The inputs and the outputs that a normal run writes before the named one.
  Contents written_before(const std::string& name) const {
    Contents contents = v1_.files();
    const Contents outputs = v1_.outputs();
    for (const std::string& output : output_names()) {
      if (output == name) {
        break;
      }
      contents[output] = outputs.at(output);
    }
    return contents;
  }
  Contents everything() const { return v1_.everything(); }

  TempFolder folder_;
  const V1Inputs v1_{};
};

TEST_F(V2genTest, TypicalRunWritesTheWholeSetAndSucceeds) {
  write_inputs();
  ProcessResult result = run();
  EXPECT_EQ(result.out, banner + success_line);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), everything()));
}

TEST_F(V2genTest, OnlyTheWholeOptionInAnyAsciiCaseSelectsCompatibleMode) {
  struct Case {
    std::vector<std::string> arguments;
    bool compatible;
  };
  const Case cases[] = {
      {{"-compatiblerom"}, true},
      {{"-COMPATIBLEROM"}, true},
      {{"-CompatibleRom"}, true},
      {{}, false},
      {{""}, false},
      {{"--compatiblerom"}, false},
      {{"/compatiblerom"}, false},
      {{"-compatible"}, false},
      {{"-compatibleromx"}, false},
      {{" -compatiblerom"}, false},
      {{"-compatibler\xC3\xB6m"}, false},
      // Only A to Z fold: no look-alike, and nothing that a sloppy fold would turn into a letter
      // or a hyphen (CR | 0x20 is '-').
      {{u8"－compatiblerom"}, false},
      {{u8"-compatıblerom"}, false},
      {{u8"‐COMPATIBLEROM"}, false},
      {{u8"−compatiblerom"}, false},
      {{"\rcompatiblerom"}, false},
      {{"-compatiblerom\x80"}, false},
      {{"-compatiblerom", "x"}, false},
      {{"x", "-compatiblerom"}, false},
      {{"-compatiblerom", "-compatiblerom"}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) {
      shown += " [" + argument + "]";
    }
    SCOPED_TRACE("v2gen" + shown);
    for (const std::string& name : folder_names(folder_.path())) {
      std::filesystem::remove(folder_ / name);
    }
    write_inputs();
    write_file(folder_ / "SUBSYS_A.ROM", "an earlier SUBSYS_A.ROM");

    ProcessResult result = run(c.arguments);

    EXPECT_EQ(result.status, 0);
    if (c.compatible) {
      EXPECT_EQ(result.out, mode_line + banner + success_line);
      EXPECT_TRUE(
          folder_holds(folder_.path(), overlaid(v1_.everything(Mode::compatible),
                                                {{"SUBSYS_A.ROM", "an earlier SUBSYS_A.ROM"}})));
    } else {
      EXPECT_EQ(result.out, banner + success_line);
      EXPECT_TRUE(folder_holds(folder_.path(), everything()));
    }
  }
}

TEST_F(V2genTest, EmptyFolderFailsAndCreatesNothing) {
  ProcessResult result = run();
  EXPECT_EQ(result.out, banner + failure_line);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(folder_holds(folder_.path(), {}));
}

// Faults that happen to users: a missing input, a folder where a file should be, an output on a
// full disk (a link to the full device). Each ends in "Error!" and status 1, with what was written
// before the fault complete and nothing after it touched.
struct Fault {
  const char* what;
  std::function<void(const TempFolder&)> make_fault;
  Contents afterwards;
};

class V2genFaultTest : public V2genTest {
 protected:
  void expect_failure(const Fault& fault) {
    SCOPED_TRACE(fault.what);
    TempFolder case_folder;
    v1_.write_to(case_folder.path());
    fault.make_fault(case_folder);

    ProcessResult result = run_process(V2GEN_PROGRAM, {}, case_folder.path());

    EXPECT_EQ(result.out, banner + failure_line);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(folder_holds(case_folder.path(), fault.afterwards));
  }

  const std::string earlier_image_ = pattern_bytes(8192, 9);
};

TEST_F(V2genFaultTest, MissingOrUnusableInputsAndOutputsLeaveEveryOtherFileAsItWas) {
  const Fault faults[] = {
      {"SUBSYS_C.ROM is a folder",
       [](const TempFolder& f) {
         std::filesystem::remove(f / "SUBSYS_C.ROM");
         std::filesystem::create_directory(f / "SUBSYS_C.ROM");
       },
       inputs_and({{"SUBSYS_C.ROM", "<folder>"}})},
      {"SUBSYS_A.ROM is a folder",
       [](const TempFolder& f) { std::filesystem::create_directory(f / "SUBSYS_A.ROM"); },
       overlaid(written_before("SUBSYS_A.ROM"), {{"SUBSYS_A.ROM", "<folder>"}})},
      {"BOOT_DOS.ROM is missing and INITIATE.ROM is complete",
       [&](const TempFolder& f) {
         std::filesystem::remove(f / "BOOT_DOS.ROM");
         write_file(f / "INITIATE.ROM", earlier_image_);
       },
       [&] {
         Contents contents = inputs_and(subsystem_set());
         contents.erase("BOOT_DOS.ROM");
         contents["INITIATE.ROM"] = earlier_image_;
         return contents;
       }()},
      {"BOOT_BAS.ROM is a folder and INITIATE.ROM is complete",
       [&](const TempFolder& f) {
         std::filesystem::remove(f / "BOOT_BAS.ROM");
         std::filesystem::create_directory(f / "BOOT_BAS.ROM");
         write_file(f / "INITIATE.ROM", earlier_image_);
       },
       overlaid(v1_.with_subsystem_set(),
                {{"BOOT_BAS.ROM", "<folder>"}, {"INITIATE.ROM", earlier_image_}})},
  };
  for (const Fault& fault : faults) {
    expect_failure(fault);
  }
}

TEST_F(V2genFaultTest, OutputsOnAFullDiskLeaveEveryOtherFileAsItWas) {
  if (!can_link_to_full_device()) {
    GTEST_SKIP() << "needs a symbolic link to a device that refuses writes";
  }
  const std::string device = full_device();
  const std::string full = "<link to " + device + ">";
  const Fault faults[] = {
      {"SUBSYS_B.ROM is on a full disk",
       [&](const TempFolder& f) { std::filesystem::create_symlink(device, f / "SUBSYS_B.ROM"); },
       overlaid(written_before("SUBSYS_B.ROM"), {{"SUBSYS_B.ROM", full}})},
      {"INITIATE.ROM is on a full disk",
       [&](const TempFolder& f) { std::filesystem::create_symlink(device, f / "INITIATE.ROM"); },
       overlaid(written_before("INITIATE.ROM"), {{"INITIATE.ROM", full}})},
  };
  for (const Fault& fault : faults) {
    expect_failure(fault);
  }
}

// An output that is, through some link, one of the files that v2gen reads would be emptied before
// it is read. v2gen refuses it before any output is begun, whichever step reads the input, and
// every file stays as it was.
TEST_F(V2genFaultTest, OutputThatIsAnInputThroughALinkIsRefused) {
  namespace fs = std::filesystem;
  auto link = [](const char* target, const char* name) {
    return [=](const TempFolder& f) { make_symbolic_link(target, f / name); };
  };
  auto hard_link = [](const char* target, const char* name) {
    return [=](const TempFolder& f) { fs::create_hard_link(f / target, f / name); };
  };
  auto link_to = [&](const char* target) {
    return shown_link(target, v1_.files().count(target) > 0 ? v1_.files().at(target) : "<folder>");
  };
  const Fault faults[] = {
      {"INITIATE.ROM is a hard link to INITIATE.BIN", hard_link("INITIATE.BIN", "INITIATE.ROM"),
       inputs_and({{"INITIATE.ROM", v1_.initiator}})},
      {"INITIATE.ROM links to INITIATE.BIN", link("INITIATE.BIN", "INITIATE.ROM"),
       inputs_and({{"INITIATE.ROM", link_to("INITIATE.BIN")}})},
      {"INITIATE.ROM links to BOOT_BAS.ROM", link("BOOT_BAS.ROM", "INITIATE.ROM"),
       inputs_and({{"INITIATE.ROM", link_to("BOOT_BAS.ROM")}})},
      {"INITIATE.ROM is a hard link to BOOT_DOS.ROM", hard_link("BOOT_DOS.ROM", "INITIATE.ROM"),
       inputs_and({{"INITIATE.ROM", v1_.dos_boot}})},
      {"SUBSYSCG.ROM links to SUBSYS_C.ROM", link("SUBSYS_C.ROM", "SUBSYSCG.ROM"),
       inputs_and({{"SUBSYSCG.ROM", link_to("SUBSYS_C.ROM")}})},
      {"SUBSYS_A.ROM links to SUBSYS_C.ROM", link("SUBSYS_C.ROM", "SUBSYS_A.ROM"),
       inputs_and({{"SUBSYS_A.ROM", link_to("SUBSYS_C.ROM")}})},
      {"SUBSYS_B.ROM is a hard link to SUBSYS_C.ROM", hard_link("SUBSYS_C.ROM", "SUBSYS_B.ROM"),
       inputs_and({{"SUBSYS_B.ROM", v1_.subsys_c}})},
      {"SUBSYS_A.ROM links to BOOT_DOS.ROM, which the next step reads",
       link("BOOT_DOS.ROM", "SUBSYS_A.ROM"),
       inputs_and({{"SUBSYS_A.ROM", link_to("BOOT_DOS.ROM")}})},
      {"INITIATE.ROM links to SUBSYS_C.ROM, which the step before read",
       link("SUBSYS_C.ROM", "INITIATE.ROM"),
       inputs_and({{"INITIATE.ROM", link_to("SUBSYS_C.ROM")}})},
      {"SUBSYS_B.ROM links to SUBSYS_C.ROM through a link to the folder",
       [](const TempFolder& f) {
         make_symbolic_link(".", f / "here");
         make_symbolic_link("here/SUBSYS_C.ROM", f / "SUBSYS_B.ROM");
       },
       inputs_and({{"here", link_to(".")},
                   {"SUBSYS_B.ROM", shown_link("here/SUBSYS_C.ROM", v1_.subsys_c)}})},
      {"BOOT_DOS.ROM, an input, links to INITIATE.ROM",
       [&](const TempFolder& f) {
         fs::rename(f / "BOOT_DOS.ROM", f / "INITIATE.ROM");
         make_symbolic_link("INITIATE.ROM", f / "BOOT_DOS.ROM");
       },
       inputs_and({{"BOOT_DOS.ROM", shown_link("INITIATE.ROM", v1_.dos_boot)},
                   {"INITIATE.ROM", v1_.dos_boot}})},
      {"INITIATE.BIN, an input, links to an earlier SUBSYS_A.ROM",
       [&](const TempFolder& f) {
         fs::rename(f / "INITIATE.BIN", f / "SUBSYS_A.ROM");
         make_symbolic_link("SUBSYS_A.ROM", f / "INITIATE.BIN");
       },
       inputs_and({{"INITIATE.BIN", shown_link("SUBSYS_A.ROM", v1_.initiator)},
                   {"SUBSYS_A.ROM", v1_.initiator}})},
  };
  for (const Fault& fault : faults) {
    expect_failure(fault);
  }
}

// Two outputs that are one file would leave it holding only the bytes of the one written last, so
// v2gen refuses them before it writes anything, whichever links lead there; the only outputs that
// may share a file are SUBSYS_A.ROM and SUBSYS_B.ROM, whose bytes are the same. A link that leads
// nowhere, to the name of another output or an input, is refused too, and leaves no file behind.
TEST_F(V2genFaultTest, OutputsThatAreOneFileAreRefused) {
  namespace fs = std::filesystem;
  const std::string old_bytes = "an earlier image";
  // An output of an earlier run, and the name of another output linked to it.
  auto linked = [&](const char* what, const char* target, const char* name) {
    return Fault{what,
                 [=](const TempFolder& f) {
                   write_file(f / target, old_bytes);
                   make_symbolic_link(target, f / name);
                 },
                 inputs_and({{target, old_bytes}, {name, shown_link(target, old_bytes)}})};
  };
  const Fault faults[] = {
      linked("SUBSYSCG.ROM links to SUBSYS_A.ROM", "SUBSYS_A.ROM", "SUBSYSCG.ROM"),
      {"INITIATE.ROM is a hard link to SUBSYSCG.ROM",
       [&](const TempFolder& f) {
         write_file(f / "SUBSYSCG.ROM", old_bytes);
         fs::create_hard_link(f / "SUBSYSCG.ROM", f / "INITIATE.ROM");
       },
       inputs_and({{"SUBSYSCG.ROM", old_bytes}, {"INITIATE.ROM", old_bytes}})},
      linked("SUBSYS_B.ROM links to SUBSYSCG.ROM", "SUBSYSCG.ROM", "SUBSYS_B.ROM"),
  };
  for (const Fault& fault : faults) {
    expect_failure(fault);
  }
}

// The contents, with a link named name whose target is missing, as folder_contents shows it.
Contents with_link_to_nothing(Contents contents, const char* name, const char* target) {
  const std::string shown = shown_link_to_nothing(target);
  if (!shown.empty()) {
    contents[name] = shown;
  }
  return contents;
}

// v2gen never creates a file through a link to nothing, as cp does not: in a folder that others
// may write to, whoever planted the link would choose where the file goes. Each is refused before
// any output is begun; where a program cannot see such a link before a file is made through it
// (Wine), at its turn, still with nothing made through it.
TEST_F(V2genFaultTest, LinkToNothingIsRefusedWhereverItLeads) {
  auto dangling = [](const char* target, const char* name) {
    return [=](const TempFolder& f) {
      std::filesystem::remove(f / target);
      make_link_to_nothing(target, f / name);
    };
  };
  TempFolder elsewhere;
  const std::string planted = (elsewhere / "planted").string();
  auto planted_link = [&](const char* name) {
    return [=](const TempFolder& f) { make_link_to_nothing(planted, f / name); };
  };
  // What is left: the files as they were where the link is seen at once, else what the run wrote
  // before the link's turn.
  auto refused = [&](const char* name, const char* target, const char* missing = nullptr) {
    Contents contents = links_to_nothing_are_seen() ? v1_.files() : written_before(name);
    if (missing != nullptr) {
      contents.erase(missing);
    }
    return with_link_to_nothing(contents, name, target);
  };
  const Fault faults[] = {
      {"SUBSYSCG.ROM links to a missing file in another folder", planted_link("SUBSYSCG.ROM"),
       refused("SUBSYSCG.ROM", planted.c_str())},
      {"SUBSYS_B.ROM links to a missing file in another folder", planted_link("SUBSYS_B.ROM"),
       refused("SUBSYS_B.ROM", planted.c_str())},
      {"INITIATE.ROM links to a missing file in another folder", planted_link("INITIATE.ROM"),
       refused("INITIATE.ROM", planted.c_str())},
      {"SUBSYS_B.ROM links to INITIATE.BIN, which is missing",
       dangling("INITIATE.BIN", "SUBSYS_B.ROM"),
       refused("SUBSYS_B.ROM", "INITIATE.BIN", "INITIATE.BIN")},
      {"SUBSYS_A.ROM links to a missing file in another folder, SUBSYS_B.ROM is a file",
       [&](const TempFolder& f) {
         make_link_to_nothing(planted, f / "SUBSYS_A.ROM");
         write_file(f / "SUBSYS_B.ROM", "an earlier SUBSYS_B.ROM");
       },
       overlaid(refused("SUBSYS_A.ROM", planted.c_str()),
                {{"SUBSYS_B.ROM", "an earlier SUBSYS_B.ROM"}})},
      {"SUBSYSCG.ROM links to SUBSYS_A.ROM, which is missing",
       dangling("SUBSYS_A.ROM", "SUBSYSCG.ROM"), refused("SUBSYSCG.ROM", "SUBSYS_A.ROM")},
      // SUBSYSCG.ROM holds other bytes: the link is no output of SUBSYS_A.ROM's bytes.
      // Where the link is not seen, it leads to SUBSYSCG.ROM at its turn and is refused as that
      // file.
      {"SUBSYS_A.ROM links to SUBSYSCG.ROM, which is missing, with no SUBSYS_B.ROM",
       dangling("SUBSYSCG.ROM", "SUBSYS_A.ROM"),
       links_to_nothing_are_seen()
           ? refused("SUBSYS_A.ROM", "SUBSYSCG.ROM")
           : overlaid(written_before("SUBSYS_A.ROM"),
                      {{"SUBSYS_A.ROM",
                        shown_link("SUBSYSCG.ROM", expected_character_image(v1_.subsys_c))}})},
      {"SUBSYS_A.ROM and SUBSYS_B.ROM link to each other",
       [](const TempFolder& f) {
         make_link_to_nothing("SUBSYS_B.ROM", f / "SUBSYS_A.ROM");
         make_link_to_nothing("SUBSYS_A.ROM", f / "SUBSYS_B.ROM");
       },
       // A loop of links cannot be looked at, wherever it is seen.
       with_link_to_nothing(with_link_to_nothing(v1_.files(), "SUBSYS_A.ROM", "SUBSYS_B.ROM"),
                            "SUBSYS_B.ROM", "SUBSYS_A.ROM")},
      // Where the link is not seen, the first step makes SUBSYSCG.ROM, the link then leads to it,
      // and is refused as that file.
      {"INITIATE.ROM links to SUBSYSCG.ROM, which is missing",
       dangling("SUBSYSCG.ROM", "INITIATE.ROM"),
       links_to_nothing_are_seen()
           ? with_link_to_nothing(v1_.files(), "INITIATE.ROM", "SUBSYSCG.ROM")
           : overlaid(v1_.with_subsystem_set(),
                      {{"INITIATE.ROM",
                        shown_link("SUBSYSCG.ROM", expected_character_image(v1_.subsys_c))}})},
  };
  for (const Fault& fault : faults) {
    expect_failure(fault);
  }
  EXPECT_TRUE(folder_holds(elsewhere.path(), {})) << "nothing made at a link's far end";
}

// An input that leads through a link to an output that the run makes would be read after that
// output was written, and INITIATE.ROM built from the wrong bytes: refused, in either mode, and
// an INITIATE.ROM of an earlier run stays as it was.
TEST_F(V2genTest, InputThatLeadsToAnOutputNotMadeYetIsRefused) {
  struct Case {
    const char* input;
    const char* output;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"INITIATE.BIN", "SUBSYS_B.ROM", {}},
      {"INITIATE.BIN", "SUBSYSCG.ROM", {"-compatiblerom"}},
  };
  const std::string earlier = "an INITIATE.ROM of an earlier run";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " links to " + c.output + ", which is missing" +
                 (c.arguments.empty() ? "" : ", compatible mode"));
    TempFolder case_folder;
    v1_.write_to(case_folder.path());
    std::filesystem::remove(case_folder / c.input);
    make_link_to_nothing(c.output, case_folder / c.input);
    write_file(case_folder / "INITIATE.ROM", earlier);

    ProcessResult result = run_process(V2GEN_PROGRAM, c.arguments, case_folder.path());

    EXPECT_EQ(result.out, (c.arguments.empty() ? "" : mode_line) + banner + failure_line);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(case_folder / "INITIATE.ROM"), earlier);
    if (links_to_nothing_are_seen()) {
      Contents contents = inputs_and({{"INITIATE.ROM", earlier}});
      contents.erase(c.input);
      EXPECT_TRUE(
          folder_holds(case_folder.path(), with_link_to_nothing(contents, c.input, c.output)));
    }
  }
}

// Links between SUBSYS_A.ROM and SUBSYS_B.ROM, or to an input that the mode does not write, are
// no harm and work.
TEST_F(V2genTest, LinksThatTouchNoInputWork) {
  write_inputs();
  write_file(folder_ / "SUBSYS_A.ROM", "an earlier SUBSYS_A.ROM");
  make_symbolic_link("SUBSYS_A.ROM", folder_ / "SUBSYS_B.ROM");
  ProcessResult normal = run();
  EXPECT_EQ(normal.out, banner + success_line);
  EXPECT_EQ(normal.status, 0);
  Contents contents = everything();
  contents["SUBSYS_B.ROM"] = shown_link("SUBSYS_A.ROM", expected_program_image(v1_.subsys_c));
  EXPECT_TRUE(folder_holds(folder_.path(), contents));
  EXPECT_TRUE(
      same_bytes(read_file(folder_ / "SUBSYS_B.ROM"), expected_program_image(v1_.subsys_c)));

  std::filesystem::remove(folder_ / "SUBSYS_A.ROM");
  make_symbolic_link("SUBSYS_C.ROM", folder_ / "SUBSYS_A.ROM");
  ProcessResult compatible = run({"-compatiblerom"});
  EXPECT_EQ(compatible.out, mode_line + banner + success_line);
  EXPECT_EQ(compatible.status, 0);
  contents["SUBSYS_A.ROM"] = shown_link("SUBSYS_C.ROM", v1_.subsys_c);
  contents["SUBSYS_B.ROM"] = shown_link("SUBSYS_A.ROM", v1_.subsys_c);
  EXPECT_TRUE(folder_holds(folder_.path(), contents));
}

// Compatible mode holds its outputs apart from the files of its run, and from no other:
// SUBSYS_A.ROM, which it does not write, may be SUBSYSCG.ROM; INITIATE.ROM, which it writes, may
// not.
TEST_F(V2genTest, CompatibleModeHoldsApartTheFilesOfItsRunAlone) {
  const std::string earlier = "an earlier image";
  write_inputs();
  write_file(folder_ / "SUBSYS_A.ROM", earlier);
  make_symbolic_link("SUBSYS_A.ROM", folder_ / "SUBSYSCG.ROM");
  ProcessResult through_a = run({"-compatiblerom"});
  EXPECT_EQ(through_a.out, mode_line + banner + success_line);
  EXPECT_EQ(through_a.status, 0);
  const std::string character = expected_character_image(v1_.subsys_c);
  EXPECT_TRUE(folder_holds(folder_.path(),
                           overlaid(v1_.everything(Mode::compatible),
                                    {{"SUBSYS_A.ROM", character},
                                     {"SUBSYSCG.ROM", shown_link("SUBSYS_A.ROM", character)}})));

  TempFolder second;
  v1_.write_to(second.path());
  write_file(second / "INITIATE.ROM", earlier);
  make_symbolic_link("INITIATE.ROM", second / "SUBSYSCG.ROM");
  ProcessResult through_initiator = run_process(V2GEN_PROGRAM, {"-compatiblerom"}, second.path());
  EXPECT_EQ(through_initiator.out, mode_line + banner + failure_line);
  EXPECT_EQ(through_initiator.status, 1);
  EXPECT_TRUE(folder_holds(second.path(),
                           inputs_and({{"INITIATE.ROM", earlier},
                                       {"SUBSYSCG.ROM", shown_link("INITIATE.ROM", earlier)}})));

  // The initiator step is the same in both modes, and holds its inputs apart from the outputs of
  // the run's mode alone: SUBSYS_A.ROM may be another name of INITIATE.BIN here.
  TempFolder third;
  v1_.write_to(third.path());
  std::filesystem::create_hard_link(third / "INITIATE.BIN", third / "SUBSYS_A.ROM");
  ProcessResult initiator_named_twice =
      run_process(V2GEN_PROGRAM, {"-compatiblerom"}, third.path());
  EXPECT_EQ(initiator_named_twice.out, mode_line + banner + success_line);
  EXPECT_EQ(initiator_named_twice.status, 0);
  EXPECT_TRUE(folder_holds(
      third.path(), overlaid(v1_.everything(Mode::compatible), {{"SUBSYS_A.ROM", v1_.initiator}})));
}

// The one link to nothing that v2gen writes through: one of SUBSYS_A.ROM and SUBSYS_B.ROM to the
// other, which the run makes, since both get the same bytes. Where a link to nothing is not seen
// (Wine), it is judged at its turn: SUBSYS_B.ROM then leads to the SUBSYS_A.ROM just made, and
// SUBSYS_A.ROM, whose turn comes first, still to nothing, and is refused.
TEST_F(V2genTest, SubsysAAndBThroughALinkToNothingToEachOtherWork) {
  for (auto [link, target] :
       {std::pair{"SUBSYS_B.ROM", "SUBSYS_A.ROM"}, std::pair{"SUBSYS_A.ROM", "SUBSYS_B.ROM"},
        std::pair{"SUBSYS_A.ROM", "./SUBSYS_B.ROM"}}) {
    SCOPED_TRACE(std::string(link) + " links to " + target + ", which is missing");
    TempFolder case_folder;
    v1_.write_to(case_folder.path());
    make_link_to_nothing(target, case_folder / link);
    ProcessResult result = run_process(V2GEN_PROGRAM, {}, case_folder.path());
    if (!links_to_nothing_are_seen() && std::string(link) == "SUBSYS_A.ROM") {
      EXPECT_EQ(result.out, banner + failure_line);
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(folder_holds(case_folder.path(), written_before(link)));
      continue;
    }
    EXPECT_EQ(result.out, banner + success_line);
    EXPECT_EQ(result.status, 0);
    Contents contents = everything();
    contents[link] = shown_link(target, expected_program_image(v1_.subsys_c));
    EXPECT_TRUE(folder_holds(case_folder.path(), contents));
  }
}

// SUBSYS_B.ROM comes from the bytes read out of SUBSYS_C.ROM, not from SUBSYS_A.ROM read back:
// with SUBSYS_A.ROM a link to the null device, it would be empty.
// A device holds no bytes to lose, so it is not emptied either: emptying the null device fails.
TEST_F(V2genTest, SubsysBIsRightWhateverBecomesOfSubsysA) {
  const std::string device = null_device_link_target();
  if (device.empty()) {
    GTEST_SKIP() << "needs a symbolic link to a device";
  }
  write_inputs();
  make_symbolic_link(device, folder_ / "SUBSYS_A.ROM");
  ProcessResult result = run();
  EXPECT_EQ(result.out, banner + success_line);
  EXPECT_EQ(result.status, 0);
  Contents contents = everything();
  contents["SUBSYS_A.ROM"] = shown_link(device, "");
  EXPECT_TRUE(folder_holds(folder_.path(), contents));
}

// A file-size limit (ulimit -f) is a write that fails like any other, not a signal that ends the
// run with a file cut short and no word said.
TEST_F(V2genTest, FileSizeLimitEndsInError) {
  if (!can_limit_file_size()) {
    GTEST_SKIP() << "the system has no limit on the size of files";
  }
  Redirection limited;
  limited.file_size_limit = 100 * 1024;
  const std::string long_initiator = pattern_bytes(300 * 1024, 7);
  write_inputs();
  write_file(folder_ / "INITIATE.BIN", long_initiator);
  ProcessResult result = run({}, limited);
  EXPECT_EQ(result.out, banner + failure_line);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "INITIATE.ROM"), limited.file_size_limit);
}

TEST_F(V2genTest, StandardOutputToTheNullDeviceIsNoRefusal) {
  write_inputs();
  ProcessResult result = run({}, {null_device});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), everything()));
}

// With an endless input and an output that refuses every write, the step must end at the first
// refusal: it would otherwise read forever.
TEST_F(V2genFaultTest, WriteErrorEndsTheStepAtOnceEvenWithAnEndlessInput) {
  if (!can_link_to_full_device()) {
    GTEST_SKIP() << "needs symbolic links to devices";
  }
  const std::string device = full_device();
  expect_failure({"INITIATE.BIN is endless and INITIATE.ROM is on a full disk",
                  [&](const TempFolder& f) {
                    std::filesystem::remove(f / "INITIATE.BIN");
                    std::filesystem::create_symlink(endless_device(), f / "INITIATE.BIN");
                    std::filesystem::create_symlink(device, f / "INITIATE.ROM");
                  },
                  overlaid(inputs_and(subsystem_set()),
                           {{"INITIATE.BIN", "<link to " + endless_device() + ">"},
                            {"INITIATE.ROM", "<link to " + device + ">"}})});
}

// A real file system that fills up in the middle of INITIATE.ROM, whose source never ends.
TEST_F(V2genTest, DiskThatFillsUpEndsInError) {
  SmallFileSystem disk(64 * 1024);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.why_not();
  }
  for (const auto& [name, bytes] : v1_.files()) {
    if (name != "INITIATE.BIN") {
      write_file(disk.path() / name, bytes);
    }
  }
  std::filesystem::create_symlink(endless_device(), disk.path() / "INITIATE.BIN");
  ProcessResult result = run_process(V2GEN_PROGRAM, {}, disk.path());
  EXPECT_EQ(result.out, banner + failure_line);
  EXPECT_EQ(result.status, 1);
  for (const auto& [name, bytes] : v1_.subsystem_set()) {
    EXPECT_TRUE(same_bytes(read_file(disk.path() / name), bytes)) << name;
  }
}

// Runs at once in one folder each write the whole set from what they read themselves, so each
// succeeds and the set is right afterwards, whatever the order in which they overtake each other.
TEST_F(V2genTest, RunsAtOnceInOneFolderAllSucceedWithTheWholeSet) {
  constexpr int runs_at_once = 8;
  constexpr int rounds = 10;
  write_inputs();
  for (int round = 0; round < rounds; ++round) {
    std::vector<ProcessResult> results(runs_at_once);
    // What a run that could not be started or waited for threw; it ends in a failure of this
    // test, with its reason, where an exception out of the thread would end the whole program.
    std::vector<std::string> errors(runs_at_once);
    std::vector<std::thread> runs;
    for (int run = 0; run < runs_at_once; ++run) {
      runs.emplace_back([&, run] {
        try {
          results[run] = run_process(V2GEN_PROGRAM, {}, folder_.path());
        } catch (const std::exception& error) {
          errors[run] = error.what();
        }
      });
    }
    for (std::thread& run : runs) {
      run.join();
    }
    for (int run = 0; run < runs_at_once; ++run) {
      ASSERT_EQ(errors[run], "") << "round " << round;
      EXPECT_EQ(results[run].out, banner + success_line) << "round " << round;
      EXPECT_EQ(results[run].status, 0) << "round " << round;
    }
    ASSERT_TRUE(folder_holds(folder_.path(), everything())) << "round " << round;
  }
}

// The files are made all the same; only the status tells that the lines were lost.
TEST_F(V2genTest, RefusedOrClosedStandardOutputTurnsSuccessIntoMinusOne) {
  for (const Redirection& refusal : refusing_standard_outputs()) {
    SCOPED_TRACE(describe(refusal));
    write_inputs();
    ProcessResult result = run({}, refusal);
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), everything()));
  }
}

TEST_F(V2genTest, StandardOutputInAFileHoldsExactlyTheLines) {
  TempFolder elsewhere;
  write_inputs();
  ProcessResult result = run({"-compatiblerom"}, {(elsewhere / "out.txt").string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(elsewhere / "out.txt"), mode_line + banner + success_line);
}

}  // namespace
