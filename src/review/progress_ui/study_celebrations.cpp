/*
 * Turns a study event into a modal celebration painted by hand over the window.
 * CelebrationSpec::of picks the colours, icon and texts; CelebrationRoute puts them on a
 * CelebrationCard or, for a league promotion, a PromotionCard, and closes when the card emits
 * closeRequested. A card runs one animation from 0 to 1 whose value feeds paintFrame, and frame()
 * renders the same picture into an image. showCelebration opens the route and completes on its
 * result, while holdCelebrationsWhileBusy makes the queue wait for typing and other overlays.
 */
#include "review/progress_ui/study_celebrations.h"

#include "kit/core/app_colors.h"
#include "kit/core/kit_style.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"
#include "review/progress/study_catalogue.h"
#include "review/progress/study_celebration_queue.h"
#include "review/progress_ui/progress_paint.h"
#include "review/progress_ui/typing_watch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace hz::review::ui {

namespace {

// Half a turn in radians, so kTurn / 2 below is 90°, the angle at which a badge is seen edge-on.
constexpr double kTurn = std::numbers::pi;
// Room around a cached badge for its rim and the shadow below it.
constexpr double kBadgeMargin = 12;
// The medal text: large enough to read on the medal's mid colours.
constexpr double kMedalTextPx = 18;

// Maps the stretch a..b of a timeline to 0..1 and clamps outside it, so phases can overlap on one
// clock: seg(0.56, 0.42, 0.7) is 0.5. a and b must differ, as their difference is the divisor.
double seg(double t, double a, double b) { return std::clamp((t - a) / (b - a), 0.0, 1.0); }

QFont cfont(double px, int weight) { return kit::kitFont(kit::FontSpec{px, weight}); }

// Text on one of the celebration colours: white, as the look has it, where white reads by `min`
// on every part of the fill it stands on; else the deep colour, darkened until it reads there.
QColor textOnFill(const QColor& lightest, const QColor& darkest, const QColor& deep, double min) {
  // White is weakest on the lightest part of the fill and a dark text on the darkest, so each
  // candidate is measured against its own worst case.
  const QColor white(Qt::white);
  if (kit::contrastRatio(white, lightest) >= min) return white;
  float h = 0, s = 0, l = 0, a = 0;
  deep.getHslF(&h, &s, &l, &a);
  // getHslF reports hue -1 for a grey. Zero keeps the hue in range, and without saturation it does
  // not change the colour.
  h = std::max(h, 0.0f);
  QColor dark = deep;
  // Takes 0.02 off the lightness per pass and so ends at black at the latest.
  while (l > 0 && kit::contrastRatio(dark, darkest) < min) {
    l = std::max(l - 0.02f, 0.0f);
    dark = QColor::fromHslF(h, s, l);
  }
  // Even black can miss `min` on a dark fill; then the text with the higher contrast wins, a tie
  // going to the dark one.
  return kit::contrastRatio(dark, darkest) >= kit::contrastRatio(white, lightest) ? dark : white;
}

// Draws in units of its own around c, with a disc 104 across, so that `scale` moves shadow, icon
// and text together. A scale above 1 draws the medal larger than its resting size, which the
// elastic spring makes use of.
void paintMedal(QPainter& p, const QPointF& c, double scale, const CelebrationSpec& s) {
  p.save();
  p.translate(c);
  p.scale(scale, scale);
  const QRectF circle(-52, -52, 104, 104);
  QColor shadow = s.deep;
  shadow.setAlphaF(0.5f);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  // Painted before the opaque disc and 6 units lower, so only its lower rim shows.
  p.drawEllipse(circle.translated(0, 6));
  QLinearGradient g(circle.topLeft(), circle.bottomRight());
  g.setColorAt(0, s.primary);
  g.setColorAt(1, s.deep);
  p.setBrush(g);
  p.drawEllipse(circle);
  paintStudyIcon(p, s.icon, QRectF(-20, -34, 40, 40), Qt::white);
  p.setFont(cfont(kMedalTextPx, 900));
  p.setPen(medalTextColor(s));
  p.drawText(QRectF(-50, 8, 100, 26), Qt::AlignCenter, s.medalText);
  p.restore();
}

// A pressed face sinks by the same 4 px by which the base stands out below it. Bar and label both
// ask here, so they move together.
QRectF chunkyFace(const QRectF& r, bool pressed) { return pressed ? r.translated(0, 4) : r; }

void paintChunkyBar(QPainter& p, const QRectF& r, const QColor& primary, const QColor& deep, bool pressed) {
  p.setPen(Qt::NoPen);
  // The sunken face covers exactly the place of the base, so a pressed bar leaves the base out.
  if (!pressed) {
    p.setBrush(deep);
    p.drawRoundedRect(r.translated(0, 4), 14, 14);
  }
  p.setBrush(primary);
  p.drawRoundedRect(chunkyFace(r, pressed), 14, 14);
}

// Separate from the bar because PromotionCard keeps the bar in a cached image and draws the label
// anew each frame.
void paintChunkyLabel(QPainter& p, const QRectF& r, const QString& label, const QColor& primary, const QColor& deep, bool pressed) {
  p.setFont(cfont(16, 800));
  p.setPen(chunkyLabelColor(primary, deep));
  p.drawText(chunkyFace(r, pressed), Qt::AlignCenter, label);
}

void paintChunky(QPainter& p, const QRectF& r, const QString& label, const QColor& primary, const QColor& deep, bool pressed) {
  paintChunkyBar(p, r, primary, deep, pressed);
  paintChunkyLabel(p, r, label, primary, deep, pressed);
}

// The league line over the promotion's texts, in the new league's colour made to read on the card.
QColor leagueLineColor(const StudyLeague& to, bool dark) {
  // Starts from the league's bright colour on the dark card and its dark colour on the white one.
  // The second argument repeats the card fill painted in PromotionCard::layer, so the two must be
  // changed together.
  return kit::readableOn(dark ? QColor(to.color) : QColor(to.darkColor), dark ? QColor(0xFF1E2230u) : QColor(Qt::white));
}

}  // namespace

