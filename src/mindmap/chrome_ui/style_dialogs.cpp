/*
 * Draws and runs two dialog cards: a gallery of style presets with filter and scope chips, and a
 * picker listing options over a row of action buttons. The show functions at the end of each
 * section hand a builder to the glass dialog and give its panel a close callback that reaches the
 * route through a QPointer. A tap on a card or action copies what it needs out of the panel,
 * closes the dialog, then runs the caller's callback. The gallery keeps its category and scope as
 * state and recreates its chips and cards when either changes; the picker is built once and
 * recoloured when shown.
 */
#include "mindmap/chrome_ui/style_dialogs.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/toolbar_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// These three colours follow the dark flag passed in with the gallery's parameters. The picker's
// classes ask kit::styleFor instead, so a change here leaves the picker as it is.
QColor dialogFill(bool dark) { return dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xFF, 0xFF, 0xFF); }
QColor dialogText(bool dark) { return dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A); }
QColor dialogMuted(bool dark) { return dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B); }

// Plain text format is forced because QLabel otherwise guesses: a name holding something like <b>
// would be rendered as markup instead of being shown as written.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  kit::setTextColor(l, color);
  return l;
}

// A pill chip: filled with the theme colour while selected.
class GalleryChip : public kit::TapArea {
 public:
  GalleryChip(const QString& label, bool selected, bool dark, QColor theme, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), label_(label), selected_(selected), dark_(dark), theme_(theme) {
    // filterChip() and scopeChip() find a chip by this accessible name, so it has to stay equal to
    // the label.
    setAccessibleName(label);
    setProperty("selected", selected);
    setCursor(Qt::PointingHandCursor);
    // Measured at weight 600 even for an unselected chip, which is painted at 400, so selecting a
    // chip does not change its width. The 22 px leave 11 on each side, and the height of 26 is
    // twice the corner radius of 13, which makes the ends half circles.
    setFixedSize(QFontMetrics(kit::kitFont(12, 600)).horizontalAdvance(label) + 22, 26);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the 1 px outline is centred on whole pixels and is not cut off
    // at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme_);
    } else {
      p.setPen(QPen(dark_ ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30), 1));
      p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(r, 13, 13);
    p.setFont(kit::kitFont(12, selected_ ? 600 : 400));
    p.setPen(selected_ ? kit::labelOn(theme_) : dialogText(dark_));
    p.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  bool selected_;
  bool dark_;
  QColor theme_;
};

// A card of the grid: the preview over the name and the description.
class GalleryCard : public kit::TapArea {
 public:
  // The preset is kept by reference, so it must outlive the card. The preview takes the stretch
  // and fills what the two text lines leave.
  GalleryCard(const MindMapStylePreset& preset, bool dark, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), preset_(preset), dark_(dark) {
    setAccessibleName(preset.name);
    setCursor(Qt::PointingHandCursor);
    auto* col = new QVBoxLayout(this);
    // The 1 px margin keeps the preview off the border that paintEvent() draws around the card.
    col->setContentsMargins(1, 1, 1, 8);
    col->setSpacing(4);
    auto* preview = new StylePresetPreview(preset, dark, this);
    // The children let the mouse through, so a press on the preview or on a text lands on the
    // card, which is the tap area.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(preview, 1);
    auto* name = plainLabel(preset.name, kit::kitFont(13, 600), dialogText(dark), this);
    auto* description = plainLabel(preset.description, kit::kitFont(11), dialogMuted(dark), this);
    for (QLabel* l : {name, description}) {
      l->setContentsMargins(10, 0, 10, 0);
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A label without word wrap asks for the full width of its text. A minimum of 1 lets the
      // layout make it narrower, and resizeEvent() then cuts the text to fit.
      l->setMinimumWidth(1);
      col->addWidget(l);
    }
    names_ = {name, description};
  }
  const MindMapStylePreset& preset() const { return preset_; }
  bool hasHeightForWidth() const override { return true; }
  // Width to height is 5 to 4: a card 218 wide gives 174.4, rounded to 174, the fixed size
  // rebuild() sets.
  int heightForWidth(int w) const override { return qRound(w / 1.25); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    kit::TapArea::resizeEvent(e);
    // One line each, cut with an ellipsis.
    for (QLabel* l : names_) {
      // Taken from the preset and not from the label, whose text may already be cut; otherwise a
      // card that grew again could not get its full text back.
      const QString full = l == names_[0] ? preset_.name : preset_.description;
      // The width offered to the text has a floor of 10, which applies once the card is narrower
      // than 30, so it cannot reach zero or go negative.
      l->setText(QFontMetrics(l->font()).elidedText(full, Qt::ElideRight, std::max(10, width() - 20)));
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25), 1));
    p.setBrush(dark_ ? QColor(0x0F, 0x17, 0x2A) : QColor(0xF8, 0xFA, 0xFC));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

 private:
  // A reference into the caller's preset, not a copy. cardPreset() returns its address, which
  // therefore stays usable after the card is gone, as long as the preset itself lives.
  const MindMapStylePreset& preset_;
  bool dark_;
  QList<QLabel*> names_;
};

