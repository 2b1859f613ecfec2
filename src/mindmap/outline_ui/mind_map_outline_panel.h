#pragma once

// The outline panel at the left of the canvas: a header with expand-all, collapse-all and
// close, the rows of the map in one list view over OutlineModel (painted by a delegate, no
// widget per topic), and a footer with the number of topics.
#include "mindmap/model/ravel_node.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QListView;
class QAbstractButton;

namespace hz::mindmap {

class OutlineModel;
class OutlineRowDelegate;
struct MindMapDocument;

class MindMapOutlinePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 280;

  explicit MindMapOutlinePanel(QWidget* parent = nullptr);
  ~MindMapOutlinePanel() override;

  // Reads the document's trees again; the highlighted topic is kept.
  void refresh(const MindMapDocument& doc);
  // Highlights a topic and scrolls its row into view when shown.
  void setSelectedId(const QString& id);
  // The chrome's colour (the map's theme colour) for the icon and the highlight.
  void setThemeColor(QColor color);
  void setRecitation(bool on);

  OutlineModel& model() const { return *model_; }
  QListView* view() const { return view_; }
  QLabel* footer() const { return footer_; }
  QLabel* title() const { return title_; }
  QLabel* recitationBadge() const { return badge_; }
  QAbstractButton* expandAllButton() const { return expandAll_; }
  QAbstractButton* collapseAllButton() const { return collapseAll_; }
  QAbstractButton* closeButton() const { return close_; }
  // Rows the delegate painted since the last reset, for tests and benchmarks.
  int paintedRows() const;
  void resetPaintedRows();
  // Where a row's expand triangle lies, in view coordinates.
  QRect triangleRect(int row) const;

 Q_SIGNALS:
  void nodeActivated(const QString& id);
  void nodeDoubleClicked(const QString& id);
  void expandToggled(const QString& id);
  void expandAllRequested();
  void collapseAllRequested();
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyLook();

  OutlineModel* model_ = nullptr;
  OutlineRowDelegate* delegate_ = nullptr;
  QListView* view_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* footer_ = nullptr;
  QLabel* badge_ = nullptr;
  QAbstractButton* expandAll_ = nullptr;
  QAbstractButton* collapseAll_ = nullptr;
  QAbstractButton* close_ = nullptr;
  QColor theme_ = QColor(0xFF4A6FA5);
};

}  // namespace hz::mindmap
