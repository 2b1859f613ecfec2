/*
 * Logs the entry's label, then puts the same label into the toast text.
 */
#include "seams/core/not_available.h"

#include "base/log.h"

namespace hz::seams {

QString notAvailableYet(const QString& entry) {
  base::logLine(QStringLiteral("[Seams] 暂未开放: ") + entry);
  return QStringLiteral("「%1」暂未开放，敬请期待").arg(entry);
}

}  // namespace hz::seams
