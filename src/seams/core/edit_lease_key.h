#pragma once

#include "base/json.h"

#include <QString>

namespace hz::seams {

// The edit-lease key of a cloud note: every window that opens the note (the editor page, a
// mind-map window) must use this one key, or two windows could edit the note at once.
inline QString cloudNoteLeaseKey(const QString& book, const QString& chapter, const QString& node) {
  base::Json key = base::Json::array();
  key.push_back("cloud");
  key.push_back(base::toStd(book));
  key.push_back(base::toStd(chapter));
  key.push_back(base::toStd(node));
  return base::dumpJsonText(key);
}

}  // namespace hz::seams
