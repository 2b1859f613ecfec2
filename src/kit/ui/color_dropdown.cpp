/*
 * Builds the colour panel and keeps its state. A tap, drag or text entry calls a ColorDropdown
 * method. In the custom view that method changes edit_, the one working colour, and refreshCustom
 * then writes it back to the controls there, shown or hidden. Palette swatches skip edit_ and go
 * straight to chooseColor, where applyCustomColor also ends after storing the colour in the recent
 * list. Both chooseColor and clearFormatting close the route first and then run the request's
 * callback. The constructor depends on order: recent_ is loaded before the palette view is built,
 * and refreshCustom runs once both views exist.
 */
#include "kit/ui/color_dropdown.h"

#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/toolbar_dropdown.h"
#include "kit/ui/widget_style.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::kit {

namespace {

constexpr int kPanelW = 252;
constexpr int kPanelH = 376;
// The width left inside the card, 252 - 2 × 12 = 228. The 24 repeats the left and right margins
// set on the card's layout in the constructor, so change them together.
constexpr int kContentW = kPanelW - 24;

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would drop.
QColor qc(Argb c) { return QColor::fromRgba(c); }

// A line of text painted in a colour taken from the theme at paint time.
class TextLine : public QWidget {
 public:
  enum class Role { Text, Caption, Faint, Link };
  TextLine(QString text, double px, Role role, QWidget* parent, bool italic = false, bool mono = false)
      : QWidget(parent), text_(std::move(text)), px_(px), role_(role), italic_(italic), mono_(mono) {
    // Room for one line at one and a half times the font size, rounded up: 11 px gives 16.5, so
    // 17.
    setFixedHeight(static_cast<int>(std::ceil(px * 1.5)));
  }
  // Repaints but leaves the width as it is, so a line whose text changes needs a width that fits
  // its longest text, as the hex caption has.
  void setText(const QString& t) {
    text_ = t;
    update();
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const kit::KitStyle s = kit::styleFor(this);
    QFont f = mono_ ? monoFont(px_) : kit::kitFont(px_, role_ == Role::Caption ? 600 : 400);
    f.setItalic(italic_);
    p.setFont(f);
    QColor c = s.colors.text;
    if (role_ == Role::Caption) c = s.colors.textCaption;
    if (role_ == Role::Faint) c = s.colors.textFaint;
    if (role_ == Role::Link) c = s.colors.primary;
    p.setPen(c);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
  double px_;
  Role role_;
  bool italic_;
  bool mono_;
};

// A tappable row: leading glyph, text and optional trailing glyph.
class LinkButton : public kit::PaintedWidget {
 public:
  using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;
  LinkButton(QString text, Glyph lead, std::function<void()> onTap, QWidget* parent, bool filled = false,
             Glyph trail = {})
      : PaintedWidget(parent), text_(std::move(text)), lead_(std::move(lead)), trail_(std::move(trail)),
        onTap_(std::move(onTap)), filled_(filled) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves; paint() reads underMouse() and
    // would otherwise show an old hover state.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(filled ? 26 : 24);
    const double w = QFontMetricsF(kit::kitFont(12)).horizontalAdvance(text_);
    // Mirrors the offsets used in paint(): 22 for a glyph and its gap, plus 12 px on each side
    // when filled or 4 when not. A 40 px text with a leading glyph needs 40 + 22 + 8 = 70, and is
    // then drawn from x = 26 to 66.
    setMinimumWidth(static_cast<int>(std::ceil(w + (lead_ ? 22 : 0) + (trail_ ? 22 : 0) + (filled ? 24 : 8))));
    setAccessibleName(text_);
  }
  const QString& text() const { return text_; }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& s) override {
    const bool hover = underMouse();
    QColor fg = s.colors.text;
    if (filled_) {
      p.setPen(Qt::NoPen);
      p.setBrush(hover ? s.colors.primary.darker(110) : s.colors.primary);
      p.drawRoundedRect(QRectF(rect()), 6, 6);
      fg = s.colors.onPrimary;
    } else if (hover) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.colors.menu.rowHover);
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    double x = filled_ ? 12 : 4;
    if (lead_) {
      lead_(p, QRectF(x, (height() - 16) / 2.0, 16, 16), fg);
      x += 22;
    }
    p.setFont(kit::kitFont(12, filled_ ? 600 : 400));
    p.setPen(fg);
    const double right = width() - (trail_ ? 24 : (filled_ ? 12 : 4));
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | (filled_ ? Qt::AlignHCenter : Qt::AlignLeft),
               text_);
    if (trail_) trail_(p, QRectF(width() - 20, (height() - 16) / 2.0, 16, 16), s.colors.textCaption);
  }
  // An ignored press would travel on to the parent widgets, so the row takes it even though the
  // action waits for the release.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // The release counts only inside the row, so a press can be called off by dragging away before
    // letting go.
    if (rect().contains(e->position().toPoint())) tap();
  }

 private:
  QString text_;
  Glyph lead_, trail_;
  std::function<void()> onTap_;
  bool filled_;
};

