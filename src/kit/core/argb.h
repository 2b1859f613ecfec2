#pragma once

#include <cstdint>

namespace hz::kit {

// A colour as a 32-bit ARGB value (alpha in the top byte); the same bits as QRgb.
using Argb = std::uint32_t;

}  // namespace hz::kit
