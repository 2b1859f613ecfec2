#pragma once

// The starred maps of the bookmarks page: the account's bookmark list and the notes marked as
// favourite or pinned, once each, with their note addresses.
#include "base/json.h"

#include <QString>

#include <vector>

namespace hz::personal {

struct BookmarkEntry {
  QString id;
  QString title;
  QString type;  // "main" or "submap"
  QString book;
  QString chapter;
  QString node;
};

// `bookmarks`: the stored list [{id, title, type}]; `notes`: every valid note record (with
// bookTitle, chapterTitle, nodeTitle, is_pinned, favorites).
std::vector<BookmarkEntry> bookmarkEntries(const base::Json& bookmarks, const std::vector<base::Json>& notes);

}  // namespace hz::personal
