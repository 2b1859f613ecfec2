#include "platform/heap_trim.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

long long residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long size = 0;
  long long resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace

// What a start frees in small blocks stays resident below a block still held, until the
// heap's free pages are handed back.
TEST(HeapTrim, FreedSmallBlocksBelowAHeldOneLeaveTheResidentMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#else
  constexpr size_t kBlock = 4000;
  constexpr size_t kCount = 64 * 1024 * 1024 / kBlock;
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    blocks.emplace_back(new char[kBlock]);
    std::memset(blocks.back().get(), 1, kBlock);
  }
  std::unique_ptr<char[]> held = std::move(blocks.back());  // the last one: the heap's top stays
  blocks.clear();
  blocks.shrink_to_fit();
  const long long before = residentBytes();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(hz::platform::returnFreeHeapToSystem());
  const long long after = residentBytes();
  EXPECT_LT(after, before - 32LL * 1024 * 1024) << "resident " << before << " → " << after;
  held.reset();
#endif
}