// Takes primary to be the lighter of the two colours: white is tested on the 45 % mix, a dark text
// on the 75 % mix.
QColor medalTextColor(const CelebrationSpec& s) {
  // The text sits across the middle of the medal's diagonal gradient, from about 45 % to 75 %.
  // Large text (18 px, heaviest) reads from 3:1.
  return textOnFill(kit::AppColors::lerp(s.primary, s.deep, 0.45), kit::AppColors::lerp(s.primary, s.deep, 0.75), s.deep, 3.0);
}

// The face is one flat colour, so primary serves as both lightest and darkest. The label is
// smaller than large text, hence 4.5 instead of the medal's 3.
QColor chunkyLabelColor(const QColor& primary, const QColor& deep) { return textOnFill(primary, primary, deep, 4.5); }

// The braced lists follow the field order of CelebrationSpec: primary, deep, icon, medalText,
// title, body, button. Swapping two of the text fields there would still compile and put the texts
// in the wrong places. A kind without a case comes out with invalid colours and empty texts.
CelebrationSpec CelebrationSpec::of(const StudyEvent& e) {
  using K = StudyEvent::Kind;
  CelebrationSpec s;
  switch (e.kind) {
    // A streak of 1 gets the texts for a first day; from 2 on the title gives the count.
    case K::StreakExtended:
      s = {QColor(0xFF9F1C), QColor(0xE85D04), QStringLiteral("local_fire_department"), QString::number(e.streak),
           e.streak > 1 ? QStringLiteral("连续学习 %1 天！").arg(e.streak) : QStringLiteral("今日打卡成功"),
           e.streak > 1 ? QStringLiteral("保持住！每连续 7 天还能获得一张连续保护卡")
                        : QStringLiteral("打开衡知册就算打卡，明天继续，火苗就会越烧越旺"),
           QStringLiteral("继续学习")};
      break;
    case K::FreezeEarned:
      s = {QColor(0x7DD3FC), QColor(0x0284C7), QStringLiteral("ac_unit"), QStringLiteral("+1"), QStringLiteral("获得一张连续保护卡"),
           QStringLiteral("哪天忘了打开，它会自动帮你保住连续天数（现有 %1 张，最多 2 张）").arg(e.freezes), QStringLiteral("继续")};
      break;
    case K::FreezeUsed:
      // Each arg() fills the lowest numbered marker left, so the missed days go to %1 and the
      // saved streak to %2.
      s = {QColor(0x7DD3FC), QColor(0x0284C7), QStringLiteral("ac_unit"), QString::number(e.streak), QStringLiteral("保护卡生效"),
           QStringLiteral("你错过了 %1 天，保护卡帮你保住了 %2 天的连续记录").arg(e.days).arg(e.streak), QStringLiteral("继续")};
      break;
    case K::GoalReached:
      // U+2032 is the prime sign, used for minutes: a goal of 30 shows as 30′.
      s = {QColor(0x58CC02), QColor(0x3B8A00), QStringLiteral("flag"), QString::number(e.goalMinutes) + QChar(0x2032),
           QStringLiteral("今日目标达成！"),
           QStringLiteral("已学满 %1 分钟，经验 +20。连续 7 天达成就是一个完美周").arg(e.goalMinutes), QStringLiteral("继续")};
      break;
    case K::AchievementUnlocked: {
      // An id that does not parse still gives a card: the look of tier 1, a general icon, the raw
      // id in the title and no body, for which sizeHint picks the lower height.
      const auto parsed = parseAchievement(e.achievementId);
      const AchievementTier& tier = tierAt(parsed ? parsed->tier : 1);
      s.primary = QColor(tier.color);
      s.deep = QColor(tier.darkColor);
      s.icon = parsed ? parsed->category->icon : QStringLiteral("emoji_events");
      s.medalText = tier.name;
      s.title = QStringLiteral("解锁成就「%1·%2」").arg(parsed ? parsed->category->title : e.achievementId).arg(tier.name);
      // Tiers count from 1 and thresholds from 0: tier 2 shows thresholds[1], followed by the
      // category's unit.
      if (parsed)
        s.body = QStringLiteral("%1 %2").arg(parsed->category->thresholds[static_cast<size_t>(parsed->tier - 1)]).arg(parsed->category->unit);
      s.button = QStringLiteral("太棒了");
      break;
    }
    case K::LeaguePromoted: {
      const StudyLeague& l = leagueById(e.leagueId);
      s = {QColor(l.color), QColor(l.darkColor), QStringLiteral("shield"), l.name, QStringLiteral("晋级「%1」段位！").arg(l.name),
           QStringLiteral("继续学习，冲击下一个段位"), QStringLiteral("领取")};
      break;
    }
  }
  return s;
}

