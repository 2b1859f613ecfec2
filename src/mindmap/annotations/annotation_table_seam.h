#pragma once

// Where the cards meet the annotation tables: whether a card is a table, its size and its
// drawing, and the start of its cell editing. Until the table document lands these give a
// plain grid of the stored cells, and no cell editor.
#include "mindmap/model/ravel_node.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace hz::mindmap {

// A table annotation: a non-empty tableData, else content that reads as a Markdown pipe table.
bool isTableCard(const QeltAnnotation& annotation);
// The table's drawn size at a font size (the annotation's, else the topic's, else 12).
QSizeF tableCardSize(const QeltAnnotation& annotation, double fontSize);
void paintTableCard(QPainter& p, const QRectF& rect, const QeltAnnotation& annotation, double fontSize,
                    QColor kindColor, bool dark);
// The cell editor of a table annotation placed over its card, or null when none is
// available; `committed` receives the table's JSON text for each change that is one step.
QWidget* startTableEditing(QWidget* parent, const RavelNode& node, const QeltAnnotation& annotation,
                           std::function<void(const QString& tableJson)> committed);

}  // namespace hz::mindmap
