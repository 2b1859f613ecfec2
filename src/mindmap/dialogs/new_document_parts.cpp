/*
 * Draws and drives the building blocks shared by the document dialogs: line glyphs, the card
 * background, headers, option cards, the cloud or local switch and the name-and-place page.
 * DocPlaceState holds the folder list, the selected folder and the local directory, and emits
 * changed when a load or a directory choice alters them. DocPlacePage listens to that signal and
 * to its switch, and answers both by running refresh(), which derives the visible state anew. On
 * submission the dialog asks the page for a configuration, built from the title text and the
 * state. Colours and fonts come from the kit's style.
 */
#include "mindmap/dialogs/new_document_parts.h"

#include "base/json.h"
#include "base/log.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <QVariantAnimation>

namespace hz::mindmap {

namespace {

// Replaces the alpha of `c` rather than multiplying it, so a colour that is already translucent
// does not get fainter still.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// Plain text format keeps Qt from reading a text with angle brackets as rich text.
QLabel* textLabel(const QString& text, const kit::FontSpec& font, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(font));
  kit::setTextColor(l, color);
  return l;
}

// A small glyph beside a text.
class GlyphMark : public QWidget {
 public:
  GlyphMark(DocGlyph g, QColor c, int size, QWidget* parent) : QWidget(parent), glyph_(g), color_(c) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDocGlyph(p, glyph_, QRectF(rect()), color_);
  }

 private:
  DocGlyph glyph_;
  QColor color_;
};

// The label takes the remaining width and wraps, while the glyph stays level with the first line
// because it is aligned to the top.
QWidget* noteRow(DocGlyph g, const QString& text, const kit::KitStyle& s, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(2, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(new GlyphMark(g, s.colors.textCaption, 14, row), 0, Qt::AlignTop);
  auto* l = textLabel(text, kit::FontSpec{11.5}, s.colors.textCaption, row);
  l->setWordWrap(true);
  h->addWidget(l, 1);
  return row;
}

}  // namespace

