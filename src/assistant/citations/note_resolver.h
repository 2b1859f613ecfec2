#pragma once

// Finding the note a citation or a mind-map source names, even when it was renamed, moved
// to another chapter, lost its file extension in the citation or lives only in the cloud.
#include "base/json.h"
#include "base/task.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::notes {
class CloudStorageService;
class NoteAliasService;
class StorageService;
}  // namespace hz::notes

namespace hz::assistant {

inline const QString kNoteFallbackBook = QStringLiteral("综合医学");

// The topic text to focus in the opened map, taken from a cited passage or link text.
std::optional<QString> refineTargetKeyword(const std::optional<QString>& text);

// The node title without a trailing document extension (".pdf", ".qmind", … any case).
QString stripDocumentExtension(const QString& nodeTitle);

// The text handed to the editor: the record's "ravel" text, its JSON when it is another
// value, the whole record's JSON when it has none.
QString noteDocumentText(const base::Json& record);

// A note found for a citation, with the titles and text the editor opens it with.
struct FoundNote {
  QString book;
  QString chapter;
  QString node;
  QString content;
  std::optional<QString> focus;
  base::Json record;  // as found (local or cloud)
};

// What a lookup ended in: the note, or the usable notes to pick from (empty: none exists).
struct NoteLookup {
  std::optional<FoundNote> found;
  std::vector<base::Json> candidates;
  QString preferredBook;  // the cited book, or the cited node title without one
  QString citedNode;
};

class NoteResolver {
 public:
  NoteResolver(notes::StorageService& store, notes::NoteAliasService& aliases, notes::CloudStorageService* cloud);

  // Local direct loads (following recorded renames), the store's smart search (also without
  // the extension and with the unresolved titles), then the cloud. Without a result the
  // usable notes are loaded for the picker.
  base::Task<NoteLookup> lookup(QString book, QString chapter, QString node, std::optional<QString> targetNodeText);

  // Remembers that the cited (old) titles now mean the picked note.
  base::Task<> rememberMapping(QString pickedBook, QString pickedNode, QString preferredBook, QString citedNode);

 private:
  base::Task<std::optional<base::Json>> usableLocal(QString book, QString chapter, QString node);
  base::Task<std::optional<base::Json>> usableSmart(QString book, QString chapter, QString node);
  base::Task<std::optional<base::Json>> usableCloud(QString book, QString chapter, QString node);

  notes::StorageService& store_;
  notes::NoteAliasService& aliases_;
  notes::CloudStorageService* cloud_;
};

}  // namespace hz::assistant
