// Any bytes as a cloud snapshot of a study store: read row by row, never a crash.
#include "review/core/snapshot_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

class CountingSink : public hz::review::SnapshotRowSink {
 public:
  size_t cells = 0;
  void row(int, const std::vector<hz::review::SnapshotCell>& row, size_t n) override {
    for (size_t i = 0; i < n; ++i) cells += row[i].textValue().size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> sections = {"flashcards", "questions", "user_records", "quiz_deletions"};
  CountingSink sink;
  try {
    hz::review::readSnapshotRows(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), sections, sink);
  } catch (const hz::review::StudyDbError&) {
  }
  return 0;
}