// A picker card: label and sub-label, tinted and checked when current.
class PickerCard : public kit::TapArea {
 public:
  PickerCard(const PickerOption& option, bool current, QColor theme, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), current_(current), theme_(theme) {
    setAccessibleName(option.label);
    setProperty("current", current);
    setCursor(Qt::PointingHandCursor);
    auto* col = new QVBoxLayout(this);
    // The wide right margin keeps the texts clear of the tick, which paintEvent() draws between 24
    // and 13 px from the right edge.
    col->setContentsMargins(14, 8, 36, 8);
    col->setSpacing(2);
    // The parent may not stand in its window yet, so these colours are provisional; applyColours()
    // replaces them when the panel is shown.
    const kit::KitStyle s = kit::styleFor(parent);
    label_ = plainLabel(option.label, kit::kitFont(13, 600), s.colors.text, this);
    subLabel_ = plainLabel(option.subLabel, kit::kitFont(11), s.colors.textSecondary, this);
    for (QLabel* l : {label_, subLabel_}) {
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      col->addWidget(l);
    }
  }
  // The theme of the window the card was put in.
  void applyColours() {
    // The labels store their colour, so they need this call. The border colour needs none, since
    // paintEvent() looks the style up on each paint.
    const kit::KitStyle s = kit::styleFor(this);
    kit::setTextColor(label_, s.colors.text);
    kit::setTextColor(subLabel_, s.colors.textSecondary);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (current_) {
      QColor tint = theme_;
      tint.setAlphaF(0.12);
      p.setBrush(tint);
      p.setPen(QPen(theme_, 1.5));
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(s.colors.menu.divider, 1));
    }
    p.drawRoundedRect(r, 10, 10);
    if (current_) {
      p.setPen(QPen(theme_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const double x = width() - 24, y = height() / 2.0;
      // The tick starts at half the height, goes 4 down and 4 right, then 8 up and 7 right. In a
      // card 344 wide and 50 high that is (320, 25), (324, 29), (331, 21).
      QPainterPath tick(QPointF(x, y));
      tick.lineTo(x + 4, y + 4);
      tick.lineTo(x + 11, y - 4);
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    }
  }

 private:
  bool current_;
  QColor theme_;
  QLabel* label_ = nullptr;
  QLabel* subLabel_ = nullptr;
};

// A button of the picker's bottom row. One colour makes its border and its 10% fill and is the
// base of its text colour; danger replaces the theme colour with a fixed red.
class PickerAction : public kit::TapArea {
 public:
  PickerAction(const QString& label, bool danger, QColor theme, std::function<void()> onTap, QWidget* parent)
      : kit::TapArea(std::move(onTap), parent), label_(label), color_(danger ? QColor(0xDC, 0x26, 0x26) : theme) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // A minimum, not a fixed width: the row gives its buttons equal stretch, so they grow to share
    // the panel's width, but a label keeps 14 px on each side.
    setMinimumWidth(QFontMetrics(kit::kitFont(13, 600)).horizontalAdvance(label) + 28);
    setFixedHeight(36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color_;
    tint.setAlphaF(0.1);
    p.setBrush(tint);
    p.setPen(QPen(color_, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(kit::kitFont(13, 600));
    p.setPen(kit::readableTextOn(this, color_, tint));
    p.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  QColor color_;
};

}  // namespace

// --- the preview ---------------------------------------------------------------------------

StylePresetPreview::StylePresetPreview(const MindMapStylePreset& preset, bool dark, QWidget* parent)
    : QWidget(parent), preset_(preset), dark_(dark) {
  setMinimumSize(120, 70);
}

void StylePresetPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The geometry is computed for the current size on each paint, so a resize leaves nothing stale.
  const PresetPreview v = presetPreview(preset_, width(), height());
  QPainterPath clip;
  clip.addRoundedRect(v.background, 8, 8);
  // The clip stays set for the rest of the paint, so grid lines and branches that reach the edge
  // are cut along the rounded corners.
  p.setClipPath(clip);
  p.fillPath(clip, QColor::fromRgba(preset_.backgroundColor));
  p.setPen(QPen(v.gridColor, 1));
  for (const QLineF& l : v.gridLines) p.drawLine(l);
  const QColor root = QColor::fromRgba(preset_.rootColor);
  // The root is either a filled box or a pair of lines, the second one thinner and fainter. With
  // no box and a line count other than two, no root is drawn.
  if (v.rootBox) {
    p.setPen(Qt::NoPen);
    p.setBrush(root);
    p.drawRoundedRect(*v.rootBox, v.rootRadius, v.rootRadius);
  } else if (v.rootLines.size() == 2) {
    p.setPen(QPen(root, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(v.rootLines[0]);
    QColor faint = root;
    faint.setAlphaF(0.6);
    p.setPen(QPen(faint, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(v.rootLines[1]);
  }
  for (const PresetPreview::Branch& b : v.branches) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(b.color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The connector goes first so that the branch's box is painted over its end. An underline wins
    // over a box, and a branch with neither shows its connector alone.
    p.drawPath(b.connector);
    if (b.underline) {
      p.setPen(QPen(b.color, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(*b.underline);
    } else if (b.box) {
      QColor fill = b.color;
      fill.setAlphaF(0.85);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(*b.box, b.radius, b.radius);
    }
  }
  Q_UNUSED(dark_);
}

// --- the gallery ---------------------------------------------------------------------------

StyleGalleryPanel::StyleGalleryPanel(StyleGalleryParams params, QWidget* parent)
    : QWidget(parent), p_(std::move(params)) {
  setObjectName(QStringLiteral("StyleGallery"));
  setFixedSize(720, 560);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setContentsMargins(20, 14, 14, 12);
  head->setSpacing(8);
  auto* mark = new QLabel(QStringLiteral("▚"), this);
  mark->setFont(kit::kitFont(18, 700));
  kit::setTextColor(mark, p_.themeColor);
  head->addWidget(mark);
  head->addWidget(plainLabel(QStringLiteral("思维导图风格画廊"), kit::kitFont(16, 700), dialogText(p_.dark), this));
  head->addStretch(1);
  filters_ = new QHBoxLayout;
  filters_->setSpacing(4);
  head->addLayout(filters_);
  // The callback is tested at the tap, so a panel built without one simply ignores its close
  // button.
  close_ = new kit::TapArea([this] {
    if (p_.close) p_.close();
  }, this);
  close_->setToolTip(QStringLiteral("关闭"));
  close_->setAccessibleName(QStringLiteral("关闭"));
  close_->setFixedSize(28, 28);
  auto* cross = new QLabel(QStringLiteral("✕"), close_);
  cross->setAlignment(Qt::AlignCenter);
  cross->setGeometry(0, 0, 28, 28);
  cross->setAttribute(Qt::WA_TransparentForMouseEvents);
  kit::setTextColor(cross, dialogMuted(p_.dark));
  head->addWidget(close_);
  col->addLayout(head);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* gridHost = new QWidget(scroll);
  gridHost->setAutoFillBackground(false);
  grid_ = new QGridLayout(gridHost);
  grid_->setContentsMargins(16, 16, 16, 16);
  grid_->setSpacing(14);
  // Keeps the rows together at the top when a category has too few cards to fill the height.
  grid_->setAlignment(Qt::AlignTop);
  scroll->setWidget(gridHost);
  col->addWidget(scroll, 1);

  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(20, 10, 20, 12);
  foot->setSpacing(6);
  foot->addWidget(plainLabel(QStringLiteral("ⓘ 点击任意样式卡片即可一键全盘应用框线形态与分支搭配"), kit::kitFont(12),
                             dialogMuted(p_.dark), this));
  foot->addStretch(1);
  foot->addWidget(plainLabel(QStringLiteral("应用范围："), kit::kitFont(12), dialogText(p_.dark), this));
  scopes_ = new QHBoxLayout;
  scopes_->setSpacing(4);
  foot->addLayout(scopes_);
  col->addLayout(foot);
  // Has to come last: it fills filters_, grid_ and scopes_, which must exist by now.
  rebuild();
}

void StyleGalleryPanel::setCategory(const QString& key) {
  category_ = key;
  rebuild();
}

// The scope changes which chip is marked and what tapCard() passes to apply; the cards are
// recreated with it because rebuild() has no partial form.
void StyleGalleryPanel::setWholeMap(bool wholeMap) {
  wholeMap_ = wholeMap;
  rebuild();
}

// Gives null for a null pointer or a widget that is not a gallery card. The result points to the
// caller's preset, not into the card.
const MindMapStylePreset* StyleGalleryPanel::cardPreset(QWidget* card) const {
  auto* c = dynamic_cast<GalleryCard*>(card);
  return c ? &c->preset() : nullptr;
}

void StyleGalleryPanel::tapCard(int index) {
  if (index < 0 || index >= cards_.size()) return;
  const MindMapStylePreset& preset = *cardPreset(cards_[index]);
  // Scope and callback are copied to locals because closing may destroy this panel, and no member
  // may be read after that.
  const bool whole = wholeMap_;
  auto apply = p_.apply;
  // The dialog closes first; the look is applied after.
  if (p_.close) p_.close();
  if (apply) apply(preset, whole);
}

// Returns the first match or null. The pointer holds until the next rebuild(), which replaces the
// chips.
QWidget* StyleGalleryPanel::filterChip(const QString& label) const {
  for (QWidget* w : filterChips_)
    if (w->accessibleName() == label) return w;
  return nullptr;
}

QWidget* StyleGalleryPanel::scopeChip(const QString& label) const {
  for (QWidget* w : scopeChips_)
    if (w->accessibleName() == label) return w;
  return nullptr;
}

// Recreates chips and cards from category_ and wholeMap_. The old widgets are hidden at once,
// since layouts skip hidden widgets, and deleted later, so they take no space beside their
// successors in the meantime.
void StyleGalleryPanel::rebuild() {
  for (QList<QWidget*>* list : {&cards_, &filterChips_, &scopeChips_}) {
    for (QWidget* w : *list) {
      w->hide();
      w->deleteLater();
    }
    list->clear();
  }
  for (const GalleryFilter& f : galleryFilters()) {
    // A copy for the tap handler, which outlives this loop's reference.
    const QString key = f.key;
    // The tap queues the change and does not make it directly, so the chip is not replaced while
    // its own handler is still running. With the panel as context, a queued call is dropped if the
    // panel is destroyed first.
    auto* chip = new GalleryChip(f.label, key == category_, p_.dark, p_.themeColor,
                                 [this, key] { QMetaObject::invokeMethod(this, [this, key] { setCategory(key); }, Qt::QueuedConnection); },
                                 this);
    filterChips_ << chip;
    filters_->addWidget(chip);
  }
  int i = 0;
  for (const MindMapStylePreset* preset : presetsInCategory(category_)) {
    // Equals the card's position in cards_, which was emptied above, and is what tapCard()
    // expects.
    const int index = i;
    auto* card = new GalleryCard(*preset, p_.dark, [this, index] { tapCard(index); }, grid_->parentWidget());
    // Three cards of 218, two gaps of 14 and two margins of 16 take 714 of the panel's 720 px.
    card->setFixedSize(218, 174);
    cards_ << card;
    // Three cards to a row: the fifth card has i = 4 and goes to row 1, column 1.
    grid_->addWidget(card, i / 3, i % 3);
    ++i;
  }
  for (bool whole : {true, false}) {
    auto* chip = new GalleryChip(whole ? QStringLiteral("整张导图") : QStringLiteral("选中分支"), whole == wholeMap_,
                                 p_.dark, p_.themeColor,
                                 [this, whole] { QMetaObject::invokeMethod(this, [this, whole] { setWholeMap(whole); }, Qt::QueuedConnection); },
                                 this);
    scopeChips_ << chip;
    scopes_->addWidget(chip);
  }
}

void StyleGalleryPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(dialogFill(p_.dark));
  p.drawRoundedRect(QRectF(rect()), 18, 18);
  p.setPen(QPen(p_.dark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 20), 1));
  // The divider positions are fixed numbers that follow the constructor's margins: 14 + 28 + 12 =
  // 54 for the head with its close button, and 10 + 26 + 12 = 48 for the foot with its chips.
  // Change them together. The extra half pixel puts a 1 px line on one pixel row.
  p.drawLine(QPointF(0, 54.5), QPointF(width(), 54.5));
  p.drawLine(QPointF(0, height() - 48.5), QPointF(width(), height() - 48.5));
}

kit::GlassDialogRoute* showStyleGallery(QWidget* context, StyleGalleryParams params) {
  kit::GlassDialogOptions options;
  options.maxWidth = 720;
  options.shadowRadius = 18;
  return kit::openAppGlassDialog(
      context,
      [params = std::move(params)](kit::GlassDialogRoute& route) mutable {
        // The panel's close may be called when the route is already gone; the guarded pointer
        // turns that into a no-op.
        QPointer<kit::GlassDialogRoute> r(&route);
        // Replaces any close callback the caller put into the parameters.
        params.close = [r] {
          if (r) r->close();
        };
        // The parameters are moved out of the lambda, which is why it is mutable and good for
        // building one panel.
        return new StyleGalleryPanel(std::move(params));
      },
      options);
}

// --- the pickers ---------------------------------------------------------------------------

StylePickerPanel::StylePickerPanel(StylePickerParams params, std::function<void()> close, QWidget* parent)
    : QWidget(parent), p_(std::move(params)), close_(std::move(close)) {
  setObjectName(QStringLiteral("StylePicker"));
  setFixedWidth(380);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(18, 16, 18, 16);
  col->setSpacing(8);
  const kit::KitStyle s = kit::styleFor(this);
  auto* head = new QHBoxLayout;
  title_ = plainLabel(p_.title, kit::kitFont(16, 700), s.colors.text, this);
  head->addWidget(title_);
  head->addStretch(1);
  auto* x = new kit::TapArea([this] {
    if (close_) close_();
  }, this);
  x->setFixedSize(26, 26);
  x->setToolTip(QStringLiteral("关闭"));
  x->setAccessibleName(QStringLiteral("关闭"));
  cross_ = new QLabel(QStringLiteral("✕"), x);
  cross_->setGeometry(0, 0, 26, 26);
  cross_->setAlignment(Qt::AlignCenter);
  cross_->setAttribute(Qt::WA_TransparentForMouseEvents);
  head->addWidget(x);
  col->addLayout(head);
  // Without a note there is no label and no gap for one, so showEvent() tests the pointer before
  // colouring it.
  if (!p_.note.isEmpty()) {
    note_ = plainLabel(p_.note, kit::kitFont(12), s.colors.textSecondary, this);
    note_->setWordWrap(true);
    col->addWidget(note_);
  }
  for (int i = 0; i < p_.options.size(); ++i) {
    // Each option whose value equals the current one is marked; if none does, no card is. The
    // index given to the tap is the option's position in p_.options.
    auto* card = new PickerCard(p_.options[i], p_.options[i].value == p_.current, p_.themeColor,
                                [this, i] { tapCard(i); }, this);
    cards_ << card;
    col->addWidget(card);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  for (const StylePickerParams::Action& a : p_.actions) {
    const QString label = a.label;
    // The button carries its label and not an index, so labels have to be unique: tapAction() runs
    // the first action that matches.
    auto* b = new PickerAction(label, a.danger, p_.themeColor, [this, label] { tapAction(label); }, this);
    actions_ << b;
    row->addWidget(b, 1);
  }
  col->addLayout(row);
}

void StylePickerPanel::showEvent(QShowEvent* e) {
  // Built before it stood in the window: its texts take the window's theme now.
  const kit::KitStyle s = kit::styleFor(this);
  kit::setTextColor(title_, s.colors.text);
  kit::setTextColor(cross_, s.colors.textSecondary);
  if (note_) kit::setTextColor(note_, s.colors.textSecondary);
  // The cast relies on cards_ holding nothing but the PickerCards added in the constructor.
  for (QWidget* card : cards_) static_cast<PickerCard*>(card)->applyColours();
  QWidget::showEvent(e);
}

void StylePickerPanel::paintEvent(QPaintEvent*) {
  // An opaque card: the map must not show through the options.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  QColor fill = s.colors.dialog.fill;
  fill.setAlpha(255);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The dialog's own border is used in the dark theme; the light one gets a faint black hairline.
  p.setPen(s.colors.dark ? QPen(s.colors.dialog.border.color, s.colors.dialog.border.width) : QPen(QColor(0, 0, 0, 20), 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 18, 18);
}

QWidget* StylePickerPanel::actionButton(const QString& label) const {
  for (QWidget* w : actions_)
    if (w->accessibleName() == label) return w;
  return nullptr;
}

void StylePickerPanel::tapCard(int index) {
  if (index < 0 || index >= p_.options.size()) return;
  // Value and callback are copied before closing, which may destroy the panel together with p_.
  const QString value = p_.options[index].value;
  auto pick = p_.pick;
  if (close_) close_();
  if (pick) pick(value);
}

void StylePickerPanel::tapAction(const QString& label) {
  for (const StylePickerParams::Action& a : p_.actions) {
    if (a.label != label) continue;
    auto run = a.run;
    if (close_) close_();
    if (run) run();
    // Leaving at once is required, not just quicker: after the close, the list this loop walks may
    // no longer exist.
    return;
  }
}

kit::GlassDialogRoute* showStylePicker(QWidget* context, StylePickerParams params) {
  kit::GlassDialogOptions options;
  options.maxWidth = 380;
  options.shadowRadius = 18;
  return kit::openAppGlassDialog(
      context,
      [params = std::move(params)](kit::GlassDialogRoute& route) mutable {
        QPointer<kit::GlassDialogRoute> r(&route);
        // The picker takes its close callback as a separate argument, while the gallery carries it
        // inside its parameters.
        return new StylePickerPanel(std::move(params), [r] {
          if (r) r->close();
        });
      },
      options);
}

}  // namespace hz::mindmap
