/*
 * Supplies the building blocks the tabs are assembled from: label, scroll and layout helpers, plus
 * custom-painted cards, chips, section boxes, body map, pathway flow and eye charts. A painted
 * view stores what its setters receive and asks for a repaint, and looks up the theme while
 * painting, so a theme change needs no setter call. The flow view also runs a looping animation,
 * whose progress passes through setProgress into the next paint. Text on a tinted ground has its
 * colour chosen against that same tint, so the fill helpers are shared between labels and
 * painting.
 */
#include "neurolab/ui/views.h"

#include <QRegularExpression>

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

namespace hz::neurolab::ui {

namespace {

// Replaces the colour's alpha rather than multiplying it: a colour already at 0.5 comes back at
// 0.16 when 0.16 is asked for.
QColor tint(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

// Both the box painting and the contrast of its title go through this function; with separate
// values the title would be judged against a ground that is not the one drawn.
QColor sectionFill(const QColor& accent, bool dark) { return tint(accent, dark ? 0.16 : 0.07); }

}  // namespace

// Strips bracketed glosses that hold no Chinese and trims mixed ones to their Chinese parts. "偏盲
// (Hemianopia)" becomes "偏盲", and "视野 (单眼盲 / Monocular Anopia)" becomes "视野 (单眼盲)". Half-width and
// full-width brackets both count. The pattern admits no bracket inside a gloss, so of nested pairs
// only the innermost matches.
QString withoutEnglishGloss(const QString& name) {
  static const QRegularExpression kGloss(QStringLiteral("\\s*[(（]([^()（）]*)[)）]"));
  static const QRegularExpression kCjk(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
  QString out = name;
  // Matching runs over the untouched name while the edits go to out. Replacement is by text and
  // not by position, so earlier edits cannot shift later ones.
  for (auto m = kGloss.globalMatch(name); m.hasNext();) {
    const auto g = m.next();
    if (!g.captured(1).contains(kCjk)) {
      // The captured text includes the space before the bracket, so no stray gap is left behind.
      // An empty pair of brackets has no Chinese either and goes the same way.
      out.replace(g.captured(0), QString());
      continue;
    }
    // "单眼盲 / Monocular Anopia": the Chinese parts stay.
    QStringList parts = g.captured(1).split(QLatin1Char('/'));
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const QString& p) { return !p.contains(kCjk); }), parts.end());
    for (QString& part : parts) part = part.trimmed();
    // Trimming first makes the leftmost character the bracket itself and not the space before it,
    // so the rebuilt gloss keeps its original bracket style.
    const QString open = g.captured(0).trimmed().left(1), close = g.captured(0).right(1);
    out.replace(g.captured(0).trimmed(), open + parts.join(QStringLiteral(" / ")) + close);
  }
  return out.trimmed();
}

QLabel* makeLabel(const QString& text, double px, int weight, QWidget* parent, bool wrap) {
  auto* l = new QLabel(text, parent);
  l->setFont(kit::kitFont(px, weight));
  l->setWordWrap(wrap);
  // Plain text is forced because QLabel otherwise guesses the format, and a string that looks like
  // markup would be rendered as rich text.
  l->setTextFormat(Qt::PlainText);
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.text; });
  return l;
}

QLabel* makeColoredLabel(const QString& text, double px, int weight, const QColor& color, QWidget* parent, bool wrap,
                         std::function<QColor(bool dark)> fill) {
  auto* l = new QLabel(text, parent);
  l->setFont(kit::kitFont(px, weight));
  l->setWordWrap(wrap);
  l->setTextFormat(Qt::PlainText);
  // The colour is worked out from the style handed in, so one accent can give different text
  // colours in light and dark. Without a fill function the ground passed on is transparent.
  kit::followTextColor(l, [l, color, fill = std::move(fill)](const kit::KitStyle& s) {
    return kit::readableTextOn(l, color, fill ? fill(s.colors.dark) : QColor(Qt::transparent));
  });
  return l;
}

