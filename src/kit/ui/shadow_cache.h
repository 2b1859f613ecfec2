#pragma once

#include <QtGlobal>

namespace hz::kit {

// The blurred masks behind box shadows are cached per size, within this many bytes of pixels;
// the least recently drawn leave first.
inline constexpr qint64 kShadowMaskCacheBytes = 16 * 1024 * 1024;

struct ShadowMaskCacheUsage {
  int entries = 0;
  qint64 bytes = 0;
};
ShadowMaskCacheUsage shadowMaskCacheUsage();

}  // namespace hz::kit
