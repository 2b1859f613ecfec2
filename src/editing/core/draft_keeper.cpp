/*
 * Names a text version by its UTF-8 FNV-1a hash plus its QString length.
 */
#include "editing/core/draft_keeper.h"

#include "base/hash.h"

namespace hz::editing {

QString DraftKeeper::contentVersion(const QString& content) {
  return base::fnv1a64Hex(content.toUtf8()) + QLatin1Char('_') + QString::number(content.size());
}

}  // namespace hz::editing
