/*
 * Builds the review tab, a row of tool buttons above a scrolling column with the exam calendar and
 * five entry cards, and keeps its figures fresh. Buttons and cards run command ids that
 * buildCommands() registers; the actions behind them open pages through Deps callbacks or spawn
 * coroutines in scope_. Two kinds of data flow back: the mistake and favourite counts, which end
 * as badges, and the exam schedules, which end in the calendar. Both are loaded from the
 * constructor, once the widgets that show them exist, and again when a watcher, a closed page or a
 * closed dialog says they may have changed.
 */
#include "review/ui/review_tab_page.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "engine/ui/navigator.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/study_card_item.h"
#include "kit/ui/widget_style.h"
#include "review/plan/exam_schedule.h"
#include "review/ui/week_calendar.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::review {

namespace {

// Starts from the label's own font and changes only size and weight, so the family stays the
// application's. The colour is given as a rule over the style, not as a fixed value, so that it
// can follow the theme. `parent` owns the label.
QLabel* reviewHeading(const QString& text, int pixelSize, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setBold(true);
  l->setFont(f);
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.pageText; });
  return l;
}

// The calendar's card: rounded, with a thin border in the dark theme and a soft shadow in
// the light one.
class CalendarCard : public QWidget {
 public:
  explicit CalendarCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reviewCalendarCard"));
    // paintEvent() reads the style afresh on each paint and nothing is cached, so a repaint is all
    // a theme change needs.
    kit::onThemeChange(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A widget cannot paint outside its own rectangle, so the card is drawn smaller to leave room
    // for the shadow, with more at the bottom because the shadow is shifted 3 down. A widget of
    // 400 by 200 gets a card of 388 by 188 at (6, 4).
    const QRectF r = QRectF(rect()).adjusted(6, 4, -6, -8);
    if (!s.colors.dark) kit::paintBoxShadow(p, r, 16, s.colors.cardShadow, QPointF(0, 3), 10);
    // The pen is set in both themes: a QPainter starts with a solid pen, which would draw an
    // outline around the light card too.
    p.setPen(s.colors.dark ? QPen(s.colors.cardBorder, 1) : Qt::NoPen);
    p.setBrush(s.colors.card);
    p.drawPath(kit::roundedPath(r, 16));
  }
};

}  // namespace