// ---- the card

CelebrationCard::CelebrationCard(CelebrationSpec spec, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), anim_(new QVariantAnimation(this)) {
  // The animation is a child of the card and starts at construction, not when the card is first
  // shown. Its signal is what moves v_, and each step asks for a repaint.
  setObjectName(QStringLiteral("celebrationCard"));
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(1400);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    v_ = v.toDouble();
    update();
  });
  anim_->start();
}

// Without a body the card is 50 px lower. paintFrame, frame, buttonRect and the route's layout
// take the height from here, so painting and hit testing agree.
QSize CelebrationCard::sizeHint() const { return {360, spec_.body.isEmpty() ? 300 : 350}; }

// For a card 360 wide with a body this is x 24, y 350 - 24 - 54 = 272, 312 by 50. The 54 is the
// face of 50 plus the 4 px of base below it, which leaves 24 px under the button.
QRectF CelebrationCard::buttonRect() const {
  const double h = sizeHint().height();
  return QRectF(24, h - 24 - 54, width() - 48, 50);
}

// Depends on v, the pressed state, the width and the theme but changes nothing, so paintEvent and
// frame() give the same picture. It paints from back to front: glow, panel, burst, medal, texts,
// button.
void CelebrationCard::paintFrame(QPainter& p, double v) const {
  const bool dark = kit::styleFor(this).colors.dark;
  const QRectF r(0, 0, width(), sizeHint().height());
  p.setRenderHint(QPainter::Antialiasing);
  QColor glow = spec_.primary;
  glow.setAlphaF(0.35f);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawRoundedRect(r.adjusted(10, 16, -10, 6), 26, 26);
  p.setBrush(dark ? QColor(0xFF1E2230u) : QColor(Qt::white));
  p.drawRoundedRect(r, 26, 26);
  const QPointF centre(r.center().x(), 20 + 75);
  paintBurst(p, centre, v, spec_.primary);
  // The medal's spring is done at v = 1 / 1.6 = 0.625, about 875 ms into the 1400, while the burst
  // runs to the end.
  paintMedal(p, centre, elasticOut(std::min(1.6 * v, 1.0)), spec_);
  p.setFont(cfont(20, 800));
  p.setPen(dark ? QColor(Qt::white) : QColor(0xFF111827u));
  p.drawText(QRectF(16, 176, r.width() - 32, 30), Qt::AlignCenter, spec_.title);
  if (!spec_.body.isEmpty()) {
    p.setFont(cfont(13.5, 400));
    p.setPen(dark ? QColor(255, 255, 255, 170) : QColor(0xFF4B5563u));
    p.drawText(QRectF(24, 210, r.width() - 48, 50), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, spec_.body);
  }
  paintChunky(p, buttonRect(), spec_.button, spec_.primary, spec_.deep, pressed_);
}