// The shapes are given on a 24 by 24 grid and mapped to `box`. The pen is scaled with them: in a
// box 18 wide the factor is 0.75 and the 1.9 stroke comes out about 1.4 thick. A box that is not
// square would stretch the glyph.
void paintDocGlyph(QPainter& p, DocGlyph glyph, const QRectF& box, const QColor& color) {
  // Paired with the restore at the end, so callers get back their own pen, brush and transform. A
  // case must therefore leave through break, not return.
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case DocGlyph::add:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 8), QPointF(12, 16));
      p.drawLine(QPointF(8, 12), QPointF(16, 12));
      break;
    case DocGlyph::back:
      p.drawLine(QPointF(19, 12), QPointF(5, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
      break;
    case DocGlyph::close:
      p.drawLine(QPointF(7, 7), QPointF(17, 17));
      p.drawLine(QPointF(17, 7), QPointF(7, 17));
      break;
    // Both glyphs share the page with the folded corner; they differ in the plus sign or the two
    // text lines drawn inside.
    case DocGlyph::noteAdd:
    case DocGlyph::document:
      p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(14, 3), QPointF(19, 8), QPointF(19, 21), QPointF(6, 21)}));
      p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
      if (glyph == DocGlyph::noteAdd) {
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 18));
        p.drawLine(QPointF(9, 14.5), QPointF(16, 14.5));
      } else {
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(14, 17));
      }
      break;
    case DocGlyph::tree:
      p.drawRoundedRect(QRectF(3, 9, 6, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(15, 3, 6, 6), 1.5, 1.5);
      p.drawRoundedRect(QRectF(15, 15, 6, 6), 1.5, 1.5);
      p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(12, 12), QPointF(12, 6), QPointF(15, 6)}));
      p.drawPolyline(QPolygonF({QPointF(12, 12), QPointF(12, 18), QPointF(15, 18)}));
      break;
    // Four curves join the tips at top, right, bottom and left. Their control points lie close to
    // the centre at (10, 11), which pulls the sides inwards and makes the tips sharp.
    case DocGlyph::sparkle: {
      QPainterPath star;
      star.moveTo(10, 3);
      star.quadTo(11, 10, 17, 11);
      star.quadTo(11, 12, 10, 19);
      star.quadTo(9, 12, 3, 11);
      star.quadTo(9, 10, 10, 3);
      p.drawPath(star);
      p.drawLine(QPointF(18, 3), QPointF(18, 7));
      p.drawLine(QPointF(16, 5), QPointF(20, 5));
      break;
    }
    case DocGlyph::folderOpen:
    case DocGlyph::folder:
      p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8), QPointF(21, 19),
                               QPointF(3, 19)}));
      if (glyph == DocGlyph::folderOpen) p.drawLine(QPointF(3, 12), QPointF(21, 12));
      break;
    // The three clouds share one outline; a check mark or a diagonal stroke is added on top for
    // the done and off variants.
    case DocGlyph::cloud:
    case DocGlyph::cloudDone:
    case DocGlyph::cloudOff: {
      QPainterPath c;
      c.moveTo(7, 18);
      // Qt counts arc angles anticlockwise from three o'clock, so a negative sweep runs clockwise.
      // This one starts at the bottom of its circle, passes the left side and ends at the top;
      // arcTo links each following arc to the previous end with a straight line.
      c.arcTo(QRectF(2, 10, 8, 8), 270, -180);
      c.arcTo(QRectF(6, 5, 10, 10), 170, -150);
      c.arcTo(QRectF(14, 9, 8, 9), 100, -190);
      c.closeSubpath();
      p.drawPath(c);
      if (glyph == DocGlyph::cloudDone) p.drawPolyline(QPolygonF({QPointF(9, 13.5), QPointF(11, 15.5), QPointF(15, 11.5)}));
      if (glyph == DocGlyph::cloudOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    }
    case DocGlyph::laptop:
      p.drawRoundedRect(QRectF(5, 5, 14, 10), 1.5, 1.5);
      p.drawLine(QPointF(2, 18), QPointF(22, 18));
      break;
    case DocGlyph::shield:
      p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(19, 6), QPointF(19, 12), QPointF(12, 21), QPointF(5, 12),
                               QPointF(5, 6)}));
      break;
    case DocGlyph::upload:
      p.drawLine(QPointF(12, 4), QPointF(12, 15));
      p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
      p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
      break;
    case DocGlyph::chevron:
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
      break;
    case DocGlyph::info:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 11), QPointF(12, 17));
      // A single point is visible as a dot because the pen has a width and round caps.
      p.drawPoint(QPointF(12, 7.5));
      break;
  }
  p.restore();
}

// This is only an upper bound, and a derived dialog may lower it, as CreateMindMapDialog does with
// 440.
DocDialogCard::DocDialogCard(QWidget* parent) : QWidget(parent) { setMaximumWidth(480); }

void DocDialogCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  QPainterPath card;
  // The half pixel inset puts the one pixel border on pixel centres, so it is drawn crisp and not
  // cut off at the widget's edge.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  p.fillPath(card, s.colors.dark ? withAlpha(s.colors.card, 0.94) : withAlpha(Qt::white, 0.94));
  p.strokePath(card, QPen(s.colors.dark ? s.colors.cardBorder : QColor(0, 0, 0, 20), 1));
}

DocGlyphButton::DocGlyphButton(DocGlyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
}

void DocGlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.colors.menu.iconHover);
    p.drawEllipse(QRectF(rect()));
  }
  // The glyph is 18 wide inside the 32 wide button, which leaves 7 on each side.
  paintDocGlyph(p, glyph_, QRectF(7, 7, 18, 18), s.colors.textSecondary);
}

