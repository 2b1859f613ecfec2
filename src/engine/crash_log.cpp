/*
 * Builds one text block per error and appends it to the crash log. `append` stamps the current
 * time, has `formatBlock` lay out the error and its trace, and hands the result over as UTF-8 in a
 * single call. `formatBlock` itself touches no file.
 */
#include "engine/crash_log.h"

#include "base/atomic_file.h"

namespace hz::engine {

QString CrashLog::appPrefix() { return QStringLiteral(HZ_APP_FRAME_PREFIX); }

void CrashLog::truncate() const { base::truncateFile(path_); }

QString CrashLog::formatBlock(Source source, const base::Timestamp& time, const QString& errorText,
                              const QStringList& trace, const QString& appPrefix) {
  QString out;
  out += QStringLiteral("\n########## ") + time.toLocalText() + QStringLiteral(" ##########\n");
  out += source == Source::Framework ? QStringLiteral("=== FRAMEWORK ERROR ===\n")
                                     : QStringLiteral("=== DISPATCHER ERROR ===\n");
  out += errorText + QLatin1Char('\n');
  out += QStringLiteral("=== TOTAL FRAMES: ") + QString::number(trace.size()) + QStringLiteral(" ===\n");
  out += QStringLiteral("=== APP FRAMES (") + appPrefix + QStringLiteral(") ===\n");
  // The slash keeps a prefix such as "app" from also matching "app2/x".
  const QString marker = appPrefix + QLatin1Char('/');
  QStringList appFrames;
  for (const QString& line : trace) {
    if (line.contains(marker)) {
      appFrames << line;
      if (appFrames.size() == 40) break;
    }
  }
  out += appFrames.join(QLatin1Char('\n')) + QLatin1Char('\n');
  out += QStringLiteral("=== STACK TOP 200 ===\n");
  out += trace.mid(0, 200).join(QLatin1Char('\n')) + QLatin1Char('\n');
  if (source == Source::Framework) {
    out += QStringLiteral("=== STACK BOTTOM 60 ===\n");
    if (trace.size() > 200) out += trace.mid(trace.size() - 60).join(QLatin1Char('\n'));
    else out += QStringLiteral("(同上，总帧数不足 260)");
    out += QLatin1Char('\n');
  }
  return out;
}

// Formatting is inside the try as well, because an exception leaving a noexcept function ends the
// process.
void CrashLog::append(Source source, const QString& errorText, const QStringList& trace) const noexcept {
  try {
    base::appendWholeBlock(path_, formatBlock(source, base::Timestamp::now(), errorText, trace, appPrefix()).toUtf8());
  } catch (...) {
  }
}

}  // namespace hz::engine
