#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace hz::shell {

// The home frame's five tabs, in order.
inline constexpr int kTabCount = 5;
QString tabLabel(int index);

// The tab's icon, outlined or (when selected) filled, drawn in `box`.
void paintTabIcon(QPainter& p, int index, bool selected, const QRectF& box, const QColor& color);

// Colours of the tab bars: the theme colour when selected, else white 60 % / black 45 %.
QColor tabSelectedColor(const QWidget* w);
QColor tabUnselectedColor(const QWidget* w);

// Shared by the rail and the bottom bar: five destinations, one selected.
class TabBarBase : public QWidget {
  Q_OBJECT
 public:
  explicit TabBarBase(QWidget* parent) : QWidget(parent) {}
  int selected() const { return selected_; }
  void setSelected(int index);
  // The destination's rectangle (for clicks and tests).
  virtual QRectF itemRect(int index) const = 0;

 Q_SIGNALS:
  void tabTapped(int index);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  virtual void selectionChanged(int /*from*/) {}
  int selected_ = 2;
};

// The wide layout's navigation rail, labels always shown.
class NavRail : public TabBarBase {
  Q_OBJECT
 public:
  static constexpr int kWidth = 80;
  static constexpr int kItemHeight = 72;
  static constexpr int kTopSpacer = 46;  // no top safe inset on the desktop
  explicit NavRail(QWidget* parent);
  QRectF itemRect(int index) const override;
  QSize sizeHint() const override { return {kWidth, 400}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The narrow layout's bottom bar: a standard navigation bar, or with glass a floating pill
// whose indicator slides for 300 ms.
class BottomTabBar : public TabBarBase {
  Q_OBJECT
 public:
  static constexpr int kHeight = 80;
  explicit BottomTabBar(QWidget* parent);
  void setGlass(bool glass);
  bool isGlass() const { return glass_; }
  QRectF itemRect(int index) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void selectionChanged(int from) override;

 private:
  QRectF barRect() const;
  bool glass_ = false;
  QVariantAnimation slide_;
};

// A 1-wide vertical rule between the rail and the content.
class FrameDivider : public QWidget {
 public:
  explicit FrameDivider(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A tab whose area has not registered its page yet: only the tab's title.
class TabTitlePage : public QWidget {
  Q_OBJECT
 public:
  TabTitlePage(const QString& title, QWidget* parent = nullptr);
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
};

}  // namespace hz::shell
