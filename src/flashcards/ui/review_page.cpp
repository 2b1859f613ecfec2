/*
 * Runs a flashcard review from loading the queue to the last rating. load() fills cards_ from an
 * explicit list, a document, a note or the day's queue and gives run_ the ids in the same order,
 * so the run's index can be used on cards_. Taps, buttons and keys lead to shared handlers, which
 * change the state and call render() to replace the body widget with a new one. A rating goes from
 * rateCard() through run_ to RatingRecords, which stores it and leaves the rescheduled card on the
 * page. Longer work runs as coroutines in scope_, which the destructor closes.
 */
#include "flashcards/ui/review_page.h"

#include "ai/core/ai_chat_service.h"
#include "base/log.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/map_card_import.h"
#include "flashcards/ui/review_direction.h"
#include "kit/ui/box_look.h"
#include "kit/ui/page_header.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"
#include "notes/core/note_record.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::flashcards {

namespace {

using review::ReviewGrade;

const QString kMnemonicModel = QStringLiteral("deepseek-chat");

// The four grades: their commands, buttons and keys. A colour of 0 is the theme colour.
struct GradeEntry {
  const QString* command;
  ReviewGrade grade;
  const char* label;
  const char* key;
  QRgb colour;
};
// buildCommands and buildRatingRow both walk this table, so its order is the order of the buttons.
// The commands are held by address: a QString static defined in another source file may be
// constructed later than this table, and taking its address does not read it.
const GradeEntry kReviewGrades[] = {{&ReviewPage::kForgot, ReviewGrade::forgot, "忘记", "1", 0xFFEF5350},
                                    {&ReviewPage::kHard, ReviewGrade::hard, "困难", "2", 0xFFFFA726},
                                    {&ReviewPage::kGood, ReviewGrade::good, "良好", "3", 0xFF4CAF50},
                                    {&ReviewPage::kEasy, ReviewGrade::easy, "简单", "4", 0}};

// Gives nothing for a missing key, a null or another non-string value. An empty string still
// counts as present, which is why docId is also tested with isEmpty() where the mode is chosen.
std::optional<QString> optionalText(const base::Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return std::nullopt;
  return base::toQt(args[key].get<std::string>());
}

// Tells the opener that a rating ended, also when the page goes while it waits.
struct BusyGuard {
  std::function<void(bool)> report;
  explicit BusyGuard(std::function<void(bool)> r) : report(std::move(r)) {
    if (report) report(true);
  }
  ~BusyGuard() {
    if (report) report(false);
  }
};

}  // namespace

// Keeps a rating: the card rescheduled in the store, the note's list as it now stands,
// then the opener's follow-up.
class ReviewPage::RatingRecords : public practice::PracticeRecords {
 public:
  explicit RatingRecords(ReviewPage& page) : page_(page) {}
  // The passed result goes unused: card and grade come from ratedCard_ and ratedGrade_, which
  // rateCard sets before it calls run_.grade. Its isGrading() test keeps a second rating from
  // overwriting them during the waits.
  base::Task<> save(practice::PracticeResult) override {
    ReviewPage& p = page_;
    try {
      base::Task<RecallItem> committing = p.deps_.cards->commitRating(p.ratedCard_, p.ratedGrade_);
      p.rescheduled_ = co_await std::move(committing);
      // Read after the commit, so the rows reflect the new schedule. Outside note mode, or with a
      // title missing, lastFlashcardsJson_ keeps its earlier value, and closeRequested carries
      // that.
      if (p.mode_ == ReviewMode::note && p.request_.bookTitle && p.request_.nodeTitle)
        p.lastFlashcardsJson_ = base::dumpJsonText(p.deps_.cards->noteCardRows(*p.request_.bookTitle, *p.request_.nodeTitle));
      if (p.request_.onSaved) {
        base::Task<> followUp = p.request_.onSaved(p.ratedCard_.id);
        co_await std::move(followUp);
      }
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[FlashcardReviewPage] 保存评分失败: ") + QString::fromUtf8(e.what()));
      // Rethrown so that the failure reaches the run; swallowed here, it would make the rating
      // look saved and rateCard would move past the card.
      throw;
    }
  }

 private:
  ReviewPage& page_;
};

