/*
 * Creates a label that shows its text literally, even text resembling HTML, in a font derived from
 * its own.
 */
#include "flashcards/ui/card_doc_widgets.h"

#include <QLabel>

namespace hz::flashcards {

QLabel* cardDocLabel(const QString& text, QWidget* parent, int pixelSize, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

}  // namespace hz::flashcards
