#include "build_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform.h"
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
    const std::string input = pattern_bytes(size, 10);
    write_file("SUBSYS_C.ROM", input);
    // Older, longer outputs are replaced from their first byte.
    for (const char* name : {"SUBSYSCG.ROM", "SUBSYS_A.ROM", "SUBSYS_B.ROM"}) {
      write_file(name, pattern_bytes(20000, 11));
    }

    ASSERT_TRUE(build_subsystem_images(false));

    EXPECT_TRUE(same_bytes(read_file("SUBSYSCG.ROM"), expected_character_image(input)));
    EXPECT_TRUE(same_bytes(read_file("SUBSYS_A.ROM"), expected_program_image(input)));
    EXPECT_TRUE(same_bytes(read_file("SUBSYS_B.ROM"), expected_program_image(input)));
    EXPECT_EQ(read_file("SUBSYS_C.ROM"), input);
  }
}

TEST_F(BuildStepsTest, CompatibleModeWritesOnlyTheCharacterImage) {
  const std::string input = pattern_bytes(10240, 12);
  write_file("SUBSYS_C.ROM", input);
  write_file("SUBSYS_A.ROM", "old A");

  ASSERT_TRUE(build_subsystem_images(true));

  EXPECT_TRUE(same_bytes(read_file("SUBSYSCG.ROM"), expected_character_image(input)));
  EXPECT_EQ(read_file("SUBSYS_A.ROM"), "old A");
  EXPECT_EQ(folder_names("."), (Names{"SUBSYSCG.ROM", "SUBSYS_A.ROM", "SUBSYS_C.ROM"}));
}

// A folder is a name that cannot be opened for writing, or that opens but cannot be read.
TEST_F(BuildStepsTest, SubsystemStepStopsAtTheFirstFileThatFails) {
  struct Case {
    const char* folder;  // the file that is a folder instead
    Names complete;      // outputs written in full before the failure
  };
  const Case cases[] = {
      {"SUBSYS_C.ROM", {}},
      {"SUBSYSCG.ROM", {}},
      {"SUBSYS_A.ROM", {"SUBSYSCG.ROM"}},
      {"SUBSYS_B.ROM", {"SUBSYSCG.ROM", "SUBSYS_A.ROM"}},
  };
  const std::string input = pattern_bytes(10240, 13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempFolder case_folder;
    WorkingFolder working(case_folder.path());
    if (std::string(c.folder) != "SUBSYS_C.ROM") {
      write_file("SUBSYS_C.ROM", input);
    }
    std::filesystem::create_directory(c.folder);

    EXPECT_FALSE(build_subsystem_images(false));

    Names expected = c.complete;
    expected.push_back("SUBSYS_C.ROM");
    if (std::string(c.folder) != "SUBSYS_C.ROM") {
      expected.push_back(c.folder);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names("."), expected);
    for (const std::string& name : c.complete) {
      std::string expected_bytes =
          name == "SUBSYSCG.ROM" ? expected_character_image(input) : expected_program_image(input);
      EXPECT_TRUE(same_bytes(read_file(name), expected_bytes)) << name;
    }
  }
}

TEST_F(BuildStepsTest, SubsystemStepFailsWhenAnOutputIsNotWrittenInFull) {
  if (!can_link_to_full_device()) {
    GTEST_SKIP() << "needs a symbolic link to a device that refuses writes";
  }
  write_file("SUBSYS_C.ROM", pattern_bytes(10240, 14));
  std::filesystem::create_symlink(full_device(), "SUBSYS_A.ROM");
  EXPECT_FALSE(build_subsystem_images(false));
  EXPECT_FALSE(std::filesystem::exists("SUBSYS_B.ROM"));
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
  for (const char* fault : {"INITIATE.BIN", "BOOT_BAS.ROM", "BOOT_DOS.ROM"}) {
    for (bool as_folder : {false, true}) {
      SCOPED_TRACE(std::string(fault) + (as_folder ? " is a folder" : " is missing"));
      TempFolder case_folder;
      WorkingFolder working(case_folder.path());
      for (const char* name : {"INITIATE.BIN", "BOOT_BAS.ROM", "BOOT_DOS.ROM"}) {
        if (name != std::string(fault)) {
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
  for (const char* name : {"INITIATE.BIN", "BOOT_BAS.ROM", "BOOT_DOS.ROM"}) {
    write_file(name, source);
  }
  std::filesystem::create_directory("INITIATE.ROM");
  EXPECT_FALSE(build_initiator_image());
  std::filesystem::remove("INITIATE.ROM");

  if (can_link_to_full_device()) {
    std::filesystem::create_symlink(full_device(), "INITIATE.ROM");
    EXPECT_FALSE(build_initiator_image());
  }

  for (const char* name : {"INITIATE.BIN", "BOOT_BAS.ROM", "BOOT_DOS.ROM"}) {
    EXPECT_EQ(read_file(name), source) << name;
  }
}

}  // namespace
