/*
 * Builds the study archives page from two widgets: the page owns the data, the callbacks and the
 * dialogs, while the view inside the scroll area lays out, paints and hit-tests the cards. New
 * archives from loading, syncing, a goal change or the tracker go through take(), which stores a
 * copy and gives the view a pointer to it. The view computes its card rectangles in relayout(),
 * and painting and mouse handling both read them, so what is drawn and what reacts stay aligned.
 * Clicks travel back to the page, which opens a dialog and awaits its result in a coroutine.
 */
#include "review/progress_ui/study_archives_page.h"

#include "engine/ui/navigator.h"
#include "kit/core/app_colors.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/page_header.h"
#include "kit/ui/widget_style.h"
#include "review/progress_ui/progress_paint.h"

#include <QAbstractButton>

#include <algorithm>
#include <vector>
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace hz::review::ui {

namespace {

constexpr double kMargin = 16;
constexpr double kGap = 14;
// Used for the height of the achievements card and in achievementRowRect(), so the card grows with
// its rows.
constexpr double kRowH = 68;
constexpr double kMaxColumn = 720;

QColor grey(bool dark) { return dark ? QColor(255, 255, 255, 150) : QColor(0xFF6B7280u); }
QColor textColor(bool dark) { return dark ? QColor(Qt::white) : QColor(0xFF111827u); }
// Replaces the alpha, so a colour that was already translucent does not become fainter by its old
// factor.
QColor withA(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}
QFont pfont(double px, int weight) { return kit::kitFont(kit::FontSpec{px, weight}); }

void drawLabel(QPainter& p, const QRectF& r, const QString& s, double px, int weight, const QColor& c, int flags = Qt::AlignLeft | Qt::AlignVCenter) {
  p.setFont(pfont(px, weight));
  p.setPen(c);
  p.drawText(r, flags, s);
}

void bar(QPainter& p, const QRectF& r, double progress, const QColor& track, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(track);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  if (progress <= 0) return;
  p.setBrush(fill);
  // The fill is never narrower than the bar is high, or its round ends would collapse: in a bar
  // 200 wide and 12 high, 2% is drawn 12 wide and not 4. Progress above 1 is cut to the track's
  // width.
  p.drawRoundedRect(QRectF(r.left(), r.top(), std::max(r.height(), r.width() * std::min(progress, 1.0)), r.height()),
                    r.height() / 2, r.height() / 2);
}

// A plain push area with a label, for the dialogs' choices.
class ChoiceButton : public QAbstractButton {
 public:
  ChoiceButton(QString left, QString right, bool chosen, QWidget* parent = nullptr)
      : QAbstractButton(parent), left_(std::move(left)), right_(std::move(right)), chosen_(chosen) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
  }
  QSize sizeHint() const override { return {300, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QColor primary = s.colors.primary;
    const QRectF r = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(QPen(chosen_ ? primary : withA(grey(s.colors.dark), 0.25), 1));
    p.setBrush(chosen_ ? withA(primary, 0.12) : QColor(Qt::transparent));
    p.drawRoundedRect(r, 12, 12);
    drawLabel(p, r.adjusted(14, 0, -14, 0), left_, 14, 700, s.colors.text);
    drawLabel(p, r.adjusted(14, 0, -14, 0), right_, 13, 500, chosen_ ? kit::readableTextOn(this, primary, withA(primary, 0.12)) : s.colors.text,
         Qt::AlignRight | Qt::AlignVCenter);
  }

 private:
  QString left_, right_;
  bool chosen_;
};

class ShareButton : public QAbstractButton {
 public:
  explicit ShareButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("复制学习档案"));
    setObjectName(QStringLiteral("shareReport"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintStudyIcon(p, QStringLiteral("ios_share"), QRectF(8, 8, 24, 24), kit::styleFor(this).colors.text);
  }
};

const QStringList kWeekdays = {"一", "二", "三", "四", "五", "六", "日"};

}  // namespace

// A league named by the server takes precedence; the XP decides only while none is stored.
const StudyLeague& currentLeague(const StudyArchiveData& a) {
  return a.stored().serverLeague.isEmpty() ? leagueForXp(a.xp()) : leagueById(a.stored().serverLeague);
}

double leagueProgress(const StudyArchiveData& a) {
  const StudyLeague& cur = currentLeague(a);
  const StudyLeague* next = nextLeagueForXp(a.xp());
  if (!next) return 1;
  // The next league follows from the XP but the current one may come from the server, so the span
  // can be zero or negative; that case answers 0 and avoids the division. With floors of 100 and
  // 300 and 150 XP, the result is 50 / 200 = 0.25.
  const double span = next->minXp - cur.minXp;
  if (span <= 0) return 0;
  return std::clamp((a.xp() - cur.minXp) / span, 0.0, 1.0);
}

QString leagueFooter(const StudyArchiveData& a) {
  const StudyLeague* next = nextLeagueForXp(a.xp());
  if (!next) return QStringLiteral("已到最高段位，传奇！");
  return QStringLiteral("再得 %1 经验晋级「%2」").arg(next->minXp - a.xp()).arg(next->name);
}

TierProgress tierProgress(const StudyArchiveData& a, const AchievementCategory& c) {
  TierProgress t;
  t.level = a.levelFor(c);
  t.value = a.metricFor(c.id);
  const bool full = t.level >= 5;
  // The thresholds are indexed from 0 and levels from 1, so thresholds[level] is the next tier's
  // target. At level 5 that index would be past the end, hence the separate case for full.
  const int target = full ? c.thresholds[4] : c.thresholds[static_cast<size_t>(t.level)];
  const int base = t.level >= 1 ? c.thresholds[static_cast<size_t>(t.level - 1)] : 0;
  // Progress counts from the tier already reached, while the caption shows the whole value. With
  // thresholds 10 and 30, level 1 and a value of 15, the bar stands at 5 / 20 = 0.25 and the
  // caption reads 15 / 30. The clamp covers a value below the reached tier's threshold.
  t.progress = full ? 1.0 : std::clamp(double(t.value - base) / double(target - base), 0.0, 1.0);
  t.caption = full ? QStringLiteral("已满级 · %1 %2").arg(t.value).arg(c.unit)
                   : QStringLiteral("%1 / %2 %3").arg(t.value).arg(target).arg(c.unit);
  return t;
}

// ---- page

StudyArchivesPage::StudyArchivesPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("StudyArchivesPage"));
  auto* v = kit::pageColumn(this);
  auto* top = new QWidget(this);
  top->setFixedHeight(52);
  auto* h = new QHBoxLayout(top);
  h->setContentsMargins(16, 6, 8, 6);
  // Opened over 我的: its way back, as on the pages around it.
  auto* back = kit::pageBackButton(top, QStringLiteral("archivesBack"));
  back->setFont(pfont(24, 400));
  kit::followTextColor(back, [](const kit::KitStyle& s) { return s.colors.text; });
  connect(back, &QToolButton::clicked, this, [this] { engine::ui::Navigator::popIfTop(this); });
  h->addWidget(back);
  auto* title = new QLabel(QStringLiteral("学习档案"), top);
  title->setObjectName(QStringLiteral("pageTitle"));
  title->setFont(pfont(18, 700));
  kit::followTextColor(title, [](const kit::KitStyle& s) { return s.colors.dark ? QColor(Qt::white) : QColor(0xFF111827u); });
  h->addWidget(title);
  h->addStretch(1);
  share_ = new ShareButton(top);
  connect(share_, &QAbstractButton::clicked, this, &StudyArchivesPage::copyReport);
  h->addWidget(share_);
  v->addWidget(top);
  // The placeholder and the scroll area have the same stretch in the column, and only one of them
  // is shown at a time; take() swaps them when the first archive arrives.
  spinner_ = new QLabel(QStringLiteral("…"), this);
  static_cast<QLabel*>(spinner_)->setAlignment(Qt::AlignCenter);
  v->addWidget(spinner_, 1);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  view_ = new StudyArchivesView(*this);
  // The scroll area becomes the view's Qt parent and deletes it; the view's reference to the page
  // is separate from that ownership.
  scroll_->setWidget(view_);
  scroll_->hide();
  v->addWidget(scroll_, 1);
  kit::onThemeChange(this, [this] {
    update();
    view_->update();
  });
  // Subscribed before load() is spawned, so an archive change during loading is noticed. Both
  // callbacks are optional.
  if (deps_.followArchive) deps_.followArchive(this, [this](const StudyArchiveData& a) { take(a); });
  if (deps_.followReply) deps_.followReply(this, [this] { view_->update(); });
  // Comes last because load() calls take(), which uses the view, the placeholder and the scroll
  // area created above.
  work_.spawn(load());
}