// One image pixel per logical pixel on a transparent ground, so the corners outside the rounded
// panel stay clear. The width is the widget's current one, so size the card first.
QImage CelebrationCard::frame(double v) const {
  QImage img(QSize(width(), sizeHint().height()), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintFrame(p, v);
  return img;
}

void CelebrationCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFrame(p, v_);
}

void CelebrationCard::mousePressEvent(QMouseEvent* e) {
  pressed_ = buttonRect().contains(e->position());
  update();
}

// A click counts only when it began and ended on the button, so dragging off it cancels. The
// signal goes out last, after the state is reset, because its receiver closes the route that owns
// this card.
void CelebrationCard::mouseReleaseEvent(QMouseEvent* e) {
  const bool hit = pressed_ && buttonRect().contains(e->position());
  pressed_ = false;
  update();
  if (hit) Q_EMIT closeRequested();
}

// ---- the promotion

PromotionCard::PromotionCard(StudyEvent event, CelebrationSpec spec, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), anim_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("promotionCard"));
  // The event names only the new league; the old one is taken to be its neighbour below, so index
  // 2 gives studyLeagues()[1]. At index 0 or less the first league stands in.
  const int index = leagueIndex(event.leagueId);
  to_ = leagueById(event.leagueId).id;
  from_ = index > 0 ? studyLeagues()[static_cast<size_t>(index - 1)].id : studyLeagues().front().id;
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(2400);
  // Goes through setValue rather than writing t_, so that a running animation sets the cue flags
  // just as a direct call does.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toDouble()); });
  anim_->start();
}

// The flags latch: once set they stay, even if t goes back. Comparing with >= catches a cue whose
// exact value falls between two frames. In the 2400 ms run they come at 1008 ms and 1344 ms, the
// first being the moment paintFrame swaps the badges.
void PromotionCard::setValue(double t) {
  t_ = t;
  if (t_ >= 0.42) flip_ = true;
  if (t_ >= 0.56) fanfare_ = true;
  update();
}

// The button's place once the card has come to rest. In a window of 1000 by 800 the card is 340
// wide with its top at 400 - 210 + 228 = 418, so the button lies at x 350, y 528, 300 by 50.
// paintFrame, layer and paintCardTexts repeat these offsets and must change with them.
QRectF PromotionCard::buttonRect(const QSize& size) const {
  const double w = std::min(size.width() - 48.0, 340.0);
  const double top = size.height() / 2.0 - 210 + 220 + 8;
  return QRectF((size.width() - w) / 2 + 20, top + 110, w - 40, 50);
}