// An open circle with an arrowhead. Qt counts arc angles in sixteenths of a degree,
// counter-clockwise from three o'clock: the arc starts at 100° and sweeps 290° to 30°, which
// leaves a 70° gap at the upper right. The arrowhead sits by the 100° end and points left.
void resetGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.save();
  p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QRectF arc = r.adjusted(3, 3, -3, -3);
  p.drawArc(arc, 100 * 16, 290 * 16);
  const QPointF tip(arc.center().x() - 1, arc.top());
  p.drawPolyline(QPolygonF({tip + QPointF(3, -3), tip, tip + QPointF(3, 3)}));
  p.restore();
}

// A colour wheel with a small white dot to the lower right of its centre. The row's text colour is
// not used; the parameter is there to fit LinkButton::Glyph.
void paletteGlyph(QPainter& p, const QRectF& r, const QColor&) {
  p.save();
  QConicalGradient g(r.center(), 0);
  const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red};
  // Seven stops at 0, 1/6 to 1. Red is both first and last, so the wheel closes without a seam at
  // angle 0.
  for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, stops[i]);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(r.center() + QPointF(1, 1), QSizeF(4, 4)));
  p.restore();
}

// A slanted T crossed by a diagonal stroke. Heights are taken from the width too, so the glyph
// expects a square rect, such as the 16 × 16 one LinkButton passes.
void clearFormatGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.save();
  p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap));
  const double l = r.left() + 3, t = r.top() + 3, w = r.width() - 6;
  p.drawLine(QPointF(l, t), QPointF(l + w, t));
  p.drawLine(QPointF(l + w / 2, t), QPointF(l + w / 2 - 1.5, t + w));
  p.drawLine(QPointF(l, t + w * 0.35), QPointF(l + w, t + w));
  p.restore();
}

// A left arrow 10 px long, laid out in fixed pixels around the centre, so it does not scale with
// the rect.
void backGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  p.save();
  p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF m = r.center();
  p.drawLine(m + QPointF(5, 0), m - QPointF(5, 0));
  p.drawPolyline(QPolygonF({m + QPointF(-1, -4), m - QPointF(5, 0), m + QPointF(-1, 4)}));
  p.restore();
}

// The card behind the views.
class PanelCard : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle& s) override {
    // Inset by half a pixel so the 0.8 px border, which reaches 0.4 px outside the path, is not
    // cut off at the widget's edge. The radius of 14 is repeated in paintContentShadow and has to
    // match it.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    kit::paintGlassBackdrop(p, this, path, s.metrics.menu.backdropBlur);
    // Painted over the backdrop and slightly see-through (alpha 240 or 242 of 255), so a trace of
    // the blur shows. The order matters: backdrop, fill, then border.
    p.fillPath(path, s.colors.dark ? QColor(0x2A, 0x2A, 0x32, 240) : QColor(255, 255, 255, 242));
    p.setPen(QPen(s.colors.dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 22), 0.8));
    p.drawPath(path);
  }
};

// A 1 px line with 4 px of space above and below. At y = 4.5 the line is centred on a pixel row,
// so it covers that row exactly.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(kit::styleFor(this).colors.menu.divider, 1));
    p.drawLine(QPointF(0, 4.5), QPointF(width(), 4.5));
  }
};

// A dot in the colour being edited. It points at the panel's own edit_ instead of holding a copy,
// so an update() is enough to show a new colour; edit_ must therefore be assigned in place, as
// showCustomView does, and never moved elsewhere.
class Preview : public kit::PaintedWidget {
 public:
  Preview(const CustomColorEdit* edit, QWidget* parent) : PaintedWidget(parent), edit_(edit) { setFixedSize(17, 17); }

