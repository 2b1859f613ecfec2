#pragma once

#include "base/task.h"
#include "kit/ui/glass_route.h"
#include "review/progress/study_events.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <map>

class QVariantAnimation;

namespace hz::review {
class StudyCelebrationQueue;
}  // namespace hz::review

namespace hz::review::ui {

// What one celebration shows.
struct CelebrationSpec {
  QColor primary;
  QColor deep;
  QString icon;
  QString medalText;
  QString title;
  QString body;
  QString button;
  static CelebrationSpec of(const StudyEvent& event);
};

// The medal text and the chunky button's label: white where white reads on the colours beneath
// them, else the deep colour darkened until it does.
QColor medalTextColor(const CelebrationSpec& spec);
QColor chunkyLabelColor(const QColor& primary, const QColor& deep);

// The celebration card: burst and springing medal over 1400 ms, title, body and button.
class CelebrationCard : public QWidget {
  Q_OBJECT
 public:
  CelebrationCard(CelebrationSpec spec, QWidget* parent = nullptr);
  // The card at animation value v (0 to 1), as it is painted.
  void paintFrame(QPainter& p, double v) const;
  QImage frame(double v) const;
  QRectF buttonRect() const;
  double value() const { return v_; }
  QSize sizeHint() const override;
  const CelebrationSpec& spec() const { return spec_; }

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  CelebrationSpec spec_;
  QVariantAnimation* anim_;
  double v_ = 0;
  bool pressed_ = false;
};

// The league promotion: the old badge wobbles and turns, the new one turns back and
// springs up over turning rays and falling confetti; then the card and its button.
class PromotionCard : public QWidget {
  Q_OBJECT
 public:
  PromotionCard(StudyEvent event, CelebrationSpec spec, QWidget* parent = nullptr);
  void paintFrame(QPainter& p, const QSize& size, double t) const;
  QImage frame(const QSize& size, double t) const;
  QRectF buttonRect(const QSize& size) const;
  double value() const { return t_; }
  void setValue(double t);
  // Whether the flip cue and the fanfare have played (each once).
  bool flipPlayed() const { return flip_; }
  bool fanfarePlayed() const { return fanfare_; }
  QString fromLeague() const { return from_; }
  QString toLeague() const { return to_; }

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  enum class Layer { Rays, FromBadge, ToBadge, Card };
  struct LayerKey {
    bool dark = false;
    qreal dpr = 0;
    double width = 0;
    bool operator==(const LayerKey&) const = default;
  };
  struct CachedLayer {
    LayerKey key;
    QImage image;
  };
  const QImage& layer(Layer which, double width, bool dark, qreal dpr) const;
  void paintCardTexts(QPainter& p, double width, bool dark) const;

  CelebrationSpec spec_;
  QString from_, to_;
  mutable std::map<int, CachedLayer> layers_;
  QVariantAnimation* anim_;
  double t_ = 0;
  bool flip_ = false;
  bool fanfare_ = false;
};

// A celebration as a modal overlay of the window.
class CelebrationRoute : public kit::GlassRoute {
  Q_OBJECT
 public:
  CelebrationRoute(QWidget* anyWidgetOfWindow, const StudyEvent& event);
  QWidget* content() const { return contentLayer(); }
  bool isPromotion() const { return promotion_; }

 protected:
  void layoutContent() override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;

 private:
  bool promotion_;
};

// Shows one event over the window of `context` and completes when it has been closed.
base::Task<> showCelebration(QWidget* context, StudyEvent event);

// One overlay at a time over `root`'s window: the queue holds its celebrations while the
// student types or another overlay (a tour, a dialog) is open, and goes on once that ends.
void holdCelebrationsWhileBusy(StudyCelebrationQueue& queue, QWidget* root);

}  // namespace hz::review::ui