ReviewRequest ReviewRequest::fromJson(const base::Json& args) {
  ReviewRequest r;
  r.bookTitle = optionalText(args, "bookTitle");
  r.chapterTitle = optionalText(args, "chapterTitle");
  r.nodeTitle = optionalText(args, "nodeTitle");
  r.docId = optionalText(args, "docId");
  if (auto d = optionalText(args, "direction")) r.direction = directionFromName(*d);
  // The list counts as given whenever "cards" is an array, even if no entry is usable. Of a
  // number, an object that RecallItem::fromJson throws on and a good object, the first is dropped
  // silently, the second is logged and one card remains. An empty array still sets r.cards, so the
  // page opens in explicitList mode and shows its empty state.
  if (args.is_object() && args.contains("cards") && args["cards"].is_array()) {
    std::vector<RecallItem> cards;
    for (const base::Json& c : args["cards"]) {
      if (!c.is_object()) continue;
      try {
        cards.push_back(RecallItem::fromJson(c));
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[FlashcardReviewPage] 跳过无法读取的卡片: ") + QString::fromUtf8(e.what()));
      }
    }
    r.cards = std::move(cards);
  }
  r.reviewAhead = args.is_object() && base::jsonBool(args, "reviewAhead");
  return r;
}

// The title bar stays for the life of the page, while render() replaces the body under it.
// ratings_ and shell_ have to exist before the first render(), because that reaches the commands,
// and load() starts last, when there is a page to redraw.
ReviewPage::ReviewPage(ReviewRequest request, Deps deps, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[FlashcardReviewPage] "))) {
  setObjectName(QStringLiteral("FlashcardReviewPage"));
  setFocusPolicy(Qt::StrongFocus);
  // The first match wins: a card list beats a document id, and an empty docId is passed over. With
  // only chapterTitle set the mode is global, as neither book nor node is named; with only
  // bookTitle it is note.
  if (request_.cards) mode_ = ReviewMode::explicitList;
  else if (request_.docId && !request_.docId->isEmpty()) mode_ = ReviewMode::document;
  else if (!request_.bookTitle && !request_.nodeTitle) mode_ = ReviewMode::global;
  else mode_ = ReviewMode::note;
  direction_ = request_.direction.value_or(ReviewDirection::forward);
  if (!deps_.askDirection) deps_.askDirection = showFlashcardDirectionDialog;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("reviewTitleBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 8, 12, 8);
  back_ = kit::hubAction(bar, QStringLiteral("‹"), QStringLiteral("返回"), QStringLiteral("reviewBack"));
  back_->setAccessibleName(QStringLiteral("返回"));
  back_->setFocusPolicy(Qt::NoFocus);
  connect(back_, &QToolButton::clicked, this, [this] { Q_EMIT closeRequested(lastFlashcardsJson_); });
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("reviewTitle"));
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title_->setFont(tf);
  directionChip_ = reviewButton(QString(), QStringLiteral("reviewDirectionChip"), bar);
  connect(directionChip_, &QPushButton::clicked, this, [this] { shell_->commands().run(kDirection); });
  planButton_ = reviewButton(QString(), QStringLiteral("reviewPlanButton"), bar);
  connect(planButton_, &QPushButton::clicked, this, [this] { shell_->commands().run(kTogglePlan); });
  reportButton_ = kit::hubAction(bar, QStringLiteral("⚑"), QStringLiteral("报告闪卡问题"), QStringLiteral("reviewReport"));
  reportButton_->setFocusPolicy(Qt::NoFocus);
  connect(reportButton_, &QToolButton::clicked, this, [this] { shell_->commands().run(kReport); });
  row->addWidget(back_);
  row->addWidget(title_, 1);
  row->addWidget(directionChip_);
  row->addWidget(planButton_);
  row->addWidget(reportButton_);
  column->addWidget(bar);
  bodyLayout_ = new QVBoxLayout();
  bodyLayout_->setContentsMargins(0, 8, 0, 16);
  column->addLayout(bodyLayout_, 1);

  ratings_ = std::make_unique<RatingRecords>(*this);
  run_.setRecords(ratings_.get());
  buildCommands();
  // A rating being kept turns the grade commands off at once.
  connect(&run_, &practice::PracticeRun::gradingChanged, this, [this](bool grading) {
    // Only the start needs a notice here: rateCard ends with render(), which notifies the commands
    // itself.
    if (grading) shell_->commands().notifyChanged();
  });
  render();
  // The card's faces take their colours when drawn: a page built before it was put in its
  // window (light by default) draws them again in the window's theme.
  kit::onThemeChange(this, [this] {
    if (body_ && kit::isDark(this) != renderedDark_) render();
  });
  scope_.spawn(load());
}