 protected:
  void paint(QPainter& p, const kit::KitStyle&) override {
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(qc(edit_->color()));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  const CustomColorEdit* edit_;
};

// A recent colour's remove badge.
class RemoveBadge : public kit::PaintedWidget {
 public:
  RemoveBadge(std::function<void()> onTap, QWidget* parent) : PaintedWidget(parent), onTap_(std::move(onTap)) {
    setFixedSize(11, 11);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("删除"));
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const bool dark = style.colors.dark;
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(90, 90, 100) : QColor(110, 110, 120));
    p.drawEllipse(QRectF(rect()));
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(7.5, 7.5));
    p.drawLine(QPointF(7.5, 3.5), QPointF(3.5, 7.5));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// A row of widgets spread over the full width.
QWidget* spreadRow(QList<QWidget*> items, QWidget* parent, int height) {
  auto* row = new QWidget(parent);
  row->setFixedHeight(height);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (int i = 0; i < items.size(); ++i) {
    if (i > 0) lay->addStretch(1);
    items[i]->setParent(row);
    lay->addWidget(items[i], 0, Qt::AlignVCenter);
  }
  return row;
}

}  // namespace

// --- The panel ---------------------------------------------------------------------------

ColorDropdown::ColorDropdown(QWidget* context, QPoint anchorGlobal, ColorDropdownRequest request)
    : kit::GlassRoute(context, Options{QColor(0, 0, 0, 0), true, 160, QStringLiteral("ColorPickerDismiss")}),
      anchor_(anchorGlobal),
      request_(std::move(request)),
      edit_(request_.current) {
  // Must come before buildPaletteView, which fills the recent row from recent_. In the initialiser
  // list, edit_ reads the member request_ because the parameter has been moved from by then, so
  // request_ has to stay declared ahead of edit_.
  recent_ = RecentCustomColors::load(request_.prefs);
  card_ = new PanelCard(this);
  card_->setFixedSize(kPanelW, kPanelH);
  auto* lay = new QVBoxLayout(card_);
  lay->setContentsMargins(12, 10, 12, 10);
  views_ = new QStackedWidget(card_);
  // The order of these two calls fixes the page numbers: showPaletteView selects 0 and
  // showCustomView selects 1.
  views_->addWidget(buildPaletteView());
  views_->addWidget(buildCustomView());
  lay->addWidget(views_);
  setContentLayer(card_);
  // The route needs its size before layoutContent, which places the card from size() and from the
  // anchor mapped into this widget.
  setGeometry(parentWidget()->rect());
  layoutContent();
  refreshCustom();
}

