#pragma once

// The study-annotation collections: what the user wrote in one of the four study modules,
// gathered from every note (node annotations and the note's own part), or the chapter maps and
// logic sub-maps of the reasoning module; and the split of a text around its Markdown table.
#include "base/json.h"

#include <QString>

#include <vector>

namespace hz::personal {

struct CollectionNote {
  QString book;
  QString chapter;
  QString node;
  base::Json record;  // the stored note record
};

struct CollectionEntry {
  QString book;
  QString chapter;
  QString node;
  QString topic;
  QString annotationText;
  base::Json tableData;  // table JSON (text or map) or Markdown table text; null without one
  QString subMapId;      // reasoning module: a sub-map's id
  bool isSubMap = false;
  QString mapText;  // the note's map as stored, or empty
};

// The module a key names: "vok" (also the legacy "dorv"), "tesk", "kivrel" or "ravel".
QString collectionPartKey(const QString& moduleKey);
// Every entry of the module over the notes, sorted by the official chapter and node order.
std::vector<CollectionEntry> gatherCollection(const QString& moduleKey, const std::vector<CollectionNote>& notes);
// The entries whose topic, titles or text contain the query (any case); all for a blank one.
std::vector<CollectionEntry> searchCollection(const std::vector<CollectionEntry>& entries, const QString& query);

// A text that is a list of study cards or questions, not a note text.
bool isFlashcardOrQuiz(const QString& text);

struct SplitText {
  QString before;
  QString table;
  QString after;
};
// The text before a Markdown table, the table, and the text after it.
SplitText separateMarkdownTable(const QString& text);
// The table an entry shows (Markdown), "" without one: its table data, else the one in its text.
QString entryTable(const CollectionEntry& entry);

}  // namespace hz::personal