StudyArchivesPage::~StudyArchivesPage() = default;

// The clock can be supplied through the callbacks, and the cards and the report take their day
// from here, so they agree on what today is.
QDate StudyArchivesPage::today() const { return (deps_.now ? deps_.now() : base::Timestamp::now()).localDate(); }

void StudyArchivesPage::take(const StudyArchiveData& archive) {
  // The view keeps a pointer into this member and no copy of its own. It therefore has to be
  // filled before setArchive(), and must not be emptied while the view still points to it.
  archive_ = archive;
  view_->setArchive(&*archive_);
  spinner_->hide();
  scroll_->show();
  view_->update();
}

base::Task<> StudyArchivesPage::load() {
  // The page can be closed while a task is awaited. The guarded pointer turns null then, and it is
  // tested after an await before members are touched.
  QPointer<StudyArchivesPage> self(this);
  // The local archive is shown first, without waiting, so the cards do not depend on the slower
  // steps below.
  if (deps_.loadLocal) take(deps_.loadLocal());
  if (deps_.scanAssets) {
    // The counts are an extra: if the scan fails, the old ones stay and loading goes on with the
    // report and the sync.
    try {
      base::Task<PageAssetCounts> scanning = deps_.scanAssets();
      const PageAssetCounts counts = co_await std::move(scanning);
      if (!self) co_return;
      counts_ = counts;
      view_->update();
    } catch (...) {
    }
  }
  if (deps_.refreshAndReport) {
    base::Task<> refreshing = deps_.refreshAndReport();
    co_await std::move(refreshing);
  }
  // The order of the two tests matters: deps_ belongs to the page and may be read only once self
  // is known to be alive.
  if (!self || !deps_.sync) co_return;
  base::Task<StudyArchiveData> syncing = deps_.sync();
  // Kept in a local first, so the result can be dropped without touching the page if that was
  // closed during the sync.
  const StudyArchiveData synced = co_await std::move(syncing);
  if (self) take(synced);
}

std::optional<QString> StudyArchivesPage::reportText() const {
  // Without an archive there is no text, and copyReport() then neither changes the clipboard nor
  // announces success.
  if (!archive_) return std::nullopt;
  const StudyArchiveData& a = *archive_;
  const QDate day = today();
  QString out;
  out += QStringLiteral("📊 衡知册 · 我的学习档案（%1）\n").arg(studyDateKey(day));
  out += QStringLiteral("🛡\uFE0F 段位：%1（%2 经验）\n").arg(currentLeague(a).name).arg(a.xp());
  out += QStringLiteral("🔥 连续学习 %1 天 · 最长 %2 天 · 累计 %3 天\n").arg(a.consecutiveDays(day)).arg(a.bestStreak()).arg(a.totalCheckinDays());
  // Minutes become hours with one decimal, so 90 minutes read as 1.5.
  out += QStringLiteral("⏱\uFE0F 累计学习 %1 小时 · 今天 %2 分钟\n")
             .arg(QString::number(static_cast<double>(a.totalFocusMinutes()) / 60.0, 'f', 1))
             .arg(a.todayFocusMinutes(day));
  out += QStringLiteral("🎯 达成每日目标 %1 天 · 完美周 %2 个\n").arg(a.goalDays()).arg(a.perfectWeeks());
  out += QStringLiteral("🏅 已解锁成就 %1 个\n").arg(a.stored().achievements.size());
  out += QStringLiteral("📚 思维导图 %1 张（%2 个学科）· 闪卡 %3 张\n").arg(counts_.mindMaps).arg(counts_.subjects).arg(counts_.flashcards);
  return out;
}

