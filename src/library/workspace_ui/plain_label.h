#pragma once

#include <QLabel>

namespace hz::library {

// A plain-text label of the workspace's pages at a pixel size; clicks go through it to the
// card under it.
inline QLabel* plainLabel(const QString& text, QWidget* parent, int px, bool bold = false, bool wrap = false) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

}  // namespace hz::library
