/*
 * Builds and paints the small widgets of the find panel: labels, a sideways scroller, a tick
 * option, a busy ring, clickable rows, badges and the search field with its history. The
 * custom-painted parts that need theme colours ask kit::styleFor on each paint, so they keep no
 * copy of the theme. FindHistoryField joins a line edit, a clear button and a history dropdown;
 * edits and new history both lead to updateMarks, which decides which buttons show. Its choices go
 * out as signals, and the owner acts on them.
 */
#include "mindmap/panels_ui/find_panel_parts.h"

#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/panels_ui/panel_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace hz::mindmap {

namespace findpanel {

QLabel* label(const QString& text, double px, int weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // QLabel guesses the format by default, so text that contains markup would be rendered as rich
  // text instead of being shown literally.
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(kit::FontSpec{px, weight}));
  kit::setTextColor(l, color);
  return l;
}

// The scroll area takes ownership of `content` and stretches it to the viewport; a horizontal bar
// appears only when the content's minimum width does not fit. The bar's space comes out of the
// fixed `height`.
QScrollArea* sideways(QWidget* content, int height, QWidget* parent) {
  auto* s = new QScrollArea(parent);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidget(content);
  s->setWidgetResizable(true);
  s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  makeSeeThrough(s);
  s->setFixedHeight(height);
  return s;
}

OptionTick::OptionTick(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(kit::FontSpec{12}));
  // A click on the option leaves the keyboard focus where it was, for instance in a text field.
  setFocusPolicy(Qt::NoFocus);
}

// 20 pixels hold the box and its gap and must match the text's left edge in paintEvent; 4 are
// spare on the right. A text 48 pixels wide gives 72 by 22.
QSize OptionTick::sizeHint() const { return QSize(20 + QFontMetrics(font()).horizontalAdvance(text()) + 4, 22); }

void OptionTick::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor accent = QColor::fromRgba(kAccentLight);
  // Centred vertically: at a height of 22 the box starts at y = 4. It ends at x = 15.5, which
  // leaves 4.5 pixels before the text.
  const QRectF box(1.5, (height() - 14) / 2.0, 14, 14);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(box, 3, 3);
    paintPanelGlyph(p, PanelGlyph::check, box.adjusted(1.5, 1.5, -1.5, -1.5), Qt::white);
  } else {
    p.setPen(QPen(s.colors.textFaint, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 3, 3);
  }
  p.setPen(isChecked() ? s.colors.text : s.colors.textSecondary);
  p.setFont(font());
  p.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Each tick turns the ring by 30 degrees, so 12 ticks of 40 ms make a full turn in about half a
// second. The constructor sets the timer up but does not start it.
ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
  setFixedSize(12, 12);
  timer_.setInterval(40);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts in sixteenths of a degree and counter-clockwise, so the negated angle makes the
  // ring turn clockwise. The arc spans 270 degrees and leaves a quarter open, without which no
  // movement would be visible.
  p.drawArc(QRectF(1, 1, 10, 10), -angle_ * 16, 270 * 16);
}

PanelRow::PanelRow(std::function<void()> onClick, std::optional<QColor> fill, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)), fill_(fill) {
  setCursor(Qt::PointingHandCursor);
  // Hover events repaint the row when the pointer enters or leaves; paintEvent relies on this,
  // since it reads underMouse().
  setAttribute(Qt::WA_Hover);
}

void PanelRow::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release, and only inside the row, so dragging off before letting go cancels the click.
  // An empty callback is allowed.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
}

void PanelRow::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  // A given fill is painted at all times and takes the place of the hover colour; without one the
  // row is bare until the pointer is over it.
  if (!fill_ && !underMouse()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill_ ? *fill_ : s.colors.menu.rowHover);
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

