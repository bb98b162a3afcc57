#include "build_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "step_files.h"
#include "test_files.h"
#include "v2gen_files.h"

namespace {

using Names = std::vector<std::string>;

class BuildStepsTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  WorkingFolder working_{folder_.path()};
};

TEST_F(BuildStepsTest, SubsystemImagesFollowTheLayoutForEveryInputLength) {
  for (std::size_t size : {0u, 1000u, 2048u, 3000u, 10240u, 12000u}) {
    SCOPED_TRACE("SUBSYS_C.ROM of " + std::to_string(size) + " bytes");
    V1Inputs inputs;
    inputs.subsys_c = pattern_bytes(size, 10);
    write_file("SUBSYS_C.ROM", inputs.subsys_c);
    // Older, longer outputs are replaced from their first byte.
    for (const std::string& name : output_names(Mode::normal, 1)) {
      write_file(name, pattern_bytes(20000, 11));
    }

    ASSERT_TRUE(build_subsystem_images(false));

    for (const auto& [name, bytes] : inputs.outputs(Mode::normal, 1)) {
      EXPECT_TRUE(same_bytes(read_file(name), bytes)) << name;
    }
    EXPECT_EQ(read_file("SUBSYS_C.ROM"), inputs.subsys_c);
  }
}

TEST_F(BuildStepsTest, CompatibleModeWritesOnlyItsOutputs) {
  V1Inputs inputs;
  write_file("SUBSYS_C.ROM", inputs.subsys_c);
  Contents expected = inputs.outputs(Mode::compatible, 1);
  expected["SUBSYS_C.ROM"] = inputs.subsys_c;
  for (const std::string& name : output_names(Mode::normal, 1)) {
    if (expected.count(name) == 0) {
      write_file(name, "old " + name);
      expected[name] = "old " + name;
    }
  }

  ASSERT_TRUE(build_subsystem_images(true));

  EXPECT_TRUE(folder_holds(".", expected));
}

// A folder is a name that cannot be opened for writing, or that opens but cannot be read. Every
// output before it is complete, and none after it is made.
TEST_F(BuildStepsTest, SubsystemStepStopsAtTheFirstFileThatFails) {
  const V1Inputs inputs;
  const Contents outputs = inputs.outputs(Mode::normal, 1);
  Names failing = input_names(1);
  Names made = output_names(Mode::normal, 1);
  failing.insert(failing.end(), made.begin(), made.end());
  for (const std::string& folder : failing) {
    SCOPED_TRACE(folder + " is a folder");
    TempFolder case_folder;
    WorkingFolder working(case_folder.path());
    Contents expected = {{"SUBSYS_C.ROM", inputs.subsys_c}};
    expected[folder] = "<folder>";
    for (const std::string& name : made) {
      if (name == folder || folder == "SUBSYS_C.ROM") {
        break;
      }
      expected[name] = outputs.at(name);
    }
    if (folder != "SUBSYS_C.ROM") {
      write_file("SUBSYS_C.ROM", inputs.subsys_c);
    }
    std::filesystem::create_directory(folder);

    EXPECT_FALSE(build_subsystem_images(false));

    EXPECT_TRUE(folder_holds(".", expected));
  }
}

TEST_F(BuildStepsTest, SubsystemStepFailsWhenAnOutputIsNotWrittenInFull) {
  if (!can_link_to_full_device()) {
    GTEST_SKIP() << "needs a symbolic link to a device that refuses writes";
  }
  const std::string full = output_names(Mode::normal, 1)[1];
  write_file("SUBSYS_C.ROM", pattern_bytes(10240, 14));
  std::filesystem::create_symlink(full_device(), full);
  EXPECT_FALSE(build_subsystem_images(false));
  for (const std::string& later : outputs_after(full)) {
    EXPECT_FALSE(std::filesystem::exists(later)) << later;
  }
}

