/*
 * Builds and paints the rows of a settings page and the rounded card that stacks them. A click on
 * a row arrives as QAbstractButton::clicked and calls the virtual tapped(): the plain row runs its
 * action, the switch row flips or asks its gate, the choice row opens its menu. Binding a row
 * reads the preference store without writing to it; a change by the user updates the display,
 * writes the key if one is bound, then signals. Bound rows keep a plain pointer to the store, so
 * it must outlive them, above all the slider row, whose destructor may still write.
 */
#include "kit/ui/settings_rows.h"

#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace hz::kit {

namespace {

// Also the left start of the divider and the right inset of the choice menu's anchor, so those
// stay aligned with the row's text.
constexpr int kRowPaddingH = 16;
constexpr int kRowPaddingV = 12;
constexpr int kRowMinHeight = 56;
constexpr int kGroupRadius = 16;
// Both the editor's display format and the stored form. Changing it makes times saved earlier fail
// to parse, and TimeRow::bind() then falls back to the key's default.
const char* const kTimeFormat = "HH:mm";

// The row's chevron: a small arrow in the faint text colour.
class Chevron : public QWidget {
 public:
  explicit Chevron(QWidget* parent) : QWidget(parent) {
    // The arrow itself is 5 by 10; the rest leaves room for the round caps of the 1.8 wide pen.
    setFixedSize(12, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(styleFor(this).colors.textFaint, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(width() / 2.0, height() / 2.0);
    p.drawPolyline(QPolygonF({c + QPointF(-2.5, -5), c + QPointF(2.5, 0), c + QPointF(-2.5, 5)}));
  }
};

// Plain text keeps QLabel from reading tags in a title or value as markup, and the mouse attribute
// lets presses on the text land on the row behind it.
QLabel* rowLabel(const QString& text, const FontSpec& font, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(kitFont(font));
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

}  // namespace

// ---- Switch ----

SettingsSwitch::SettingsSwitch(SettingsSwitchStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(style_.size);
}

// Worked for the default 46 by 28: the track runs from 1 to 45 and is 26 high, so with inset 3 the
// knob is 20 wide and sits at x = 4 when off and x = 22 when on. A tinted track uses inset 2,
// which gives a knob of 22 at x = 3 or x = 21.
void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitColors colors = styleFor(this).colors;
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  const double inset = style_.tintedTrack ? 2 : 3;
  p.setPen(Qt::NoPen);
  if (isChecked()) p.setBrush(style_.tintedTrack ? withAlpha(colors.primary, 0.35) : colors.primary);
  else p.setBrush(colors.disabledFill);
  p.drawRoundedRect(track, radius, radius);
  const double knob = track.height() - 2 * inset;
  const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
  const QRectF knobRect(x, track.top() + inset, knob, knob);
  // The shadow goes down first, one pixel lower, so that the knob covers all but its lower edge.
  if (style_.tintedTrack) {
    p.setBrush(colors.cardShadow);
    p.drawEllipse(knobRect.translated(0, 1));
  }
  p.setBrush(isChecked() && style_.tintedTrack ? colors.primary : QColor(Qt::white));
  p.drawEllipse(knobRect);
}

// ---- Row ----

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* parent) : QAbstractButton(parent) {
  // The button's own text is not painted by paintEvent(); it keeps the title available as the
  // button's text, for example to assistive tools. setTitle() has to update both copies.
  setText(title);
  setMinimumHeight(kRowMinHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  const KitStyle s = styleFor(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kRowPaddingH, kRowPaddingV, kRowPaddingH, kRowPaddingV);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts_ = texts;
  texts->setSpacing(3);
  title_ = rowLabel(title, s.fonts.listItem.title, this);
  title_->setObjectName(QStringLiteral("rowTitle"));
  title_->setWordWrap(true);
  subtitle_ = rowLabel(subtitle, s.fonts.listItem.subtitle, this);
  subtitle_->setObjectName(QStringLiteral("rowSubtitle"));
  subtitle_->setWordWrap(true);
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  value_ = rowLabel(QString(), FontSpec{14}, this);
  value_->setObjectName(QStringLiteral("rowValue"));
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_->hide();
  row->addWidget(value_, 0, Qt::AlignVCenter);
  chevron_ = new Chevron(this);
  chevron_->hide();
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  // The lambda calls the virtual at click time, so a subclass's override runs although the
  // connection is made in the base constructor. A press of the space key on a focused row comes
  // the same way.
  connect(this, &QAbstractButton::clicked, this, [this] { tapped(); });
  applyColours();
}

void SettingsRow::addUnderText(QWidget* w) {
  texts_->addSpacing(8);
  texts_->addWidget(w);
}

QString SettingsRow::title() const { return title_->text(); }
void SettingsRow::setTitle(const QString& title) {
  setText(title);
  title_->setText(title);
}
QString SettingsRow::subtitle() const { return subtitle_->text(); }
void SettingsRow::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}
QString SettingsRow::value() const { return value_->text(); }
void SettingsRow::setValue(const QString& value) {
  value_->setText(value);
  value_->setVisible(!value.isEmpty());
}

// Deletes the previous trailing widget, which also takes it out of the layout; null just clears
// the place. Whatever is passed in belongs to the row from here on.
void SettingsRow::setTrailing(QWidget* trailing) {
  delete trailing_;
  trailing_ = trailing;
  if (!trailing_) return;
  trailing_->setParent(this);
  trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = static_cast<QHBoxLayout*>(layout());
  // A hidden chevron still has an index in the layout, so the widget lands before it in either
  // case.
  row->insertWidget(row->indexOf(chevron_), trailing_, 0, Qt::AlignVCenter);
  // setParent() hides a widget, so it has to be shown again explicitly.
  trailing_->show();
}

void SettingsRow::setTrailingControl(QWidget* control) {
  setTrailing(control);
  // Must follow setTrailing(), which has just made the widget transparent to the mouse.
  if (control) control->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void SettingsRow::setChevron(bool shown) { chevron_->setVisible(shown); }

void SettingsRow::setDivider(bool shown) {
  divider_ = shown;
  update();
}

// The hand cursor and the chevron follow the action, so a row that wants an action but no arrow
// must call setChevron(false) afterwards. SwitchRow and ChoiceRow override tapped() and do not run
// the action.
void SettingsRow::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setChevron(static_cast<bool>(action_));
}

void SettingsRow::tapped() {
  if (action_) action_();
}

void SettingsRow::applyColours() {
  const KitColors c = styleFor(this).colors;
  setTextColor(title_, c.text);
  setTextColor(subtitle_, c.textCaption);
  setTextColor(value_, c.textCaption);
}

// The labels hold colours set on them one by one, so a new palette or parent means looking the
// style up and setting them again.
void SettingsRow::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyColours();
}