Badge::Badge(const QString& text, QColor accent, QWidget* parent) : QWidget(parent), text_(text), accent_(accent) {
  setFont(kit::kitFont(kit::FontSpec{10, 600}));
  // The font has to be set before this measurement. A text of 120 pixels is capped at a width of
  // 90 and elided to the 80 left between the 5-pixel margins; the tooltip holds the full text.
  const int w = std::min(90, QFontMetrics(font()).horizontalAdvance(text_) + 10);
  setFixedSize(w, 16);
  setToolTip(kit::plainToolTip(text_));
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(accent_, 0.16));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  p.setPen(accent_);
  p.setFont(font());
  p.drawText(rect().adjusted(5, 0, -5, 0), Qt::AlignCenter,
             QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width() - 10));
}

}  // namespace findpanel

using namespace findpanel;

// ------------------------------------------------------------------ history field

FindHistoryField::FindHistoryField(const QString& hint, QWidget* parent) : QWidget(parent) {
  setFixedHeight(25);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(8, 0, 2, 0);
  h->setSpacing(2);
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setPlaceholderText(hint);
  edit_->setFont(kit::kitFont(kit::FontSpec{12}));
  // Lets eventFilter see focus changes of the inner edit, since the border that shows them is
  // painted by this widget.
  edit_->installEventFilter(this);
  const kit::KitStyle s = kit::styleFor(parent ? parent : this);
  QPalette pal = edit_->palette();
  // The edit's own background is transparent so that the rounded face painted behind it shows
  // through.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, s.colors.text);
  pal.setColor(QPalette::PlaceholderText, s.colors.hint);
  edit_->setPalette(pal);
  h->addWidget(edit_, 1);
  clear_ = new PanelButton(QString(), PanelButton::Look::icon, 18, this);
  clear_->setGlyph(PanelGlyph::close);
  clear_->setToolTip(QStringLiteral("清除"));
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    // Clearing emits textChanged first, which hides this button through updateMarks; `cleared`
    // follows once the field is already empty.
    edit_->clear();
    Q_EMIT cleared();
  });
  h->addWidget(clear_);
  auto* face = new PanelButton(QString(), PanelButton::Look::icon, 18, nullptr);
  face->setGlyph(PanelGlyph::arrowDown);
  // The arrow is only a picture on the dropdown button; clicks must pass through it to reach the
  // button.
  face->setAttribute(Qt::WA_TransparentForMouseEvents);
  historyFace_ = face;
  kit::GlassDropdownOptions o;
  o.menuWidth = 200;
  o.itemHeight = 28;
  o.maxMenuHeight = 240;
  o.tooltip = QStringLiteral("历史搜索记录");
  history_ = new kit::GlassDropdownButton({}, QVariant(), face, std::nullopt, o, this);
  history_->setToolTip(QStringLiteral("历史搜索记录"));
  connect(history_, &kit::GlassDropdownButton::changed, this,
          [this](const QVariant& v) { Q_EMIT historyChosen(v.toString()); });
  h->addWidget(history_);
  connect(edit_, &QLineEdit::textChanged, this, &FindHistoryField::updateMarks);
  // Needs clear_ and history_ to exist. No text change has happened yet, so this first call hides
  // both buttons for the empty field.
  updateMarks();
}

// Line breaks and tabs are shown as \n and \t to keep each entry on one line. The item's value
// keeps the original text, and that is what historyChosen sends; the edit is not filled here.
void FindHistoryField::setHistory(const QStringList& entries) {
  QList<kit::GlassDropdownItem> items;
  for (const QString& e : entries) {
    QString shown = e;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    items.append(kit::GlassDropdownItem{QVariant(e), shown, std::nullopt, std::nullopt, std::nullopt});
  }
  history_->setItems(items);
  updateMarks();
}

void FindHistoryField::updateMarks() {
  clear_->setVisible(!edit_->text().isEmpty());
  history_->setVisible(!history_->items().isEmpty());
  update();
}

// Only watches: the event goes on to the base class, so the edit still handles its focus as usual.
bool FindHistoryField::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, e);
}

void FindHistoryField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor accent = QColor::fromRgba(kAccentLight);
  p.setPen(QPen(edit_->hasFocus() ? accent : kit::withAlpha(s.colors.text, s.colors.dark ? 0.22 : 0.15), 1));
  p.setBrush(s.colors.dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 200));
  // The half-pixel inset centres the 1-pixel outline on the pixels, which keeps it sharp and
  // inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace hz::mindmap