QWidget* ColorDropdown::buildPaletteView() {
  auto* view = new QWidget;
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const std::optional<Argb> current = request_.current;
  auto* autoButton = new LinkButton(
      QStringLiteral("自动 (默认颜色)"),
      [](QPainter& p, const QRectF& r, const QColor& fg) {
        p.save();
        p.setPen(QPen(QColor(0, 0, 0, 40), 0.8));
        // The square follows the row's text colour: light, nearly opaque text gives white,
        // anything else near black. A text of lightness 230 and alpha 255 gives white.
        p.setBrush(fg.alpha() > 200 && fg.lightness() > 128 ? QColor(Qt::white) : QColor(0x1F, 0x1F, 0x1F));
        p.drawRoundedRect(QRectF(r.left(), r.top(), 17, 17).adjusted(0, -0.5, 0, -0.5), 3, 3);
        p.restore();
      },
      [this] { chooseColor(std::nullopt); }, view, false, resetGlyph);
  autoButton->setObjectName(QStringLiteral("autoColor"));
  col->addWidget(autoButton);
  col->addSpacing(6);
  col->addWidget(new TextLine(QStringLiteral("主题颜色"), 11, TextLine::Role::Caption, view));
  col->addSpacing(3);
  matrix_ = new QWidget(view);
  auto* grid = new QVBoxLayout(matrix_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  const auto& m = themeColorMatrix();
  for (std::size_t r = 0; r < m.size(); ++r) {
    QList<QWidget*> cells;
    // `current` is optional, and an empty one equals no colour, so no swatch is marked when the
    // request came without a colour. The lambda copies c because the loop variable is gone by the
    // time of the tap.
    for (Argb c : m[r]) cells << new ColorSwatch(c, current == c, [this, c] { chooseColor(c); }, nullptr);
    grid->addWidget(spreadRow(cells, matrix_, 18));
    grid->addSpacing(r == 0 ? 3 : 2);
  }
  col->addWidget(matrix_);
  col->addSpacing(6);
  col->addWidget(new TextLine(QStringLiteral("标准色"), 11, TextLine::Role::Caption, view));
  col->addSpacing(3);
  QList<QWidget*> standard;
  for (Argb c : standardColors()) standard << new ColorSwatch(c, current == c, [this, c] { chooseColor(c); }, nullptr);
  standard_ = spreadRow(standard, view, 18);
  col->addWidget(standard_);
  col->addSpacing(8);
  col->addWidget(new TextLine(QStringLiteral("最近使用"), 11, TextLine::Role::Caption, view));
  col->addSpacing(3);
  recentRow_ = new QWidget(view);
  // 18 px for a swatch plus the 4 px by which its remove badge stands above it. The row has no
  // layout; refreshRecentRow places its children by hand.
  recentRow_->setFixedHeight(22);
  col->addWidget(recentRow_);
  refreshRecentRow();
  col->addStretch(1);
  col->addWidget(new Divider(view));
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 0, 0, 0);
  footer->addWidget(new LinkButton(QStringLiteral("更多颜色..."), paletteGlyph, [this] { showCustomView(); }, view));
  footer->addStretch(1);
  footer->addWidget(new LinkButton(QStringLiteral("清除格式"), clearFormatGlyph, [this] { clearFormatting(); }, view));
  col->addLayout(footer);
  return view;
}

