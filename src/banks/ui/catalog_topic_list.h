#pragma once

// The topics of one catalog card as one painted list: per row a tick, the name (bold in the
// chapter's colour while ticked), the picture count and a play button. One widget per card, so
// a search that hides or shows hundreds of rows changes a row mask and one height, not hundreds
// of widgets and their layouts.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

namespace hz::banks {

class CatalogTopicList : public QWidget {
  Q_OBJECT
 public:
  struct Topic {
    QString id;
    QString name;
    qint64 questionCount = 0;
  };
  static constexpr int kRowHeight = 32;
  static constexpr int kTick = 16;

  explicit CatalogTopicList(QColor tickColor, QWidget* parent = nullptr);

  void setTopics(std::vector<Topic> topics);
  // Which rows the search shows; false when nothing changed.
  bool setShown(const std::vector<bool>& shown);
  void setTicked(size_t row, bool on);

  size_t count() const { return rows_.size(); }
  int shownCount() const;
  int indexOf(const QString& id) const;
  bool isShown(size_t row) const { return row < rows_.size() && rows_[row].shown; }
  bool isTicked(size_t row) const { return row < rows_.size() && rows_[row].ticked; }
  // Where a shown row and its play button are drawn (empty while hidden).
  QRect rowRect(size_t row) const;
  QRect playRect(size_t row) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void flipRequested(size_t row);
  void playRequested(size_t row);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool event(QEvent*) override;

 private:
  struct Row {
    Topic topic;
    bool shown = true;
    bool ticked = false;
    int top = 0;  // y of the row while shown
  };
  enum class Part { None, Row, Play };
  struct Hit {
    int row = -1;
    Part part = Part::None;
  };

  void relayout();
  Hit hitAt(const QPoint& p) const;
  void setHover(Hit hit);
  void moveCurrent(int step);
  const QPixmap& tickBox(bool on, const QColor& outline) const;

  QColor tickColor_;
  std::vector<Row> rows_;
  int height_ = 0;
  Hit hover_;
  Hit pressed_;
  int current_ = -1;  // the row the keyboard acts on
  mutable QPixmap tickOn_;
  mutable QPixmap tickOff_;
  mutable QColor tickOffColour_;
};

}  // namespace hz::banks
