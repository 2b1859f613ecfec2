/*
 * Runs a card review for one subject: load() turns the entries into run_, redraw() shows the
 * loading, card or finished screen, and the shell's commands reveal, grade or delete the current
 * card. Keys, buttons and taps on the card meet in those commands. run_ and loading_ hold the
 * state, and code that changes them calls redraw() afterwards. Grades reach the notes through
 * records_ and saveProgress(), deletions through deleteCard(); both end in changeNote(), which
 * lets one change at a time read and rewrite a note.
 */
#include "review/ui/vok_review_page.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "notes/core/task_turns.h"
#include "practice/core/practice_ports.h"
#include "practice/ui/player_shell.h"
#include "richtext/ui/rich_text_views.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

namespace hz::review {

namespace {

struct GradeLook {
  const char* label;
  QRgb colour;
};
// The position is the grade: it picks the button, the key and the VokGrade value by cast, so the
// order must match that enum. Index 2 is "良好", on key 3. The loops that read the table count to 4,
// its length.
constexpr GradeLook kGrades[] = {{"忘记", 0xFFF44336}, {"困难", 0xFFFF9800}, {"良好", 0xFF2196F3}, {"简单", 0xFF4CAF50}};

// Missing keys and values that are not strings both give an empty text, so {"front": 5} reads like
// a card without a front.
QString textMember(const base::Json& card, const char* key) {
  auto it = card.find(key);
  if (it == card.end() || !it->is_string()) return QString();
  return QString::fromStdString(it->get<std::string>());
}

// Every line break of the answer is a hard break.
QString hardBreaks(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("  \n")); }

// A grade of the run is kept by writing the graded card into its note, in that note's turn;
// a card that is a note's whole text has no schedule there to write.
class VokNoteRecords : public practice::PracticeRecords {
 public:
  explicit VokNoteRecords(std::function<void(const QString&)> write) : write_(std::move(write)) {}
  // Passes on just the item id and finishes at once. The write is merely started by then, so a
  // completed save() does not mean that the note is stored.
  base::Task<> save(practice::PracticeResult result) override {
    write_(result.itemId);
    co_return;
  }

 private:
  std::function<void(const QString&)> write_;
};

}  // namespace

