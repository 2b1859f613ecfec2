#pragma once

#include "mindmap/annotations/annotation_box.h"

#include <QTextEdit>

#include <memory>
#include <vector>

namespace hz::richtext {
class MarkdownColorTextEditingController;
}

namespace hz::mindmap {

// The one real text field of the annotation cards: it lies over the card being edited, in
// the card's style at the canvas's zoom, and keeps the card's markup through the rich-text
// controller. Its own history holds the card's text since the editing began; undo past its
// start, Escape and the page's undo keys are handed to the canvas as requests.
class AnnotationTextEditor : public QTextEdit {
  Q_OBJECT
 public:
  explicit AnnotationTextEditor(QWidget* parent);
  ~AnnotationTextEditor() override;

  // Starts on a card's markup with an empty history and the caret at the end.
  void begin(const QString& markup, const AnnotationCardStyle& style, QColor color);
  void place(const QRectF& viewRect, double scale);
  QString markup() const;
  // The controller's text and styles shown again (after a style operation on it).
  void reload() { rebuild(); }
  // Shown again after a format changed the controller's markup: a step of the card's history
  // and a text edit of the card.
  void takeFormatted();
  // The card's style changed (alignment, size, colour) while it is typed.
  void restyle(const AnnotationCardStyle& style, QColor color);
  richtext::MarkdownColorTextEditingController& controller() { return *controller_; }

  // One step of the card's own history; false when there is none left that way.
  bool undoStep();
  bool redoStep();
  bool canUndo() const { return undo_.size() > 1; }
  bool canRedo() const { return !redo_.empty(); }

 Q_SIGNALS:
  void textEdited();
  void finishRequested();
  void undoRequested();
  void redoRequested();
  // The field's own menu is not shown: the page shows the text menu at this point.
  void textMenuRequested(QPoint global);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  struct Step {
    QString markup;
    int caret = 0;
  };
  void rebuild();
  void applyFormats();
  void onContentsChanged();
  void onCursorMoved();
  void load(const Step& step);

  std::unique_ptr<richtext::MarkdownColorTextEditingController> controller_;
  AnnotationCardStyle style_;
  QColor color_;
  double scale_ = 1;
  bool syncing_ = false;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  qint64 lastStepMs_ = -1;
};

}  // namespace hz::mindmap
