#pragma once

#include "mindmap/widgets/mind_map_floating_text_toolbar.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include <algorithm>

namespace hz::pdf {

// What the shared text toolbar sees of a typed note (the reader's and the page editor's): its
// field as plain markup text and a node that stands for the note (never stored).
class NoteToolbarLink : public richtext::PlainMarkupText {
 public:
  explicit NoteToolbarLink(QPlainTextEdit* field) : field_(field) {}
  QString text() const override { return field_ ? field_->toPlainText() : QString(); }
  richtext::TextSelection selection() const override {
    if (!field_) return {};
    const QTextCursor c = field_->textCursor();
    return {c.anchor(), c.position()};
  }
  void setValue(const QString& text, richtext::TextSelection selection) override {
    if (!field_) return;
    field_->setPlainText(text);
    QTextCursor c = field_->textCursor();
    const int length = static_cast<int>(text.size());
    c.setPosition(std::clamp(selection.baseOffset, 0, length));
    c.setPosition(std::clamp(selection.extentOffset, 0, length), QTextCursor::KeepAnchor);
    field_->setTextCursor(c);
  }
  mindmap::RavelNode node;

 private:
  QPointer<QPlainTextEdit> field_;
};

}  // namespace hz::pdf
