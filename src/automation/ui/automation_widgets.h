#pragma once

// Small pieces the automation pages share: a painted rounded box that follows the theme, a
// Markdown text the user can select, a title bar with a back control.
#include "kit/core/kit_style.h"

#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

class QHBoxLayout;
class QToolButton;

namespace hz::automation::ui {

// A rounded box filled with the card colour, or with a tint of `tint` over it; clicks run
// `onTap` when one is given.
class RoundedBox : public QFrame {
 public:
  explicit RoundedBox(QWidget* parent, std::function<QColor(const kit::KitStyle&)> tint = {},
                      std::function<void()> onTap = {});

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<QColor(const kit::KitStyle&)> tint_;
  std::function<void()> onTap_;
};

// A plain label in the kit's text colours, word-wrapped.
QLabel* textLabel(const QString& text, int px, bool bold, QWidget* parent,
                  std::function<QColor(const kit::KitStyle&)> colour = {});
// A text shown in at most `lines` lines at the label's width, the last one cut with "…".
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(const QString& text, int lines, QWidget* parent);
  const QString& fullText() const { return full_; }
  static QString elided(const QString& text, const QFont& font, int width, int lines);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QString full_;
  int lines_;
};

// Markdown rendered as rich text that can be selected; links are not followed.
QLabel* markdownLabel(const QString& markdown, QWidget* parent);

// The page's top row: a back control (which `onBack` handles) and the title.
QHBoxLayout* titleBar(QWidget* page, const QString& title, QToolButton** back, std::function<void()> onBack);

}  // namespace hz::automation::ui