// Empties a layout together with its widgets and nested layouts. Removing an item from a layout
// does not delete its widget, hence the separate steps. Any pointer the caller still holds to one
// of these widgets must be dropped.
void clearLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Gone from view and from lookups at once; deleted once the event that asked is done.
      w->hide();
      // A widget waiting for deletion is still a child of its parent, so without this findChild
      // could return the old one in place of a new widget of the same name.
      w->setObjectName(QString());
      w->deleteLater();
    }
    // A nested layout is its own item, so it is emptied first and then freed by the delete below.
    // For a widget, that delete frees only the wrapper.
    if (QLayout* child = item->layout()) clearLayout(child);
    delete item;
  }
}

// An empty optional takes the card back to its plain look.
void Card::setTint(std::optional<QColor> tint) {
  tint_ = std::move(tint);
  update();
}

// Gives the exact ground of a tinted card, so text placed on it can be checked against the same
// colour. The tint has alpha 0.22 in the dark theme and 0.08 in the light one.
QColor Card::tintedFill(const QColor& tone, const kit::KitStyle& s) {
  return kit::blendOver(tint(tone, s.colors.dark ? 0.22 : 0.08), s.colors.card);
}

void Card::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (tint_) {
    // A verdict: the card tinted and bordered in its colour, more strongly in the dark.
    p.setPen(QPen(*tint_, 1.2));
    p.setBrush(tintedFill(*tint_, s));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    return;
  }
  p.setPen(QPen(s.colors.dark ? s.colors.cardBorder : QColor(0xE2, 0xE8, 0xF0), 1));
  p.setBrush(s.colors.card);
  // The half-pixel inset centres a 1 px pen on the outermost row of pixels. On the bare rectangle
  // half the line would fall outside the widget and be clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// Installs its own layout on the tab, so the tab must not have one yet. The caller fills the
// returned body through that body's vertical layout. Horizontal scrolling is off, so content must
// be able to shrink to the width of the tab.
QWidget* scrollBody(QWidget* tab, int margin) {
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(margin, margin, margin, margin);
  v->setSpacing(12);
  scroll->setWidget(body);
  body->setAutoFillBackground(false);  // setWidget turned it on
  outer->addWidget(scroll);
  return body;
}

// Builds the row of a stretching header and two step buttons. The header starts empty, and the
// returned pointers let the caller set its text and the state of the buttons later.
StepHead addStepHead(QVBoxLayout* into, QWidget* body, const QString& unit, std::function<void()> back,
                     std::function<void()> forward) {
  auto* head = new QHBoxLayout();
  StepHead h;
  h.header = makeLabel(QString(), 15, 700, body, false);
  head->addWidget(h.header, 1);
  h.back = new QPushButton(QStringLiteral("‹ 上一") + unit, body);
  h.forward = new QPushButton(QStringLiteral("下一") + unit + QStringLiteral(" ›"), body);
  h.back->setFlat(true);
  h.forward->setFlat(true);
  h.back->setToolTip(QStringLiteral("上一") + unit);
  h.forward->setToolTip(QStringLiteral("下一") + unit);
  head->addWidget(h.back);
  head->addWidget(h.forward);
  into->addLayout(head);
  // With body as the context object, the callbacks are disconnected when body is destroyed and
  // cannot run after that.
  QObject::connect(h.back, &QPushButton::clicked, body, std::move(back));
  QObject::connect(h.forward, &QPushButton::clicked, body, std::move(forward));
  return h;
}

// Returns the layout inside the scroll area, not the area itself: chips added to it scroll
// sideways. Once the chips are in, fitSideRow sets the height of the area.
QBoxLayout* sideScrollRow(QBoxLayout* into, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  auto* row = new QWidget(scroll);
  row->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 2, 0, 8);
  h->setSpacing(8);
  scroll->setWidget(row);
  row->setAutoFillBackground(false);  // setWidget turned it on
  into->addWidget(scroll);
  return h;
}

