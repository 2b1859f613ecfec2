#pragma once
// Drives an open context menu as a user does: reads its entries and taps one by its labels,
// walking into submenus on the way.
#include "kit/ui/context_menu.h"

#include <QStringList>
#include <QTest>

namespace hz::kit::test {

inline QStringList menuLabels(hz::kit::ContextMenu* m, int level = 0) {
  QStringList out;
  for (const hz::kit::ContextMenuItem& i : m->entriesAt(level)) out << i.label.value_or(QString());
  return out;
}

inline bool tapMenuPath(hz::kit::ContextMenu* m, const QStringList& path) {
  for (int level = 0; level < path.size(); ++level) {
    const int found = static_cast<int>(menuLabels(m, level).lastIndexOf(path[level]));
    if (found < 0) return false;
    m->tapEntry(level, found);
  }
  QTest::qWait(20);
  return true;
}

}  // namespace hz::kit::test
