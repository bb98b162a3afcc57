// The same-file rule on what was seen of the files alone: no file system is touched.
#include "same_file_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr FileIdentity file_a{1, 0, 10};
constexpr FileIdentity file_b{1, 0, 11};
constexpr FileIdentity file_a_elsewhere{2, 0, 10};  // the same index on another volume
constexpr FileIdentity file_a_wide{1, 1, 10};       // the same low half of a 128-bit id

SeenFile identified(FileIdentity identity, Holds holds) {
  return {Seen::identified, identity, holds};
}
SeenFile missing(Holds holds) { return {Seen::missing, {}, holds}; }
SeenFile unidentified(Holds holds) { return {Seen::unidentified, {}, holds}; }

TEST(SameFileRule, AnOutputMayBeNoOtherFileButOneOfTheSameBytes) {
  struct Case {
    const char* what;
    std::vector<SeenFile> files;  // the output that is asked about first
    bool apart;
  };
  const Case cases[] = {
      {"a missing output",
       {missing(Holds::character_image), identified(file_a, Holds::subsystem_source)},
       true},
      {"a missing output beside another missing one",
       {missing(Holds::program_image), missing(Holds::character_image)},
       true},
      {"an output of a file of its own",
       {identified(file_b, Holds::character_image), identified(file_a, Holds::subsystem_source)},
       true},
      {"an output that is the input",
       {identified(file_a, Holds::character_image), identified(file_a, Holds::subsystem_source)},
       false},
      {"an output that is an input of another step",
       {identified(file_a, Holds::program_image), identified(file_b, Holds::subsystem_source),
        identified(file_a, Holds::dos_boot_source)},
       false},
      {"an output that is an output of another image",
       {identified(file_a, Holds::initiator_image), identified(file_a, Holds::character_image)},
       false},
      {"two outputs of the same image",
       {identified(file_a, Holds::program_image), identified(file_a, Holds::program_image)},
       true},
      {"three outputs of the same image, one more beside them",
       {identified(file_a, Holds::program_image), identified(file_a, Holds::program_image),
        identified(file_a, Holds::program_image), identified(file_b, Holds::character_image)},
       true},
      {"outputs of the same image, and an input among them",
       {identified(file_a, Holds::program_image), identified(file_a, Holds::program_image),
        identified(file_a, Holds::subsystem_source)},
       false},
      {"the same index on another volume",
       {identified(file_a, Holds::character_image),
        identified(file_a_elsewhere, Holds::subsystem_source)},
       true},
      {"the same low half of another 128-bit id",
       {identified(file_a, Holds::character_image),
        identified(file_a_wide, Holds::subsystem_source)},
       true},
      {"an output that cannot be told",
       {unidentified(Holds::character_image), identified(file_a, Holds::subsystem_source)},
       false},
      {"an input that cannot be told",
       {identified(file_a, Holds::character_image), unidentified(Holds::subsystem_source)},
       false},
      {"a missing input is none of the files",
       {identified(file_a, Holds::character_image), missing(Holds::initiator_source)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stands_apart(c.files.data(), c.files.size(), 0), c.apart);
  }
}

}  // namespace