// Closed before the members go, since load, rateCard, fetchMnemonic and chooseDirection use them
// after their waits.
ReviewPage::~ReviewPage() { scope_.close(); }

void ReviewPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// Null while loading, with no cards, and once the index has passed the last card; after loading,
// that null makes render() show the empty state. The pointer goes into cards_, so adding a card or
// replacing the vector can invalidate it. For that reason rateCard copies the card and
// fetchMnemonic takes it by value before they wait.
const RecallItem* ReviewPage::currentCard() const {
  const int index = run_.index();
  if (loading_ || index < 0 || index >= static_cast<int>(cards_.size())) return nullptr;
  return &cards_[static_cast<std::size_t>(index)];
}

// True when the review is tied to one document, or to a book and node together, and no card list
// was given. refreshInReviewStats returns early without it, because it dereferences both titles
// when there is no document id.
bool ReviewPage::canToggleInReview() const {
  if (request_.cards) return false;
  return (request_.docId && !request_.docId->isEmpty()) || (request_.bookTitle && request_.nodeTitle);
}

bool ReviewPage::hasBidirectionalCards() const {
  return std::any_of(cards_.begin(), cards_.end(), [](const RecallItem& c) { return c.cardType == QLatin1String("bidirectional"); });
}

QString ReviewPage::titleText() const {
  const int n = static_cast<int>(cards_.size());
  if (n == 0) return QStringLiteral("闪卡复习");
  // The index starts at 0, so the third of 10 cards gives " (3/10)". When the index stands at 10,
  // past the last card, min holds the counter at 10 instead of showing 11.
  const QString counter = QStringLiteral(" (%1/%2)").arg(std::min(run_.index() + 1, n)).arg(n);
  // A note of the default chapter is named by its own title: the chapter's name says nothing.
  const QString chapter = request_.chapterTitle.value_or(QString());
  const QString name = notes::isDefaultChapter(chapter) ? request_.nodeTitle.value_or(QString()) : chapter;
  if (!name.isEmpty() && name.size() <= 6) return name + counter;
  return QStringLiteral("闪卡复习") + counter;
}

// ---- Commands ----

void ReviewPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("flashcard_review"),
                                                    QStringLiteral("[FlashcardReviewPage] "));
  practice::KeyRouting keys;
  // Held keys repeat: only the first press counts.
  keys.ignoreAutoRepeat = true;
  // The main Enter key reveals too; the keypad's does not.
  keys.special = [](const QKeyEvent& e) {
    return e.key() == Qt::Key_Return && !(e.modifiers() & ~Qt::KeypadModifier) ? kReveal : QString();
  };
  shell_->setKeyRouting(std::move(keys));
  auto add = [this](const QString& id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
                    std::function<void()> run) { shell_->add(id, label, std::move(keys), std::move(enabled), std::move(run)); };
  // Return belongs to the window's "new sibling topic" item, which means nothing here: the
  // page shadows it disabled, so the menu leaves the key to the page, which reveals with it.
  add(kReveal, QStringLiteral("揭晓答案"), {QKeySequence(Qt::Key_Space)}, [this] { return currentCard() && !run_.isRevealed(); },
      [this] { flipCard(); });
  add(QStringLiteral("insert_sibling_node"), QStringLiteral("插入同级主题"),
      {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, [] { return false; }, [] {});
  for (const GradeEntry& g : kReviewGrades) {
    // Copied out of the table entry so that the lambda holds a plain value. The answer has to be
    // revealed first, and a running rating turns all four commands off, so a second key press does
    // not grade the same card twice.
    const ReviewGrade grade = g.grade;
    add(*g.command, QString::fromUtf8(g.label), {QKeySequence(QString::fromLatin1(g.key))},
        [this] { return currentCard() && run_.isRevealed() && !run_.isGrading(); },
        [this, grade] { scope_.spawn(rateCard(grade)); });
  }
  add(kMnemonic, QStringLiteral("AI 中文助记"), {QKeySequence(Qt::Key_M)}, [this] { return currentCard() != nullptr; },
      [this] { toggleMnemonic(); });
  add(kDirection, QStringLiteral("切换双向卡复习方向"), {}, [this] { return hasBidirectionalCards(); },
      [this] { scope_.spawn(chooseDirection(QStringLiteral("切换双向卡复习方向"))); });
  add(kTogglePlan, QStringLiteral("加入复习库"), {},
      [this] { return canToggleInReview() && totalCount_ > 0 && !togglingInReview_; }, [this] { toggleInReview(); });
  add(kReport, QStringLiteral("报告闪卡问题"), {}, {}, [this] {
    const RecallItem* card = currentCard();
    if (deps_.report)
      deps_.report(QStringLiteral("闪卡复习"), card ? card->question : request_.chapterTitle.value_or(QString()));
  });
}

void ReviewPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  QWidget::keyPressEvent(e);
}

// The ids must keep the order of cards_: currentCard() uses the run's index on cards_, and a
// different order would show one card under another's id.
void ReviewPage::syncRunItems() {
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(cards_.size()));
  for (const RecallItem& c : cards_) ids.append(c.id);
  run_.setItems(std::move(ids));
}

void ReviewPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  sizeCardBox();
}

// ---- Loading ----

namespace {

// A missing "cards" key or one unreadable card throws and drops the whole answer; load() catches
// that, logs it and goes on with an empty queue. ReviewRequest::fromJson, in contrast, skips
// single bad entries.
base::Task<std::vector<RecallItem>> dueToday(engine::OperationRegistry& operations) {
  base::Task<base::Json> asking = operations.call(QStringLiteral("flashcards.dueCards"), base::Json::object());
  const base::Json due = co_await std::move(asking);
  std::vector<RecallItem> cards;
  for (const base::Json& card : due.at("cards")) cards.push_back(RecallItem::fromJson(card));
  co_return cards;
}

}  // namespace

// An explicit list is taken as it is, without asking the store. Otherwise the cards are gathered
// in a local queue and moved to cards_ at the end, so cards_ stays unchanged during those waits.
// hasAnyCards_ records whether the source has cards even if none are due, so that the empty state
// can tell "finished" from "nothing here".
base::Task<> ReviewPage::load() {
  loading_ = true;
  if (mode_ == ReviewMode::explicitList) {
    cards_ = *request_.cards;
    hasAnyCards_ = !cards_.empty();
  } else {
    std::vector<RecallItem> queue;
    FlashcardService& store = *deps_.cards;
    if (!request_.docId && request_.bookTitle && request_.nodeTitle) {
      try {
        // Runs before getDueCards, so that cards the import adds can be in the queue read below. A
        // failure is logged and the review goes on with what the store holds.
        co_await importMapCards(store, *request_.bookTitle, request_.chapterTitle.value_or(QString()), *request_.nodeTitle);
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("Sync from cloud failed: ") + QString::fromUtf8(e.what()));
      }
    }
    try {
      const base::Timestamp now = store.now();
      switch (mode_) {
        case ReviewMode::document:
          // No due time is applied here; the document's cards are only ordered by next review. The
          // stable sort keeps equal times in the store's order: 5, 3, 5 become 3, 5, 5 with the
          // first 5 still ahead of the other.
          queue = store.getCardsByDocId(*request_.docId);
          hasAnyCards_ = !queue.empty();
          std::stable_sort(queue.begin(), queue.end(),
                           [](const RecallItem& a, const RecallItem& b) { return a.nextReview < b.nextReview; });
          break;
        case ReviewMode::global:
          // A limit below 1 means no limit when reviewing ahead: 0 passes nullopt to
          // getUpcomingCards, 20 passes 20.
          dailyLimit_ = store.getDailyLimit();
          if (request_.reviewAhead)
            queue = store.getUpcomingCards(dailyLimit_ < 1 ? std::nullopt : std::optional<int>(dailyLimit_));
          else if (deps_.operations) {
            base::Task<std::vector<RecallItem>> asking = dueToday(*deps_.operations);
            queue = co_await std::move(asking);
          } else {
            queue = store.getTodayQueue();
          }
          hasAnyCards_ = store.getInReviewCardsCount() > 0;
          break;
        case ReviewMode::note: {
          const QString book = request_.bookTitle.value_or(QString());
          const QString node = request_.nodeTitle.value_or(QString());
          queue = store.getDueCards(now, book, node, false);
          hasAnyCards_ = nodeHasCards(store, book, node);
          break;
        }
        case ReviewMode::explicitList: break;
      }
      // Inside the try but after the queue is filled: if the counts cannot be read, the cards
      // fetched above are kept and the review still starts.
      refreshInReviewStats();
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[FlashcardReviewPage] 加载复习队列失败: ") + QString::fromUtf8(e.what()));
    }
    cards_ = std::move(queue);
  }
  // The run gets its ids and loading_ is cleared before render(), which needs both to find the
  // current card. The direction question comes last, after loaded(), so the page is already drawn
  // behind the dialog. It is skipped when the request set a direction or there is no two-way card.
  syncRunItems();
  loading_ = false;
  render();
  Q_EMIT loaded();
  if (!request_.direction && hasBidirectionalCards()) co_await chooseDirection(QStringLiteral("选择双向卡复习方向"));
}

