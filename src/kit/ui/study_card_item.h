#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

namespace hz::kit {

// A card row of the study pages: the icon on a tile tinted with the card's colour, the title
// (two lines at most), an optional badge in its own colour and a forward arrow. A tap anywhere
// on the card runs its action; a secondary click gets the pointer's global position.
class StudyCardItem : public QFrame {
  Q_OBJECT
 public:
  StudyCardItem(const QString& title, const QString& icon, const QColor& color, std::function<void()> onTap,
                QWidget* parent = nullptr);

  QString title() const;
  // An empty text hides the badge.
  void setBadge(const QString& text, const QColor& color);
  QString badge() const;
  void setOnSecondaryClick(std::function<void(QPoint globalPos)> action) { onSecondary_ = std::move(action); }
  // A grey line under the title; an empty text hides it.
  void setSubtitle(const QString& text);
  QString subtitle() const;
  // Framed in the card's colour (a pinned entry).
  void setHighlighted(bool on);
  bool isHighlighted() const { return highlighted_; }
  // A control of the card's own (a menu button) placed before the arrow; taps on it stay its own.
  void addTrailing(QWidget* w);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void restyle();

  QColor color_;
  QLabel* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* badge_ = nullptr;
  bool highlighted_ = false;
  bool restyling_ = false;
  QLabel* arrow_ = nullptr;
  QColor badgeColor_;
  QColor card_, border_;
  std::function<void()> onTap_;
  std::function<void(QPoint)> onSecondary_;
};

}  // namespace hz::kit