void StudyArchivesPage::copyReport() {
  const auto report = reportText();
  if (!report) return;
  if (deps_.copyText) deps_.copyText(*report);
  if (deps_.success) deps_.success(QStringLiteral("学习档案已复制，可以直接分享"));
}

void StudyArchivesPage::pickGoal() {
  // Until an archive is there, the 30-minute choice is the one marked.
  const int current = archive_ ? archive_->stored().dailyGoalMinutes : 30;
  QPointer<StudyArchivesPage> self(this);
  // The lambda captures nothing and takes its state as parameters. Parameters are copied into the
  // coroutine frame, whereas captures would live in the lambda object, which is gone at the end of
  // this statement while the dialog is still open.
  work_.spawn([](QPointer<StudyArchivesPage> self, int current) -> base::Task<> {
    kit::GlassDialogBuilder build = [current](kit::GlassDialogRoute& route) -> QWidget* {
      auto* content = new QWidget;
      auto* v = new QVBoxLayout(content);
      v->setContentsMargins(0, 0, 0, 0);
      auto* intro = new QLabel(QStringLiteral("在衡知册里专心学习（有操作）满这个时长，就算达成今日目标，经验 +20。"));
      intro->setWordWrap(true);
      intro->setFont(pfont(13, 400));
      v->addWidget(intro);
      v->addSpacing(12);
      for (const auto& [minutes, label] : kDailyGoalChoices) {
        auto* b = new ChoiceButton(QString::fromUtf8(label), QStringLiteral("%1 分钟 / 天").arg(minutes), minutes == current);
        b->setObjectName(QStringLiteral("goal_%1").arg(minutes));
        const int m = minutes;
        // A choice closes the dialog with its minutes as the result; the cancel button closes it
        // without a value, which is how the code after the await tells them apart.
        QObject::connect(b, &QAbstractButton::clicked, content, [&route, m] { route.close(QVariant(m)); });
        v->addWidget(b);
      }
      auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
      return new kit::AppGlassAlertDialog(QStringLiteral("每日学习目标"), content, {cancel});
    };
    base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(self.data(), std::move(build));
    const std::optional<QVariant> chosen = co_await std::move(shown);
    // Nothing changes if the page is gone, the dialog gave no result or the result holds no value.
    if (!self || !chosen || !chosen->isValid()) co_return;
    const int minutes = chosen->toInt();
    // updateGoal() returns the archive with the new goal, so the cards are redrawn from it
    // directly instead of waiting for the next sync.
    if (self->deps_.updateGoal) self->take(self->deps_.updateGoal(minutes));
    if (self && self->deps_.success) self->deps_.success(QStringLiteral("每日目标：%1 分钟").arg(minutes));
  }(self, current));
}

void StudyArchivesPage::showAchievement(int index) {
  // The index comes from the position of a click. It is checked against the real list, because the
  // view counts its rows with a fixed number.
  if (!archive_ || index < 0 || index >= static_cast<int>(achievementCategories().size())) return;
  const AchievementCategory& c = achievementCategories()[static_cast<size_t>(index)];
  // A copy, because take() may replace the page's archive while the dialog is open. The category
  // goes by pointer instead, so the catalogue's entries have to outlive the dialog.
  const StudyArchiveFields fields = archive_->stored();
  QPointer<StudyArchivesPage> self(this);
  work_.spawn([](QPointer<StudyArchivesPage> self, const AchievementCategory* c, StudyArchiveFields f) -> base::Task<> {
    kit::GlassDialogBuilder build = [c, f](kit::GlassDialogRoute& route) -> QWidget* {
      auto* content = new QWidget;
      auto* v = new QVBoxLayout(content);
      v->setContentsMargins(0, 0, 0, 0);
      auto* d = new QLabel(c->description);
      d->setFont(pfont(13, 400));
      v->addWidget(d);
      v->addSpacing(12);
      for (int tier = 1; tier <= 5; ++tier) {
        // Empty for a tier not unlocked yet. The same value selects the mark, the bold weight and
        // whether a date is appended.
        const auto at = f.achievementTime(c->achievementId(tier));
        QString line = (at ? QStringLiteral("✔ ") : QStringLiteral("🔒 ")) + tierAt(tier).name + QStringLiteral("  ") +
                       QStringLiteral("%1 %2").arg(c->thresholds[static_cast<size_t>(tier - 1)]).arg(c->unit);
        if (at) line += QStringLiteral("  ") + studyDateKey(base::Timestamp::fromMillis(*at).localDate());
        auto* row = new QLabel(line);
        row->setObjectName(QStringLiteral("tier_%1").arg(tier));
        row->setFont(pfont(13, at ? 700 : 400));
        v->addWidget(row);
      }
      auto* ok = new kit::AppGlassDialogAction(QStringLiteral("好的"), [&route] { route.close(); });
      return new kit::AppGlassAlertDialog(c->title, content, {ok});
    };
    base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(self.data(), std::move(build));
    co_await std::move(shown);
  }(self, &c, fields));
}

void StudyArchivesPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const kit::KitStyle s = kit::styleFor(this);
  p.fillRect(rect(), kit::AppColors::pageBackgroundByColor(s.colors.primary, s.colors.dark));
}

// ---- the cards