// The rays, the two badges and the text card do not change from frame to frame: each is drawn once
// into an image and each frame places, turns and fades the images. Drawn anew, their many large
// fills were each split across the painter's worker threads, and the wake-ups cost more than the
// painting.
const QImage& PromotionCard::layer(Layer which, double width, bool dark, qreal dpr) const {
  const int key = static_cast<int>(which);
  // Only the card depends on the width; the other layers put 0 in the key, so a resize does not
  // redraw them.
  const LayerKey want{dark, dpr, which == Layer::Card ? width : 0};
  auto it = layers_.find(key);
  if (it != layers_.end() && it->second.key == want) return it->second.image;
  const StudyLeague& to = leagueById(to_);
  const StudyLeague& from = leagueById(from_);
  QSizeF box;
  switch (which) {
    case Layer::Rays: box = QSizeF(240, 240); break;
    case Layer::FromBadge:
    case Layer::ToBadge: box = QSizeF(132 + 2 * kBadgeMargin, 132 + 2 * kBadgeMargin); break;
    case Layer::Card: box = QSizeF(width, 184); break;
  }
  // Badges are drawn at twice the scale: the flip's elastic swell enlarges them by up to a fifth.
  const qreal scale = dpr * (which == Layer::FromBadge || which == Layer::ToBadge ? 2 : 1);
  QImage img((box * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, painting here and drawImage later both use logical units: at dpr 1 a badge
  // box of 156 has 312 pixels a side but still draws 156 wide.
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case Layer::Rays: paintRays(p, QRectF(QPointF(0, 0), box), QColor(to.color)); break;
    case Layer::FromBadge: paintLeagueBadge(p, from, QRectF(kBadgeMargin, kBadgeMargin, 132, 132), false); break;
    case Layer::ToBadge: paintLeagueBadge(p, to, QRectF(kBadgeMargin, kBadgeMargin, 132, 132), false); break;
    case Layer::Card: {
      // Only the fills: the texts are drawn over the image each frame.
      const QRectF card(0, 0, width, 180);
      p.setPen(Qt::NoPen);
      p.setBrush(dark ? QColor(0xFF1E2230u) : QColor(Qt::white));
      p.drawRoundedRect(card, 24, 24);
      paintChunkyBar(p, QRectF(20, 110, width - 40, 50), QColor(to.color), QColor(to.darkColor), false);
      break;
    }
  }
  // The painter has to let go of the image before the image is moved into the cache.
  p.end();
  // One slot per layer: a new theme, pixel ratio or width replaces the old image instead of adding
  // one. The returned reference is good until that slot is drawn again.
  auto& slot = layers_[key];
  slot.key = want;
  slot.image = std::move(img);
  return slot.image;
}

// Runs on one clock: the old badge wobbles until 0.3 and turns edge-on by 0.42, the new one opens
// until 0.62, and the card rises until 0.85. The rays fade in from 0.42 to 0.7, and the confetti
// runs from 0.45 to the end, painted over all else.
void PromotionCard::paintFrame(QPainter& p, const QSize& size, double t) const {
  const bool dark = kit::styleFor(this).colors.dark;
  // The ratio of whatever is painted on, as frame() paints into an image rather than the widget.
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF all(QPointF(0, 0), QSizeF(size));
  const double top = size.height() / 2.0 - 210;
  const QPointF badgeCentre(size.width() / 2.0, top + 110);
  if (const double o = seg(t, 0.42, 0.7); o > 0) {
    p.save();
    p.setOpacity(o);
    p.translate(badgeCentre);
    // 108° over the whole run, tied to t and not to the fade, so the rays are already turning when
    // they appear.
    p.rotate(t * 0.6 * 180);
    p.drawImage(QPointF(-120, -120), layer(Layer::Rays, 0, dark, dpr));
    p.restore();
  }
  double z = 0, y = 0, s = 1;
  // At 0.42 y has reached kTurn / 2 and the badge has no visible width, which hides the change of
  // image; the new badge starts from the same angle.
  const bool flipped = t >= 0.42;
  if (!flipped) {
    const double w = seg(t, 0, 0.3);
    // Two full sine swings that die out as w nears 1. The swing is below 0.08 radians, about 4.6°.
    z = std::sin(4 * kTurn * w) * 0.08 * (1 - w);
    y = seg(t, 0.3, 0.42) * kTurn / 2;
    s = 1 - 0.2 * seg(t, 0.3, 0.42);
  } else {
    const double f = seg(t, 0.42, 0.62);
    // easeOutBack passes 1 before it settles, so y dips below 0 and the badge turns a little too
    // far before it faces front.
    y = (1 - easeOutBack(f)) * kTurn / 2;
    // Settles at 0.7 + 0.5 = 1.2, so the new badge rests larger than the old one stood.
    s = 0.7 + 0.5 * elasticOut(f);
  }
  // Scaled, turned about the vertical axis (seen with a perspective of 0.0015), then about
  // the viewing axis, then placed at the centre.
  const QTransform scale = QTransform::fromScale(s, s);
  // The third entry is the perspective: a point at x is divided by 1 - 0.0015 · sin(y) · x, so one
  // side of the badge grows while the other shrinks.
  const QTransform turnY(std::cos(y), 0, -0.0015 * std::sin(y), 0, 1, 0, 0, 0, 1);
  QTransform turnZ;
  turnZ.rotateRadians(z);
  const QTransform place = QTransform::fromTranslate(badgeCentre.x(), badgeCentre.y());
  p.save();
  // QTransform products apply from left to right, so this order is the one described above. The
  // `true` combines the result with the painter's present transform instead of replacing it.
  p.setTransform(scale * turnY * turnZ * place, true);
  // Half the badge plus its margin is 78, which puts the badge's middle on the origin it turns
  // about.
  p.drawImage(QPointF(-66 - kBadgeMargin, -66 - kBadgeMargin), layer(flipped ? Layer::ToBadge : Layer::FromBadge, 0, dark, dpr));
  p.restore();
  const double c = seg(t, 0.62, 0.85);
  if (c > 0) {
    const double w = std::min(size.width() - 48.0, 340.0);
    p.save();
    p.setOpacity(c);
    // Rises 16 px while it fades in: 8 px too low at c = 0.5, and at c = 1 exactly where
    // buttonRect expects it.
    p.translate((size.width() - w) / 2, top + 228 + (1 - c) * 16);
    p.drawImage(QPointF(0, 0), layer(Layer::Card, w, dark, dpr));
    paintCardTexts(p, w, dark);
    p.restore();
  }
  paintConfetti(p, all, seg(t, 0.45, 1.0));
}

// Works in the card's own coordinates and relies on the caller's translation and opacity to move
// and fade along with the cached fills. The label is drawn unpressed, like the bar in that image.
void PromotionCard::paintCardTexts(QPainter& p, double width, bool dark) const {
  const StudyLeague& to = leagueById(to_);
  const StudyLeague& from = leagueById(from_);
  p.setFont(cfont(13, 700));
  p.setPen(leagueLineColor(to, dark));
  p.drawText(QRectF(0, 14, width, 20), Qt::AlignCenter, from.name + QStringLiteral(" → ") + to.name);
  p.setFont(cfont(20, 900));
  p.setPen(dark ? QColor(Qt::white) : QColor(0xFF111827u));
  p.drawText(QRectF(0, 38, width, 30), Qt::AlignCenter, spec_.title);
  p.setFont(cfont(13, 400));
  p.setPen(dark ? QColor(255, 255, 255, 170) : QColor(0xFF4B5563u));
  p.drawText(QRectF(0, 72, width, 22), Qt::AlignCenter, spec_.body);
  paintChunkyLabel(p, QRectF(20, 110, width - 40, 50), spec_.button, QColor(to.color), QColor(to.darkColor), false);
}

QImage PromotionCard::frame(const QSize& size, double t) const {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintFrame(p, size, t);
  return img;
}

void PromotionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFrame(p, size(), t_);
}

