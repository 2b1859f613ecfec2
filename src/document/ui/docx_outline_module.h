#pragma once

// The Word editor's outline drawer: the headings of the text, each a jump to its line. Its
// command shows and hides it; it is drawn again when shown and after a pause in typing.
#include "document/core/docx_edit_document.h"
#include "editing/ui/editor_module.h"

#include <QObject>

#include <vector>

class QListWidget;
class QTextEdit;
class QWidget;

namespace hz::document {

// What the drawer works on: the document's text, the editor that shows it (a jump places its
// caret) and the widget the drawer is shown in.
struct DocxOutlineContext {
  DocxEditDocument& document;
  QTextEdit& editor;
  QWidget& parent;
};

class DocxOutlineModule final : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  explicit DocxOutlineModule(DocxOutlineContext context);

  QWidget* drawer() const { return drawer_; }
  const std::vector<DocxOutlineItem>& items() const { return items_; }
  void setShown(bool shown);
  // The headings read again from the text.
  void refresh();

  void addCommands(engine::CommandScope& scope) override;
  void leaving() override { left_ = true; }

 private:
  DocxOutlineContext context_;
  engine::CommandScope* scope_ = nullptr;
  QWidget* drawer_ = nullptr;
  QListWidget* list_ = nullptr;
  std::vector<DocxOutlineItem> items_;
  bool left_ = false;
};

}  // namespace hz::document