// Fixes the height to what the row needs at this moment, so call it again whenever the chips
// change.
void fitSideRow(QBoxLayout* row) {
  QWidget* holder = row->parentWidget();
  // QScrollArea puts its widget inside a viewport, so the way up is holder, viewport, scroll area.
  // A row that did not come from sideScrollRow fails the cast and is left as it is.
  auto* scroll = holder ? qobject_cast<QScrollArea*>(holder->parentWidget() ? holder->parentWidget()->parentWidget() : nullptr) : nullptr;
  if (!scroll) return;
  scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scroll->setFixedHeight(holder->sizeHint().height());
}

BodyMapView::BodyMapView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(320);
  setMaximumHeight(320);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BodyMapView::setRegions(RegionSet motor, RegionSet painTemperature, RegionSet deep, RegionSet fineTouch) {
  // The current theme flag is carried over so that the comparison below sees only changes in the
  // regions; paintEvent sets the real value. The fourth member is left empty.
  BodyMapInput next{std::move(motor), std::move(painTemperature), std::move(deep), {}, std::move(fineTouch), input_.isDark};
  if (next == input_) return;
  input_ = std::move(next);
  update();
}

void BodyMapView::paintEvent(QPaintEvent*) {
  input_.isDark = kit::isDark(this);
  QPainter p(this);
  paintBodyMap(p, size(), input_);
}

PathwayFlowView::PathwayFlowView(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
  setMinimumHeight(380);
  setMaximumHeight(380);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(4000);
  // A loop count of -1 repeats until stopped. Progress runs evenly from 0 to 1 in four seconds, so
  // after one second it stands at 0.25.
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toDouble()); });
  // While the view is visible, playingChanged comes from the animation's own state, so listeners
  // hear of a change however it was caused.
  connect(anim_, &QAbstractAnimation::stateChanged, this,
          [this](QAbstractAnimation::State now, QAbstractAnimation::State) { Q_EMIT playingChanged(now == QAbstractAnimation::Running); });
}

PathwayFlowView::~PathwayFlowView() {
  // The animation stops as it goes; nobody is told, its listeners may be gone already.
  anim_->disconnect(this);
  disconnect();
  anim_->stop();
}

// Compares and keeps only the pointer. The pathway must outlive its use here, and editing it in
// place triggers no repaint.
void PathwayFlowView::setPathway(const NeuroPathway* pathway) {
  if (pathway == pathway_) return;
  pathway_ = pathway;
  update();
}

void PathwayFlowView::setLesionLevel(std::optional<int> level) {
  if (level == lesion_) return;
  lesion_ = level;
  update();
}

void PathwayFlowView::setProgress(double progress) {
  if (progress == progress_) return;
  progress_ = progress;
  update();
}

// While hidden, the animation rests, so the answer is the wish that showEvent will act on.
bool PathwayFlowView::isPlaying() const { return isVisible() ? anim_->state() == QAbstractAnimation::Running : wantPlaying_; }

// Records the wish first, whatever the visibility. A hidden view starts nothing and has no state
// change to report, so it emits the signal itself; a visible one leaves that to the animation.
void PathwayFlowView::setPlaying(bool playing) {
  wantPlaying_ = playing;
  if (!isVisible()) {
    Q_EMIT playingChanged(playing);
    return;
  }
  if (playing == isPlaying()) return;
  if (playing)
    anim_->start();
  else
    anim_->pause();
}

void PathwayFlowView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!wantPlaying_ || isPlaying()) return;
  // A paused animation resumes where it stood, while one that never ran has to be started.
  if (anim_->state() == QAbstractAnimation::Paused)
    anim_->resume();
  else
    anim_->start();
}