StudyArchivesView::StudyArchivesView(StudyArchivesPage& page, QWidget* parent)
    : QWidget(parent), page_(page), grow_(new QVariantAnimation(this)), fill_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("studyArchivesCards"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The cards' total height depends on the width, as the heat map's cells shrink in a narrow
  // window, so the layout must ask heightForWidth().
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  grow_->setDuration(700);
  grow_->setStartValue(0.6);
  grow_->setEndValue(1.0);
  // The elastic curve overshoots its end value, so the badge briefly grows beyond full size before
  // it settles at 1.
  grow_->setEasingCurve(QEasingCurve::OutElastic);
  connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    badgeScale_ = v.toDouble();
    update(cardRect(Card::League).toAlignedRect());
  });
  fill_->setDuration(1100);
  fill_->setEasingCurve(QEasingCurve::OutCubic);
  connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // paintLeague() draws the bar from this running value and not from the archive, so it is the
    // only place where the animation reaches the painting.
    shownProgress_ = v.toDouble();
    update(cardRect(Card::League).toAlignedRect());
  });
}

void StudyArchivesView::setArchive(const StudyArchiveData* archive) {
  // Read before the pointer is replaced; afterwards the first archive could not be told from a
  // later one.
  const bool first = !archive_ && archive;
  archive_ = archive;
  relayout();
  if (!archive_) return;
  // The badge grows when the card is first shown; the bar moves from what it shows to the
  // new progress.
  if (first) grow_->start();
  const double target = leagueProgress(*archive_);
  // A refresh with unchanged progress must not restart the bar. While no target is set yet the
  // test does not apply, so the first archive gets through even if its progress is 0.
  if (targetProgress_ && std::abs(*targetProgress_ - target) < 1e-9) return;
  targetProgress_ = target;
  fill_->stop();
  // Starts from what is on screen, so a change in the middle of an animation carries on from there
  // without a jump.
  fill_->setStartValue(shownProgress_);
  fill_->setEndValue(target);
  fill_->start();
  // Only a request: relayout() fulfils it once the widget has a width, and until then the flag
  // stays set.
  if (first) centerLadder_ = true;
  relayout();
}

double StudyArchivesView::ladderMaxOffset() const {
  // Ten cells of 92 and nine gaps of 10 are 1010 wide. In a card 420 wide 388 are visible, so the
  // row can move by 622; if it all fits, the maximum is 0.
  return std::max(0.0, 10 * 92.0 + 9 * 10.0 - (cardRect(Card::Ladder).width() - 32));
}

void StudyArchivesView::scrollLadder(double by) {
  ladderOffset_ = std::clamp(ladderOffset_ + by, 0.0, ladderMaxOffset());
  update(cardRect(Card::Ladder).toAlignedRect());
}

void StudyArchivesView::wheelEvent(QWheelEvent* e) {
  // Over the ladder a wheel turns its row; elsewhere the page scrolls.
  if (!archive_ || !cardRect(Card::Ladder).contains(e->position()) || ladderMaxOffset() <= 0) return QWidget::wheelEvent(e);
  const QPoint delta = e->angleDelta();
  // Sideways movement wins over vertical when a device reports both; an event with neither goes to
  // the base class.
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  if (step == 0) return QWidget::wheelEvent(e);
  // One wheel notch is 120 units and moves the row by 60 pixels. The sign is turned, so wheeling
  // up goes back towards the first league.
  scrollLadder(-step / 120.0 * 60);
  e->accept();
}

void StudyArchivesView::mousePressEvent(QMouseEvent* e) {
  // Reset on press and not on release, because mouseReleaseEvent() still needs it to tell a drag
  // from a click.
  dragged_ = false;
  dragFrom_.reset();
  if (archive_ && cardRect(Card::Ladder).contains(e->position())) dragFrom_ = e->position();
}

void StudyArchivesView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragFrom_) return;
  const double dx = e->position().x() - dragFrom_->x();
  // Up to 3 pixels count as an unsteady click. Once passed, the drag stays a drag even if the
  // pointer returns to where it began.
  if (std::abs(dx) > 3) dragged_ = true;
  if (dragged_) {
    scrollLadder(-dx);
    // The origin follows the pointer, so each move scrolls only by the new distance. Below the
    // threshold it stays at the press point, and the first scroll catches up those pixels.
    dragFrom_ = e->position();
  }
}

bool StudyArchivesView::dark() const { return kit::styleFor(this).colors.dark; }

// Places the cards for a given width without changing the widget, so heightForWidth() can ask
// about widths that are not in effect. The heights are sums of the offsets used by the paint
// functions and must be changed together with them.
QHash<int, QRectF> StudyArchivesView::layoutFor(double width, double* height) const {
  QHash<int, QRectF> r;
  // A wide window keeps the column of cards at a readable width, centred.
  const double w = std::min(width - 2 * kMargin, kMaxColumn);
  // A width of 1000 gives a column of 720 starting at 140; a width of 400 gives 368 starting at
  // the margin of 16.
  const double left = std::max(kMargin, (width - w) / 2);
  double y = 4;
  auto add = [&](Card c, double h) {
    r.insert(static_cast<int>(c), QRectF(left, y, w, h));
    y += h + kGap;
  };
  add(Card::League, 124);
  const double half = (w - 12) / 2;
  // The two half cards share one row, so they are inserted directly; add() would move y down
  // between them.
  r.insert(static_cast<int>(Card::Streak), QRectF(left, y, half, 176));
  r.insert(static_cast<int>(Card::Goal), QRectF(left + half + 12, y, half, 176));
  y += 176 + kGap;
  add(Card::Week, 150);
  // The cell size of heatmapGrid() for the card's inner width, repeated here. If the two differ,
  // the card no longer fits its grid and legend.
  const double cell = std::min((w - 32 - 56) / 15.0, 18.0);
  // Padding, title, seven rows, gap, legend, padding: with cells of 18 that is 16 + 28 + 154 + 8 +
  // 14 + 16 = 236.
  add(Card::Heatmap, 16 + 28 + 7 * (cell + 4) + 8 + 14 + 16);
  add(Card::Achievements, 16 + 28 + 18 * kRowH + 8);
  add(Card::Ladder, 16 + 28 + 112 + 8 + 50 + 16);
  add(Card::Assets, 16 + 28 + 26 + 6 + 24 + 32 + 16);
  // The gap added after the last card is taken off again and replaced by a bottom margin of 32.
  if (height) *height = y - kGap + 32;
  return r;
}

