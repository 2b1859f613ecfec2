/*
 * Builds the shared page frame: a title bar of fixed height, a scrolling area with a column of
 * limited width, then a bottom bar if the page gives one. The owning page fills the column after
 * construction. A click on the back arrow leads to goBack, which looks for the navigator among the
 * parents at that moment, so the frame keeps no pointer to it.
 */
#include "personal/ui/settings_scaffold.h"

#include "engine/ui/navigator.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

class BackArrow : public QAbstractButton {
 public:
  explicit BackArrow(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("返回"));
    setObjectName(QStringLiteral("backButton"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors colors = kit::styleFor(this).colors;
    if (isDown() || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(colors.menu.iconHover);
      p.drawEllipse(QRectF(rect()));
    }
    p.setPen(QPen(colors.pageText, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // In the fixed 40 by 40 button the centre is (20, 20), so the stroke runs (23, 13), (16, 20),
    // (23, 27): a chevron pointing left.
    const QPointF c = QRectF(rect()).center();
    QPainterPath chevron;
    chevron.moveTo(c.x() + 3, c.y() - 7);
    chevron.lineTo(c.x() - 4, c.y());
    chevron.lineTo(c.x() + 3, c.y() + 7);
    p.drawPath(chevron);
  }
  // The round highlight depends on underMouse, so entering and leaving ask for a repaint to keep
  // it in step with the pointer.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
};

}  // namespace

SettingsScaffold::SettingsScaffold(const QString& title, QWidget* parent) : QWidget(parent) {
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 8, 8);
  back_ = new BackArrow(bar);
  connect(back_, &QAbstractButton::clicked, this, &SettingsScaffold::goBack);
  title_ = new QLabel(title, bar);
  title_->setObjectName(QStringLiteral("pageTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(kit::kitFont(17, 700));
  title_->setAlignment(Qt::AlignCenter);
  kit::followTextColor(title_, [](const kit::KitStyle& s) { return s.colors.pageText; });
  row->addWidget(back_);
  row->addWidget(title_, 1);
  // An empty space as wide as the arrow balances it on the right, so that the title sits near the
  // middle of the bar and not of what the arrow leaves.
  row->addSpacing(back_->width());
  outer_->addWidget(bar);
  outer_->addSpacing(12);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("pageScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  columnHolder_ = new QWidget(content);
  // A wider viewport leaves the column centred: at 1000 pixels there are 120 free on each side,
  // and the 16-pixel margins leave 728 for the rows.
  columnHolder_->setMaximumWidth(760);
  centring->addWidget(columnHolder_);
  column_ = new QVBoxLayout(columnHolder_);
  column_->setContentsMargins(16, 0, 16, 24);
  column_->setSpacing(8);
  scroll->setWidget(content);
  outer_->addWidget(scroll, 1);
}

QString SettingsScaffold::title() const { return title_->text(); }

// The bar goes in after the scrolling area, which alone has a stretch factor, so the bar keeps its
// own height at the bottom while the content scrolls. A second call adds another bar below the
// first.
void SettingsScaffold::setBottomBar(QWidget* bar) {
  bar->setParent(this);
  outer_->addWidget(bar);
}

void SettingsScaffold::goBack() {
  // Only the nearest navigator counts. It pops only while its top page is or contains this frame,
  // so a call on a covered page doesn't remove the page above it. Without a navigator nothing
  // happens.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) {
      // The page on top is this frame or the page that holds it.
      if (QWidget* top = nav->top(); top && (top == this || top->isAncestorOf(this))) nav->pop();
      return;
    }
  }
}

void SettingsScaffold::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kit::pageBackground(this));
}

}  // namespace hz::personal