// `deps` has been moved from once the initialisers have run, so the body must read deps_ instead.
ReviewTabPage::ReviewTabPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[ReviewPage] ")))) {
  setObjectName(QStringLiteral("ReviewTabPage"));
  buildCommands();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(20, 14, 16, 8);
  bar->addWidget(reviewHeading(QStringLiteral("智能复习"), 22, this));
  bar->addStretch(1);
  auto* hub = new QToolButton(this);
  hub->setObjectName(QStringLiteral("reviewQuizHub"));
  hub->setText(QStringLiteral("📝"));
  hub->setToolTip(QStringLiteral("题库中心"));
  hub->setAutoRaise(true);
  QFont hubFont = hub->font();
  hubFont.setPixelSize(22);
  hub->setFont(hubFont);
  connect(hub, &QToolButton::clicked, this, [this] { commands_->run(kOpenQuizHub); });
  bar->addWidget(hub);
  auto* exams = new QToolButton(this);
  exams->setObjectName(QStringLiteral("reviewExamList"));
  exams->setText(QStringLiteral("☰"));
  exams->setToolTip(QStringLiteral("考试安排"));
  exams->setAutoRaise(true);
  exams->setFont(hubFont);
  connect(exams, &QToolButton::clicked, this, [this] { commands_->run(kShowExamList); });
  bar->addWidget(exams);
  auto* reminder = new QToolButton(this);
  reminder->setObjectName(QStringLiteral("reviewReminder"));
  reminder->setText(QStringLiteral("🔔"));
  reminder->setToolTip(QStringLiteral("推送设置"));
  reminder->setAutoRaise(true);
  reminder->setFont(hubFont);
  connect(reminder, &QToolButton::clicked, this, [this] { commands_->run(kShowReminder); });
  bar->addWidget(reminder);
  column->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the inner widget take the viewport's width. Without it the widget would keep its own
  // size, and the stretches that centre the column below would have nothing to share out.
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  content->setMaximumWidth(900);
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(20, 8, 20, 24);
  list->setSpacing(12);
  auto* card = new CalendarCard(content);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(20, 14, 20, 18);
  auto* calendarHead = new QHBoxLayout();
  calendarHead->addWidget(reviewHeading(QStringLiteral("复习日历"), 17, card));
  calendarHead->addStretch(1);
  auto* add = new QToolButton(card);
  add->setObjectName(QStringLiteral("reviewAddSchedule"));
  add->setText(QStringLiteral("＋ 新增考试排期"));
  add->setAutoRaise(true);
  kit::followTextColor(add, [](const kit::KitStyle& st) { return st.colors.primaryText; });
  connect(add, &QToolButton::clicked, this, [this] { commands_->run(kAddSchedule); });
  calendarHead->addWidget(add);
  cardColumn->addLayout(calendarHead);
  // An injected day wins over the system's. The same hooks go to the schedule dialogs, so a day
  // set there reaches the calendar and the dialogs alike.
  const QDate today = deps_.dialogHooks.today ? deps_.dialogHooks.today() : QDate::currentDate();
  calendar_ = new WeekCalendar(today, deps_.dialogHooks.today, card);
  // A tap passes the tapped record on, which opens the dialog for editing; the add command calls
  // the same coroutine without a record, which means a new schedule.
  connect(calendar_, &WeekCalendar::scheduleTapped, this,
          [this](const base::Json& record) { scope_->spawn(showAddOrEditScheduleDialog(record), this); });
  cardColumn->addWidget(calendar_);
  list->addWidget(card);
  list->addWidget(reviewHeading(QStringLiteral("复习库"), 17, content));

  mistakeCard_ = new kit::StudyCardItem(QStringLiteral("错题本"), QStringLiteral("⚠"), QColor(0xFF, 0x52, 0x52),
                                        [this] { commands_->run(kOpenMistakes); }, content);
  mistakeCard_->setObjectName(QStringLiteral("reviewMistakeBook"));
  favoriteCard_ = new kit::StudyCardItem(QStringLiteral("题目收藏夹"), QStringLiteral("☆"), QColor(0xFF, 0xC1, 0x07),
                                         [this] { commands_->run(kOpenFavorites); }, content);
  favoriteCard_->setObjectName(QStringLiteral("reviewFavorites"));
  auto* byTopic = new kit::StudyCardItem(QStringLiteral("习题复习"), QStringLiteral("✎"), kit::styleFor(this).colors.primary,
                                         [this] { commands_->run(kOpenQuizSubjects); }, content);
  byTopic->setObjectName(QStringLiteral("reviewQuizSubjects"));
  auto* cards = new kit::StudyCardItem(QStringLiteral("闪卡中心"), QStringLiteral("▤"), QColor(0xFF, 0xAB, 0x40),
                                       [this] { commands_->run(kOpenFlashcardHub); }, content);
  cards->setObjectName(QStringLiteral("reviewFlashcardHub"));
  auto* exam = new kit::StudyCardItem(QStringLiteral("国家执考·全真模拟考"), QStringLiteral("★"), QColor(0xFF2563EB),
                                      [this] { commands_->run(kOpenMockExam); }, content);
  exam->setObjectName(QStringLiteral("reviewMockExam"));
  exam->setBadge(QStringLiteral("AI 原创组卷 · 600分机考"), QColor(0xFFF59E0B));
  for (QWidget* w : {static_cast<QWidget*>(mistakeCard_), static_cast<QWidget*>(favoriteCard_), static_cast<QWidget*>(byTopic),
                     static_cast<QWidget*>(cards), static_cast<QWidget*>(exam)})
    list->addWidget(w);
  list->addStretch(1);
  auto* centre = new QWidget(scroll);
  auto* centring = new QHBoxLayout(centre);
  centring->setContentsMargins(0, 0, 0, 0);
  centring->addStretch(1);
  // With stretches of 1, 100 and 1 the column takes nearly all the width until it reaches its
  // maximum of 900, and what is left goes to both sides equally. In a viewport 1400 wide, 500
  // remain, so about 250 lie on each side.
  centring->addWidget(content, 100);
  centring->addStretch(1);
  scroll->setWidget(centre);
  column->addWidget(scroll, 1);

  // These come after the widgets on purpose: fetchSchedules() writes to calendar_ and
  // loadQuizStats() to the two badge cards.
  scope_->spawn(fetchSchedules(), this);
  scope_->spawn(loadQuizStats(), this);
  // The watcher is optional. Without it the counts are still reloaded when the tab is shown again
  // and when a page opened from here goes away.
  if (deps_.watchCounts) deps_.watchCounts(this, [this] { scope_->spawn(loadQuizStats(), this); });
  // The plans are read once at first, and again when a pull may have brought new ones.
  if (deps_.schedules.watch) deps_.schedules.watch(this, [this] { scope_->spawn(fetchSchedules(), this); });
}

