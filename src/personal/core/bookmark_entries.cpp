/*
 * Merges saved bookmarks and starred notes into one list in which no id repeats. Bookmarks come
 * first, in array order, followed by starred notes whose address is not listed yet. A last pass
 * works out book, chapter and node for entries that lack a book, matching ids against all notes,
 * starred or not.
 */
#include "personal/core/bookmark_entries.h"

#include <QStringList>

namespace hz::personal {

namespace {

// A non-object or a missing key gives an empty string, so callers only test for emptiness.
QString text(const base::Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  const auto it = obj.find(key);
  return it == obj.end() ? QString() : base::jsonValueText(*it);
}

// Either flag is enough; a "favorites" that is not an object counts as unstarred.
bool starred(const base::Json& note) {
  if (!note.is_object()) return false;
  if (note.value("is_pinned", false) == true) return true;
  const auto f = note.find("favorites");
  return f != note.end() && f->is_object() && f->value("ravel", false) == true;
}

}  // namespace

std::vector<BookmarkEntry> bookmarkEntries(const base::Json& bookmarks, const std::vector<base::Json>& notes) {
  std::vector<BookmarkEntry> out;
  // The pointer leads into `out`, so it must not be used after the next push_back.
  auto find = [&out](const QString& id) -> BookmarkEntry* {
    for (BookmarkEntry& e : out)
      if (e.id == id) return &e;
    return nullptr;
  };
  if (bookmarks.is_array()) {
    for (const base::Json& b : bookmarks) {
      const QString id = text(b, "id");
      if (id.isEmpty()) continue;
      BookmarkEntry e{id, text(b, "title"), text(b, "type"), {}, {}, {}};
      if (e.title.isEmpty()) e.title = QStringLiteral("未命名导图");
      if (e.type.isEmpty()) e.type = QStringLiteral("main");
      if (BookmarkEntry* earlier = find(id)) *earlier = e;  // keeps the first one's place
      else out.push_back(e);
    }
  }
  for (const base::Json& n : notes) {
    if (!starred(n)) continue;
    const QString book = text(n, "bookTitle"), chapter = text(n, "chapterTitle"), node = text(n, "nodeTitle");
    const QString key = book + QStringLiteral("||") + chapter + QStringLiteral("||") + node;
    // Both spellings are tried: a starred note A, B, C is skipped when a bookmark already has
    // "A|B|C" or "A||B||C".
    if (find(key) || find(book + QLatin1Char('|') + chapter + QLatin1Char('|') + node)) continue;
    QString title = !node.isEmpty() ? node : !book.isEmpty() ? book : QStringLiteral("思维导图");
    out.push_back({key, title, QStringLiteral("main"), book, chapter, node});
  }
  for (BookmarkEntry& e : out) {
    // Submap ids are never read as addresses, so those entries keep their stored title.
    if (e.book.isEmpty() && e.type != QLatin1String("submap")) {
      // The id is the address, "book|chapter|node" (the workspace's) or "book||chapter||node":
      // a note of exactly that address decides; else the parts are read by their count, so an
      // empty chapter ("book||node") is not taken for the double-bar form.
      bool known = false;
      for (const base::Json& n : notes) {
        const QString book = text(n, "bookTitle"), chapter = text(n, "chapterTitle"), node = text(n, "nodeTitle");
        if (e.id != book + QLatin1Char('|') + chapter + QLatin1Char('|') + node &&
            e.id != book + QStringLiteral("||") + chapter + QStringLiteral("||") + node)
          continue;
        e.book = book;
        e.chapter = chapter;
        e.node = node;
        known = true;
        break;
      }
      // "A||B||C" splits into five parts with the second and fourth empty; "A||C" gives three, so
      // the chapter stays empty and the node is C. An id without a bar leaves all three fields
      // empty.
      const QStringList parts = e.id.split(QLatin1Char('|'));
      if (known || parts.size() < 2) {
      } else if (parts.size() == 5 && parts[1].isEmpty() && parts[3].isEmpty()) {
        e.book = parts[0];
        e.chapter = parts[2];
        e.node = parts[4];
      } else {
        e.book = parts.value(0);
        e.chapter = parts.value(1);
        e.node = parts.value(2);
      }
    }
    if (!e.node.isEmpty()) e.title = e.node;
  }
  return out;
}

}  // namespace hz::personal