// 0.85 of the run is 2040 ms; until then a tap does nothing, as the button is still moving and
// partly transparent.
void PromotionCard::mouseReleaseEvent(QMouseEvent* e) {
  // The button takes taps once the card has fully risen (t = 0.85).
  if (t_ >= 0.85 && buttonRect(size()).contains(e->position())) Q_EMIT closeRequested();
}

// ---- the route

CelebrationRoute::CelebrationRoute(QWidget* anyWidgetOfWindow, const StudyEvent& event)
    : kit::GlassRoute(anyWidgetOfWindow,
                      Options{QColor(0, 0, 0, event.kind == StudyEvent::Kind::LeaguePromoted ? 179 : 140),
                              event.kind != StudyEvent::Kind::LeaguePromoted, 260, QStringLiteral("庆祝")}),
      promotion_(event.kind == StudyEvent::Kind::LeaguePromoted) {
  setObjectName(QStringLiteral("celebrationRoute"));
  const CelebrationSpec spec = CelebrationSpec::of(event);
  QWidget* layer = nullptr;
  if (promotion_) {
    auto* card = new PromotionCard(event, spec, this);
    connect(card, &PromotionCard::closeRequested, this, [this] { close(); });
    layer = card;
  } else {
    auto* card = new CelebrationCard(spec, this);
    connect(card, &CelebrationCard::closeRequested, this, [this] { close(); });
    layer = card;
  }
  // Either card becomes the route's one content layer. promotion_ is kept because layoutContent
  // places the two differently.
  setContentLayer(layer);
}