void ReviewPage::refreshInReviewStats() {
  if (!canToggleInReview()) return;
  const bool byDoc = request_.docId && !request_.docId->isEmpty();
  const InReviewStats s = byDoc ? deps_.cards->getInReviewStats({}, {}, *request_.docId)
                                : deps_.cards->getInReviewStats(*request_.bookTitle, *request_.nodeTitle, {});
  inReviewCount_ = s.inReview;
  totalCount_ = s.total;
}

// ---- Actions ----

void ReviewPage::flipCard() {
  // The tap on the box, the face's request and the command all end here. A second one finds the
  // answer revealed and does nothing, so a tap does not turn the card back.
  if (run_.isRevealed() || !currentCard()) return;
  run_.reveal();
  render();
}

base::Task<> ReviewPage::rateCard(ReviewGrade grade) {
  if (run_.isGrading() || !currentCard()) co_return;
  // Set before run_.grade is called, since RatingRecords::save reads both. The copy is needed
  // because the wait can outlast the pointer from currentCard().
  ratedCard_ = *currentCard();
  ratedGrade_ = grade;
  practice::PracticeResult result;
  result.itemId = ratedCard_.id;
  result.grade = static_cast<int>(grade);
  result.correct = grade != ReviewGrade::forgot;
  base::Task<bool> rating = run_.grade(std::move(result));
  // Created before the wait, so the opener hears true for its whole length. It lives to the end of
  // the coroutine, which puts the false after render() and rated().
  BusyGuard busy(request_.onBusyChanged);
  const bool saved = co_await std::move(rating);
  if (saved) {
    // A forgotten card comes back at the end of this review.
    if (grade == ReviewGrade::forgot && mode_ != ReviewMode::explicitList) {
      // rescheduled_ was set by the save just awaited. Both lists grow together and before
      // advance(), so even a forgotten last card comes back: with one card, the size becomes 2 and
      // the run can move on to index 1. Forgotten again, it is appended again.
      cards_.push_back(rescheduled_);
      run_.append(rescheduled_.id);
    }
    run_.advance();
  } else {
    toast(QStringLiteral("复习进度保存失败，请重试"), kit::ToastKind::Error);
  }
  render();
  Q_EMIT rated();
}

void ReviewPage::toggleMnemonic() {
  const RecallItem* card = currentCard();
  if (!card) return;
  const QString id = card->id;
  // An open mnemonic is closed, a known one opened, an unknown one requested. Failure messages are
  // stored in mnemonics_ too, so reopening shows the message without a new request; the retry
  // signal from the face asks again.
  if (mnemonicExpanded_.contains(id)) {
    mnemonicExpanded_.remove(id);
    render();
  } else if (mnemonics_.contains(id)) {
    mnemonicExpanded_.insert(id);
    render();
  } else {
    scope_.spawn(fetchMnemonic(*card, false));
  }
}