// Closed here in the body, while the members and child widgets still exist, because the spawned
// coroutines work on them through `this`.
ReviewTabPage::~ReviewTabPage() { scope_->close(); }

// Answers given elsewhere (a map's questions, the hub) change the counts: coming back to the
// tab shows them.
void ReviewTabPage::buildCommands() {
  engine::CommandRegistry& registry = engine::windowRegistry(deps_.commands, "ReviewTabPage");
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("review_tab"));
  // Sets id, label and action only; a command added here has no shortcut or enabling test of its
  // own, so the defaults of engine::Command hold.
  auto add = [this](const QString& id, const QString& label, std::function<void()> run) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.run = std::move(run);
    commands_->add(std::move(c));
  };
  add(kOpenQuizHub, QStringLiteral("题库中心"),
      [this] { openNamed(seams::pages::kQuizHub, base::Json::object(), QStringLiteral("题库中心")); });
  add(kShowExamList, QStringLiteral("考试安排"), [this] { showExamList(); });
  add(kShowReminder, QStringLiteral("推送设置"), [this] { showNotificationSettings(); });
  add(kAddSchedule, QStringLiteral("添加考试"), [this] { scope_->spawn(showAddOrEditScheduleDialog(), this); });
  add(kOpenMistakes, QStringLiteral("错题本"),
      [this] { openNamed(seams::pages::kMistakeBook, base::Json::object(), QStringLiteral("错题本")); });
  add(kOpenFavorites, QStringLiteral("题目收藏夹"), [this] { scope_->spawn(openFavorites(), this); });
  // This named page is the one that gets an argument, {"kind": "quiz"}; the others opened by
  // openNamed() get an empty object.
  add(kOpenQuizSubjects, QStringLiteral("习题复习"),
      [this] { openNamed(seams::pages::kReviewSubjectList, base::Json{{"kind", "quiz"}}, QStringLiteral("习题复习")); });
  add(kOpenFlashcardHub, QStringLiteral("闪卡中心"),
      [this] { openNamed(seams::pages::kFlashcardHub, base::Json::object(), QStringLiteral("闪卡中心")); });
  // The exam opens through its own callback, which returns no page, so no reload is tied to its
  // closing here as it is in openNamed().
  add(kOpenMockExam, QStringLiteral("国家执考·全真模拟考"), [this] {
    if (deps_.showMockExam) deps_.showMockExam();
    else if (deps_.info) deps_.info(seams::notAvailableYet(QStringLiteral("全真模拟考")));
  });
}

// The counterpart of showEvent(): each hide deactivates the tab's commands and each show activates
// them again, so the two calls must stay paired.
void ReviewTabPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

void ReviewTabPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  commands_->activate();
  // The constructor has already started a load, so the first show skips it: shownOnce_ is false
  // then, and true from the second show on.
  if (shownOnce_) scope_->spawn(loadQuizStats(), this);
  shownOnce_ = true;
}

// Works on copies and stores them only when both calls have succeeded, so the badges never mix a
// new count with a failed one. With 5 mistakes and 2 favourites on show, a first call that returns
// 7 and a second that throws leave 5 and 2. A count whose callback is empty keeps its value. When
// two loads overlap, the one that finishes last decides.
base::Task<> ReviewTabPage::loadQuizStats() {
  int mistakes = mistakes_;
  int favorites = favorites_;
  try {
    if (deps_.countMistakes) mistakes = co_await deps_.countMistakes();
    if (deps_.countFavorites) favorites = co_await deps_.countFavorites();
  } catch (...) {
    base::logLine(QStringLiteral("Error loading quiz stats in review page: ") + base::describeException(std::current_exception()));
    co_return;
  }
  mistakes_ = mistakes;
  favorites_ = favorites;
  redrawBadges();
}

// A count below 1 passes an empty text, so no "0" is written; a mistake count of 3 gives "3 道待重练".
// Call it after every change of mistakes_ or favorites_, as the cards hold a finished text.
void ReviewTabPage::redrawBadges() {
  mistakeCard_->setBadge(mistakes_ >= 1 ? QStringLiteral("%1 道待重练").arg(mistakes_) : QString(), QColor(0xFF, 0x52, 0x52));
  favoriteCard_->setBadge(favorites_ >= 1 ? QStringLiteral("%1 道已收藏").arg(favorites_) : QString(), QColor(0xFF, 0x8F, 0x00));
}

