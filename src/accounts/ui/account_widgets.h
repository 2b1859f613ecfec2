#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace hz::accounts {

// The painted buttons of the sign-in pages (no style sheets: colours come from the kit).
class AccountButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Style {
    Filled,     // primary pill, full width
    Outlined,   // primary outline
    Contrast,   // black on the light theme, white on the dark one (the Apple button)
    Link,       // primary text only
    Plain,      // secondary text only
    Icon        // a round icon button (back arrow, eye)
  };
  enum class Glyph { None, BackArrow, Fingerprint, Apple, Devices, Eye, EyeOff, Close, Camera, Male, Female, ZoomIn, ZoomOut };

  AccountButton(const QString& text, Style style, QWidget* parent = nullptr);
  void setGlyph(Glyph glyph) { glyph_ = glyph; update(); }
  // While busy the label gives way to a pulsing indicator and clicks do nothing.
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  // A chosen tile (gender) paints with `accent`.
  void setAccent(QColor accent) { accent_ = accent; update(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  Style style_;
  Glyph glyph_ = Glyph::None;
  bool busy_ = false;
  double pulse_ = 0;
  QColor accent_;
  QVariantAnimation* anim_ = nullptr;
};

// The button that asks for a verification code: once a code went out it shows the seconds
// left and stays disabled until they have run out.
class CodeCountdownButton : public AccountButton {
  Q_OBJECT
 public:
  // `idleText` outside a count; `countText` during one, "%1" standing for the seconds left.
  CodeCountdownButton(QString idleText, QString countText, Style style, QWidget* parent = nullptr);
  // Restarting cancels a running count.
  void start(int seconds);
  // Back to the idle text at once.
  void reset();
  int secondsLeft() const { return left_; }
  // The ticking goes on one tick past zero.
  bool isCounting() const { return timer_.isActive(); }
  // A request in flight disables the button as a running count does.
  void setHeld(bool held);

 private:
  void refresh();

  QString idleText_;
  QString countText_;
  int left_ = 0;
  bool held_ = false;
  QTimer timer_;
};

// Draws one of the glyphs into `box`.
void paintAccountGlyph(QPainter& p, AccountButton::Glyph glyph, const QRectF& box, const QColor& color);

// The page background: the kit's gradient of the current theme.
void paintAccountBackground(QPainter& p, const QWidget* page);

}  // namespace hz::accounts