// The card comes by value, as cards_ may change during the request. isRetry skips the stored text,
// which may be an earlier failure message.
base::Task<> ReviewPage::fetchMnemonic(RecallItem card, bool isRetry) {
  const QString id = card.id;
  if (!isRetry && !mnemonics_.value(id).isEmpty()) {
    mnemonicExpanded_.insert(id);
    render();
    co_return;
  }
  mnemonicLoading_.insert(id);
  mnemonicExpanded_.insert(id);
  render();
  QString text;
  try {
    // Caught below, so a page without the service ends like a failed request: the message is
    // stored, the loading mark is cleared and the page redraws.
    if (!deps_.ai) throw std::runtime_error("AI 服务不可用");
    base::Json messages = base::Json::array();
    messages.push_back(base::Json{{"role", "user"}, {"content", base::toStd(mnemonicPrompt(card, direction_))}});
    const base::Json reply = co_await deps_.ai->sendMessage(nullptr, messages, kMnemonicModel, true);
    // A reply without a string "content" gives empty text, which the next step turns into the
    // failure message, so no empty text is stored.
    text = reply.is_object() && reply.contains("content") && reply["content"].is_string()
               ? base::toQt(reply["content"].get<std::string>())
               : QString();
    if (text.isEmpty()) text = QStringLiteral("助记生成失败，请稍后重试");
  } catch (const std::exception& e) {
    text = QStringLiteral("AI 助记请求遇到问题: ") + QString::fromUtf8(e.what());
  }
  // A page that went meanwhile drops the reply: its scope never resumes here.
  mnemonics_.insert(id, text);
  mnemonicLoading_.remove(id);
  render();
  Q_EMIT mnemonicSettled();
}

void ReviewPage::toggleInReview() {
  if (togglingInReview_ || totalCount_ == 0) return;
  // A partly added set is completed first: 3 of 5 gives true and adds the rest, 5 of 5 gives false
  // and takes them out. The button's label in render() uses the same comparison.
  const bool target = inReviewCount_ < totalCount_;
  togglingInReview_ = true;
  render();
  try {
    const bool byDoc = request_.docId && !request_.docId->isEmpty();
    deps_.cards->setInReview(target, byDoc ? *request_.docId : QString(), byDoc ? QString() : *request_.bookTitle,
                             byDoc ? QString() : *request_.nodeTitle);
    refreshInReviewStats();
    toast(target ? QStringLiteral("已加入复习库，%1 张卡会按计划出现在今日待复习").arg(totalCount_)
                 : QStringLiteral("已移出复习库，复习进度会保留"),
          kit::ToastKind::Success);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[FlashcardReviewPage] 复习库切换失败: ") + QString::fromUtf8(e.what()));
    toast(QStringLiteral("操作失败，请重试"), kit::ToastKind::Error);
  }
  togglingInReview_ = false;
  render();
}

base::Task<> ReviewPage::chooseDirection(QString title) {
  const std::optional<ReviewDirection> chosen = co_await deps_.askDirection(this, title);
  if (!chosen) co_return;
  direction_ = *chosen;
  // The sides may have changed places, so an answer already shown is covered and has to be
  // revealed anew; grading is off until then. Picking the current direction again does the same,
  // while cancelling changes nothing.
  run_.conceal();
  render();
}

// ---- Drawing ----