// Links to nothing among three outputs of one image: a link to the name of one of them that is
// missing is that output, which is made once, at its turn; a link to another link to nothing, or
// to anything else, is refused before a file is made.
TEST_F(BuildStepsTest, LinksToNothingAmongOutputsOfOneImageAreThatOutputOrRefused) {
  if (!links_to_nothing_are_seen()) {
    GTEST_SKIP() << "a link to nothing is not seen here before a file is made through it";
  }
  static constexpr RunFile table[] = {
      {"A.ROM", Step::subsystem, Use::write, Holds::program_image},
      {"B.ROM", Step::subsystem, Use::write, Holds::program_image},
      {"C.ROM", Step::subsystem, Use::write, Holds::program_image},
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, target
    bool works;
  };
  const Case cases[] = {
      {"A.ROM and B.ROM to C.ROM", {{"A.ROM", "C.ROM"}, {"B.ROM", "C.ROM"}}, true},
      {"A.ROM to B.ROM to C.ROM", {{"A.ROM", "B.ROM"}, {"B.ROM", "C.ROM"}}, false},
      {"A.ROM to B.ROM and back", {{"A.ROM", "B.ROM"}, {"B.ROM", "A.ROM"}}, false},
      {"A.ROM to B.ROM, B.ROM to elsewhere", {{"A.ROM", "B.ROM"}, {"B.ROM", "NOWHERE"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : folder_names(".")) {
      std::filesystem::remove(name);
    }
    Contents links;
    for (const auto& [name, target] : c.links) {
      make_link_to_nothing(target, folder_ / name);
      links[name] = shown_link_to_nothing(target);
    }
    StepFiles files(table, std::size(table), Step::subsystem, false);
    ASSERT_EQ(open_step_files(files), c.works);
    if (!c.works) {
      EXPECT_TRUE(folder_holds(".", links));
      continue;
    }
    ASSERT_EQ(files.turn_count, 1u);
    EXPECT_STREQ(table[output_row(files, 0)].name, "C.ROM");
    EXPECT_FALSE(all_outputs_begun(files));
    Stream made = begin_output(files, 0);
    ASSERT_TRUE(made);
    write_byte(*made, 7);
    EXPECT_TRUE(close_stream(std::move(made)));
    EXPECT_TRUE(all_outputs_begun(files));
    EXPECT_EQ(read_file("A.ROM"), "\x07");
    EXPECT_EQ(read_file("B.ROM"), "\x07");
  }
}

TEST_F(BuildStepsTest, InitiatorImageFollowsTheLayoutForEverySourceLength) {
  struct Case {
    std::size_t initiator, basic, dos, image;
  };
  const Case cases[] = {
      {3000, 512, 512, 8192},  // the usual sizes
      {0, 100, 0, 8192},       // empty and short sources
      {6144, 600, 513, 8192},  // no zero fill; long boot files are cut at 512 bytes
      {6145, 512, 512, 8193},  // a longer initiator moves everything after it
      {20000, 0, 512, 22048},
      {65636, 512, 512, 67684},  // more than one stream block, the last shorter than 6144 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("INITIATE.BIN of " + std::to_string(c.initiator) + " bytes");
    const std::string initiator = pattern_bytes(c.initiator, 20);
    const std::string basic = pattern_bytes(c.basic, 21);
    const std::string dos = pattern_bytes(c.dos, 22);
    write_file("INITIATE.BIN", initiator);
    write_file("BOOT_BAS.ROM", basic);
    write_file("BOOT_DOS.ROM", dos);
    write_file("INITIATE.ROM", pattern_bytes(30000, 23));

    ASSERT_TRUE(build_initiator_image());

    const std::string image = read_file("INITIATE.ROM");
    EXPECT_EQ(image.size(), c.image);
    EXPECT_TRUE(same_bytes(image, expected_initiator_image(initiator, basic, dos)));
  }
}

// The step opens every source before it creates the image, so a missing or unreadable one leaves
// a good image from an earlier run in place.
TEST_F(BuildStepsTest, InitiatorStepLeavesTheImageAloneWhenASourceCannotBeOpened) {
  const std::string earlier_image = pattern_bytes(8192, 30);
  for (const std::string& fault : input_names(2)) {
    for (bool as_folder : {false, true}) {
      SCOPED_TRACE(fault + (as_folder ? " is a folder" : " is missing"));
      TempFolder case_folder;
      WorkingFolder working(case_folder.path());
      for (const std::string& name : input_names(2)) {
        if (name != fault) {
          write_file(name, pattern_bytes(512, 31));
        } else if (as_folder) {
          std::filesystem::create_directory(name);
        }
      }
      write_file("INITIATE.ROM", earlier_image);

      EXPECT_FALSE(build_initiator_image());

      EXPECT_EQ(read_file("INITIATE.ROM"), earlier_image);
      std::filesystem::remove("INITIATE.ROM");
      EXPECT_FALSE(build_initiator_image());
      EXPECT_FALSE(std::filesystem::exists("INITIATE.ROM"));
    }
  }
}

TEST_F(BuildStepsTest, InitiatorStepFailsWhenTheImageCannotBeOpenedOrWritten) {
  const std::string source = pattern_bytes(512, 32);
  for (const std::string& name : input_names(2)) {
    write_file(name, source);
  }
  std::filesystem::create_directory("INITIATE.ROM");
  EXPECT_FALSE(build_initiator_image());
  std::filesystem::remove("INITIATE.ROM");

  if (can_link_to_full_device()) {
    std::filesystem::create_symlink(full_device(), "INITIATE.ROM");
    EXPECT_FALSE(build_initiator_image());
  }

  for (const std::string& name : input_names(2)) {
    EXPECT_EQ(read_file(name), source) << name;
  }
}

// The sizes that the table gives for CI's checks of the demo and the packages are those of the
// outputs' bytes, for the tests' inputs and for inputs shorter than their parts, as the demo's are.
TEST(ExpectedFiles, TheSizesAreThoseOfTheBytes) {
  V1Inputs shorter;
  shorter.subsys_c = pattern_bytes(4000, 24);
  shorter.initiator = pattern_bytes(100, 25);
  shorter.basic_boot = pattern_bytes(400, 26);
  shorter.dos_boot = "";
  for (const ExpectedFile& file : expected_files) {
    if (file.made == Made::input) {
      EXPECT_EQ(file.size, 0u) << file.name;
      continue;
    }
    EXPECT_EQ(file.bytes(V1Inputs()).size(), file.size) << file.name;
    EXPECT_EQ(file.bytes(shorter).size(), file.size) << file.name << " of shorter inputs";
  }
}

}  // namespace
