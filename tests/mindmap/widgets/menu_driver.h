#pragma once
// Drives an open context menu as a user does: reads its entries and taps one by its labels,
// walking into submenus on the way.
#include "mindmap/widgets/mind_map_context_menu.h"

#include <QStringList>
#include <QTest>

namespace hz::mindmap::test {

inline QStringList menuLabels(MindMapContextMenu* m, int level = 0) {
  QStringList out;
  for (const MindMapMenuItem& i : m->entriesAt(level)) out << i.label.value_or(QString());
  return out;
}

inline bool tapMenuPath(MindMapContextMenu* m, const QStringList& path) {
  for (int level = 0; level < path.size(); ++level) {
    const int found = static_cast<int>(menuLabels(m, level).lastIndexOf(path[level]));
    if (found < 0) return false;
    m->tapEntry(level, found);
  }
  QTest::qWait(20);
  return true;
}

}  // namespace hz::mindmap::test