void ReviewPage::render() {
  // Remembered for the theme handler in the constructor, which rebuilds the body only when light
  // or dark no longer matches what was drawn.
  renderedDark_ = kit::isDark(this);
  title_->setText(titleText());
  const bool chip = !loading_ && hasBidirectionalCards();
  directionChip_->setVisible(chip);
  if (chip) {
    const bool reverse = direction_ == ReviewDirection::reverse;
    directionChip_->setText(reverse ? QStringLiteral("⬅ 反向 ⇄") : QStringLiteral("➔ 正向 ⇄"));
    kit::BoxLook look;
    look.text = kit::fixedColor(reverse ? QColor(0x8B, 0x5C, 0xF6) : QColor(0x3B, 0x82, 0xF6));
    look.border = look.text;
    look.radius = 12;
    look.padding = QMargins(10, 3, 10, 3);
    kit::useBoxLook(directionChip_, look);
  }
  planButton_->setVisible(!loading_ && canToggleInReview() && totalCount_ > 0);
  planButton_->setText(inReviewCount_ < totalCount_ ? QStringLiteral("🔖＋ 加入复习库") : QStringLiteral("🔖 已在复习库"));
  planButton_->setEnabled(!togglingInReview_);

  if (body_) {
    // Detached at once (nothing finds it any more), deleted once the signal that brought
    // this redraw has returned.
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  QWidget* content = nullptr;
  if (loading_) {
    auto* wait = new QLabel(QStringLiteral("●"), this);
    wait->setObjectName(QStringLiteral("reviewLoading"));
    wait->setAlignment(Qt::AlignCenter);
    QFont f = wait->font();
    f.setPixelSize(40);
    wait->setFont(f);
    kit::useReadableText(wait, [](const kit::KitStyle& st) { return st.colors.primary; });
    content = wait;
  } else if (currentCard()) {
    content = buildReviewing();
  } else {
    content = buildEmptyState();
  }
  // The scroll area owns the content through setWidget, so body_ holds the scroll area and the
  // next render() removes both in one go. The loading mark and the empty state stay unwrapped.
  if (mode_ == ReviewMode::explicitList && currentCard()) {
    // Embedded in a task page: card and buttons scroll as one list.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    content = scroll;
  }
  body_ = content;
  bodyLayout_->addWidget(content, 1);
  sizeCardBox();
  shell_->commands().notifyChanged();
}

QWidget* ReviewPage::buildReviewing() {
  // render() has checked that there is a card, so the dereference holds. The click handlers below
  // ask currentCard() again instead of keeping this reference, since cards_ may have grown by
  // then.
  const RecallItem& card = *currentCard();
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 0, 24, 0);
  column->setSpacing(16);
  const FaceLook look{kit::colorsFor(this).primary(), kit::isDark(this)};
  auto* box = new FlashcardBox(look, holder);
  MnemonicView m;
  if (mnemonics_.contains(card.id)) m.text = mnemonics_.value(card.id);
  m.loading = mnemonicLoading_.contains(card.id);
  m.expanded = mnemonicExpanded_.contains(card.id);
  auto* face = new FlashcardFace(card, direction_, run_.isRevealed(), m, look);
  connect(face, &FlashcardFace::revealRequested, this, [this] { flipCard(); });
  connect(face, &FlashcardFace::mnemonicToggled, this, [this] { shell_->commands().run(kMnemonic); });
  connect(face, &FlashcardFace::mnemonicRetried, this, [this] {
    if (const RecallItem* c = currentCard()) scope_.spawn(fetchMnemonic(*c, true));
  });
  connect(face, &FlashcardFace::mnemonicCopied, this, [this] {
    if (const RecallItem* c = currentCard()) {
      QApplication::clipboard()->setText(mnemonics_.value(c->id));
      toast(QStringLiteral("已复制助记口诀"), kit::ToastKind::Success);
    }
  });
  box->setFace(face);
  connect(box, &FlashcardBox::tapped, this, [this] { flipCard(); });
  box_ = box;
  column->addWidget(box, 1);
  if (run_.isRevealed()) column->addWidget(buildRatingRow());
  return holder;
}