VokReviewPage::VokReviewPage(QString subject, Deps deps, QWidget* parent)
    : QWidget(parent),
      subject_(std::move(subject)),
      deps_(std::move(deps)),
      turns_(std::make_unique<notes::KeyedTurns>()),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[VokReview] ")))) {
  setObjectName(QStringLiteral("VokReviewPage"));
  // Clock and shuffle can be injected to make a run repeatable; the defaults are the system time
  // and a generator with a fresh random seed.
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!deps_.shuffle)
    deps_.shuffle = [](std::vector<base::Json>& q) {
      std::mt19937 g(QRandomGenerator::global()->generate());
      std::shuffle(q.begin(), q.end(), g);
    };
  // The card is looked up in run_ by its id, and an unknown id writes nothing. saveProgress()
  // takes its card by value, so the coroutine keeps its own copy while the run moves on.
  records_ = std::make_unique<VokNoteRecords>([this](const QString& showing) {
    const base::Json* card = run_.cardOf(showing);
    if (card && !card->contains(kVokFallback)) scope_->spawn(saveProgress(*card), this);
  });
  // Must come before the first redraw(), which ends by notifying the shell's commands.
  buildCommands();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 20);
  auto* bar = new QHBoxLayout();
  title_ = kit::sizedLabel(QString(), 18, true, this);
  title_->setObjectName(QStringLiteral("vokTitle"));
  kit::followTextColor(title_, [](const kit::KitStyle& s) { return s.colors.pageText; });
  bar->addWidget(title_, 1);
  delete_ = new QToolButton(this);
  delete_->setObjectName(QStringLiteral("vokDelete"));
  delete_->setText(QStringLiteral("🗑"));
  delete_->setToolTip(QStringLiteral("删除此闪卡"));
  delete_->setAutoRaise(true);
  kit::followTextColor(delete_, [](const kit::KitStyle& s) { return s.colors.danger; });
  connect(delete_, &QToolButton::clicked, this, [this] { shell_->commands().run(commandDelete()); });
  bar->addWidget(delete_);
  column->addLayout(bar);

  // redraw() selects screens by number, so the order in which they are added counts: 0 is loading,
  // 1 the card, 2 the finished screen.
  screens_ = new QStackedWidget(this);
  auto* loadingScreen = kit::sizedLabel(QStringLiteral("…"), 28, true, screens_);
  loadingScreen->setAlignment(Qt::AlignCenter);
  screens_->addWidget(loadingScreen);

  auto* review = new QWidget(screens_);
  auto* rv = new QVBoxLayout(review);
  auto* card = new kit::TapCard([this] { shell_->commands().run(commandShowAnswer()); }, review);
  card->setObjectName(QStringLiteral("vokCard"));
  auto* cv = new QVBoxLayout(card);
  front_ = kit::sizedLabel(QString(), 32, true, card);  // 24 pt
  front_->setObjectName(QStringLiteral("vokFront"));
  front_->setAlignment(Qt::AlignCenter);
  front_->setWordWrap(true);
  kit::followTextColor(front_, [](const kit::KitStyle& s) { return s.colors.pageText; });
  cv->addWidget(front_, 1);
  hint_ = kit::sizedLabel(QStringLiteral("点击屏幕查看答案"), 13, false, card);
  hint_->setAlignment(Qt::AlignCenter);
  // On the card, not the page: the card's caption colour reads there.
  kit::followTextColor(hint_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  cv->addWidget(hint_);
  answer_ = new QWidget(card);
  auto* av = new QVBoxLayout(answer_);
  av->setContentsMargins(0, 0, 0, 0);
  av->addWidget(kit::thinDivider(answer_));
  // An area of its own for the answer text: redraw() can replace the text view without disturbing
  // the divider above it.
  answerArea_ = new QWidget(answer_);
  auto* aav = new QVBoxLayout(answerArea_);
  aav->setContentsMargins(0, 0, 0, 0);
  av->addWidget(answerArea_, 2);
  cv->addWidget(answer_, 2);
  rv->addWidget(card, 1);
  showAnswer_ = new QPushButton(QStringLiteral("显示答案"), review);
  showAnswer_->setObjectName(QStringLiteral("vokShowAnswer"));
  connect(showAnswer_, &QPushButton::clicked, this, [this] { shell_->commands().run(commandShowAnswer()); });
  rv->addWidget(showAnswer_);
  grades_ = new QWidget(review);
  auto* gh = new QHBoxLayout(grades_);
  gh->setContentsMargins(0, 0, 0, 0);
  for (int g = 0; g < 4; ++g) {
    auto* b = new QPushButton(QString::fromUtf8(kGrades[g].label), grades_);
    b->setObjectName(QStringLiteral("vokGrade%1").arg(g));
    kit::useTintedPill(b, QColor::fromRgba(kGrades[g].colour));
    connect(b, &QPushButton::clicked, this, [this, g] { shell_->commands().run(commandGrade(g)); });
    gh->addWidget(b);
  }
  rv->addWidget(grades_);
  screens_->addWidget(review);

  auto* done = new QWidget(screens_);
  auto* dv = new QVBoxLayout(done);
  dv->addStretch(1);
  auto* check = kit::sizedLabel(QStringLiteral("✔"), 72, true, done);
  check->setAlignment(Qt::AlignCenter);
  kit::setTextColor(check, QColor(0xFF4CAF50));
  dv->addWidget(check);
  auto* congrats = kit::sizedLabel(QStringLiteral("恭喜！"), 22, true, done);
  congrats->setAlignment(Qt::AlignCenter);
  kit::followTextColor(congrats, [](const kit::KitStyle& s) { return s.colors.pageText; });
  dv->addWidget(congrats);
  auto* line = kit::sizedLabel(QStringLiteral("今日所需复习的卡片已全部完成"), 14, false, done);
  line->setObjectName(QStringLiteral("vokFinished"));
  line->setAlignment(Qt::AlignCenter);
  kit::followTextColor(line, [](const kit::KitStyle& s) { return s.colors.pageTextSecondary; });
  dv->addWidget(line);
  auto* back = new QPushButton(QStringLiteral("返回"), done);
  back->setObjectName(QStringLiteral("vokBack"));
  connect(back, &QPushButton::clicked, this, [this] {
    if (deps_.close) deps_.close();
  });
  dv->addWidget(back, 0, Qt::AlignHCenter);
  dv->addStretch(1);
  screens_->addWidget(done);
  column->addWidget(screens_, 1);

  // Drawn before load() is started, so the redraw at the end of load() comes last however soon it
  // happens.
  redraw();
  scope_->spawn(load(), this);
}

