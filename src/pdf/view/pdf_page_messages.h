#pragma once

#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace hz::pdf {

// What a PDF page tells the user: each message as the kit's toast of its kind over the page,
// and the last one kept (the page's tests read it). The page's frame and its modules show
// their messages through it.
class PdfPageMessages {
 public:
  void attach(QWidget* page) { page_ = page; }
  // Shows the toast and keeps the text.
  void show(const QString& text, kit::ToastKind kind);
  // Keeps the text of a message shown elsewhere (the export pipeline shows its own).
  void record(const QString& text) { last_ = text; }
  const QString& last() const { return last_; }

 private:
  QPointer<QWidget> page_;
  QString last_;
};

}  // namespace hz::pdf
