#pragma once

#include "base/time.h"

#include <QString>
#include <QStringList>

namespace hz::engine {

// The crash log shared by every window: emptied when a main-type window starts, then
// only appended to, one whole block per write.
class CrashLog {
 public:
  enum class Source { Framework, Dispatcher };

  explicit CrashLog(QString path) : path_(std::move(path)) {}
  const QString& path() const { return path_; }

  void truncate() const;
  // Never throws; an unwritable log loses the block.
  void append(Source source, const QString& errorText, const QStringList& trace) const noexcept;

  // The block text. Framework blocks end with the bottom 60 frames (or a fixed note when the
  // trace has 200 lines or fewer); dispatcher blocks have no bottom section.
  static QString formatBlock(Source source, const base::Timestamp& time, const QString& errorText,
                             const QStringList& trace, const QString& appPrefix);
  static QString appPrefix();

 private:
  QString path_;
};

}  // namespace hz::engine