int StudyArchivesView::heightForWidth(int w) const {
  double h = 0;
  layoutFor(w, &h);
  return static_cast<int>(std::ceil(h));
}

void StudyArchivesView::relayout() {
  double h = 0;
  rects_ = layoutFor(width(), &h);
  // The scroll area sizes its widget by this minimum; without it the cards would be squeezed into
  // the viewport instead of scrolling.
  setMinimumHeight(static_cast<int>(std::ceil(h)));
  if (centerLadder_ && archive_ && width() > 0) {
    // The ladder starts with the current league in view.
    centerLadder_ = false;
    // A league that is not found has a negative index and falls back to the first cell.
    const int index = std::max(0, leagueIndex(currentLeague(*archive_).id));
    // Cells repeat every 102, 92 plus a gap of 10. With 388 visible, index 5 gives 510 - 148 =
    // 362, which puts that cell in the middle. Index 0 gives a negative offset, which the clamp
    // below turns into 0.
    ladderOffset_ = index * 102.0 - (cardRect(Card::Ladder).width() - 32 - 92) / 2;
  }
  // Also needed without centring: a wider card has a smaller maximum, and an old offset could
  // leave empty space after the last league.
  ladderOffset_ = std::clamp(ladderOffset_, 0.0, ladderMaxOffset());
  update();
}

// Shared by paintAchievements() and mouseReleaseEvent(), so the row that is drawn is the row that
// answers the click.
QRectF StudyArchivesView::achievementRowRect(int index) const {
  const QRectF c = cardRect(Card::Achievements);
  return QRectF(c.left() + 8, c.top() + 16 + 28 + index * kRowH, c.width() - 16, kRowH);
}

void StudyArchivesView::mouseReleaseEvent(QMouseEvent* e) {
  dragFrom_.reset();
  // Releasing after a drag along the ladder must not open a dialog, even if the pointer has ended
  // up over another card.
  if (!archive_ || dragged_) return;
  const QPointF at = e->position();
  if (cardRect(Card::Goal).contains(at)) return page_.pickGoal();
  // Eighteen rows, the same number layoutFor() reserves height for.
  for (int i = 0; i < 18; ++i)
    if (achievementRowRect(i).contains(at)) return page_.showAchievement(i);
}

QColor StudyArchivesView::cardFill() const {
  return dark() ? kit::AppColors::cardBackgroundByColor(kit::styleFor(this).colors.primary, true) : QColor(Qt::white);
}

// Adjusts a colour against cardFill(), the fill paintCardFrame() puts down, so text is matched to
// the background it really stands on.
QColor StudyArchivesView::onCard(const QColor& c, double min) const { return kit::readableOn(c, cardFill(), min); }

void StudyArchivesView::paintCardFrame(QPainter& p, const QRectF& r) const {
  const bool d = dark();
  const QColor primary = kit::styleFor(this).colors.primary;
  p.setPen(QPen(d ? kit::AppColors::borderColorByColor(primary, true) : QColor(0xFFE5E7EBu), 1.5));
  p.setBrush(cardFill());
  // Inset by half of the 1.5 wide pen, so the border lies within the card's rectangle and is
  // covered by updates of that rectangle.
  p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
}

void StudyArchivesView::paintTitle(QPainter& p, const QRectF& r, const QString& title, const QString& trailing) const {
  const QRectF row(r.left() + 16, r.top() + 16, r.width() - 32, 20);
  drawLabel(p, row, title, 16, 800, textColor(dark()));
  if (!trailing.isEmpty()) drawLabel(p, row, trailing, 12, 600, grey(dark()), Qt::AlignRight | Qt::AlignVCenter);
}

