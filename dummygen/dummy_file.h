#pragma once

#include <cstdint>

#include "byte_stream.h"

// Fills a new dummy file with count zero bytes. Every 32-bit count is a size, up to 0xFFFFFFFF.
void fill_dummy_file(ByteStream& file, std::uint32_t count);