void PathwayFlowView::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (isPlaying()) {
    // Pausing emits playingChanged(false), and a listener may answer by calling setPlaying. The
    // wish is saved and put back so that hiding the view does not cancel playback for the next
    // show.
    const bool want = wantPlaying_;
    anim_->pause();
    wantPlaying_ = want;
  }
}

FlowInput PathwayFlowView::inputFor(bool dark) const { return FlowInput{pathway_, progress_, lesion_, dark}; }

// Lines and nodes are kept as two pixmaps and redrawn only when the key changes, so an animation
// frame costs two copies and one impulse.
void PathwayFlowView::paintEvent(QPaintEvent*) {
  const bool dark = kit::isDark(this);
  const qreal dpr = devicePixelRatioF();
  // Whatever alters the still layers belongs in this key, or they go stale. Progress is left out
  // on purpose, since it would force a redraw on every frame. No lesion is written as -1, giving
  // for example "id|-1|0|600x380|2".
  const QString key = QStringLiteral("%1|%2|%3|%4x%5|%6")
                          .arg(pathway_ ? pathway_->id : QString())
                          .arg(lesion_ ? *lesion_ : -1)
                          .arg(dark)
                          .arg(width())
                          .arg(height())
                          .arg(dpr);
  const FlowInput in = inputFor(dark);
  if (key != cacheKey_) {
    auto layer = [&](auto draw) {
      // The pixmap is sized in device pixels and then told its ratio, so drawing code keeps using
      // widget coordinates: a 600 px wide view at ratio 2 gets 1200 pixels and stays sharp.
      QPixmap pm(size() * dpr);
      pm.setDevicePixelRatio(dpr);
      pm.fill(Qt::transparent);
      QPainter lp(&pm);
      lp.setFont(font());
      draw(lp);
      return pm;
    };
    lines_ = layer([&](QPainter& lp) { paintFlowLines(lp, size(), in); });
    nodes_ = layer([&](QPainter& lp) { paintFlowNodes(lp, size(), in); });
    cacheKey_ = key;
    ++stillPaints_;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, lines_);
  // Drawn between the layers, so the impulse runs over the lines and passes behind the nodes.
  paintFlowImpulse(p, size(), in);
  p.drawPixmap(0, 0, nodes_);
}

EyeFieldView::EyeFieldView(bool isLeftEye, int size, QWidget* parent) : QWidget(parent), left_(isLeftEye) { setFixedSize(size, size); }

void EyeFieldView::setField(const SingleEyeField& field) {
  if (field == field_) return;
  field_ = field;
  update();
}

void EyeFieldView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintEyeField(p, size(), field_, left_, kit::isDark(this));
}

