/*
 * Paints and wires the three views that sit over the editor's page: loading, failure and page
 * navigation. The small widgets in the unnamed namespace draw themselves with QPainter and take
 * their colours from the kit's style when they paint, so the views above them are mostly layout
 * and signal forwarding. Callers push state in through setProgress, setMessage and setPage, and
 * clicks come back out as signals; nothing here loads, retries or turns a page itself. The spinner
 * is driven by an animation that is tied to the loading view being shown.
 */
#include "pdf/page_editor/pdf_page_editor_states.h"

#include "scene/ui/canvas_icons.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

// A 3 × 3 grid of cubes that fade and shrink one diagonal after another.
class FadingCubes : public QWidget {
 public:
  explicit FadingCubes(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }
  void setPhase(double t) {
    // Stores the phase and asks for a repaint; the drawing depends on the phase and the theme
    // alone, so no other state has to be kept in step.
    phase_ = t;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = kit::styleFor(this).colors.primary;
    const double cell = width() / 3.0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Each diagonal lags the one before by a tenth of the cycle.
        const double local = std::fmod(phase_ + 1.0 - (r + c) * 0.1, 1.0);
        // The wave falls from 1 to 0 over the first 35% of the cycle, climbs back by 70% and then
        // rests at 1. The added 1.0 above keeps the value given to fmod positive, as the last
        // diagonal lags by 0.4. At phase 0.35 the top left cube has wave 0, while the bottom right
        // one is at 0.95 and still full.
        const double wave = local < 0.35 ? 1.0 - local / 0.35 : (local < 0.7 ? (local - 0.35) / 0.35 : 1.0);
        // With a 12 px cell a cube goes from 10.8 px at wave 1 down to 4.2 px at wave 0, so it
        // neither vanishes nor touches its neighbours.
        const double size = cell * (0.35 + 0.55 * wave);
        QColor fill = primary;
        fill.setAlphaF(0.25 + 0.75 * wave);
        const QPointF centre(c * cell + cell / 2, r * cell + cell / 2);
        p.fillRect(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), fill);
      }
  }

 private:
  double phase_ = 0;
};

// The symbol's grey is fixed, so unlike the message below it, it does not change with the theme.
class CloudOff : public QWidget {
 public:
  explicit CloudOff(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    scene::paintCanvasIcon(p, scene::CanvasIcon::cloudOff, QRectF(rect()), QColor(0x94, 0xA3, 0xB8));
  }
};

// The error view's two buttons: filled in the theme colour, or outlined in it.
class StateButton : public QAbstractButton {
 public:
  StateButton(const QString& text, scene::CanvasIcon icon, bool filled, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), filled_(filled) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // The font is set before any layout asks for a size, because sizeHint and the centring in
    // paintEvent both measure the text with it.
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
  }
  // The 56 covers an 18 px icon, a 6 px gap and 16 px of air on either side. Text 60 px wide gives
  // a 116 px button.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 56, 38}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outlined button's text and rule in the theme colour made readable on the page.
    const QColor primary = filled_ ? kit::styleFor(this).colors.primary : kit::readableTextOn(this, kit::styleFor(this).colors.primary);
    QColor fill = filled_ ? primary : Qt::transparent;
    // Pressed, the filled button darkens, while the outlined one, which has no fill to darken,
    // gets a faint wash of its own colour.
    if (isDown()) fill = filled_ ? primary.darker(115) : QColor(primary.red(), primary.green(), primary.blue(), 30);
    // Inset by a pixel so that the 1.4 px outline, half of which falls outside the box, is not cut
    // off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(filled_ ? Qt::NoPen : QPen(primary, 1.4));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    const QColor fg = filled_ ? QColor(Qt::white) : primary;
    const double textWidth = fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one block: in a 116 px button with 60 px of text the icon
    // starts at 16 and the text at 40. The layout may make the button wider than its hint, and the
    // block stays in the middle.
    const double left = (width() - (18 + 6 + textWidth)) / 2;
    scene::paintCanvasIcon(p, icon_, QRectF(left, height() / 2.0 - 9, 18, 18), fg);
    p.setPen(fg);
    p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  scene::CanvasIcon icon_;
  bool filled_;
};