void StudyArchivesView::paintEvent(QPaintEvent*) {
  // The paint functions below dereference the archive without a test, so this check guards them
  // all.
  if (!archive_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintLeague(p, cardRect(Card::League));
  paintStreak(p, cardRect(Card::Streak));
  paintGoal(p, cardRect(Card::Goal));
  paintWeek(p, cardRect(Card::Week));
  paintHeat(p, cardRect(Card::Heatmap));
  paintAchievements(p, cardRect(Card::Achievements));
  paintLadder(p, cardRect(Card::Ladder));
  paintAssets(p, cardRect(Card::Assets));
}

void StudyArchivesView::paintHeatmapCard(QPainter& p) const {
  if (archive_) paintHeat(p, cardRect(Card::Heatmap));
}

void StudyArchivesView::paintLeague(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const StudyLeague& league = currentLeague(a);
  const QColor light(league.color), deep(league.darkColor);
  // A soft shadow in the deep colour, 8 below.
  p.setPen(Qt::NoPen);
  // Six layers, each larger than the last, imitate a blur. Where they all overlap, their alphas of
  // about 0.058 add up to roughly 0.30, and towards the rim fewer layers remain.
  for (int i = 0; i < 6; ++i) {
    p.setBrush(withA(deep, 0.35 / 6));
    p.drawRoundedRect(r.translated(0, 8).adjusted(6 - 2 * i, 6 - i, -6 + 2 * i, i), 22 + i, 22 + i);
  }
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, light);
  g.setColorAt(1, deep);
  p.setBrush(g);
  p.drawRoundedRect(r, 22, 22);
  const QRectF circle(r.left() + 18, r.center().y() - 42, 84, 84);
  p.save();
  // Moves the origin to the circle's centre, scales and moves back, so the badge grows in place
  // and not away from the card's corner.
  p.translate(circle.center());
  p.scale(badgeScale_, badgeScale_);
  p.translate(-circle.center());
  for (int i = 0; i < 4; ++i) {
    p.setBrush(withA(deep, 0.45 / 4));
    p.drawEllipse(circle.translated(0, 4).adjusted(-i * 2, -i * 2, i * 2, i * 2));
  }
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(circle);
  paintLeagueBadge(p, league, QRectF(circle.center().x() - 31, circle.center().y() - 31, 62, 62), false);
  p.restore();
  const double x = circle.right() + 16;
  const double w = r.right() - 18 - x;
  // The league's colours stay; its texts are white where white reads on the gradient under
  // them, else the league's own deep colour, darkened until it reads (gold and bronze).
  const auto under = [&](QPointF at) {
    // Projects a point onto the card's diagonal, which is how the linear gradient assigns colours:
    // the top left corner gives 0, the centre 0.5, the bottom right 1. It holds only while the
    // gradient runs between those corners.
    const QPointF d = r.bottomRight() - r.topLeft();
    const double t = std::clamp(QPointF::dotProduct(at - r.topLeft(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
    return kit::AppColors::lerp(light, deep, t);
  };
  struct Line {
    QRectF box;
    QString text;
    double px;
    int weight;
  };
  const Line lines[] = {{QRectF(x, r.top() + 18, w, 28), league.name + QStringLiteral("段位"), 22, 900},
                        {QRectF(x, r.top() + 48, w, 18), QStringLiteral("%1 经验").arg(a.xp()), 14, 700},
                        {QRectF(x, r.top() + 94, w, 18), leagueFooter(a), 12.5, 600}};
  // The colours under the lines, from the start to the end of each.
  std::vector<QColor> beneath;
  for (const Line& l : lines) {
    // Measured with the font the line is drawn in and limited to its box, so the sample lies under
    // the text and not under empty space beside it.
    const double tw = std::min(l.box.width(), QFontMetricsF(pfont(l.px, l.weight)).horizontalAdvance(l.text));
    beneath.push_back(under(QPointF(l.box.left(), l.box.center().y())));
    beneath.push_back(under(QPointF(l.box.left() + tw, l.box.center().y())));
  }
  bool white = true;
  // 4.5 to 1 is the usual minimum contrast for normal text. One sample below it rules out white
  // for all three lines, as they share one ink.
  for (const QColor& c : beneath) white = white && kit::contrastRatio(Qt::white, c) >= 4.5;
  QColor ink = Qt::white;
  if (!white) {
    ink = deep.darker(220);
    // Each pass starts from the ink the last one produced, so the adjustment carries on from
    // sample to sample.
    for (const QColor& c : beneath) ink = kit::readableOn(ink, c);
  }
  for (const Line& l : lines) drawLabel(p, l.box, l.text, l.px, l.weight, ink);
  bar(p, QRectF(x, r.top() + 76, w, 12), shownProgress_, QColor(0, 0, 0, 56), Qt::white);
}

void StudyArchivesView::paintStreak(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  const QDate today = page_.today();
  const bool checked = a.hasCheckedInOn(today);
  // The flame and the number stay grey until today's check-in, though the streak itself is still
  // shown.
  const QColor on = checked ? kOrange : withA(grey(d), 0.5);
  paintStudyIcon(p, QStringLiteral("local_fire_department"), QRectF(r.left() + 16, r.top() + 16, 34, 34), on);
  drawLabel(p, QRectF(r.left() + 56, r.top() + 14, r.width() - 72, 38), QString::number(a.consecutiveDays(today)), 30, 900,
       checked ? onCard(kOrange, 3.0) : grey(d));
  drawLabel(p, QRectF(r.left() + 16, r.top() + 58, r.width() - 32, 20), QStringLiteral("天连续学习"), 14, 700, textColor(d));
  drawLabel(p, QRectF(r.left() + 16, r.top() + 80, r.width() - 32, 16), QStringLiteral("最长 %1 天").arg(a.bestStreak()), 12, 400, grey(d));
  const double y = r.bottom() - 16 - 20;
  for (int i = 0; i < 2; ++i)
    paintStudyIcon(p, QStringLiteral("ac_unit"), QRectF(r.left() + 16 + i * 24, y, 20, 20),
                   i < a.stored().freezes ? kBlue : withA(grey(d), 0.3));
  drawLabel(p, QRectF(r.left() + 16 + 48 + 2, y, r.width() - 80, 20), QStringLiteral("保护卡 %1/2").arg(a.stored().freezes), 12, 600,
       textColor(d));
}

void StudyArchivesView::paintGoal(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  const int goal = a.stored().dailyGoalMinutes;
  const int today = a.todayFocusMinutes(page_.today());
  // A goal of 0 counts as no progress, which avoids dividing by zero and keeps the card from
  // showing the goal as reached.
  const double progress = goal > 0 ? std::clamp(double(today) / goal, 0.0, 1.0) : 0;
  const bool reached = progress >= 1;
  const QRectF ring(r.center().x() - 43, r.top() + 16, 86, 86);
  // Inset by half of the 9 wide pen, so the ring's outer edge stays within its 86-pixel square.
  const QRectF arc = ring.adjusted(4.5, 4.5, -4.5, -4.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(withA(kGreen, 0.15), 9));
  p.drawEllipse(arc);
  if (progress > 0) {
    p.setPen(QPen(kGreen, 9, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. 90 * 16 is
    // therefore the top and a negative span runs clockwise: progress 0.25 gives -1440, a quarter
    // turn.
    p.drawArc(arc, 90 * 16, -static_cast<int>(progress * 360 * 16));
  }
  if (reached) {
    paintStudyIcon(p, QStringLiteral("check"), QRectF(ring.center().x() - 20, ring.center().y() - 20, 40, 40), kGreen);
  } else {
    drawLabel(p, QRectF(ring.left(), ring.top() + 20, ring.width(), 28), QString::number(today), 22, 900, textColor(d), Qt::AlignCenter);
    drawLabel(p, QRectF(ring.left(), ring.top() + 48, ring.width(), 16), QStringLiteral("/ %1 分").arg(goal), 11, 400, grey(d),
         Qt::AlignCenter);
  }
  drawLabel(p, QRectF(r.left(), ring.bottom() + 10, r.width(), 20), reached ? QStringLiteral("今日目标达成") : QStringLiteral("今日目标"),
       14, 700, textColor(d), Qt::AlignCenter);
  drawLabel(p, QRectF(r.left(), ring.bottom() + 32, r.width(), 16), QStringLiteral("点击调整"), 11, 400, grey(d), Qt::AlignCenter);
}

void StudyArchivesView::paintWeek(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  paintTitle(p, r, QStringLiteral("本周"), QStringLiteral("打开衡知册即自动打卡"));
  const QDate today = page_.today();
  // Monday is day 1, so a Thursday goes back 3 days and a Monday none.
  const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
  const double inner = r.width() - 32;
  for (int i = 0; i < 7; ++i) {
    const QDate day = monday.addDays(i);
    const bool isToday = day == today;
    const bool future = day > today;
    // The middle of one of seven equal columns: with an inner width of 336 they are 48 wide and
    // the first centre is 24 in.
    const double cx = r.left() + 16 + inner * (i + 0.5) / 7;
    drawLabel(p, QRectF(cx - 20, r.top() + 48, 40, 16), kWeekdays[i], 12, isToday ? 900 : 600, isToday ? onCard(kOrange) : grey(d), Qt::AlignCenter);
    const QRectF c(cx - 17, r.top() + 70, 34, 34);
    const WeekDayLook look = weekDayLook(a, day);
    QColor fill = d ? QColor(255, 255, 255, 15) : QColor(0xFFF1F5F9u);
    QString icon;
    if (look == WeekDayLook::Goal) fill = kGreen, icon = QStringLiteral("check");
    else if (look == WeekDayLook::CheckedIn) fill = kOrange, icon = QStringLiteral("local_fire_department");
    else if (look == WeekDayLook::Frozen) fill = kBlue, icon = QStringLiteral("ac_unit");
    // Placed after the look is chosen, so a future day is drawn empty whatever the archive says
    // about it; the icon is left out below for the same reason.
    if (future) fill = Qt::transparent;
    QPen border = Qt::NoPen;
    // Today gets an orange ring only while it has no check-in; after that its filled circle says
    // enough.
    if (isToday && !a.isCheckedIn(studyDateKey(day))) border = QPen(kOrange, 2);
    else if (future) border = QPen(withA(grey(d), 0.25), 1);
    p.setPen(border);
    p.setBrush(fill);
    p.drawEllipse(c.adjusted(1, 1, -1, -1));
    if (!icon.isEmpty() && !future) paintStudyIcon(p, icon, QRectF(c.center().x() - 9, c.center().y() - 9, 18, 18), Qt::white);
  }
  double x = r.left() + 16;
  const double y = r.top() + 118;
  for (const auto& [color, caption] : {std::pair{kGreen, QStringLiteral("达成目标")}, std::pair{kOrange, QStringLiteral("已打卡")},
                                       std::pair{kBlue, QStringLiteral("保护卡")}}) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(x, y + 2, 10, 10));
    drawLabel(p, QRectF(x + 14, y, 80, 14), caption, 11, 400, grey(d));
    // The next entry starts after the measured caption, so captions of different length keep equal
    // gaps.
    x += 14 + QFontMetricsF(pfont(11, 400)).horizontalAdvance(caption) + 14;
  }
}

void StudyArchivesView::paintHeat(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  const QDate today = page_.today();
  paintTitle(p, r, QStringLiteral("学习热力图"), QStringLiteral("近 15 周 %1 小时").arg(heatmapHours(a, today)));
  const QRectF grid(r.left() + 16, r.top() + 44, r.width() - 32, 7 * 22);
  paintHeatmap(p, a, today, grid, d);
  const double cell = heatmapGrid(today, grid.width()).cell;
  // Uses the real cell size and not the 22-pixel maximum of the grid rectangle, so the legend
  // stays close under a grid with smaller cells.
  const double y = grid.top() + 7 * (cell + 4) + 8;
  const QFont f = pfont(11, 400);
  const double more = QFontMetricsF(f).horizontalAdvance(QStringLiteral(" 多"));
  // The legend is laid out from right to left, because its right edge is the fixed one; hence the
  // samples run from many minutes to none.
  double x = r.right() - 16 - more;
  drawLabel(p, QRectF(x, y - 1, more, 13), QStringLiteral(" 多"), 11, 400, grey(d));
  // One value from each band of heatColor(); a change to its limits has to be checked against
  // these samples.
  const int samples[] = {90, 45, 20, 10, 0};
  for (int m : samples) {
    x -= 11;
    p.setPen(Qt::NoPen);
    p.setBrush(heatColor(m, d));
    p.drawRoundedRect(QRectF(x, y, 11, 11), 3, 3);
    x -= 3;
  }
  const double less = QFontMetricsF(f).horizontalAdvance(QStringLiteral("少 "));
  drawLabel(p, QRectF(x - less, y - 1, less, 13), QStringLiteral("少 "), 11, 400, grey(d));
}

void StudyArchivesView::paintAchievements(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  paintTitle(p, r, QStringLiteral("成就"),
             QStringLiteral("已解锁 %1 / %2").arg(a.stored().achievements.size()).arg(kAchievementCount));
  const auto cats = achievementCategories();
  for (int i = 0; i < static_cast<int>(cats.size()); ++i) {
    const AchievementCategory& c = cats[static_cast<size_t>(i)];
    const QRectF row = achievementRowRect(i);
    const TierProgress t = tierProgress(a, c);
    const QRectF medal(row.left() + 8, row.center().y() - 26, 52, 52);
    if (t.level >= 1) {
      const AchievementTier& tier = tierAt(t.level);
      p.setPen(Qt::NoPen);
      p.setBrush(withA(QColor(tier.darkColor), 0.4));
      p.drawEllipse(medal.translated(0, 3));
      QLinearGradient g(medal.topLeft(), medal.bottomRight());
      g.setColorAt(0, QColor(tier.color));
      g.setColorAt(1, QColor(tier.darkColor));
      p.setBrush(g);
      p.drawEllipse(medal);
      paintStudyIcon(p, c.icon, medal.adjusted(13, 13, -13, -13), Qt::white);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(d ? QColor(255, 255, 255, 26) : QColor(0xFFE5E7EBu));
      p.drawEllipse(medal);
      paintStudyIcon(p, c.icon, medal.adjusted(13, 13, -13, -13), grey(d));
    }
    const double x = medal.right() + 14;
    const double w = row.right() - 8 - x;
    drawLabel(p, QRectF(x, row.top() + 10, w, 20), c.title, 15, 800, textColor(d));
    if (t.level >= 1) {
      const AchievementTier& tier = tierAt(t.level);
      // The tier's tag follows the title, so its place depends on the title measured in the font
      // it was drawn with.
      const double tx = x + QFontMetricsF(pfont(15, 800)).horizontalAdvance(c.title) + 8;
      const QFont tf = pfont(11, 800);
      const double tw = QFontMetricsF(tf).horizontalAdvance(tier.name) + 12;
      p.setPen(Qt::NoPen);
      p.setBrush(withA(QColor(tier.color), 0.2));
      p.drawRoundedRect(QRectF(tx, row.top() + 11, tw, 18), 6, 6);
      drawLabel(p, QRectF(tx, row.top() + 11, tw, 18), tier.name, 11, 800, d ? QColor(tier.color) : QColor(tier.darkColor), Qt::AlignCenter);
    }
    // The bar takes the colour of the tier being worked towards: level 0 gives tier 1, level 3
    // gives tier 4, and level 5 stays at 5, as there is no sixth.
    const AchievementTier& working = tierAt(std::min(t.level, 4) + 1);
    bar(p, QRectF(x, row.top() + 36, w, 9), t.progress, d ? QColor(255, 255, 255, 26) : QColor(0xFFEFF2F5u), QColor(working.color));
    drawLabel(p, QRectF(x, row.top() + 49, w, 15), t.caption, 11.5, 400, grey(d));
  }
}

void StudyArchivesView::paintLadder(QPainter& p, const QRectF& r) const {
  const StudyArchiveData& a = *archive_;
  const bool d = dark();
  paintCardFrame(p, r);
  paintTitle(p, r, QStringLiteral("段位天梯"));
  const StudyLeague& cur = currentLeague(a);
  const QRectF row(r.left() + 16, r.top() + 44, r.width() - 32, 112);
  p.save();
  // Two pixels wider than the row, so the current league's thicker border is not cut at the edges.
  p.setClipRect(row.adjusted(-2, -2, 2, 2));
  int i = 0;
  for (const StudyLeague& l : studyLeagues()) {
    const QRectF cell(row.left() + i * 102 - ladderOffset_, row.top(), 92, 112);
    // Counted before the skip below, so hidden cells still take their place in the row. From here
    // on i is one-based, and i == 1 means the first league.
    ++i;
    if (cell.right() < row.left() - 2 || cell.left() > row.right() + 2) continue;
    const bool locked = a.xp() < l.minXp;
    const bool current = l.id == cur.id;
    p.setPen(current ? QPen(QColor(l.darkColor), 2) : QPen(withA(grey(d), 0.2), 1));
    p.setBrush(current ? withA(QColor(l.color), 0.18) : QColor(Qt::transparent));
    p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 16, 16);
    paintLeagueBadge(p, l, QRectF(cell.center().x() - 20, cell.top() + 10, 40, 40), locked);
    drawLabel(p, QRectF(cell.left() + 6, cell.top() + 54, 80, 18), l.name, 13, 800, locked ? grey(d) : textColor(d), Qt::AlignCenter);
    drawLabel(p, QRectF(cell.left() + 6, cell.top() + 72, 80, 14), QStringLiteral("%1 经验").arg(l.minXp), 10.5, 400, grey(d), Qt::AlignCenter);
    if (i == 1)
      drawLabel(p, QRectF(cell.left() + 6, cell.top() + 88, 80, 14), QStringLiteral("起点"), 10.5, 700,
                d ? QColor(l.color) : QColor(l.darkColor), Qt::AlignCenter);
  }
  p.restore();
  const QRectF rules(r.left() + 16, row.bottom() + 8, r.width() - 32, 52);
  p.setFont(pfont(11.5, 400));
  p.setPen(grey(d));
  p.drawText(rules, Qt::TextWordWrap,
             QStringLiteral("经验：每天打开 +10，学习每分钟 +1（每天最多 120），达成每日目标 +20。经验与段位以服务器记录为准，从本版本开始累计。"));
}

void StudyArchivesView::paintAssets(QPainter& p, const QRectF& r) const {
  const bool d = dark();
  paintCardFrame(p, r);
  paintTitle(p, r, QStringLiteral("知识资产"));
  // Refers to the page's counts, which keep their initial values until load() has finished its
  // scan and repaints the view.
  const PageAssetCounts& n = page_.counts();
  struct Col {
    const char* icon;
    QRgb color;
    int number;
    QString caption;
  };
  const Col cols[] = {{"account_tree", 0xFF1CB0F6, n.mindMaps, QStringLiteral("思维导图\n%1 个学科").arg(n.subjects)},
                      {"style", 0xFFCE82FF, n.flashcards, QStringLiteral("闪卡\n待复习 %1").arg(n.todayQueue)},
                      {"edit_note", 0xFFFF9600, n.handwritten, QStringLiteral("手写笔记\n已缓存")}};
  const double w = (r.width() - 32) / 3;
  for (int i = 0; i < 3; ++i) {
    const double x = r.left() + 16 + i * w;
    paintStudyIcon(p, QString::fromLatin1(cols[i].icon), QRectF(x + w / 2 - 13, r.top() + 44, 26, 26), QColor(cols[i].color));
    drawLabel(p, QRectF(x, r.top() + 76, w, 24), QString::number(cols[i].number), 18, 900, textColor(d), Qt::AlignCenter);
    p.setFont(pfont(11, 400));
    p.setPen(grey(d));
    p.drawText(QRectF(x, r.top() + 100, w, 30), Qt::AlignHCenter | Qt::AlignTop, cols[i].caption);
  }
}

}  // namespace hz::review::ui