// Returns plain pointers into a widget tree that `parent` owns. With `onBack` the header begins
// with a back button and `icon` is not used; without it the icon tile takes that place and the
// header's back pointer is not set here.
DocHeader makeDocHeader(QWidget* parent, DocGlyph icon, const QString& title, const QString& subtitle,
                        std::function<void()> onClose, std::function<void()> onBack) {
  const kit::KitStyle s = kit::styleFor(parent);
  DocHeader h;
  h.widget = new QWidget(parent);
  auto* row = new QHBoxLayout(h.widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  if (onBack) {
    h.back = new DocGlyphButton(DocGlyph::back, h.widget);
    // The header widget is the context object, so the connection goes away together with the
    // header.
    QObject::connect(h.back, &QAbstractButton::clicked, h.widget, std::move(onBack));
    row->addWidget(h.back);
  } else {
    // The icon tile: the theme colour fading from 20 % to 8 %.
    class Tile : public QWidget {
     public:
      Tile(DocGlyph g, QWidget* p) : QWidget(p), g_(g) { setFixedSize(40, 40); }
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = kit::styleFor(this).colors.primary;
        QLinearGradient grad(0, 0, 40, 40);
        grad.setColorAt(0, withAlpha(primary, 0.2));
        grad.setColorAt(1, withAlpha(primary, 0.08));
        p.setPen(Qt::NoPen);
        p.setBrush(grad);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        paintDocGlyph(p, g_, QRectF(9, 9, 22, 22), primary);
      }

     private:
      DocGlyph g_;
    };
    row->addWidget(new Tile(icon, h.widget));
  }
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(textLabel(title, kit::FontSpec{18, 700}, s.colors.text, h.widget));
  texts->addWidget(textLabel(subtitle, kit::FontSpec{12}, s.colors.textCaption, h.widget));
  // The stretch gives the texts all spare width and keeps the close button at the right edge.
  row->addLayout(texts, 1);
  h.close = new DocGlyphButton(DocGlyph::close, h.widget);
  h.close->setObjectName(QStringLiteral("docDialogClose"));
  QObject::connect(h.close, &QAbstractButton::clicked, h.widget, std::move(onClose));
  row->addWidget(h.close, 0, Qt::AlignTop);
  return h;
}

