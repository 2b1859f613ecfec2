#pragma once

// What the chip over an open map says about the background run that fills in its cards.
#include "mindmap/qelt_ai/qelt_live_source.h"

#include <QString>

namespace hz::mindmap {

struct QeltLiveChipText {
  enum class Badge { spinner, sparkle, error };
  Badge badge = Badge::spinner;
  QString title;
  QString subtitle;
  // The trailing "已同步" pill of an ended run (failed ones included).
  bool synced = false;
  bool operator==(const QeltLiveChipText&) const = default;
};

QeltLiveChipText qeltLiveChipText(const QeltLiveStatus& status);

}  // namespace hz::mindmap
