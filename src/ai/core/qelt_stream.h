#pragma once

#include "ai/core/ai_gateway.h"
#include "ai/core/ndjson_reader.h"
#include "base/json.h"
#include "base/task.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace hz::ai {

// Reads the study-field stream's lines as their bytes arrive and calls back for each start,
// stage and partial line in order; keeps the last final result. A final line with an error,
// a count that is not a number, malformed UTF-8 and a callback's exception throw.
class QeltLineReader {
 public:
  // `lane`: where the asynchronous forms parse long lines; this thread without.
  QeltLineReader(QeltPartialFn onPartial, QeltStageFn onStage, QeltStartFn onStart, base::Lane* lane = nullptr)
      : onPartial_(std::move(onPartial)), onStage_(std::move(onStage)), onStart_(std::move(onStart)), lane_(lane) {}

  // Lines of at least this many bytes (a whole map's final result) are parsed on the
  // lane by the asynchronous forms, so that the event loop does not wait for them.
  static constexpr qsizetype kWorkerLine = 64 * 1024;

  void feed(QByteArrayView bytes);
  base::Task<> feedAsync(QByteArray bytes);
  // The stream has ended: a last line without a line end is read too.
  void finish();
  base::Task<> finishAsync();
  // The result of the last final line, if one came.
  std::optional<base::Json>& finalResult() { return final_; }

 private:
  void handle(base::Json line);
  base::Task<> handleLines(std::vector<QByteArray> lines);

  Utf8StreamDecoder decoder_;
  ByteLineSplitter splitter_;
  QeltPartialFn onPartial_;
  QeltStageFn onStage_;
  QeltStartFn onStart_;
  base::Lane* lane_;
  std::optional<base::Json> final_;
};

}  // namespace hz::ai