BigOptionCard::BigOptionCard(DocGlyph glyph, QColor accent, QString title, QString description,
                             std::optional<QString> badge, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), accent_(accent), title_(std::move(title)),
      description_(std::move(description)), badge_(std::move(badge)) {
  setCursor(Qt::PointingHandCursor);
  // The painting uses title_ directly; this sets the text that the base button reports for the
  // card.
  setText(title_);
  // The vertical size is fixed to what heightForWidth() answers. Without the height-for-width flag
  // a layout would not ask for it, and a narrow card would have no room for its second description
  // line.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

namespace {
// The text column of a card `width` wide: after the icon tile, before the chevron.
constexpr double kTextLeft = 14 + 44 + 14;
// Room for the chevron, which paintEvent places 32 from the right edge and 18 wide: that leaves 8
// before it and 14 after it.
constexpr double kTextRightRoom = 40;
// Shared by measuring and painting. If the two used different fonts, the reserved height would no
// longer match the drawn lines.
QFont descriptionFont() { return kit::kitFont(kit::FontSpec{12}); }
}  // namespace

QSize BigOptionCard::sizeHint() const { return QSize(400, heightForWidth(400)); }

// Compares the unwrapped description with the text column. A card 400 wide has 400 - 72 - 40 = 288
// for it, so a text 300 wide needs two lines. The answer is never above 2, however long the text
// is.
int BigOptionCard::linesAt(int width) const {
  const double room = width - kTextLeft - kTextRightRoom;
  return QFontMetricsF(descriptionFont()).horizontalAdvance(description_) > room ? 2 : 1;
}

int BigOptionCard::descriptionLines() const { return linesAt(width()); }

// 76 holds the title and one description line. A second line adds one line spacing, rounded up to
// whole pixels: with a spacing of 15.2 the card becomes 92 high.
int BigOptionCard::heightForWidth(int width) const {
  return 76 + (linesAt(width) - 1) * static_cast<int>(std::ceil(QFontMetricsF(descriptionFont()).lineSpacing()));
}

void BigOptionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const bool dark = s.colors.dark;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The fill is stronger on a dark theme, and the pointer over the card adds a little more. The
  // value is used again below for the badge text.
  const double tint = (dark ? 0.14 : 0.08) + (underMouse() ? 0.05 : 0.0);
  p.setPen(QPen(withAlpha(accent_, 0.28), 1));
  p.setBrush(withAlpha(accent_, tint));
  p.drawRoundedRect(r, 16, 16);
  // Centred vertically: on a card 76 high the tile starts at 16.
  const QRectF tile(14, (height() - 44) / 2.0, 44, 44);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(accent_, 0.18));
  p.drawRoundedRect(tile, 12, 12);
  paintDocGlyph(p, glyph_, tile.adjusted(10, 10, -10, -10), accent_);

  const double x = kTextLeft;
  const double right = width() - kTextRightRoom;
  QFont titleFont = kit::kitFont(kit::FontSpec{15, 600});
  p.setFont(titleFont);
  p.setPen(s.colors.text);
  const QFontMetricsF tm(titleFont);
  const QFont descFont = descriptionFont();
  const QFontMetricsF dm(descFont);
  const int lines = descriptionLines();
  // The baseline of the title, not its top. Moving up by half a line for the second description
  // line cancels the extra height: 76 high gives 38 - 4 = 34, and 92 high with a spacing of 16
  // gives 46 - 4 - 8 = 34 as well.
  const double titleY = height() / 2.0 - 4 - (lines - 1) * dm.lineSpacing() / 2;
  p.drawText(QPointF(x, titleY), title_);
  if (badge_) {
    QFont badgeFont = kit::kitFont(kit::FontSpec{10, 700});
    const QFontMetricsF bm(badgeFont);
    // Starts 8 after the title's measured width. The added 12 and 4 are padding, so the text has 6
    // on the left and right and 2 above and below.
    const QRectF badge(x + tm.horizontalAdvance(title_) + 8, titleY - tm.ascent() + 1, bm.horizontalAdvance(*badge_) + 12,
                       bm.height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent_, 0.18));
    p.drawRoundedRect(badge, 6, 6);
    // Two translucent layers of the accent lie under the badge text, and their combined alpha is
    // one minus the product of what each lets through. With a tint of 0.08 that is 1 - 0.82 *
    // 0.92, about 0.25.
    p.setFont(badgeFont);
    // The accent deepened (or lightened) until it reads on the badge over the card's tint.
    p.setPen(kit::readableTextOn(this, accent_, withAlpha(accent_, 1.0 - (1.0 - 0.18) * (1.0 - tint))));
    p.drawText(badge, Qt::AlignCenter, *badge_);
  }
  p.setFont(descFont);
  p.setPen(s.colors.textSecondary);
  if (lines == 1) {
    // This overload takes a baseline, hence the ascent. The text's top is 7 below the title's
    // baseline, the same as for the wrapped box, so the first line does not jump when a second one
    // appears.
    p.drawText(QPointF(x, titleY + 3 + dm.ascent() + 4), description_);
  } else {
    // The width equals the room measured in linesAt(), so text that was judged to need two lines
    // does wrap here. The extra pixel of height leaves room for rounding.
    const QRectF box(x, titleY + 3 + 4, right - x, 2 * dm.lineSpacing() + 1);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
  }
  paintDocGlyph(p, DocGlyph::chevron, QRectF(width() - 32, (height() - 18) / 2.0, 18, 18), s.colors.textCaption);
}

// position_ is where the knob is drawn, from 0 for cloud to 1 for local. It follows the animation,
// while local_ holds the actual choice.
StorageSwitch::StorageSwitch(QWidget* parent) : QWidget(parent) {
  setFixedHeight(40);
  setCursor(Qt::PointingHandCursor);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(180);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toDouble();
    update();
  });
}

// Setting the current value again does nothing, so localChanged is emitted once for each real
// change, whether it comes from a click or from code.
void StorageSwitch::setLocal(bool local) {
  if (local == local_) return;
  local_ = local;
  anim_->stop();
  // Starts from where the knob is now, not from an end. A click in the middle of a slide therefore
  // turns it round without a jump.
  anim_->setStartValue(position_);
  anim_->setEndValue(local ? 1.0 : 0.0);
  anim_->start();
  // Sent right after the animation is started, so listeners see the new choice at once and do not
  // wait for the knob to arrive.
  Q_EMIT localChanged(local);
}

void StorageSwitch::mouseReleaseEvent(QMouseEvent* e) {
  // A press that is dragged off the switch and released outside changes nothing. Inside, the half
  // decides: on a switch 300 wide, x = 150 and above means local.
  if (rect().contains(e->position().toPoint())) setLocal(e->position().x() >= width() / 2.0);
}

void StorageSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const bool dark = s.colors.dark;
  const QRectF r = QRectF(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 13));
  p.drawRoundedRect(r, 12, 12);
  // Half of the width left after a margin of 4 on each side. On a switch 308 wide it is 150, so
  // the knob moves from 4 to 154.
  const double half = (r.width() - 8) / 2.0;
  const QRectF knob(4 + position_ * half, 4, half, r.height() - 8);
  p.setBrush(dark ? withAlpha(s.colors.primary, 0.25) : QColor(Qt::white));
  if (!dark) {
    p.setPen(QPen(QColor(0, 0, 0, 18), 1));
  }
  p.drawRoundedRect(knob, 9, 9);
  const QStringList labels = {QStringLiteral("云端知识库"), QStringLiteral("这台电脑 (纯本地)")};
  const DocGlyph glyphs[] = {DocGlyph::cloud, DocGlyph::laptop};
  for (int i = 0; i < 2; ++i) {
    // Segment 0 is selected when local_ is false, segment 1 when it is true. The text style thus
    // flips at once, while the knob still slides.
    const bool selected = (i == 1) == local_;
    const QColor c = selected ? (dark ? QColor(Qt::white) : s.colors.primary) : s.colors.textSecondary;
    QFont f = kit::kitFont(kit::FontSpec{13, selected ? 600 : 400});
    const QFontMetricsF fm(f);
    const QRectF seg(4 + i * half, 4, half, r.height() - 8);
    // Icon, gap and text are centred in the segment as one group; the text then starts 16 + 6 = 22
    // after the icon's left edge.
    const double w = 16 + 6 + fm.horizontalAdvance(labels[i]);
    const double x = seg.center().x() - w / 2;
    paintDocGlyph(p, glyphs[i], QRectF(x, seg.center().y() - 8, 16, 16), c);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(x + 22, seg.top(), w, seg.height()), Qt::AlignVCenter | Qt::AlignLeft, labels[i]);
  }
}

// The list starts with the selected folder as its one entry, so a selection is offered before the
// load and also when the load fails.
DocPlaceState::DocPlaceState(NewDocumentServices services, const QString& initialFolder, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  if (!initialFolder.isEmpty()) selectedFolder = initialFolder;
  folders = {selectedFolder};
}

void DocPlaceState::loadFoldersOnce() {
  // The first flag blocks a second load while one is running; loadingFolders blocks it once the
  // load has ended, even if it failed.
  if (foldersStarted_ || !loadingFolders) return;
  foldersStarted_ = true;
  scope_.spawn(fetchFolders(), this);
}

// Ends in the same way on success, on failure and without a service: loading is over and changed
// is emitted. Otherwise the page would stay on its loading text. Without records the initial list
// and selection are kept.
base::Task<> DocPlaceState::fetchFolders() {
  std::optional<base::Json> records;
  try {
    if (services_.loadFolders) records = co_await services_.loadFolders();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("加载学科列表失败: ") + QString::fromUtf8(e.what()));
  }
  if (records) {
    folders = offeredFolderNames(*records);
    // The selection must be one of the offered names, so a folder missing from the loaded list
    // gives way to the first entry. first() needs a non-empty list, which offeredFolderNames has
    // to provide.
    if (!folders.contains(selectedFolder)) selectedFolder = folders.first();
  }
  loadingFolders = false;
  Q_EMIT changed();
}

void DocPlaceState::resolveDirectoryOnce() {
  // resolvingDirectory is also cleared when the user picks a directory, so a later call cannot
  // replace that pick with the default one.
  if (directoryStarted_ || !resolvingDirectory) return;
  directoryStarted_ = true;
  try {
    // Throwing here sends a missing service down the same path as one that fails: it is logged and
    // localDirectory is left as it was. While it is empty, the dialogs refuse to submit a local
    // document.
    if (!services_.prepareLocalDirectory) throw std::runtime_error("no documents folder");
    localDirectory = services_.prepareLocalDirectory();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("获取本地文档目录失败: ") + QString::fromUtf8(e.what()));
  }
  resolvingDirectory = false;
  Q_EMIT changed();
}

