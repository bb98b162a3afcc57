#include "same_file_rule.h"

bool stands_apart(const SeenFile* files, std::size_t count, std::size_t output) {
  const SeenFile& written = files[output];
  if (written.seen == Seen::missing) {
    return true;
  }
  if (written.seen == Seen::unidentified) {
    return false;
  }
  for (std::size_t other = 0; other < count; ++other) {
    if (other == output || files[other].holds == written.holds) {
      continue;
    }
    if (files[other].seen == Seen::unidentified ||
        (files[other].seen == Seen::identified && files[other].identity == written.identity)) {
      return false;
    }
  }
  return true;
}
