#include "dummy_file.h"

// fill_zero takes a signed count: it must be wide enough for the whole 32-bit range.
void fill_dummy_file(ByteStream& file, std::uint32_t count) {
  fill_zero(file, static_cast<std::int64_t>(count));
}