void DocPlaceState::chooseDirectory(QWidget* parent) {
  if (!services_.chooseDirectory) return;
  // A directory that no longer exists is not offered as the starting point; the chooser is then
  // opened without one.
  const QString start = !localDirectory.isEmpty() && QDir(localDirectory).exists() ? localDirectory : QString();
  // The chooser can keep the event loop running while it is open, and the dialog that owns this
  // state may be destroyed meanwhile. The members are touched afterwards only if this pointer is
  // still set.
  QPointer<DocPlaceState> self(this);
  try {
    std::optional<QString> chosen;
    try {
      chosen = services_.chooseDirectory(parent, start);
    } catch (const std::exception& e) {
      // Without a starting path a second attempt would repeat the same call, so the exception goes
      // on to the outer handler, which logs it.
      if (start.isEmpty()) throw;
      base::logLine(QStringLiteral("带初始路径打开文件夹选择失败，尝试无路径重试: ") + QString::fromUtf8(e.what()));
      chosen = services_.chooseDirectory(parent, QString());
    }
    // A cancelled chooser leaves the former directory in place and emits nothing.
    if (self && chosen && !chosen->isEmpty()) {
      localDirectory = *chosen;
      resolvingDirectory = false;
      Q_EMIT changed();
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("选择目录失败: ") + QString::fromUtf8(e.what()));
  }
}