QWidget* ReviewPage::buildRatingRow() {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  for (const GradeEntry& b : kReviewGrades) {
    const QColor colour = b.colour ? QColor::fromRgba(b.colour) : kit::colorsFor(this).primary();
    auto* button = reviewButton(QString::fromUtf8(b.label) + QStringLiteral("  ") + QString::fromLatin1(b.key),
                                QStringLiteral("rate_") + b.command->section(QLatin1Char('_'), -1), holder);
    button->setMinimumHeight(48);
    kit::BoxLook look;
    look.fill = kit::fixedColor(colour);
    look.text = kit::fixedColor(Qt::white);
    look.radius = 14;
    look.pressedFill = kit::fixedColor(colour.darker(115));
    look.disabledFill = kit::fixedColor(colour.lighter(140));
    kit::useBoxLook(button, look);
    kit::setFontWeight(button, QFont::DemiBold);
    // Read once, while the row is built; a later render() makes a new row with the state of that
    // time. Button and number key run the same command.
    button->setEnabled(shell_->commands().isEnabled(*b.command));
    const QString id = *b.command;
    connect(button, &QPushButton::clicked, this, [this, id] { shell_->commands().run(id); });
    row->addWidget(button, 1);
  }
  column->addLayout(row);
  auto* hint = new QLabel(QStringLiteral("支持键盘快捷键盲打：[空格 揭晓答案] [1 忘记] [2 困难] [3 良好] [4 简单] [M 助记]"), holder);
  hint->setObjectName(QStringLiteral("reviewKeyHint"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  kit::useReadableText(hint, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  column->addWidget(hint);
  return holder;
}

QWidget* ReviewPage::buildEmptyState() {
  QString heading = QStringLiteral("暂无卡片");
  QString message;
  // hasAnyCards_ separates a finished review from an empty source. A finished global review with a
  // daily limit of 20 names the 20; with a limit of 0 the general message stays.
  if (hasAnyCards_) {
    heading = QStringLiteral("太棒了！");
    message = QStringLiteral("恭喜你，所有到期卡片都已复习完毕！\n休息一下吧，明天继续。");
    if (mode_ == ReviewMode::global && dailyLimit_ >= 1)
      message = QStringLiteral("今日复习已完成（每日上限 %1 张）！\n可以在闪卡中心调整每日复习张数。").arg(dailyLimit_);
    if (mode_ == ReviewMode::document)
      message = QStringLiteral("恭喜你，本篇闪卡笔记中的卡片已全部背诵完毕！\n继续保持，科学抗遗忘。");
  } else if (mode_ == ReviewMode::global) {
    message = QStringLiteral("复习库里还没有卡片。\n在闪卡笔记或导图卡库里点「加入复习库」后，卡片会按计划出现在这里。");
  } else if (mode_ == ReviewMode::document) {
    message = QStringLiteral("当前闪卡笔记中暂未检测到有效闪卡。\n请在笔记中输入 ==、<=> 或 {{挖空}} 即可快速生成卡片！");
  } else {
    message = QStringLiteral("该科目/节点下暂未添加任何闪卡。\n请在学习时生成并添加到记忆库。");
  }
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("reviewEmptyState"));
  auto* column = new QVBoxLayout(holder);
  column->addStretch(1);
  auto* icon = new QLabel(hasAnyCards_ ? QStringLiteral("✅") : QStringLiteral("📥"), holder);
  icon->setAlignment(Qt::AlignCenter);
  QFont f = icon->font();
  f.setPixelSize(64);
  icon->setFont(f);
  auto* head = new QLabel(heading, holder);
  head->setObjectName(QStringLiteral("reviewEmptyHeading"));
  head->setAlignment(Qt::AlignCenter);
  QFont hf = head->font();
  hf.setPixelSize(22);
  hf.setBold(true);
  head->setFont(hf);
  auto* text = new QLabel(message, holder);
  text->setObjectName(QStringLiteral("reviewEmptyMessage"));
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  // With an explicit list the page does not offer to close itself: the button is disabled and its
  // text points to the control below.
  const bool embedded = mode_ == ReviewMode::explicitList;
  auto* done = reviewButton(embedded ? QStringLiteral("请点击下方完成并继续") : QStringLiteral("返回"),
                           QStringLiteral("reviewEmptyButton"), holder);
  done->setEnabled(!embedded);
  done->setMinimumHeight(44);
  kit::useFilledButton(done, [](const kit::KitStyle& st) { return st.colors.primary; }, 14, QMargins(28, 8, 28, 8));
  connect(done, &QPushButton::clicked, this, [this] { Q_EMIT closeRequested(lastFlashcardsJson_); });
  for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(head), static_cast<QWidget*>(text)}) column->addWidget(w);
  column->addSpacing(16);
  column->addWidget(done, 0, Qt::AlignCenter);
  column->addStretch(1);
  return holder;
}

// The box takes 52% to 65% of the page height, with the minimum capped at 420 and the maximum at
// least 120. A height of 800 gives 416 to 520, 1000 gives 420 to 650, and 100 gives 52 to 120. The
// minimum is also held to the maximum, so the two cannot cross.
void ReviewPage::sizeCardBox() {
  if (!box_) return;
  const int h = height();
  const int most = static_cast<int>(h * 0.65);
  box_->setMaximumHeight(std::max(most, 120));
  box_->setMinimumHeight(std::min(std::min(static_cast<int>(h * 0.52), 420), std::max(most, 120)));
}

}  // namespace hz::flashcards