// A flat part of the page pill: a chevron, or the page chip's text.
class PillButton : public QAbstractButton {
 public:
  // The sign of chevron picks the arrow's direction, and 0 makes the button show its text instead;
  // sizeHint and paintEvent both branch on it.
  PillButton(int chevron, QWidget* parent) : QAbstractButton(parent), chevron_(chevron) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
  }
  QSize sizeHint() const override {
    return chevron_ ? QSize(34, 34) : QSize(fontMetrics().horizontalAdvance(text()) + 24, 34);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle style = kit::styleFor(this);
    QColor fg = style.colors.pageText;
    if (!isEnabled()) fg.setAlphaF(0.3);
    if (isEnabled() && (isDown() || underMouse())) {
      QColor tint = style.colors.primary;
      tint.setAlphaF(0.14);
      p.setPen(Qt::NoPen);
      p.setBrush(tint);
      // At the hinted 34 px the inset box is 30 px high, so a radius of 15 turns a chevron's tint
      // into a full circle and the chip's into a pill.
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 15, 15);
    }
    if (!chevron_) {
      p.setPen(fg);
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(rect()).center();
    // Mirrors one set of points: with d = 1 the tip lies 3 px left of the centre, with d = -1 it
    // lies 3 px right.
    const double d = chevron_ < 0 ? 1 : -1;
    p.drawPolyline(QPolygonF({c + QPointF(d * 3, -6), c + QPointF(-d * 3, 0), c + QPointF(d * 3, 6)}));
  }

 private:
  int chevron_;  // -1 left, 1 right, 0 none
};

// Picks the lighter grey on a dark theme and the darker one otherwise, then lets the kit adjust it
// for legibility on the widget's background.
QColor greyText(const QWidget* w) {
  return kit::readableTextOn(w, kit::styleFor(w).colors.dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B));
}

}  // namespace

// The header only forward-declares this class, which lets it derive from a base that is private to
// this file.
class PdfEditorLoadingView::Spinner : public FadingCubes {
 public:
  using FadingCubes::FadingCubes;
};

// The equal stretches above and below keep the spinner and its line centred vertically. The
// animation is set up here but not started, so a view that is never shown costs no ticks.
PdfEditorLoadingView::PdfEditorLoadingView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfEditorLoading"));
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  spinner_ = new Spinner(this);
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  text_ = new QLabel(textFor(0), this);
  text_->setObjectName(QStringLiteral("pdfEditorLoadingText"));
  text_->setAlignment(Qt::AlignCenter);
  QFont f = text_->font();
  f.setPixelSize(13);
  text_->setFont(f);
  column->addWidget(text_);
  column->addStretch(1);
  spin_.setStartValue(0.0);
  spin_.setEndValue(1.0);
  spin_.setDuration(2400);
  // Runs until stopped. Phases 0 and 1 draw the same picture, so the restart every 2.4 seconds
  // does not show as a jump.
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { spinner_->setPhase(v.toDouble()); });
  kit::onThemeChange(this, [this] { kit::setTextColor(text_, greyText(text_)); });
}

// Both ends of the range mean that no download is under way and give the rendering line. Rounding
// down keeps the figure below 100 while bytes are still missing: 0.999 shows 99%.
QString PdfEditorLoadingView::textFor(double progress) {
  if (progress > 0 && progress < 1)
    return QStringLiteral("正在云端下载 (%1%)...").arg(static_cast<int>(std::floor(progress * 100)));
  return QStringLiteral("正在全量渲染高清内容...");
}

void PdfEditorLoadingView::setProgress(double progress) { text_->setText(textFor(progress)); }

QString PdfEditorLoadingView::text() const { return text_->text(); }

void PdfEditorLoadingView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Starting a stopped animation begins again at phase 0, so each showing opens with the same
  // picture.
  spin_.start();
}