// Builds the local and the cloud part together and lets refresh() show the one that fits the
// switch. The page keeps a reference to `state`, which must outlive its use here and may be shared
// with another page.
DocPlacePage::DocPlacePage(Kind kind, DocPlaceState& state, QWidget* parent)
    : QWidget(parent), kind_(kind), state_(state) {
  const kit::KitStyle s = kit::styleFor(parent ? parent : this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);

  switch_ = new StorageSwitch(this);
  v->addWidget(switch_);
  v->addSpacing(4);

  fieldLabel_ = textLabel(QString(), kit::FontSpec{13, 600}, s.colors.textSecondary, this);
  v->addWidget(fieldLabel_);
  // Created without a parent and handed to the text field through its options. refresh() shows it
  // for local documents, where the title is a file name.
  suffix_ = textLabel(kind == Kind::mindMap ? QStringLiteral(".qmind") : QStringLiteral(".docx"),
                      kit::FontSpec{15, 600}, s.colors.primary, nullptr);
  kit::GlassTextFieldOptions options;
  options.suffix = suffix_;
  // Passed on as a signal, so the surrounding dialog decides what submitting means and runs its
  // own checks.
  options.onSubmitted = [this](const QString&) { Q_EMIT submitted(); };
  options.borderRadius = 14;
  title_ = new kit::AppGlassTextField(options, this);
  title_->setText(kind == Kind::mindMap ? kUntitledMap : kUntitledWordNote);
  v->addWidget(title_);

  // This computer: the folder box and its note.
  localPart_ = new QWidget(this);
  auto* lv = new QVBoxLayout(localPart_);
  lv->setContentsMargins(0, 4, 0, 0);
  lv->setSpacing(8);
  lv->addWidget(textLabel(QStringLiteral("保存位置"), kit::FontSpec{13, 600}, s.colors.textSecondary, localPart_));
  class LocationBox : public QAbstractButton {
   public:
    explicit LocationBox(QWidget* p) : QAbstractButton(p) {
      setCursor(Qt::PointingHandCursor);
      setFixedHeight(44);
    }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const kit::KitStyle st = kit::styleFor(this);
      p.setPen(QPen(st.colors.field.border.color, 1));
      p.setBrush(st.colors.field.fill);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
  };
  locationBox_ = new LocationBox(localPart_);
  locationBox_->setObjectName(QStringLiteral("docLocationBox"));
  // The labels and the glyph lie inside the button and do not handle mouse clicks themselves, so a
  // click on them reaches the button and the whole box opens the chooser.
  auto* box = new QHBoxLayout(locationBox_);
  box->setContentsMargins(12, 0, 10, 0);
  box->setSpacing(8);
  box->addWidget(new GlyphMark(DocGlyph::folder, s.colors.primary, 18, locationBox_));
  locationText_ = new QLabel(locationBox_);
  locationText_->setTextFormat(Qt::PlainText);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  locationText_->setFont(mono);
  kit::setTextColor(locationText_, s.colors.text);
  locationText_->setMinimumWidth(40);
  // With the Ignored policy the path's length does not count towards the width the layout asks
  // for, so a long path cannot widen the dialog. refresh() shortens the text to fit.
  locationText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  box->addWidget(locationText_, 1);
  auto* chip = textLabel(QStringLiteral("更改..."), kit::FontSpec{12, 600}, s.colors.primary, locationBox_);
  box->addWidget(chip);
  connect(static_cast<QAbstractButton*>(locationBox_), &QAbstractButton::clicked, this,
          [this]() { state_.chooseDirectory(this); });
  lv->addWidget(locationBox_);
  lv->addWidget(noteRow(DocGlyph::shield,
                        kind == Kind::mindMap
                            ? QStringLiteral("纯本地磁盘落盘，完全不上云（0 字节传输），离线可用。编辑时按 ") + kit::shortcutText(QKeySequence(Qt::CTRL | Qt::Key_S)) + QStringLiteral(" 直接物理写入文件。")
                            : QStringLiteral("标准 Word 文档格式 (.docx)，纯本地磁盘落盘，完全不上云。编辑时按 ") + kit::shortcutText(QKeySequence(Qt::CTRL | Qt::Key_S)) + QStringLiteral(" 物理落盘，可随时在编辑器内导出为 .txt 或 .md。"),
                        s, localPart_));
  v->addWidget(localPart_);

  // The cloud: the folder choice of a map, the fixed category of a Word note.
  cloudPart_ = new QWidget(this);
  auto* cv = new QVBoxLayout(cloudPart_);
  cv->setContentsMargins(0, 4, 0, 0);
  cv->setSpacing(8);
  // The loading text, the folder row, its button and its face exist for a map alone. Code that
  // touches them must check the kind first, as refresh() does.
  if (kind == Kind::mindMap) {
    cv->addWidget(textLabel(QStringLiteral("存储科目分类"), kit::FontSpec{13, 600}, s.colors.textSecondary, cloudPart_));
    loadingText_ = textLabel(QStringLiteral("加载学科列表中..."), kit::FontSpec{13}, s.colors.textCaption, cloudPart_);
    cv->addWidget(loadingText_);
    folderRow_ = new QWidget(cloudPart_);
    auto* fr = new QHBoxLayout(folderRow_);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(8);
    fr->addWidget(new GlyphMark(DocGlyph::folder, s.colors.primary, 18, folderRow_));
    auto* face = new QWidget(folderRow_);
    auto* fl = new QHBoxLayout(face);
    fl->setContentsMargins(12, 8, 8, 8);
    folderFace_ = textLabel(state_.selectedFolder, kit::FontSpec{14}, s.colors.text, face);
    fl->addWidget(folderFace_, 1);
    auto* chevron = new QLabel(face);
    chevron->setTextFormat(Qt::PlainText);
    chevron->setPixmap(kit::kitIconPixmap(kit::KitIcon::ExpandMore, 18, s.colors.textSecondary, devicePixelRatioF()));
    fl->addWidget(chevron);
    kit::GlassDropdownOptions dropdown;
    dropdown.matchButtonWidth = true;
    // Begins without items; the refresh() at the end of this constructor fills in the names known
    // so far.
    folderButton_ = new kit::GlassDropdownButton({}, state_.selectedFolder, face, std::nullopt, dropdown, folderRow_);
    connect(folderButton_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& value) {
      // The choice is written to the state, from where mindMapConfig() reads it. The state's
      // changed signal is not emitted for this, so the page refreshes itself.
      state_.selectedFolder = value.toString();
      refresh();
    });
    fr->addWidget(folderButton_, 1);
    cv->addWidget(folderRow_);
    cv->addWidget(noteRow(DocGlyph::cloudDone,
                          QStringLiteral("自动同步至云端数据库，全设备多端漫游，支持 AI 智能出题与知识检索。"), s, cloudPart_));
  } else {
    cv->addWidget(noteRow(DocGlyph::cloudDone, QStringLiteral("自动同步至云端，保存在“Word笔记”分类下，全设备多端漫游。"), s,
                          cloudPart_));
  }
  v->addWidget(cloudPart_);
  v->addSpacing(6);

  footer_ = new QWidget(this);
  auto* fh = new QHBoxLayout(footer_);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->setSpacing(10);
  // The stretch comes first, so buttons added later gather at the right in the order of the
  // addButton() calls.
  fh->addStretch(1);
  v->addWidget(footer_);

  connect(switch_, &StorageSwitch::localChanged, this, [this](bool) { refresh(); });
  connect(&state_, &DocPlaceState::changed, this, [this]() { refresh(); });
  // Brings the texts and visibility in line with the switch and the state. It has to be last,
  // because refresh() uses the widgets made above without checking them.
  refresh();
}