// Closed while run_, turns_ and the widgets still exist, because the spawned coroutines use them
// through `this`.
VokReviewPage::~VokReviewPage() { scope_->close(); }

engine::CommandScope& VokReviewPage::commands() { return shell_->commands(); }

void VokReviewPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("vok_review"), QStringLiteral("[VokReview] "));
  // Shared by the enabling tests. Showing the answer needs it hidden and grading needs it shown,
  // so those commands are never enabled together; deleting is possible on either side of the card.
  const auto reviewing = [this] { return !loading_ && !run_.finished(); };
  shell_->add(commandShowAnswer(), QStringLiteral("显示答案"), {QKeySequence(Qt::Key_Space)},
              [this, reviewing] { return reviewing() && !run_.answerShown(); },
              [this] {
                run_.showAnswer();
                redraw();
              });
  // Key_1 + g gives the keys 1 to 4 for the grades 0 to 3.
  for (int g = 0; g < 4; ++g)
    shell_->add(commandGrade(g), QString::fromUtf8(kGrades[g].label), {QKeySequence(Qt::Key_1 + g)},
                [this, reviewing] { return reviewing() && run_.answerShown(); }, [this, g] { gradeCard(g); });
  shell_->add(commandDelete(), QStringLiteral("删除此闪卡"), {QKeySequence(Qt::Key_Delete)},
              [this, reviewing] { return reviewing() && !currentIsUndeletable(); },
              [this] { scope_->spawn(deleteCard(), this); });
}

void VokReviewPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  // A key the shell does not take goes to QWidget, which leaves it unaccepted so that it can
  // travel on to the parent.
  QWidget::keyPressEvent(e);
}

// The position is asked for only while a card is on show; the second of ten cards gives "卡片复习
// (2/10)".
QString VokReviewPage::title() const {
  if (loading_ || run_.finished()) return QStringLiteral("闪卡复习");
  return QStringLiteral("卡片复习 (%1/%2)").arg(run_.position()).arg(run_.total());
}

