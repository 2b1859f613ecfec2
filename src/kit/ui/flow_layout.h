#pragma once

#include <QLayout>
#include <QList>

namespace hz::kit {

// Lays its items out left to right and wraps them onto further rows.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 6, int vSpacing = 6);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), true); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  void clear();  // removes and deletes every item and its widget

 private:
  int doLayout(const QRect& rect, bool testOnly) const;
  QList<QLayoutItem*> items_;
  int h_;
  int v_;
};

}  // namespace hz::kit
