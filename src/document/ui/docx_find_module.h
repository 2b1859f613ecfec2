#pragma once

// The Word editor's find and replace bar: it counts the places of its text in the document
// (the cells of drawn tables too) and replaces them all by the document's own edit. Its
// commands open and toggle it; a replace says what it did through the `toast` signal.
#include "document/core/docx_edit_document.h"
#include "editing/ui/editor_module.h"
#include "kit/core/toast_kind.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QWidget;

namespace hz::document {

// What the bar works on: the document's text and edits, and the widget it is shown in.
struct DocxFindContext {
  DocxEditDocument& document;
  QWidget& parent;
};

class DocxFindModule final : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  explicit DocxFindModule(DocxFindContext context);

  QWidget* bar() const { return bar_; }
  QLineEdit* field() const { return field_; }
  QLineEdit* replaceField() const { return replace_; }
  QLabel* label() const { return label_; }
  int matchCount() const { return count_; }

  void setShown(bool shown);
  void find(const QString& text);
  void replaceAll();

  void addCommands(engine::CommandScope& scope) override;
  void leaving() override { left_ = true; }

 Q_SIGNALS:
  void toast(const QString& text, kit::ToastKind kind);

 private:
  DocxFindContext context_;
  engine::CommandScope* scope_ = nullptr;
  QWidget* bar_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLineEdit* replace_ = nullptr;
  QLabel* label_ = nullptr;
  int count_ = 0;
  bool left_ = false;
};

}  // namespace hz::document