BinocularFieldView::BinocularFieldView(int size, QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  title_ = makeLabel(QString(), 14, 700, this);
  title_->setAlignment(Qt::AlignCenter);
  auto* titleRow = new QHBoxLayout();
  auto* eye = new QLabel(this);
  eye->setPixmap(kit::kitIconPixmap(kit::KitIcon::Visibility, 18, QColor(0x63, 0x66, 0xF1), devicePixelRatioF()));
  titleRow->addStretch(1);
  titleRow->addWidget(eye);
  titleRow->addWidget(title_, 0);
  titleRow->addStretch(1);
  v->addLayout(titleRow);
  subtitle_ = makeLabel(QString(), 12, 400, this);
  kit::followTextColor(subtitle_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  subtitle_->setAlignment(Qt::AlignCenter);
  v->addWidget(subtitle_);
  auto* eyes = new QHBoxLayout();
  auto column = [&](const QString& heading, const QString& caption, bool leftEye) {
    auto* col = new QVBoxLayout();
    col->setSpacing(4);
    auto* h = makeLabel(heading, 12, 700, this, false);
    h->setAlignment(Qt::AlignCenter);
    auto* chart = new EyeFieldView(leftEye, size, this);
    auto* c = makeLabel(caption, 10.5, 400, this, false);
    kit::followTextColor(c, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    c->setAlignment(Qt::AlignCenter);
    col->addWidget(h);
    col->addWidget(chart, 0, Qt::AlignHCenter);
    col->addWidget(c);
    return std::pair{col, chart};
  };
  auto [lc, lchart] = column(QStringLiteral("左眼 (OS)"), QStringLiteral("左: 颞侧 (T) ｜ 右: 鼻侧 (N)"), true);
  auto [rc, rchart] = column(QStringLiteral("右眼 (OD)"), QStringLiteral("左: 鼻侧 (N) ｜ 右: 颞侧 (T)"), false);
  left_ = lchart;
  right_ = rchart;
  auto* divider = new QWidget(this);
  divider->setFixedSize(1, size + 30);
  divider->setAutoFillBackground(false);
  // The divider paints nothing itself; paintEvent finds it by this name and fills its rectangle in
  // the theme's colour. Changing the name here alone makes the line vanish.
  divider->setObjectName(QStringLiteral("eyeDivider"));
  eyes->addStretch(1);
  eyes->addLayout(lc);
  eyes->addStretch(1);
  eyes->addWidget(divider, 0, Qt::AlignVCenter);
  eyes->addStretch(1);
  eyes->addLayout(rc);
  eyes->addStretch(1);
  v->addLayout(eyes);
  badge_ = new SectionBox(QColor(0x02, 0x84, 0xC7), QStringLiteral("★ 伴【黄斑回避】(中心 5°~10° 视野完好保留，MCA 侧支代偿)"), QString(), this);
  badge_->hide();
  v->addWidget(badge_);
}

void BinocularFieldView::setFields(const SingleEyeField& left, const SingleEyeField& right, const QString& title, const QString& subtitle) {
  left_->setField(left);
  right_->setField(right);
  title_->setText(title);
  subtitle_->setText(QStringLiteral("常见病因：") + subtitle);
  // Sparing in one eye is enough to show the note.
  badge_->setVisible(left.macularSparing || right.macularSparing);
}

QString BinocularFieldView::titleText() const { return title_->text(); }
QString BinocularFieldView::subtitleText() const { return subtitle_->text(); }
// Asks isHidden and not isVisible, so the answer is right even while the whole view is off screen.
bool BinocularFieldView::badgeShown() const { return !badge_->isHidden(); }

void BinocularFieldView::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(s.colors.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0), 1));
  p.setBrush(s.colors.dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (auto* d = findChild<QWidget*>(QStringLiteral("eyeDivider"))) p.fillRect(d->geometry(), s.colors.dark ? QColor(0x33, 0x41, 0x55) : QColor(0xE2, 0xE8, 0xF0));
}

ChoiceChip::ChoiceChip(QString text, QString subtitle, QString badge, QWidget* parent)
    : QAbstractButton(parent), subtitle_(std::move(subtitle)), badge_(std::move(badge)) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setAccent(std::optional<QColor> accent) {
  accent_ = std::move(accent);
  update();
}

void ChoiceChip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  updateGeometry();
  update();
}

