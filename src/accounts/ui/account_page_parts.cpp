#include "accounts/ui/account_page_parts.h"

#include "accounts/ui/account_widgets.h"
#include "engine/ui/navigator.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace hz::accounts {

namespace {
constexpr int kRowHeight = 56;
constexpr int kRowPadding = 16;
}  // namespace

AccountAppBar::AccountAppBar(const QString& title, QWidget* parent) : QWidget(parent) {
  setFixedHeight(56);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(8, 0, 12, 0);
  back_ = new AccountButton({}, AccountButton::Style::Icon, this);
  back_->setObjectName(QStringLiteral("backButton"));
  back_->setGlyph(AccountButton::Glyph::BackArrow);
  back_->setFixedSize(40, 40);
  connect(back_, &QAbstractButton::clicked, this, &AccountAppBar::backRequested);
  title_ = new PageLabel(title, PageLabel::Tone::Text, this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setFont(kit::kitFont(kit::FontSpec{17, 600}));
  h->addWidget(back_);
  h->addWidget(title_, 1, Qt::AlignVCenter);
}

AccountButton* AccountAppBar::addAction(const QString& label) {
  auto* b = new AccountButton(label, AccountButton::Style::Link, this);
  layout()->addWidget(b);
  return b;
}

void AccountAppBar::setTitle(const QString& title) { title_->setText(title); }
QString AccountAppBar::title() const { return title_->text(); }

ProfileRow::ProfileRow(const QString& label, QWidget* parent) : QAbstractButton(parent), label_(label) {
  setText(label);
  setFixedHeight(kRowHeight);
  setCursor(Qt::ArrowCursor);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void ProfileRow::setLabel(const QString& label) {
  label_ = label;
  setText(label);
  update();
}

void ProfileRow::setValue(const QString& value) {
  value_ = value;
  update();
}

void ProfileRow::setTrailing(QWidget* trailing) {
  delete trailing_;
  trailing_ = trailing;
  if (trailing_) {
    trailing_->setParent(this);
    trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    trailing_->show();
  }
  resizeEvent(nullptr);
}

void ProfileRow::setLast(bool last) {
  last_ = last;
  update();
}

void ProfileRow::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize ProfileRow::sizeHint() const { return QSize(320, kRowHeight); }

void ProfileRow::resizeEvent(QResizeEvent*) {
  if (!trailing_) return;
  const QSize s = trailing_->sizeHint().isValid() ? trailing_->sizeHint() : trailing_->size();
  trailing_->setGeometry(width() - kRowPadding - 22 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void ProfileRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  if (isDown() && action_) p.fillRect(rect(), kit::withAlpha(s.colors.text, 0.05));
  p.setFont(kit::kitFont(kit::FontSpec{15, 500}));
  p.setPen(s.colors.text);
  const QRect inner = rect().adjusted(kRowPadding, 0, -kRowPadding, 0);
  p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, label_);
  // Chevron.
  const QPointF c(inner.right() - 6, height() / 2.0);
  p.setPen(QPen(s.colors.textFaint, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({c + QPointF(-3, -5), c + QPointF(2, 0), c + QPointF(-3, 5)}));
  if (!value_.isEmpty()) {
    const int right = inner.right() - 22 - (trailing_ ? trailing_->width() + 8 : 0);
    const QFont font = kit::kitFont(kit::FontSpec{14});
    p.setFont(font);
    p.setPen(s.colors.textCaption);
    const int labelW = QFontMetrics(kit::kitFont(kit::FontSpec{15, 500})).horizontalAdvance(label_) + 16;
    const QRect box(inner.left() + labelW, 0, std::max(0, right - inner.left() - labelW), height());
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(font).elidedText(value_, Qt::ElideMiddle, box.width()));
  }
  if (!last_) {
    p.setPen(QPen(kit::withAlpha(s.colors.text, 0.08), 1));
    p.drawLine(QPointF(kRowPadding, height() - 0.5), QPointF(width(), height() - 0.5));
  }
}

RowGroup::RowGroup(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 4, 0, 4);
  layout_->setSpacing(0);
}

ProfileRow* RowGroup::addRow(const QString& label) {
  auto* row = new ProfileRow(label, this);
  layout_->addWidget(row);
  last_ = row;
  return row;
}

void RowGroup::finish() {
  if (last_) last_->setLast(true);
}

void RowGroup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, 16, 16);
  p.fillPath(path, c.card);
  if (c.dark) {
    p.setPen(QPen(c.cardBorder, 1));
    p.drawPath(path);
  } else {
    p.setPen(QPen(kit::withAlpha(Qt::black, 0.06), 1));
    p.drawPath(path);
  }
}

PageLabel::PageLabel(const QString& text, Tone tone, QWidget* parent) : QLabel(text, parent), tone_(tone) {
  setTextFormat(Qt::PlainText);
  applyTone();
}

void PageLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyTone();
}

void PageLabel::showEvent(QShowEvent* e) {
  QLabel::showEvent(e);
  applyTone();
}

void PageLabel::applyTone() {
  const kit::KitColors c = kit::styleFor(this).colors;
  QColor colour = c.pageText;
  switch (tone_) {
    case Tone::Text: colour = c.pageText; break;
    case Tone::Secondary: colour = c.pageTextSecondary; break;
    case Tone::Faint: colour = c.pageTextFaint; break;
    case Tone::Info: colour = c.info; break;
  }
  if (palette().color(QPalette::WindowText) != colour) kit::setTextColor(this, colour);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* l = new PageLabel(text, PageLabel::Tone::Secondary, parent);
  l->setFont(kit::kitFont(kit::FontSpec{13, 600}));
  l->setContentsMargins(8, 12, 0, 4);
  return l;
}

QLabel* hintLabel(const QString& text, QWidget* parent) {
  auto* l = new PageLabel(text, PageLabel::Tone::Faint, parent);
  l->setWordWrap(true);
  l->setFont(kit::kitFont(kit::FontSpec{13}));
  return l;
}

engine::ui::Navigator* navigatorOf(QWidget* page) {
  for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) return nav;
  return nullptr;
}

AccountButton* dangerButton(const QString& label, QWidget* parent) {
  auto* b = new AccountButton(label, AccountButton::Style::Outlined, parent);
  b->setAccent(kit::styleFor(parent).colors.danger);
  b->setMinimumHeight(52);
  return b;
}

}  // namespace hz::accounts

#include "kit/ui/glass_dialog.h"

namespace hz::accounts {

base::Task<std::optional<QVariant>> askDialog(QWidget* context, QString title, QString text, QList<DialogChoice> choices,
                                              bool barrierDismissible) {
  const kit::GlassDialogBuilder builder = [title, text, choices](kit::GlassDialogRoute& route) -> QWidget* {
        QPointer<kit::GlassDialogRoute> r(&route);
        QList<QWidget*> actions;
        for (const DialogChoice& c : choices) {
          const QVariant value = c.value;
          actions << new kit::AppGlassDialogAction(c.label, [r, value]() { if (r) r->close(value); }, c.isDefault,
                                                   c.isDestructive);
        }
        return new kit::AppGlassAlertDialog(title, text, actions);
  };
  co_return co_await kit::showAppGlassDialog(context, builder, barrierDismissible);
}

}  // namespace hz::accounts

namespace hz::accounts {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFixedSize(46, 28);
  setCursor(Qt::PointingHandCursor);
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? c.primary : c.disabledFill);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const double d = r.height() - 6;
  const double x = isChecked() ? r.right() - 3 - d : r.left() + 3;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, r.top() + 3, d, d));
}

}  // namespace hz::accounts