void CelebrationRoute::layoutContent() {
  QWidget* layer = contentLayer();
  if (!layer) return;
  // The promotion fills the whole route: its confetti spreads over all of it, and buttonRect is
  // worked out from that size.
  if (promotion_) {
    layer->setGeometry(rect());
    return;
  }
  // Keeps 24 px free on both sides in a narrow window: a width of 320 gives a card of 272, and
  // from 408 up it stays at 360.
  const int w = std::min(width() - 48, 360);
  const int h = layer->sizeHint().height();
  layer->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// Fades and grows the snapshot about its middle, from 0.92 to full size, hence the move to the
// centre and back around the scaling. Opening and closing share the curve.
void CelebrationRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  (void)closing;
  const QRect r = contentRect();
  const double scale = 0.92 + 0.08 * easeOutBack(t);
  p.setOpacity(t);
  p.translate(r.center());
  p.scale(scale, scale);
  p.translate(-r.center());
  p.drawPixmap(r.topLeft(), snapshot);
}

namespace {

// Tells when an overlay of the window went (a child of the overlays' host left it).
class OverlayGoneWatch : public QObject {
 public:
  OverlayGoneWatch(QWidget* host, std::function<void()> gone, QObject* parent)
      : QObject(parent), gone_(std::move(gone)) {
    host->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Any child leaving the host counts, and the callback is not told whether another overlay is
    // still open.
    if (event->type() == QEvent::ChildRemoved && gone_) {
      // After the removal has settled: the route is out of the host's children by then.
      QPointer<OverlayGoneWatch> self(this);
      QMetaObject::invokeMethod(this, [self] {
        if (self && self->gone_) self->gone_();
      }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> gone_;
};

}  // namespace

// Two watches owned by `root` call resume when typing ends or an overlay leaves, and the hold asks
// for the state afresh at each call. Queue, watch and window are held through QPointer because
// none of them keeps the others alive.
void holdCelebrationsWhileBusy(StudyCelebrationQueue& queue, QWidget* root) {
  if (!root) return;
  QPointer<StudyCelebrationQueue> q(&queue);
  auto resume = [q] {
    if (q) q->resume();
  };
  auto* typing = new TypingWatch(root, resume, root);
  new OverlayGoneWatch(kit::overlayHost(root), resume, root);
  QPointer<TypingWatch> watch(typing);
  QPointer<QWidget> window(root);
  // Once both the watch and the window are gone this gives false, so a longer-lived queue is not
  // held for good.
  queue.setHold([watch, window] { return (watch && watch->isTyping()) || (window && kit::GlassRoute::topRoute(window)); });
}

// The event is taken by value, so the coroutine keeps its own copy across the wait. Without a
// context it completes at once and shows nothing.
base::Task<> showCelebration(QWidget* context, StudyEvent event) {
  if (!context) co_return;
  QPointer<CelebrationRoute> route = new CelebrationRoute(context, event);
  route->open();
  base::Task<std::optional<QVariant>> closing = route->result();
  // The route is not touched after this wait, as it may be gone once it has closed.
  co_await std::move(closing);
}

}  // namespace hz::review::ui