// The footer's layout places the button after those already there. The page itself adds none, so
// each dialog supplies its own cancel, back and create buttons.
kit::AppGlassDialogAction* DocPlacePage::addButton(const QString& label, std::function<void()> onPressed,
                                                   bool isDefault) {
  auto* button = new kit::AppGlassDialogAction(label, std::move(onPressed), isDefault, false, footer_);
  footer_->layout()->addWidget(button);
  return button;
}

bool DocPlacePage::isLocal() const { return switch_->isLocal(); }
void DocPlacePage::setLocal(bool local) { switch_->setLocal(local); }
void DocPlacePage::focusTitle() {
  if (QWidget* input = title_->input()) input->setFocus();
}

// Sets everything that depends on the place or the state, from scratch and without remembering
// what changed, so it can be called at any time after construction. It leaves the typed title
// alone, which therefore survives a switch between cloud and local.
void DocPlacePage::refresh() {
  const bool local = isLocal();
  const bool map = kind_ == Kind::mindMap;
  fieldLabel_->setText(local ? QStringLiteral("工程文件名")
                             : (map ? QStringLiteral("思维导图名称") : QStringLiteral("文档名称")));
  if (QLineEdit* line = title_->lineEdit()) {
    line->setPlaceholderText(local ? (map ? QStringLiteral("例如：心血管系统考点总结") : QStringLiteral("例如：心血管系统考点笔记"))
                                   : (map ? QStringLiteral("请输入导图名称") : QStringLiteral("请输入文档名称")));
  }
  suffix_->setVisible(local);
  localPart_->setVisible(local);
  cloudPart_->setVisible(!local);
  // The waiting text appears only while the default directory is still unknown. If resolving
  // failed, the empty directory is shown as an empty line.
  const QString shown = state_.resolvingDirectory && state_.localDirectory.isEmpty() ? QStringLiteral("获取默认文稿目录...")
                                                                                     : state_.localDirectory;
  // Shortened in the middle, so both the start of the path and its last folder stay readable.
  // Before the first layout the label's width says little, hence the lower limit of 80; the
  // tooltip carries the full path.
  locationText_->setText(locationText_->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(80, locationText_->width())));
  locationText_->setToolTip(state_.localDirectory);
  if (map) {
    loadingText_->setVisible(state_.loadingFolders);
    folderRow_->setVisible(!state_.loadingFolders);
    QList<kit::GlassDropdownItem> items;
    // A folder's name is both the value and the shown text, so the value that comes back from the
    // button can be used as selectedFolder directly.
    for (const QString& f : state_.folders) items << kit::GlassDropdownItem{f, f};
    folderButton_->setItems(items);
    folderButton_->setValue(state_.selectedFolder);
    folderFace_->setText(state_.selectedFolder);
  }
  // The two parts differ in height, so after a switch the window and the page both have to tell
  // their layouts to measure again.
  if (QWidget* w = window()) w->updateGeometry();
  updateGeometry();
}

// The switch alone decides which rule builds the configuration: directory and title for a local
// map, title and selected folder for a cloud one. An empty result is passed on and keeps the
// dialog open.
std::optional<MindMapCreationConfig> DocPlacePage::mindMapConfig() const {
  if (isLocal()) return localCreationConfig(state_.localDirectory, title_->text());
  return cloudCreationConfig(title_->text(), state_.selectedFolder);
}

std::optional<WordNoteConfig> DocPlacePage::wordNoteConfig() const {
  if (isLocal()) return localWordNoteConfig(state_.localDirectory, title_->text());
  // Takes no folder, since a Word note in the cloud has a fixed category; the state's selected
  // folder plays no part here.
  return cloudWordNoteConfig(title_->text());
}

}  // namespace hz::mindmap
