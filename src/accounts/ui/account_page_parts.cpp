/*
 * Provides the pieces the account pages share: an app bar, labels that follow the theme, a danger
 * button, the lookup of the surrounding Navigator and a dialog that can be awaited. The app bar
 * only reports a press on its arrow; the page that owns it decides what going back means. Titles,
 * section headings and hints are all PageLabel objects, which choose their colour again when
 * shown, moved to another parent or given a new palette.
 */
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
  // The title takes all the spare width, so whatever addAction appends later ends up at the right
  // edge, in the order of the calls.
  h->addWidget(title_, 1, Qt::AlignVCenter);
}

AccountButton* AccountAppBar::addAction(const QString& label) {
  auto* b = new AccountButton(label, AccountButton::Style::Link, this);
  layout()->addWidget(b);
  return b;
}

void AccountAppBar::setTitle(const QString& title) { title_->setText(title); }
QString AccountAppBar::title() const { return title_->text(); }

PageLabel::PageLabel(const QString& text, Tone tone, QWidget* parent) : QLabel(text, parent), tone_(tone) {
  // Labels can hold account data such as an e-mail address; plain text keeps Qt from reading
  // characters like "<" as markup.
  setTextFormat(Qt::PlainText);
  applyTone();
}

void PageLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  // A new parent can mean a different style, for example when a layout moves the label into
  // another widget, so the colour is chosen again.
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
  // Each tone reads on the page (the faint one at least by 4.5:1).
  colour = kit::readableTextOn(this, colour);
  // Changing the palette leads back here through changeEvent. Setting the colour only when it
  // differs ends that loop after one round.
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

// Starts at the parent, so a Navigator passed in finds the one around it, not itself. A null page
// gives nullptr.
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
  // Title, text and choices are taken by value because a coroutine outlives the caller's
  // expression; the builder holds copies of its own.
  const kit::GlassDialogBuilder builder = [title, text, choices](kit::GlassDialogRoute& route) -> QWidget* {
        // Becomes null once the route is gone, so a press that arrives late does nothing.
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

}  // namespace hz::accounts
