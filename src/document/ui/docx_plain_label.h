#pragma once

// A label of the Word editor's chrome: plain text (never read as markup), in its own size
// and weight.
#include <QFont>
#include <QLabel>
#include <QString>

namespace hz::document {

inline QLabel* docxPlainLabel(const QString& text, QWidget* parent, int px = 0, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  if (px > 0) f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

}  // namespace hz::document