// ParentChange reaches only the widget that was moved, not its descendants. Looking the colours up
// at each show covers a row whose ancestor was placed elsewhere in the meantime.
void SettingsRow::showEvent(QShowEvent* e) {
  QAbstractButton::showEvent(e);
  applyColours();
}

void SettingsRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const KitColors c = styleFor(this).colors;
  // The hand cursor doubles as the mark of a tappable row: without it a press leaves no shade,
  // even though the button is down.
  if (isDown() && cursor().shape() == Qt::PointingHandCursor) p.fillRect(rect(), withAlpha(c.text, 0.05));
  if (!divider_) return;
  p.setPen(QPen(c.menu.divider, 1));
  // The half pixel centres the one-pixel pen on the row's last line of pixels. The line starts at
  // the text's left edge and runs to the right border.
  p.drawLine(QPointF(kRowPaddingH, height() - 0.5), QPointF(width(), height() - 0.5));
}


// ---- Swatch row ----

// The circles, painted; they wrap onto more lines when the row is narrow.
class SwatchRow::Circles : public QWidget {
 public:
  explicit Circles(SwatchRow& row) : QWidget(&row), row_(row) {
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of lines depends on the width, so the layout has to ask heightForWidth() for the
    // height.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  // The presets plus the custom circle, whose index is therefore count() - 1.
  int count() const { return static_cast<int>(row_.swatches_.size()) + 1; }
  // The last circle of a line needs no gap after it, hence the spacing added to the width: 300
  // gives 312 / 56 = 5 circles. At least one is placed however narrow the widget is, which also
  // keeps the divisions by this number valid.
  int perLine(int width) const { return std::max(1, (width + kSpacing) / (kDiameter + kSpacing)); }
  QRect circle(int i) const {
    const int n = perLine(width());
    return QRect((i % n) * (kDiameter + kSpacing), (i / n) * (kDiameter + kSpacing), kDiameter, kDiameter);
  }
  // Tests the round shape, not its square, so the corners and the gaps between circles give -1.
  int at(QPoint pos) const {
    for (int i = 0; i < count(); ++i)
      if (QRegion(circle(i), QRegion::Ellipse).contains(pos)) return i;
    return -1;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // Rounds up: 8 circles at 5 per line give (8 + 4) / 5 = 2 lines, so the height is 88 + 12 + 6
    // = 106.
    const int lines = (count() + perLine(w) - 1) / perLine(w);
    return lines * kDiameter + (lines - 1) * kSpacing + 6;  // room for the glow below
  }
  QSize sizeHint() const override {
    // The preferred size puts everything on one line: 7 circles ask for 7 * 56 - 12 = 380 by 50.
    return QSize(count() * (kDiameter + kSpacing) - kSpacing, heightForWidth(count() * (kDiameter + kSpacing)));
  }
  QSize minimumSizeHint() const override { return QSize(kDiameter, kDiameter); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      const int i = at(help->pos());
      if (i < 0) {
        QToolTip::hideText();
      } else {
        const bool custom = i == count() - 1;
        // The custom circle's tip depends on the state: its label with an applied mark while no
        // preset matches the current colour, a general palette text otherwise.
        const QString tip = !custom ? row_.swatches_[static_cast<size_t>(i)].label
                            : row_.selectedIndex() < 0 ? row_.customLabel_ + QStringLiteral(" (已应用)")
                                                       : QStringLiteral("自定义调色盘");
        QToolTip::showText(help->globalPos(), tip, this);
      }
      return true;
    }
    return QWidget::event(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override { setCursor(at(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor); }
  // Accepting the press keeps it from the row, so a tap on a circle does not also click the row.
  // It also makes the release come here.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    if (const int i = at(e->position().toPoint()); i >= 0) row_.tap(i);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColors c = styleFor(this).colors;
    const QColor ring = c.dark ? QColor(Qt::white) : QColor(0xFF1F2937u);
    const int selected = row_.selectedIndex();
    auto check = [&p](const QRectF& r) {
      p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      const QPointF m = r.center();
      p.drawPolyline(QPolygonF({m + QPointF(-7, 0), m + QPointF(-2, 5), m + QPointF(8, -6)}));
    };
    // Shared by the presets and the custom circle. When on, the ring is drawn 1.5 inside the
    // rectangle, half of its 3 wide pen, so the outer edge is as large as a circle that is off.
    auto filled = [&](const QRectF& r, const QColor& fill, bool on) {
      if (on) {
        // A soft glow of its colour under the ringed circle.
        for (int k = 3; k >= 1; --k) {
          p.setPen(Qt::NoPen);
          p.setBrush(withAlpha(fill, 0.10));
          p.drawEllipse(r.adjusted(-k, -k + 2, k, k + 2));
        }
      }
      p.setPen(on ? QPen(ring, 3) : Qt::NoPen);
      p.setBrush(fill);
      p.drawEllipse(on ? r.adjusted(1.5, 1.5, -1.5, -1.5) : r);
      if (on) check(r);
    };
    for (int i = 0; i + 1 < count(); ++i)
      filled(QRectF(circle(i)), QColor::fromRgba(row_.swatches_[static_cast<size_t>(i)].argb), i == selected);
    const QRectF custom = QRectF(circle(count() - 1));
    if (selected < 0) {
      filled(custom, QColor::fromRgba(row_.current_), true);
    } else {
      p.setPen(QPen(c.cardBorder, 1));
      p.setBrush(withAlpha(c.text, 0.05));
      p.drawEllipse(custom.adjusted(0.5, 0.5, -0.5, -0.5));
      // A palette: a rounded blob with three dots of colour.
      const QPointF m = custom.center();
      p.setPen(QPen(c.textCaption, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(m, 10, 9);
      p.setPen(Qt::NoPen);
      const QColor dots[] = {QColor(0xFFE11D48u), QColor(0xFF2563EBu), QColor(0xFF16A34Au)};
      const QPointF at[] = {QPointF(-4.5, -3), QPointF(1, -5), QPointF(5, -1)};
      for (int k = 0; k < 3; ++k) {
        p.setBrush(dots[k]);
        p.drawEllipse(m + at[k], 2, 2);
      }
    }
  }

 private:
  SwatchRow& row_;
};

SwatchRow::SwatchRow(const QString& title, std::vector<Swatch> swatches, QString customLabel, QWidget* parent)
    : SettingsRow(title, {}, parent), swatches_(std::move(swatches)), customLabel_(std::move(customLabel)) {
  // Created in the body, after swatches_ is filled, because the circles read their number and
  // colours from the row.
  circles_ = new Circles(*this);
  addUnderText(circles_);
}

// Compares the whole value, alpha included, so a colour that differs from a preset only in alpha
// counts as custom. The circles read current_ when they paint and need only a repaint.
void SwatchRow::setCurrent(QRgb argb) {
  current_ = argb;
  const int i = selectedIndex();
  setValue(i >= 0 ? swatches_[static_cast<size_t>(i)].label : customLabel_);
  circles_->update();
}

void SwatchRow::tap(int index) {
  if (index < 0 || index > static_cast<int>(swatches_.size())) return;
  if (index == static_cast<int>(swatches_.size())) {
    // Changes nothing yet: the current colour stays until the host passes the picked one to
    // setCurrent().
    Q_EMIT customRequested();
    return;
  }
  // Done before the signal, so a receiver already sees the new colour in current() and value().
  setCurrent(swatches_[static_cast<size_t>(index)].argb);
  Q_EMIT presetChosen(current_);
}

// With two presets of the same colour the first one is reported, even after a tap on the second.
int SwatchRow::selectedIndex() const {
  for (size_t i = 0; i < swatches_.size(); ++i)
    if (swatches_[i].argb == current_) return static_cast<int>(i);
  return -1;
}

QRect SwatchRow::circleRect(int index) const { return circles_->circle(index).translated(circles_->mapTo(this, QPoint(0, 0))); }

// ---- Switch row ----

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, SettingsSwitchStyle style, QWidget* parent)
    : SettingsRow(title, subtitle, parent) {
  switch_ = new SettingsSwitch(style);
  setTrailing(switch_);
  setCursor(Qt::PointingHandCursor);
  // A click that reaches the switch itself counts as a tap on the row.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
    // The button has flipped itself before clicked arrives, so that is undone first. From off,
    // clicked(true) sets it back to off, then tapped() reads off and wants on; without this step
    // the tap would cancel itself out. With a gate, the switch also stays as it was until the gate
    // decides.
    setOn(!checked);
    tapped();
  });
}

void SwitchRow::bind(platform::PreferenceStore& store, const platform::PrefKey<bool>& key) {
  store_ = &store;
  key_ = key;
  reload();
}

// Does nothing until bind() has given both a store and a key.
void SwitchRow::reload() {
  if (store_ && key_) setOn(platform::prefValue(*store_, *key_));
}

bool SwitchRow::isOn() const { return switch_->isChecked(); }

void SwitchRow::setOn(bool on) {
  // Keeps the switch's toggled signal quiet, so showing a stored value does not look like a change
  // by the user.
  const QSignalBlocker block(switch_);
  switch_->setChecked(on);
  switch_->update();
}

void SwitchRow::tapped() {
  const bool wanted = !isOn();
  if (gate_) {
    // The gate has to call setOn() itself once it agrees. Neither the key is written nor
    // toggledByUser sent on this path.
    gate_(wanted);
    return;
  }
  setOn(wanted);
  if (store_ && key_) platform::setPref(*store_, *key_, wanted);
  Q_EMIT toggledByUser(wanted);
}

// ---- Choice row ----

ChoiceRow::ChoiceRow(const QString& title, std::vector<Option> options, QWidget* parent)
    : SettingsRow(title, {}, parent), options_(std::move(options)) {
  setCursor(Qt::PointingHandCursor);
  setChevron(true);
  // Before any binding the first option is the current one; without options, current() and the
  // value stay empty.
  if (!options_.empty()) show(options_.front().value);
}

void ChoiceRow::bind(platform::PreferenceStore& store, const platform::PrefKey<QString>& key) {
  store_ = &store;
  key_ = key;
  show(platform::prefValue(store, key));
}

// A value that matches no option is ignored, so after binding to an unknown stored text the row
// keeps what it showed before, and the store is left untouched.
void ChoiceRow::show(const QString& value) {
  for (const Option& o : options_) {
    if (o.value != value) continue;
    current_ = o.value;
    setValue(o.label);
    return;
  }
}

void ChoiceRow::choose(const QString& value) {
  const auto known = std::find_if(options_.begin(), options_.end(), [&](const Option& o) { return o.value == value; });
  // Checked before anything else, so a text outside the options never reaches the store. Choosing
  // the current value again does write and signal.
  if (known == options_.end()) return;
  show(value);
  if (store_ && key_) platform::setPref(*store_, *key_, value);
  Q_EMIT chosen(value);
}

void ChoiceRow::tapped() { openMenu(); }

GlassMenuRoute* ChoiceRow::openMenu() {
  if (options_.empty()) return nullptr;
  QList<GlassDropdownItem> items;
  for (const Option& o : options_) items << GlassDropdownItem{o.value, o.label, std::nullopt, std::nullopt, std::nullopt};
  // Built on first use and kept; its items and value are set anew at each opening.
  if (!menuAnchor_) {
    // An unseen trigger over the row's right half: the menu opens under the value, aligned to it.
    menuAnchor_ = new GlassDropdownButton({}, {}, new QWidget, std::nullopt, {}, this);
    menuAnchor_->setObjectName(QStringLiteral("choiceMenuAnchor"));
    menuAnchor_->hide();
    QPointer<ChoiceRow> self(this);
    connect(menuAnchor_, &GlassDropdownButton::changed, this, [self](const QVariant& v) {
      if (self) self->choose(v.toString());
    });
  }
  menuAnchor_->setItems(std::move(items));
  menuAnchor_->setValue(current_);
  // For a row 400 wide this is x = 200 and width 184, so the right edge falls at 384, where the
  // row's padding begins.
  menuAnchor_->setGeometry(width() / 2, 0, width() / 2 - kRowPaddingH, height());
  return menuAnchor_->openMenu();
}

// ---- Time row ----

TimeRow::TimeRow(const QString& title, const QString& subtitle, QWidget* parent) : SettingsRow(title, subtitle, parent) {
  edit_ = new QTimeEdit;
  edit_->setObjectName(QStringLiteral("timeEditor"));
  edit_->setDisplayFormat(QString::fromLatin1(kTimeFormat));
  edit_->setFont(kitFont(FontSpec{14}));
  setTrailing(edit_);
  // The editor takes its own clicks and keys.
  edit_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // editingFinished comes on Enter or when the editor loses focus, so half-typed times are not
  // stored.
  connect(edit_, &QTimeEdit::editingFinished, this, [this] { store(edit_->time()); });
}

void TimeRow::bind(platform::PreferenceStore& store, const platform::PrefKey<QString>& key) {
  store_ = &store;
  key_ = key;
  const QTime stored = QTime::fromString(platform::prefValue(store, key), QString::fromLatin1(kTimeFormat));
  const QTime fallback = QTime::fromString(key.fallback, QString::fromLatin1(kTimeFormat));
  const QSignalBlocker block(edit_);
  // Three steps: the stored text, else the key's default, else midnight, each used only if it
  // parses. The blocker above keeps this from signalling a change.
  edit_->setTime(stored.isValid() ? stored : fallback.isValid() ? fallback : QTime(0, 0));
}

QTime TimeRow::time() const { return edit_->time(); }

void TimeRow::setTime(const QTime& time) {
  {
    const QSignalBlocker block(edit_);
    edit_->setTime(time);
  }
  // Stores what the editor holds, not the argument: QTimeEdit ignores an invalid time and clamps
  // one outside its range.
  store(edit_->time());
}

void TimeRow::store(const QTime& time) {
  // The format drops seconds, so 07:05:30 is stored as 07:05, while the signal carries the time as
  // given.
  if (store_ && key_) platform::setPref(*store_, *key_, time.toString(QString::fromLatin1(kTimeFormat)));
  Q_EMIT timeChosen(time);
}

// ---- Slider row ----

SliderRow::SliderRow(const QString& title, Range range, int debounceMs, QWidget* parent) : SettingsRow(title, {}, parent) {
  format_ = [](qint64 v) { return QString::number(v); };
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("rowSlider"));
  slider_->setRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
  // At least 1, so a step of zero or less still lets the keys move the slider.
  slider_->setSingleStep(static_cast<int>(std::max<qint64>(1, range.step)));
  slider_->setPageStep(static_cast<int>(std::max<qint64>(1, range.step)));
  slider_->setMinimumWidth(140);
  setTrailing(slider_);
  slider_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  debounce_.setSingleShot(true);
  debounce_.setInterval(debounceMs);
  connect(&debounce_, &QTimer::timeout, this, [this] { flush(); });
  // Connected after setRange(), which may move the slider: with a minimum of 10 it goes from 0 to
  // 10, and that must not count as a choice to be written.
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    showValue(v);
    pending_ = v;
    // Each move restarts the timer. With 300 ms, moves at 0, 100 and 250 lead to one write at 550,
    // of the last value.
    debounce_.start();
  });
  showValue(slider_->value());
}