// A failed load is logged and carries on with no entries, so the page still leaves the loading
// screen. The same happens when no `entries` callback is set.
base::Task<> VokReviewPage::load() {
  QPointer<VokReviewPage> self(this);
  std::vector<ReviewNodeData> entries;
  try {
    if (deps_.entries) entries = co_await deps_.entries(subject_);
  } catch (...) {
    base::logLine(QStringLiteral("[VokReview] ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  run_ = VokReviewRun(entries, deps_.nowMs(), deps_.shuffle);
  // Set after the assignment above, which replaces the whole run; done earlier, the new run would
  // not know where to send its grades.
  run_.setRecords(records_.get());
  loading_ = false;
  redraw();
}

// Derives the whole view from loading_ and run_, so it can be called after any change and as often
// as needed.
void VokReviewPage::redraw() {
  title_->setText(title());
  delete_->setVisible(!loading_ && !run_.finished() && !currentIsUndeletable());
  if (loading_) {
    screens_->setCurrentIndex(0);
  } else if (run_.finished()) {
    screens_->setCurrentIndex(2);
  } else {
    screens_->setCurrentIndex(1);
    // current() is dereferenced only here, where the run is neither loading nor finished.
    const base::Json& card = *run_.current();
    const QString front = textMember(card, "front");
    front_->setText(front.isEmpty() ? QStringLiteral("无标题") : front);
    const bool shown = run_.answerShown();
    hint_->setVisible(!shown);
    answer_->setVisible(shown);
    showAnswer_->setVisible(!shown);
    grades_->setVisible(shown);
    // deleteLater() leaves the old view alive until control is back in the event loop, in case
    // this redraw was set off from inside it. The pointer is cleared at once so that the next
    // redraw does not delete it again.
    if (back_) back_->deleteLater();
    back_ = nullptr;
    if (shown) {
      // Markdown joins lines that are split by a single newline, so "a\nb" goes in with two spaces
      // before the newline and stays on two lines.
      back_ = new richtext::ColoredMarkdownBody(hardBreaks(textMember(card, "back")), false, std::nullopt, {}, nullptr, answerArea_);
      back_->setObjectName(QStringLiteral("vokBackText"));
      answerArea_->layout()->addWidget(back_);
    }
  }
  // Whether a command is enabled depends on the state just drawn, so whoever shows the commands
  // has to be told.
  shell_->commands().notifyChanged();
}

// `grade` is an index into kGrades, 0 to 3. The write to the note is not awaited, so the next card
// appears without waiting for storage.
void VokReviewPage::gradeCard(int grade) {
  // The run's records write the graded card back.
  const auto graded = run_.grade(static_cast<VokGrade>(grade), deps_.nowMs());
  if (!graded) return;  // a card with an unreadable schedule stays on screen
  redraw();
}

// A map's association note is deleted in its map: taken out of the card list here it would come
// back at the next review.
bool VokReviewPage::currentIsUndeletable() const {
  // Without a current card the result is false, meaning not undeletable, so callers also have to
  // check that the run is not finished.
  return run_.current() && (run_.current()->contains(kVokFallback) || run_.current()->contains(kVokFromMap));
}

// Reads a note's part, lets `change` compute the new text and saves it. True means the save has
// completed; a missing callback, a missing note or a `change` that declines gives false with
// nothing written. An exception from loading or saving passes to the caller.
base::Task<bool> VokReviewPage::changeNote(QString chapter, QString node,
                                           std::function<std::optional<QString>(const QString&)> change) {
  if (!deps_.loadVok || !deps_.saveVok) co_return false;
  ++savesRunning_;
  struct Done {
    // Lowers the counter on every way out, early returns and exceptions included. The count also
    // covers changes still waiting for their turn.
    int& n;
    ~Done() { --n; }
  } done{savesRunning_};
  // The key leaves no doubt where one title ends: titles may hold any character but U+0000.
  auto turn = co_await turns_->wait(chapter + QChar(0) + node);
  // Read only once the turn has come. If two cards of one note were graded quickly and both read
  // the old text, the second save would wipe out the first grade.
  const auto text = co_await deps_.loadVok(subject_, chapter, node);
  if (!text) co_return false;
  // A part that is there but not a card list is never replaced.
  const auto changed = change(*text);
  if (!changed) co_return false;
  co_await deps_.saveVok(subject_, chapter, node, *changed);
  co_return true;
}

// The card carries the chapter and node it came from, and these name the note to change. The
// result of changeNote() is not used: if the note is gone, the grade counts for this run alone.
base::Task<> VokReviewPage::saveProgress(base::Json card) {
  const QString chapter = textMember(card, kVokSourceChapter);
  const QString node = textMember(card, kVokSourceNode);
  // A named change, not a temporary in the awaited call: GCC 12 frees such temporaries at the
  // first suspension.
  std::function<std::optional<QString>(const QString&)> change = [card](const QString& text) {
    return withVokProgress(text, card);
  };
  co_await changeNote(chapter, node, std::move(change));
  co_return;
}

// A fallback card is the note's whole text, not a card of a list: there is nothing to delete
// without losing that text, so it is not offered; nor for a card of the map.
base::Task<> VokReviewPage::deleteCard() {
  if (run_.finished() || currentIsUndeletable()) co_return;
  QPointer<VokReviewPage> self(this);
  // A copy, because the run may drop or replace its card while the question is open; the later
  // comparisons need the card as it was.
  const base::Json card = *run_.current();
  // Without a way to ask, the answer is no, so a card is not deleted unconfirmed.
  const bool yes = deps_.confirmDelete ? co_await deps_.confirmDelete(this) : false;
  if (!self || !yes) co_return;
  // The card the question was about, even if the queue moved on meanwhile.
  if (run_.finished() || *run_.current() != card) co_return;
  const QString id = textMember(card, "id");
  std::function<std::optional<QString>(const QString&)> change = [id](const QString& text) {
    return withoutVokCard(text, id);
  };
  bool stored = false;
  // The note is changed first and the queue afterwards, so if storage throws, the card is still in
  // the run.
  stored = co_await changeNote(textMember(card, kVokSourceChapter), textMember(card, kVokSourceNode), std::move(change));
  // Nothing was deleted (no such note, or its part is not a card list): the card stays.
  if (!self || !stored) co_return;
  // Compared once more, since the user may have graded on during the save; removeCurrent() would
  // then take out a different card.
  if (!run_.finished() && *run_.current() == card) run_.removeCurrent();
  redraw();
  if (deps_.snack) deps_.snack(this, QStringLiteral("闪卡已删除"));
}

}  // namespace hz::review