// Fills the row from recent_, or puts a faint note there when the list is empty. It needs
// recentRow_ to exist, and has to run after each change of recent_ that should show while the
// panel stays open.
void ColorDropdown::refreshRecentRow() {
  for (QWidget* w : recentRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  if (recent_.isEmpty()) {
    auto* empty = new TextLine(QStringLiteral("暂无自定义调色记录"), 11, TextLine::Role::Faint, recentRow_, true);
    empty->setGeometry(0, 0, kContentW, 22);
    // A child added to a parent that is already visible stays hidden until shown, and this also
    // runs while the panel is open.
    empty->show();
    return;
  }
  double x = 0;
  for (int i = 0; i < std::min<int>(recent_.size(), kMaxRecentColors); ++i) {
    const Argb c = recent_[i];
    auto* sw = new ColorSwatch(c, request_.current == c, [this, c] { chooseColor(c); }, recentRow_);
    // x keeps its fraction and only the position is rounded, so the error does not add up: 0, 23.3
    // and 46.6 become 0, 23 and 47.
    sw->move(static_cast<int>(std::lround(x)), 4);
    sw->show();
    auto* badge = new RemoveBadge([this, c] { removeRecentColor(c); }, recentRow_);
    // The 11 px badge sticks out 4 px past the swatch's right edge and 4 px above its top. For a
    // swatch at x = 0 it covers 11 to 22, just short of the next swatch at 23.
    badge->move(sw->x() + 18 - 11 + 4, 0);
    badge->show();
    badge->raise();
    x += 18 + 5.3;
  }
}

QWidget* ColorDropdown::buildCustomView() {
  auto* view = new QWidget;
  auto* col = new QVBoxLayout(view);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* header = new QHBoxLayout;
  auto* back = new LinkButton(QStringLiteral("自定义颜色"), backGlyph, [this] { showPaletteView(); }, view);
  header->addWidget(back);
  header->addStretch(1);
  // Takes the address of edit_, so the dot reads the live colour at each paint.
  preview_ = new Preview(&edit_, view);
  header->addWidget(preview_);
  col->addLayout(header);
  col->addSpacing(6);
  area_ = new HsvAreaPicker([this](Argb c) { pickFromArea(c); }, view);
  col->addWidget(area_);
  col->addSpacing(8);
  auto* modeRow = new QHBoxLayout;
  modeBox_ = new ToolbarDropdown(DropdownValueKind::Text, false, 24, 68, view);
  QList<kit::GlassDropdownItem> modes;
  for (const char* m : {"HSB", "HEX", "RGB"}) modes << kit::GlassDropdownItem{QString::fromLatin1(m), QString::fromLatin1(m), {}, {}, {}};
  modeBox_->setItems(modes);
  modeBox_->setValue(mode_);
  modeBox_->setOnChanged([this](const QVariant& v) { setColorMode(v.toString()); });
  modeRow->addWidget(modeBox_);
  modeRow->addStretch(1);
  auto* hex = new TextLine(QString(), 11, TextLine::Role::Text, view, false, true);
  hex->setFixedWidth(110);
  // Kept as a plain QWidget pointer because TextLine is local to this source. refreshCustom and
  // hexCaption cast it back, so nothing but a TextLine may be stored here.
  hexCaption_ = hex;
  modeRow->addWidget(hex);
  col->addLayout(modeRow);
  col->addSpacing(8);
  // The pages go in as HSB, HEX, RGB; setColorMode relies on these being 0, 1 and 2.
  modes_ = new QStackedWidget(view);
  // HSB sliders.
  auto* hsbBox = new QWidget;
  auto* hsbCol = new QVBoxLayout(hsbBox);
  hsbCol->setContentsMargins(0, 0, 0, 0);
  hsbCol->setSpacing(6);
  hsb_ << new ColorSliderRow(QStringLiteral("H"), 360,
                             [] {
                               QList<QColor> s;
                               // Full-strength hues at 0°, 60° to 360°, the points between which
                               // the colour wheel runs in straight lines in RGB. This track never
                               // changes, whereas those of S and B read edit_ when asked and so
                               // follow the current hue.
                               for (int i = 0; i <= 6; ++i) s << qc(hsvToArgb(i * 60.0, 1, 1));
                               return s;
                             },
                             [this](double v) { setHsbSlider(0, v); }, hsbBox);
  hsb_ << new ColorSliderRow(QStringLiteral("S"), 100,
                             [this] { return QList<QColor>{Qt::white, qc(hsvToArgb(edit_.hue(), 1, 1))}; },
                             [this](double v) { setHsbSlider(1, v); }, hsbBox);
  hsb_ << new ColorSliderRow(QStringLiteral("B"), 100,
                             [this] { return QList<QColor>{Qt::black, qc(hsvToArgb(edit_.hue(), edit_.saturation(), 1))}; },
                             [this](double v) { setHsbSlider(2, v); }, hsbBox);
  for (auto* r : hsb_) hsbCol->addWidget(r);
  hsbCol->addStretch(1);
  modes_->addWidget(hsbBox);
  // Hexadecimal field.
  auto* hexBox = new QWidget;
  auto* hexLay = new QHBoxLayout(hexBox);
  hexLay->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QWidget(hexBox);
  frame->setFixedHeight(26);
  auto* frameLay = new QHBoxLayout(frame);
  frameLay->setContentsMargins(8, 0, 8, 0);
  frameLay->setSpacing(2);
  auto* hash = new TextLine(QStringLiteral("#"), 12, TextLine::Role::Caption, frame, false, true);
  hash->setFixedWidth(10);
  frameLay->addWidget(hash);
  hexField_ = new QLineEdit(frame);
  hexField_->setFrame(false);
  hexField_->setFont(monoFont(12));
  hexField_->setPlaceholderText(QStringLiteral("RRGGBB"));
  QPalette pal = hexField_->palette();
  // A clear base lets the card show through behind the field's text.
  pal.setColor(QPalette::Base, QColor(0, 0, 0, 0));
  hexField_->setPalette(pal);
  connect(hexField_, &QLineEdit::returnPressed, this, [this] {
    // Typed text reaches edit_ on Return. If submitHex refuses it, refreshCustom is not run, so
    // the field keeps what was typed and can be corrected.
    edit_.setHexText(hexField_->text());
    if (edit_.submitHex()) refreshCustom();
  });
  frameLay->addWidget(hexField_, 1);
  hexLay->addWidget(frame, 1);
  // The wrapper with a stretch keeps the field at the top of the page; alone in the stack it would
  // be centred in the page's height.
  auto* hexWrap = new QWidget;
  auto* hexWrapCol = new QVBoxLayout(hexWrap);
  hexWrapCol->setContentsMargins(0, 0, 0, 0);
  hexWrapCol->addWidget(hexBox);
  hexWrapCol->addStretch(1);
  modes_->addWidget(hexWrap);
  // RGB sliders.
  auto* rgbBox = new QWidget;
  auto* rgbCol = new QVBoxLayout(rgbBox);
  rgbCol->setContentsMargins(0, 0, 0, 0);
  rgbCol->setSpacing(6);
  const QColor pure[] = {Qt::red, Qt::green, Qt::blue};
  const QString letters[] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
  for (int i = 0; i < 3; ++i) {
    // Copied into the lambda by value, since `pure` ends with this method while the row goes on
    // asking for its gradient.
    const QColor end = pure[i];
    rgb_ << new ColorSliderRow(letters[i], 255, [end] { return QList<QColor>{Qt::black, end}; },
                               [this, i](double v) { setRgbSlider(i, v); }, rgbBox);
    rgbCol->addWidget(rgb_.last());
  }
  rgbCol->addStretch(1);
  modes_->addWidget(rgbBox);
  col->addWidget(modes_, 1);
  col->addWidget(new Divider(view));
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  footer->addWidget(new LinkButton(QStringLiteral("返回"), {}, [this] { showPaletteView(); }, view));
  footer->addSpacing(6);
  footer->addWidget(new LinkButton(QStringLiteral("应用"), {}, [this] { applyCustomColor(); }, view, true));
  col->addLayout(footer);
  return view;
}

// Writes edit_ to the controls of all three modes, not just the visible one, so setColorMode can
// switch pages without a refresh. Saturation and brightness are fractions in edit_ and percentages
// on the sliders. The slider gets the unrounded value and only the text is rounded: 0.256 gives
// 25.6 and "26%".
void ColorDropdown::refreshCustom() {
  hsb_[0]->setValue(edit_.hue(), QString::number(std::lround(edit_.hue())) + QStringLiteral("°"));
  hsb_[1]->setValue(edit_.saturation() * 100, QString::number(std::lround(edit_.saturation() * 100)) + QLatin1Char('%'));
  hsb_[2]->setValue(edit_.brightness() * 100, QString::number(std::lround(edit_.brightness() * 100)) + QLatin1Char('%'));
  const int channels[] = {argbRed(edit_.color()), argbGreen(edit_.color()), argbBlue(edit_.color())};
  for (int i = 0; i < 3; ++i) rgb_[i]->setValue(channels[i], QString::number(channels[i]));
  hexField_->setText(edit_.hexText());
  static_cast<TextLine*>(hexCaption_)->setText(QStringLiteral("Hex: ") + colorToHex(edit_.color()));
  area_->setHsv(edit_.hue(), edit_.saturation(), edit_.brightness());
  preview_->update();
}

QString ColorDropdown::hexCaption() const { return static_cast<TextLine*>(hexCaption_)->text(); }

// HEX mode has no sliders of its own and also gets the HSB rows.
QList<ColorSliderRow*> ColorDropdown::sliderRows() const { return mode_ == QStringLiteral("RGB") ? rgb_ : hsb_; }

// The search goes through all levels, which the matrix needs because its swatches sit inside row
// widgets. Pointers from the recent row last only until the next refreshRecentRow, which deletes
// those swatches.
QList<ColorSwatch*> ColorDropdown::swatches() const {
  QList<ColorSwatch*> out = matrix_->findChildren<ColorSwatch*>();
  out << standard_->findChildren<ColorSwatch*>();
  out << recentRow_->findChildren<ColorSwatch*>();
  return out;
}

void ColorDropdown::chooseColor(std::optional<Argb> c) {
  // A second tap while the panel is closing must not report another colour.
  if (isClosing()) return;
  // The automatic entry closes with an invalid QVariant, which is still a result; clearFormatting
  // passes nullopt, meaning no result. A colour is stored as quint32, the type a reader of
  // result() has to ask for.
  close(c ? QVariant::fromValue<quint32>(*c) : QVariant());
  if (request_.onColor) request_.onColor(c);
}

void ColorDropdown::clearFormatting() {
  if (isClosing()) return;
  close(std::nullopt);
  if (request_.onClearFormatting) request_.onClearFormatting();
}

void ColorDropdown::showCustomView() {
  // Each visit starts again from the request's colour, so edits left behind by going back to the
  // palette are dropped.
  edit_ = CustomColorEdit(request_.current);
  refreshCustom();
  view_ = View::Custom;
  views_->setCurrentIndex(1);
}

void ColorDropdown::showPaletteView() {
  view_ = View::Palette;
  views_->setCurrentIndex(0);
}

void ColorDropdown::setColorMode(const QString& mode) {
  // Any name other than HEX or RGB falls back to HSB, and mode_ is set from the index, not from
  // the argument, so it can hold only the three known names.
  const int index = mode == QStringLiteral("HEX") ? 1 : (mode == QStringLiteral("RGB") ? 2 : 0);
  mode_ = index == 1 ? QStringLiteral("HEX") : (index == 2 ? QStringLiteral("RGB") : QStringLiteral("HSB"));
  modeBox_->setValue(mode_);
  modes_->setCurrentIndex(index);
}

void ColorDropdown::applyCustomColor() {
  // chooseColor checks this too, but only after the colour would already have been added to the
  // recent list.
  if (isClosing()) return;
  recent_ = RecentCustomColors::add(request_.prefs, edit_.color());
  chooseColor(edit_.color());
}

void ColorDropdown::removeRecentColor(Argb c) {
  recent_ = RecentCustomColors::remove(request_.prefs, c);
  refreshRecentRow();
}

void ColorDropdown::pickFromArea(Argb c) {
  edit_.setColor(c);
  refreshCustom();
}

// Takes the slider's own scale, clamps it and changes one component; nullopt leaves the other two
// alone. S and B are divided by 100 for edit_: 130 on row 1 is clamped to 100 and stored as 1.0.
void ColorDropdown::setHsbSlider(int row, double value) {
  if (row == 0) edit_.updateFromHsb(std::clamp(value, 0.0, 360.0), std::nullopt, std::nullopt);
  if (row == 1) edit_.updateFromHsb(std::nullopt, std::clamp(value, 0.0, 100.0) / 100, std::nullopt);
  if (row == 2) edit_.updateFromHsb(std::nullopt, std::nullopt, std::clamp(value, 0.0, 100.0) / 100);
  refreshCustom();
}

void ColorDropdown::setRgbSlider(int row, double value) {
  // Clamped before rounding, so the channel stays within 0 to 255: 127.6 gives 128 and 300 gives
  // 255.
  const int v = static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
  // The optional is spelled out because a plain int and nullopt have no common type for the
  // conditional operator.
  edit_.updateFromRgb(row == 0 ? std::optional<int>(v) : std::nullopt, row == 1 ? std::optional<int>(v) : std::nullopt,
                      row == 2 ? std::optional<int>(v) : std::nullopt);
  refreshCustom();
}

// The anchor is kept in global coordinates and mapped anew on each call, so the card follows it
// when this widget has moved or been resized.
void ColorDropdown::layoutContent() {
  const QPoint local = mapFromGlobal(anchor_);
  placement_ = placeColorDropdown(QPointF(local), QSizeF(size()));
  card_->move(QPoint(qRound(placement_.topLeft.x()), qRound(placement_.topLeft.y())));
}

QRect ColorDropdown::contentRect() const { return card_->geometry(); }

void ColorDropdown::paintContentShadow(QPainter& p, double) {
  kit::paintBoxShadow(p, card_->geometry(), 14, kit::styleFor(this).colors.menu.shadow, QPointF(0, 8), 20);
}

// Fades the snapshot in while it grows from 95% to full size, on a curve that starts fast and
// slows down. At t = 0.5, eased is 1 - 0.125 = 0.875, which gives opacity 0.875 and scale 0.99375.
// The look depends on t alone, as the closing flag is ignored.
void ColorDropdown::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  const QRectF r = card_->geometry();
  const QPointF origin(r.center().x(), r.top());
  const double eased = 1 - std::pow(1 - t, 3);
  const double scale = 0.95 + 0.05 * eased;
  p.setOpacity(eased);
  // Moving the origin to the card's top centre, scaling and moving back keeps that point still, so
  // the card seems to unfold from its top edge.
  p.translate(origin);
  p.scale(scale, scale);
  p.translate(-origin);
  p.drawPixmap(r.topLeft(), snapshot);
}

ColorDropdown* showColorDropdown(QPoint anchorGlobal, QWidget* context, ColorDropdownRequest request) {
  auto* panel = new ColorDropdown(context, anchorGlobal, std::move(request));
  panel->open();
  return panel;
}

}  // namespace hz::kit