SliderRow::~SliderRow() {
  // A value the user chose is not lost because the page closed first.
  flush();
}

void SliderRow::bind(platform::PreferenceStore& store, const platform::PrefKey<qint64>& key) {
  store_ = &store;
  key_ = key;
  const QSignalBlocker block(slider_);
  // QSlider clamps to its range, so the row may show a limit while the store keeps the value
  // outside it. With signals blocked, the label has to be refreshed by hand.
  slider_->setValue(static_cast<int>(platform::prefValue(store, key)));
  showValue(slider_->value());
}

void SliderRow::setValueFormat(std::function<QString(qint64)> format) {
  format_ = std::move(format);
  showValue(slider_->value());
}

qint64 SliderRow::current() const { return slider_->value(); }

void SliderRow::slideTo(qint64 value) { slider_->setValue(static_cast<int>(value)); }

void SliderRow::showValue(qint64 value) { setValue(format_ ? format_(value) : QString::number(value)); }

void SliderRow::flush() {
  debounce_.stop();
  if (!pending_) return;
  const qint64 value = *pending_;
  // Cleared before the write and the signal, so a receiver that moves the slider leaves a fresh
  // pending value instead of having it wiped.
  pending_.reset();
  if (store_ && key_) platform::setPref(*store_, *key_, value);
  Q_EMIT committed(value);
}