// An empty createPage and a null page are treated alike: the user gets a notice that names `what`,
// and nothing is pushed. Deps that can create pages must also set `push`, since it is called
// without a test.
void ReviewTabPage::openNamed(const QString& name, const base::Json& args, const QString& what) {
  std::unique_ptr<QWidget> page;
  if (deps_.createPage) page = deps_.createPage(name, args);
  if (!page) {
    if (deps_.info) deps_.info(seams::notAvailableYet(what));
    return;
  }
  // Watched before the push hands it on: a push with nowhere to go deletes it.
  watchUntilClosed(page.get());
  // The unique_ptr gives up the page here, so the receiver of the push is responsible for it from
  // now on.
  deps_.push(page.release());
}

// The counts may have changed on any page opened from here: reload when it is gone.
void ReviewTabPage::watchUntilClosed(QWidget* page) {
  if (!page) return;
  // destroyed fires however the page goes away, so no particular way of closing has to be known.
  // With `this` as context the connection ends if the tab dies first. The handler leaves `page`
  // alone, which is already being destroyed by then.
  connect(page, &QObject::destroyed, this, [this] { scope_->spawn(loadQuizStats(), this); });
}

// Unlike openNamed(), this does not push: the callback hands back a player, and the tab merely
// watches it for the reload.
base::Task<> ReviewTabPage::openFavorites() {
  if (!deps_.playFavorites) {
    if (deps_.info) deps_.info(seams::notAvailableYet(QStringLiteral("题目收藏夹")));
    co_return;
  }
  QWidget* player = co_await deps_.playFavorites(QStringLiteral("题目收藏夹"));
  // Null means there are no favourites, which calls for a hint on how to add one, not for the
  // notice about a missing player.
  if (!player) {
    if (deps_.info) deps_.info(QStringLiteral("暂无收藏题目，在做题时点击右上角星标即可收藏"));
    co_return;
  }
  watchUntilClosed(player);
}

// Without a loader it returns before anything is touched: the calendar keeps what it has and no
// signal goes out.
base::Task<> ReviewTabPage::fetchSchedules() {
  if (!deps_.schedules.load) co_return;
  const base::Json list = co_await deps_.schedules.load();
  // schedules_ is replaced before the signal is sent, so a slot that calls schedules() already
  // sees the new list in its new order.
  schedules_ = schedulesByStartDate(list);
  calendar_->setSchedules(schedules_);
  Q_EMIT schedulesChanged();
}

// `record` is taken by value so that it lives in the coroutine's own frame: the reference that
// came with the calendar's signal may be gone after the first suspension.
base::Task<> ReviewTabPage::showAddOrEditScheduleDialog(std::optional<base::Json> record) {
  if (!deps_.schedules.save) {
    if (deps_.info) deps_.info(seams::notAvailableYet(QStringLiteral("考试排期")));
    co_return;
  }
  QPointer<ReviewTabPage> self(this);
  // Assigned, not a conditional around the awaited call: GCC 12 frees that expression's result
  // while it is still used.
  QStringList books;
  if (deps_.bookTitles) books = co_await deps_.bookTitles();
  // The page may have been destroyed during the wait. The QPointer is null then, and reading deps_
  // or passing `this` on would touch a dead object.
  if (!self) co_return;
  const QStringList subjects = scheduleSubjects(books, record.value_or(base::Json::object()));
  const bool changed = co_await showExamScheduleDialog(this, subjects, record, deps_.schedules, deps_.dialogHooks);
  // `self` is tested first for the same reason, and a dialog that changed nothing causes no
  // reload.
  if (self && changed) co_await fetchSchedules();
}

// The list can delete schedules: the calendar follows when it closes.
void ReviewTabPage::showExamList() {
  if (!deps_.schedules.load) {
    if (deps_.info) deps_.info(seams::notAvailableYet(QStringLiteral("考试安排")));
    return;
  }
  // The dialog may return no route, and then there is nothing to connect. Otherwise the reload
  // runs at every close, whether or not something was deleted.
  if (auto* route = openExamListDialog(this, deps_.schedules, deps_.dialogHooks))
    connect(route, &kit::GlassRoute::finished, this, [this] { scope_->spawn(fetchSchedules(), this); });
}

void ReviewTabPage::showNotificationSettings() {
  // `save` stands for the whole set of reminder hooks, which registerUi() fills together or not at
  // all.
  if (!deps_.reminder.save) {
    if (deps_.info) deps_.info(seams::notAvailableYet(QStringLiteral("推送设置")));
    return;
  }
  openReminderSettings(this, deps_.reminder);
}

}  // namespace hz::review
