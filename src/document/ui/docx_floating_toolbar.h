#pragma once

#include <QWidget>

#include <functional>

class QTextEdit;

namespace hz::document {

// The small bar over a selection of the text: inline styles, colours, the cloze, numbering
// styles and alignment, each a command of the page. It follows the selection and hides
// when nothing is selected.
class DocxFloatingToolbar : public QWidget {
  Q_OBJECT
 public:
  DocxFloatingToolbar(QTextEdit& editor, std::function<void(const QString& commandId)> run);

  // Placed over (or, without room, under) the selection; hidden without one.
  void follow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTextEdit& editor_;
  std::function<void(const QString&)> run_;
};

}  // namespace hz::document