QSize ChoiceChip::sizeHint() const {
  // Measured in the bold weight of a selected chip even when it is not selected, so choosing a
  // chip does not widen it and push its neighbours.
  const QFontMetrics title(kit::kitFont(13, 700));
  double w = title.horizontalAdvance(text());
  // The 14 px are the 6 px gap before the badge and the 8 px of padding in its box, as paintEvent
  // draws them.
  if (!badge_.isEmpty()) w += QFontMetrics(kit::kitFont(10, 700)).horizontalAdvance(badge_) + 14;
  int h = title.height() + 14;
  if (!subtitle_.isEmpty()) {
    const QFontMetrics sub(kit::kitFont(11));
    w = std::max<double>(w, sub.horizontalAdvance(subtitle_));
    h += sub.height() + 2;
  }
  // The 28 px are the 14 px margins left and right: a title 60 px wide with a 20 px badge gives 60
  // + 34 + 28 = 122.
  return QSize(static_cast<int>(w) + 28, h);
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  const QColor accent = accent_.value_or(s.colors.primary);
  // A chosen chip that is locked (after a submission) keeps its fill and text, its border thins.
  const bool locked = selected_ && !isEnabled();
  p.setPen(QPen(selected_ ? (locked ? kit::withAlpha(accent, 0.45) : accent) : (s.colors.dark ? QColor(0x47, 0x55, 0x69) : QColor(0xCB, 0xD5, 0xE1)),
                selected_ && !locked ? 1.6 : 1));
  // Blended over the card colour, because readableOn below needs the colour the text really sits
  // on. Hover changes only a chip that is not selected.
  const QColor fill = selected_ ? kit::blendOver(tint(accent, s.colors.dark ? 0.22 : 0.10), s.colors.card)
                                : (underMouse() ? s.colors.subtle : s.colors.card);
  p.setBrush(fill);
  // A chip without a subtitle becomes a pill, its radius being half its height; a two-line chip
  // gets 10 px corners.
  p.drawRoundedRect(r, subtitle_.isEmpty() ? r.height() / 2 : 10, subtitle_.isEmpty() ? r.height() / 2 : 10);
  const QFont titleFont = kit::kitFont(13, selected_ ? 700 : 500);
  const QFontMetricsF fm(titleFont);
  // Read on the tinted fill the chip is drawn with, as every text: 4.5:1.
  const QColor textColor = selected_ ? kit::readableOn(accent, fill) : (isEnabled() ? s.colors.text : s.colors.textFaint);
  p.setFont(titleFont);
  p.setPen(textColor);
  const double top = 7;
  p.drawText(QPointF(14, top + fm.ascent()), text());
  if (!badge_.isEmpty()) {
    const QFont bf = kit::kitFont(10, 700);
    const double x = 14 + fm.horizontalAdvance(text()) + 6;
    const QFontMetricsF bm(bf);
    const QRectF box(x, top + 1, bm.horizontalAdvance(badge_) + 8, fm.height() - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(s.colors.danger, 0.14));
    p.drawRoundedRect(box, 4, 4);
    p.setFont(bf);
    // The badge has a ground of its own, its tint over the chip's fill, so its text is checked
    // against that mixture.
    p.setPen(kit::readableOn(s.colors.danger, kit::blendOver(tint(s.colors.danger, 0.14), fill)));
    p.drawText(box, Qt::AlignCenter, badge_);
  }
  if (!subtitle_.isEmpty()) {
    const QFont sf = kit::kitFont(11);
    p.setFont(sf);
    p.setPen(kit::readableOn(s.colors.textCaption, fill));
    p.drawText(QPointF(14, top + fm.height() + 2 + QFontMetricsF(sf).ascent()), subtitle_);
  }
}

SectionBox::SectionBox(QColor accent, QString title, QString body, QWidget* parent) : QWidget(parent), accent_(std::move(accent)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(6);
  title_ = makeColoredLabel(title, 13, 700, accent_, this, true, [a = accent_](bool dark) { return sectionFill(a, dark); });
  v->addWidget(title_);
  body_ = makeLabel(body, 12.5, 400, this);
  // An empty body is hidden, so the layout reserves neither a line nor the spacing for it; setBody
  // keeps the same rule.
  body_->setVisible(!body.isEmpty());
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(body_);
}

QString SectionBox::title() const { return title_->text(); }
QString SectionBox::body() const { return body_->text(); }

void SectionBox::setBody(const QString& body) {
  body_->setText(body);
  body_->setVisible(!body.isEmpty());
}

void SectionBox::paintEvent(QPaintEvent*) {
  const bool dark = kit::isDark(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(tint(accent_, dark ? 0.45 : 0.30), 1));
  // The fill is translucent, so the parent's background shows through and affects the shade seen.
  p.setBrush(sectionFill(accent_, dark));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace hz::neurolab::ui