void PdfEditorLoadingView::hideEvent(QHideEvent* e) {
  // Nothing turns while nobody sees it.
  spin_.stop();
  QWidget::hideEvent(e);
}

// The message label starts empty and is filled by setMessage. It wraps inside the 32 px side
// margins, so a long error grows downwards rather than widening the view.
PdfEditorErrorView::PdfEditorErrorView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfEditorError"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 0, 32, 0);
  column->addStretch(1);
  column->addWidget(new CloudOff(this), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("pdfEditorStatus"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  QFont f = message_->font();
  f.setPixelSize(14);
  message_->setFont(f);
  column->addWidget(message_);
  column->addSpacing(18);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addStretch(1);
  retry_ = new StateButton(QStringLiteral("重新尝试"), scene::CanvasIcon::rotate, true, this);
  retry_->setObjectName(QStringLiteral("pdfEditorRetry"));
  // Signal connected to signal: the click is passed on as it is, and whoever owns the view decides
  // what a retry does.
  connect(retry_, &QAbstractButton::clicked, this, &PdfEditorErrorView::retry);
  row->addWidget(retry_);
  redownload_ = new StateButton(QStringLiteral("重新从云端下载"), scene::CanvasIcon::arrowDown, false, this);
  redownload_->setObjectName(QStringLiteral("pdfEditorRedownload"));
  connect(redownload_, &QAbstractButton::clicked, this, &PdfEditorErrorView::redownload);
  row->addWidget(redownload_);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  kit::onThemeChange(this, [this] { kit::setTextColor(message_, greyText(message_)); });
}

void PdfEditorErrorView::setMessage(const QString& message) { message_->setText(message); }

QString PdfEditorErrorView::message() const { return message_->text(); }

PdfEditorPageNavigation::PdfEditorPageNavigation(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdfEditorPageNavigation"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  previous_ = new PillButton(-1, this);
  previous_->setObjectName(QStringLiteral("pdfEditorPrevious"));
  previous_->setToolTip(QStringLiteral("上一页 (快捷键 ←)"));
  chip_ = new PillButton(0, this);
  chip_->setObjectName(QStringLiteral("pdfEditorNavChip"));
  chip_->setToolTip(QStringLiteral("跳转页面"));
  next_ = new PillButton(1, this);
  next_->setObjectName(QStringLiteral("pdfEditorNext"));
  next_->setToolTip(QStringLiteral("下一页 (快捷键 →)"));
  for (QAbstractButton* b : {previous_, chip_, next_}) {
    b->setFocusPolicy(Qt::NoFocus);  // the editor's keys stay the editor's
    row->addWidget(b);
  }
  connect(previous_, &QAbstractButton::clicked, this, &PdfEditorPageNavigation::previous);
  connect(chip_, &QAbstractButton::clicked, this, &PdfEditorPageNavigation::jump);
  connect(next_, &QAbstractButton::clicked, this, &PdfEditorPageNavigation::next);
}

// Page 1 of 5 leaves only the next arrow enabled, page 5 only the previous one, and a count of 1
// neither.
void PdfEditorPageNavigation::setPage(int page, int count) {
  chip_->setText(QStringLiteral("📖 %1 / %2 页").arg(page).arg(count));
  previous_->setEnabled(page > 1);
  next_->setEnabled(page < count);
  // The chip's width follows its text, so going from page 9 to 10 needs a wider pill. The resize
  // keeps the top left corner; centring the pill over the page is left to its owner.
  adjustSize();
}

void PdfEditorPageNavigation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle style = kit::styleFor(this);
  QColor fill = style.colors.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white);
  // Slightly see-through, so the page stays visible beneath. The buttons are child widgets and
  // paint over this background.
  fill.setAlphaF(0.88);
  QColor border = style.colors.pageText;
  border.setAlphaF(0.14);
  const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  // Half the height as radius gives fully round ends whatever the height.
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

}  // namespace hz::pdf