// ---- Group ----

SettingsGroup::SettingsGroup(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 2, 0, 2);
  layout_->setSpacing(0);
}

SettingsRow* SettingsGroup::addRow(const QString& title, const QString& subtitle) {
  return add(new SettingsRow(title, subtitle));
}

void SettingsGroup::addWidget(SettingsRow* row) {
  layout_->addWidget(row);
  markLast();
}

QList<SettingsRow*> SettingsGroup::rows() const {
  QList<SettingsRow*> out;
  for (int i = 0; i < layout_->count(); ++i)
    if (auto* row = qobject_cast<SettingsRow*>(layout_->itemAt(i)->widget())) out << row;
  return out;
}

// Runs after each added row, because the former last row now needs its divider. It overrides a
// setDivider() made on a row earlier. With no rows the loop body, and so last(), is not reached.
void SettingsGroup::markLast() {
  const QList<SettingsRow*> all = rows();
  for (SettingsRow* row : all) row->setDivider(row != all.last());
}

void SettingsGroup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitColors c = styleFor(this).colors;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, kGroupRadius, kGroupRadius);
  p.fillPath(path, c.card);
  p.setPen(QPen(c.dark ? c.cardBorder : withAlpha(Qt::black, 0.06), 1));
  p.drawPath(path);
}

QLabel* settingsSectionTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(QStringLiteral("settingsSectionTitle"));
  l->setFont(kitFont(FontSpec{13, 600}));
  l->setContentsMargins(8, 12, 0, 4);
  followTextColor(l, [](const KitStyle& s) { return s.colors.pageTextSecondary; });
  return l;
}

}  // namespace hz::kit
