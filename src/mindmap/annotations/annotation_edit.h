#pragma once

// The document changes of the study annotations, without the page: adding a card, keeping
// the edited text, removing empty, single or all cards, and moving a card to another topic.
// Each returns whether the document changed; the page makes that one undo step.
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/model/mind_map_document.h"

#include <QStringList>

namespace hz::mindmap {

// The table document of a new summary table: columns 对比维度, 对象 A, 对象 B and two rows.
QString newAnnotationTableJson();

struct AnnotationAdd {
  bool changed = false;  // a card was appended
  QString annotationId;  // the card to edit (or, for ravel, whose sub-map opens)
};
// A card of the kind on the topic: the first card of the same kind when there is one (a
// summary text and a summary table count apart), else a new empty one appended. `asTable`
// counts for tesk only.
AnnotationAdd addAnnotation(RavelNode& node, QeltType type, bool asTable);

// Every annotation with the id, in every tree, takes the text; true when one changed.
bool storeAnnotationText(MindMapDocument& doc, const QString& annotationId, const QString& text);
// Removes the annotation with the id where its text shows nothing, it holds no table and it
// is not a logic chip; true when one went.
bool removeEmptyAnnotation(MindMapDocument& doc, const QString& annotationId, AnnotationPlainText& plain);

// Removes every annotation with the id from the topic, and the sub-maps they showed from
// the document; the ids of those sub-maps (to delete their stored copies) in `subMapIds`.
bool removeAnnotation(MindMapDocument& doc, RavelNode& node, const QString& annotationId, QStringList* subMapIds);
bool clearAnnotations(MindMapDocument& doc, RavelNode& node, QStringList* subMapIds);

// Moves the annotation from one topic to the end of another's cards, marked as edited by the
// user; nothing when the source no longer holds it or the topics are the same.
bool moveAnnotation(MindMapDocument& doc, const QString& fromNodeId, const QString& toNodeId,
                    const QString& annotationId);

// The annotation with the id on a topic, or null.
QeltAnnotation* findAnnotation(RavelNode& node, const QString& annotationId);
// The topic holding the annotation, in every tree, or null.
RavelNode* findAnnotationHolder(MindMapDocument& doc, const QString& annotationId);

}  // namespace hz::mindmap
