#pragma once

#include "mindmap/canvas/canvas_parts.h"
#include "mindmap/layout/card_style.h"
#include "scene/core/gesture_rules.h"

#include <QPointer>
#include <QTextEdit>

namespace hz::richtext {
class MarkdownColorTextEditingController;
}

namespace hz::mindmap {

// Formats an in-place field's document as its controller styles it, at a zoom: `font` is the
// base font already scaled, lines `spec`'s line height, every span the controller's style.
void applyEditorFormats(QTextDocument& document, const richtext::MarkdownColorTextEditingController& controller,
                        const QFont& font, const NodeFontSpec& spec, QColor textColor, std::optional<Argb> highlight,
                        Qt::Alignment alignment, double scale);

// The in-place editor of a topic's text: one text field over the edited card, styled and
// sized like the card's text at the canvas's zoom. Every change goes through the rich-text
// controller (which keeps one style per character) into the topic's markup. It carries the
// keys for adding and removing topics, plain-text copy, cut, paste and select-all, a double
// click that selects all, the controller's format painter and the topic text menu.
class NodeTextEditor : public QTextEdit {
  Q_OBJECT
 public:
  NodeTextEditor(NodeTextHost& canvas, QWidget* parent);

  void begin(const QString& nodeId);
  void end();
  // Over a rectangle of the viewport, at a zoom.
  void place(const QRectF& viewRect, double scale);
  const QString& nodeId() const { return nodeId_; }

  // The controller's text and styles shown again (after a style operation on it).
  void reloadFromController();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  void rebuildDocument();
  void applyFormats();
  void onContentsChanged();
  void onCursorMoved();
  void storeIntoNode();
  void selectAllRepeatedly();
  void topicAction(void (*run)(NodeTextHost&, const QString&));

  NodeTextHost& c_;
  QString nodeId_;
  double scale_ = 1;
  bool syncing_ = false;
  scene::gestures::EditorClickMemory clicks_;
  QPoint contextPosition_;
};

}  // namespace hz::mindmap
