#pragma once

#include "mindmap/model/mind_map_document.h"
#include "mindmap/model/read_error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace hz::mindmap {

// Turns a text holding an arrow chain ("A -> B → C") into the root of a logic sub-map; none
// when it yields no tree. The annotation feature provides it; without one, arrow chains are
// read like any other text.
using SubMapBuilder = std::function<std::optional<RavelNode>(const QString& title, const QString& text)>;

struct OpenOptions {
  // The layout the opener asked for, used when the text has no usable one.
  std::optional<MindMapLayout> requestedLayout;
  // The title the editor was opened with.
  QString title;
  std::optional<QString> fallbackTitle;
  SubMapBuilder buildSubMap;
};

// How an opened text was understood.
enum class OpenedShape { document, bareNode, arrowChain, markdownOutline };

struct OpenedDocument {
  MindMapDocument document;
  OpenedShape shape = OpenedShape::document;
  bool qmindWrapper = false;  // the text was a .qmind file
  bool backup = false;        // ... and a backup version (it carries a `backup` object)
};

// Opens a stored text: a .qmind file, a whole document, a bare node, an arrow chain or, when
// it is none of these, a Markdown outline.
//
// A text that declares itself a map (a .qmind file with `mindMap`, an object with
// `rootNode`, a node object with `id` or `text`, or a damaged JSON object) but does not read
// gives the ReadError: it never becomes an outline of its own JSON source, which a later
// save would store over the real map.
//
// `backupFile`, when given, tells whether the text is a .qmind file of a backup version (a
// `format` of "qmind" beside a `backup` object), also when its map does not read.
ReadResult<OpenedDocument> openDocument(const QByteArray& utf8, const OpenOptions& options,
                                        bool* backupFile = nullptr);
ReadResult<OpenedDocument> openDocument(const QString& text, const OpenOptions& options, bool* backupFile = nullptr);

// Reads an undo snapshot or a draft (a text of the document writer) back over `current`:
// keys that are absent leave the current grid style, rainbow flag and lock as they are, and
// the sub-maps always stay. `requestedLayout` as for opening.
ReadResult<MindMapDocument> restoreSnapshot(const QByteArray& utf8, const MindMapDocument& current,
                                            std::optional<MindMapLayout> requestedLayout = std::nullopt);

// Whether a text holds one of the arrows "→", "->", "=>", "⇒".
bool containsArrow(const QString& text);

}  // namespace hz::mindmap
