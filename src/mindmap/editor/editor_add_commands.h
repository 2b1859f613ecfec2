#pragma once

#include "editing/core/selection_owner.h"
#include "mindmap/model/mind_map_document.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <optional>

namespace hz::mindmap {

// What an add command did. The caller records one undo step when `changed`, then opens the
// new topic for typing and brings it into view as `reveal` says.
struct AddResult {
  enum class Reveal {
    none,       // nothing to open (several children)
    aboveBars,  // edit without scrolling, then scroll it clear of the bars (centred when out of view)
    byEditing,  // edit it; the editor brings it into view
  };
  bool changed = false;
  QString newId;      // the topic to edit: the new one (the new parent for a wrapped group)
  QStringList added;  // every topic added, in order
  Reveal reveal = Reveal::none;
};

// An add command run on the document and its selection.
using AddCommand = std::function<AddResult(MindMapDocument&, editing::SelectionOwner&)>;

// An id that no topic, summary, frame or line of the document uses.
QString freshNodeId(const MindMapDocument& doc);

// Each command takes the id of the topic it acts on (the caller passes the current topic
// when the user named none) and selects what it adds alone in the document's selection,
// except several children; the caller holds the selection's batch until its undo step. The
// root, floating roots and summary topics have no parent; a refusal changes nothing.

// A new empty last child.
AddResult addChild(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId);
// A new empty next sibling. Of the root: its last child; of a summary topic: its last
// child; of a floating root: a new floating topic 20 right of and 80 below it.
AddResult addSibling(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId,
                     std::optional<Argb> themeColor = std::nullopt);
// A new empty topic in the target's place, holding the target.
AddResult addParentNode(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId);
// The next sibling of the target's parent, by the sibling rules.
AddResult addSiblingOfParent(MindMapDocument& doc, editing::SelectionOwner& selection, const QString& targetId,
                             std::optional<Argb> themeColor = std::nullopt);
// One new parent above the selected sibling branches, holding them in selection order at
// the first one's place. Branches of different parents: a parent above the current topic.
AddResult addParentNodeForSelected(MindMapDocument& doc, editing::SelectionOwner& selection);
// A new floating topic at a canvas point, coloured like the root (else `themeColor`, the
// map's theme colour).
AddResult addFloatingNode(MindMapDocument& doc, editing::SelectionOwner& selection, QPointF position, Argb themeColor);
// The canvas point under the centre of a window of `windowSize`, for the canvas transform.
QPointF windowCentreOnCanvas(QSizeF windowSize, const QTransform& canvasTransform);
// A callout "标注" as the last child of the current topic.
AddResult addCallout(MindMapDocument& doc, editing::SelectionOwner& selection);
// One child of the target per non-blank line of `typed`, trimmed; the selection stays.
AddResult addMultipleChildren(MindMapDocument& doc, const QString& targetId, const QString& typed);

}  // namespace hz::mindmap
