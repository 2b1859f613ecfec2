/*
 * Shows quiz questions one at a time, either as practice, where a single-choice tap is marked and
 * saved at once, or as a timed exam, where answers stay picks until the paper is handed in.
 * Buttons and keys run commands registered in shell_; these change questions_, run_ or records_
 * and then call render(), which rebuilds the body from that state. questions_ and the ids held by
 * run_ must keep the same order, since run_'s index is used to look into questions_. Coroutines
 * copy what they need and check a QPointer to the page after waiting, because the page can go
 * meanwhile.
 */
#include "quiz/ui/quiz_player_page.h"

#include "practice/ui/hand_in_ask.h"

#include "base/json.h"
#include "base/log.h"
#include "engine/ui/navigator.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/answer_sheet.h"
#include "quiz/ui/exam_report_dialog.h"
#include "richtext/ui/rich_text_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::quiz {

namespace {

// Colours are 0xAARRGGBB and some are translucent, such as 0x61FFFFFF (white at 97/255, about
// 38%). They must go through QColor::fromRgba, since fromRgb would drop the alpha and draw them
// solid.
struct PlayerOptionLook {
  QRgb fill, border, text;
};

// buildQuestion() publishes the number of the state as the "optionState" property of a row, so
// reordering these values changes what that property reports.
enum class PlayerOptionState { plain, correct, chosenWrong, dimmed, chosenPending, chosenExam };

PlayerOptionLook playerOptionLook(PlayerOptionState s, bool dark) {
  switch (s) {
    case PlayerOptionState::correct:
      return dark ? PlayerOptionLook{0xFF064E3B, 0xFF10B981, 0xFF6EE7B7} : PlayerOptionLook{0xFFE8F5E9, 0xFF4CAF50, 0xFF2E7D32};
    case PlayerOptionState::chosenWrong:
      return dark ? PlayerOptionLook{0xFF7F1D1D, 0xFFEF4444, 0xFFFCA5A5} : PlayerOptionLook{0xFFFFEBEE, 0xFFF44336, 0xFFC62828};
    case PlayerOptionState::dimmed:
      return dark ? PlayerOptionLook{0xFF1E293B, 0xFF334155, 0x61FFFFFF} : PlayerOptionLook{0xFFFFFFFF, 0xFFE0E0E0, 0xFF9E9E9E};
    case PlayerOptionState::chosenPending:
      return dark ? PlayerOptionLook{0xFF1E3A8A, 0xFF3B82F6, 0xFF93C5FD} : PlayerOptionLook{0xFFE3F2FD, 0xFF2196F3, 0xFF1565C0};
    case PlayerOptionState::chosenExam:
      return dark ? PlayerOptionLook{0xFF1E3A8A, 0xFF3B82F6, 0xFF93C5FD} : PlayerOptionLook{0xFFE3F2FD, 0xFF448AFF, 0xFF0D47A1};
    // Plain leaves the switch and takes the colours returned below it, so the function returns a
    // look on every path.
    case PlayerOptionState::plain: break;
  }
  return dark ? PlayerOptionLook{0xFF1E293B, 0xFF334155, 0xFFFFFFFF} : PlayerOptionLook{0xFFFFFFFF, 0xFFE0E0E0, 0xDE000000};
}

// Links in question texts never open: the text comes from generators and the cloud.
richtext::ColoredMarkdownBody* playerMarkdown(const QString& text, int px, bool bold, const QColor& colour, QWidget* parent) {
  // Without a parent the application's default font is the base; with one, the body follows the
  // parent's family and only size and weight are replaced.
  QFont font = parent ? parent->font() : QFont();
  font.setPixelSize(px);
  font.setBold(bold);
  richtext::MarkdownStyleSheet sheet = richtext::MarkdownStyleSheet::defaults(font, colour, colour.lightness() > 128);
  sheet.paragraph.lineHeightFactor = bold ? 1.5 : 1.3;
  auto* view = new richtext::ColoredMarkdownBody(text, false, sheet, [](const QString&, const QString&, const QString&) {},
                                                 nullptr, parent);
  return view;
}

// One option: a rounded row whose children take no pointer input, so a tap anywhere on it
// is the row's.
class PlayerOptionRow : public QAbstractButton {
 public:
  // The look is fixed at construction, for the text here and for the box in paintEvent. A row
  // never changes its state: render() builds new rows instead.
  PlayerOptionRow(const QuizOption& option, PlayerOptionLook look, QWidget* parent)
      : QAbstractButton(parent), look_(look) {
    setCursor(Qt::PointingHandCursor);
    // The button text is not painted, because paintEvent draws only the box and the visible label
    // is a child. It still gives the button a text that other code can read.
    setText(option.label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(4);
    auto* label = new QLabel(option.label + QStringLiteral(". "), this);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(true);
    label->setFont(f);
    kit::setTextColor(label, QColor::fromRgba(look.text));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* body = playerMarkdown(option.text, 16, false, QColor::fromRgba(look.text), this);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(body, 1);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  // QAbstractButton leaves painting to its subclasses, so the box is drawn here and the child
  // widgets appear on top of it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(look_.border), 1.5));
    p.setBrush(QColor::fromRgba(look_.fill));
    // The inset keeps the outline inside the widget. The 1.5 px pen reaches 0.75 px outside its
    // path, so a path inset by 1 px leaves 0.25 px to spare and no edge is clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }

 private:
  PlayerOptionLook look_;
};

QToolButton* playerToolButton(const QString& text, const QString& name, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  // Without a focus policy a click leaves the keyboard focus where it was, so the arrow keys still
  // reach the page after a button is used.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  return b;
}

QLabel* playerLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The busy report of a save, also when the page goes while it waits.
struct PlayerBusyGuard {
  // The guard owns its own copy of the callback, so its destructor can report the end even when
  // the page and its arguments are already gone.
  std::function<void(bool)> report;
  explicit PlayerBusyGuard(std::function<void(bool)> r) : report(std::move(r)) {
    if (report) report(true);
  }
  // Runs on every way out of the scope, including an early co_return or an exception, so a "true"
  // report is followed by its "false".
  ~PlayerBusyGuard() {
    if (report) report(false);
  }
};

const char* const kPlayerStemKeys[] = {"questionText", "question", "title"};

// Removes the deleted question from a note's list: by id when an entry has one, else by its
// stem under any of the stem keys. True when something was removed.
bool playerDropFromList(base::Json& list, const QuizQuestion& q) {
  // Text that did not parse arrives here as a null value and ends here too, leaving the note
  // untouched.
  if (!list.is_array()) return false;
  const std::size_t before = list.size();
  // Entries are copied into a new array rather than erased in place, so the loop never walks over
  // a list it is changing. Entries that are not objects are kept as they are.
  base::Json kept = base::Json::array();
  for (const base::Json& item : list) {
    bool drop = false;
    if (item.is_object()) {
      const QString id = base::jsonString(item, "id");
      if (!id.isEmpty()) {
        // An id decides alone: an entry with a different id stays even when its stem equals the
        // deleted question's. Stems are compared only for entries without an id.
        drop = id == q.id;
      } else {
        // One matching key is enough, whichever it is. Both sides are trimmed, so " What is 2+2? "
        // in the note matches "What is 2+2?" in the question.
        for (const char* key : kPlayerStemKeys) {
          auto it = item.find(key);
          if (it != item.end() && it->is_string() && base::toQt(it->get<std::string>()).trimmed() == q.questionText.trimmed()) {
            drop = true;
            break;
          }
        }
      }
    }
    if (!drop) kept.push_back(item);
  }
  list = std::move(kept);
  // Sizes tell whether anything went: 5 entries with one match leave 4 and give true. The caller
  // uses this to avoid writing a note that did not change.
  return list.size() != before;
}

// A part of a note holding a question list, as a list or as its JSON text; the new value
// keeps the part's form. Nothing when the part holds no list or nothing was removed.
std::optional<base::Json> playerCleanedPart(const base::Json& note, const char* key, const QuizQuestion& q) {
  auto it = note.find(key);
  if (it == note.end()) return std::nullopt;
  // The form is remembered before parsing, because a part stored as JSON text must be written back
  // as text and a real array as an array.
  const bool asText = it->is_string();
  base::Json list = asText ? base::parseJson(base::toQt(it->get<std::string>())).value_or(base::Json()) : *it;
  if (!playerDropFromList(list, q)) return std::nullopt;
  if (asText) return base::Json(base::toStd(base::dumpJsonText(list)));
  return list;
}

}  // namespace

// Keeps an answer: the question's one record in the bank, then the opener's follow-up.
class QuizPlayerPage::AnswerRecords : public practice::PracticeRecords {
 public:
  // Holds a reference to the page, which owns this object through answerRecords_, so the recorder
  // must not be used after the page is gone.
  explicit AnswerRecords(QuizPlayerPage& page) : page_(page) {}
  // Reads the record from pendingRecord_ and takes only the item id from the result, because the
  // result has no record id or favourite flag. saveAnswer() must therefore fill pendingRecord_
  // before it starts grading.
  base::Task<> save(practice::PracticeResult result) override {
    try {
      base::Task<> committing = page_.deps_.quizzes->commitUserRecord(page_.pendingRecord_);
      co_await std::move(committing);
      // The follow-up starts only after the commit has finished, so it can count on the bank
      // already holding the answer.
      if (page_.args_.onSaved) {
        base::Task<> followUp = page_.args_.onSaved(result.itemId);
        co_await std::move(followUp);
      }
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[QuizPlayerPage] 保存答案失败: ") + QString::fromUtf8(e.what()));
      // Thrown on after logging, so the failure leaves this task instead of looking like a
      // successful save.
      throw;
    }
  }

 private:
  QuizPlayerPage& page_;
};

QuizPlayerPage::QuizPlayerPage(QuizPlayerArgs args, Deps deps, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      run_(practice::PracticeClock{deps_.now, deps_.everySecond}),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[QuizPlayerPage] "))) {
  setObjectName(QStringLiteral("QuizPlayerPage"));
  setFocusPolicy(Qt::StrongFocus);
  questions_ = args_.questions;
  title_ = args_.title;
  // The run needs its items before goTo() below can select one of them.
  syncRunItems();
  // The empty check is needed for the clamp as well: with no questions the upper bound would be
  // -1, below the lower bound 0, which std::clamp does not allow. With 5 questions an initial
  // index of 9 becomes 4.
  if (!questions_.empty()) run_.goTo(std::clamp(args_.initialIndex, 0, static_cast<int>(questions_.size()) - 1));
  answerRecords_ = std::make_unique<AnswerRecords>(*this);
  run_.setRecords(answerRecords_.get());
  // Filling in a default here lets closePage() call deps_.close without testing it.
  if (!deps_.close) deps_.close = [](QWidget* page) { engine::ui::Navigator::popIfTop(page); };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("quizAppBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 6, 8, 6);
  back_ = playerToolButton(QStringLiteral("‹"), QStringLiteral("quizBack"), QStringLiteral("返回"), bar);
  // The handlers look up shell_ when clicked, not now, so they may be connected before
  // buildCommands() creates it. Going through the command gives buttons and keys one route to each
  // action.
  connect(back_, &QToolButton::clicked, this, [this] { shell_->commands().run(kBack); });
  titleLabel_ = playerLabel(QString(), QStringLiteral("quizTitle"), bar);
  QFont tf = titleLabel_->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  titleLabel_->setFont(tf);
  editTitle_ = playerToolButton(QStringLiteral("✎"), QStringLiteral("quizEditTitle"), QStringLiteral("修改题库名称"), bar);
  connect(editTitle_, &QToolButton::clicked, this, [this] { shell_->commands().run(kRename); });
  flagButton_ = playerToolButton(QString(), QStringLiteral("quizFlag"), QStringLiteral("标疑标记"), bar);
  connect(flagButton_, &QToolButton::clicked, this, [this] { shell_->commands().run(kFlag); });
  sheetButton_ = playerToolButton(QStringLiteral("▦"), QStringLiteral("quizSheetAction"), QString(), bar);
  connect(sheetButton_, &QToolButton::clicked, this, [this] { shell_->commands().run(kAnswerSheet); });
  submitButton_ = new QPushButton(QStringLiteral("交卷"), bar);
  submitButton_->setObjectName(QStringLiteral("quizSubmit"));
  submitButton_->setFocusPolicy(Qt::NoFocus);
  connect(submitButton_, &QPushButton::clicked, this, [this] { shell_->commands().run(kSubmit); });
  favoriteButton_ = playerToolButton(QString(), QStringLiteral("quizFavorite"), QStringLiteral("收藏"), bar);
  connect(favoriteButton_, &QToolButton::clicked, this, [this] { shell_->commands().run(kFavorite); });
  deleteButton_ = playerToolButton(QStringLiteral("🗑"), QStringLiteral("quizDelete"), QStringLiteral("删除题目"), bar);
  kit::useFlatTextButton(deleteButton_, kit::fixedColor(QColor(0xF4, 0x43, 0x36)));
  connect(deleteButton_, &QToolButton::clicked, this, [this] { shell_->commands().run(kDelete); });
  row->addWidget(back_);
  row->addWidget(titleLabel_);
  row->addWidget(editTitle_);
  row->addStretch(1);
  // The list type is spelled out because the buttons have different classes, from which no common
  // element type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{flagButton_, sheetButton_, submitButton_, favoriteButton_, deleteButton_})
    row->addWidget(w);
  column->addWidget(bar);
  bodyLayout_ = new QVBoxLayout();
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bodyLayout_, 1);

  // Must come before the first render(), which uses shell_ to ask whether commands are enabled and
  // to announce changes.
  buildCommands();
  connect(&run_, &practice::PracticeRun::ticked, this, &QuizPlayerPage::examTick);
  // An answer being kept shows as saving (its options and the confirm button wait).
  connect(&run_, &practice::PracticeRun::gradingChanged, this, [this](bool grading) {
    if (grading) render();
  });
  connect(&run_, &practice::PracticeRun::timeUp, this, [this] {
    // An exam that is already over ignores the signal; otherwise the paper is handed in without a
    // question, since the time is gone.
    if (examActive()) scope_.spawn(submitExam(true));
  });
  // Started after the signals are connected, so no tick or time-up is missed. 30 minutes give 1800
  // seconds, and a negative setting counts as 0.
  if (args_.examMode) run_.startCountdown(std::max(0, args_.examMinutes) * 60);
  // The stem, options and explanation take their colours when drawn: a theme change draws
  // the page again.
  kit::onThemeChange(this, [this] { render(); });
  // Comes last because it ends in render(), which needs the bar widgets, bodyLayout_ and shell_ to
  // exist.
  loadRecords();
}

QuizPlayerPage::~QuizPlayerPage() {
  // A destructor's body runs before the members are destroyed, so the timer is stopped and the
  // scope closed while everything their callbacks use still exists.
  stopTimer();
  scope_.close();
}

void QuizPlayerPage::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// Call this whenever questions_ is replaced as a whole, or run_'s index would refer to another
// list. It passes the current index along, so callers that want another position call goTo()
// afterwards.
void QuizPlayerPage::syncRunItems() {
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(questions_.size()));
  for (const QuizQuestion& q : questions_) ids.append(q.id);
  run_.setItems(std::move(ids), run_.index());
}

void QuizPlayerPage::closePage() { deps_.close(this); }

// Hours appear only from 3600 seconds on: 125 gives "02:05" and 3725 gives "01:02:05". Negative
// values count as 0.
QString QuizPlayerPage::formatTimer(int seconds) {
  const int s = std::max(0, seconds);
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const QString ms = two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
  return s >= 3600 ? two(s / 3600) + QLatin1Char(':') + ms : ms;
}

// ---- Derived values ----

const QuizQuestion* QuizPlayerPage::currentQuestion() const {
  const int index = run_.index();
  if (index < 0 || index >= static_cast<int>(questions_.size())) return nullptr;
  return &questions_[static_cast<std::size_t>(index)];
}

// The pointer leads into records_, so callers that go on to insert or remove copy the record
// beforehand. Null means nothing is shown for the question, though storedRecords_ may still hold a
// record.
const QuizRecord* QuizPlayerPage::recordOf(const QString& questionId) const {
  auto it = records_.constFind(questionId);
  return it == records_.cend() ? nullptr : &*it;
}

bool QuizPlayerPage::isAnswered(const QString& questionId) const {
  const QuizRecord* r = recordOf(questionId);
  // During an exam this is false even for a question with an answered record from earlier, so old
  // answers neither lock the options nor reveal the key.
  return !examActive() && r && r->status == QuizRecord::kAnswered;
}

bool QuizPlayerPage::isMulti(const QuizQuestion& q) const { return isMultipleChoice(q.correctAnswer); }

// Walks questions_ rather than records_, so records of questions no longer in the list do not
// count. After switching to the wrong questions the count covers that shorter list only.
int QuizPlayerPage::correctCount() const {
  int n = 0;
  for (const QuizQuestion& q : questions_)
    if (const QuizRecord* r = recordOf(q.id); r && r->isCorrect) ++n;
  return n;
}

int QuizPlayerPage::wrongCount() const {
  int n = 0;
  for (const QuizQuestion& q : questions_)
    if (const QuizRecord* r = recordOf(q.id); r && r->isWrong()) ++n;
  return n;
}

// The source changes with the mode: in a running exam answers exist only as picks in run_,
// otherwise as records with the answered status. A record made just by a favourite has the
// unanswered status and does not count.
int QuizPlayerPage::answeredCount() const {
  if (examActive()) return run_.pickedCount();
  int n = 0;
  for (const QuizQuestion& q : questions_)
    if (const QuizRecord* r = recordOf(q.id); r && r->status == QuizRecord::kAnswered) ++n;
  return n;
}

// ---- Commands and keys ----

void QuizPlayerPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("quiz_player"),
                                                    QStringLiteral("[QuizPlayerPage] "));
  // Only the arrows are the page's own keys, and a field being typed in (the AI chat) keeps them.
  practice::KeyRouting keys;
  keys.skipWhileTyping = true;
  keys.only = {kPrevious, kNext};
  shell_->setKeyRouting(std::move(keys));
  auto add = [this](const QString& id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
                    std::function<void()> run) { shell_->add(id, label, std::move(keys), std::move(enabled), std::move(run)); };
  // The exam mode is copied because it stays the same for the page's life, while examActive() is
  // asked anew on each check, since it changes when the paper is handed in.
  const bool exam = args_.examMode;
  add(kPrevious, QStringLiteral("上一题"), {QKeySequence(Qt::Key_Left), QKeySequence(Qt::KeypadModifier | Qt::Key_4)},
      [this] { return !questions_.empty(); }, [this] { goToPrevious(); });
  add(kNext, QStringLiteral("下一题"), {QKeySequence(Qt::Key_Right), QKeySequence(Qt::KeypadModifier | Qt::Key_6)},
      [this] { return !questions_.empty(); }, [this] { goToNext(); });
  add(kFavorite, QStringLiteral("收藏题目"), {}, [this] { return currentQuestion() && !examActive(); },
      [this] { toggleFavorite(); });
  add(kDelete, QStringLiteral("删除题目"), {}, [this, exam] { return currentQuestion() && !exam; },
      [this] { scope_.spawn(deleteCurrentQuestion()); });
  add(kRename, QStringLiteral("修改题库名称"), {}, [this, exam] { return args_.collectionId.has_value() && !exam; },
      [this] { scope_.spawn(editTitle()); });
  add(kConfirmAnswer, QStringLiteral("确认答案"), {}, [this] {
        const QuizQuestion* q = currentQuestion();
        // Mirrors what saveAnswer() needs: a multiple-choice question with at least one pick and
        // no answer yet. Single-choice questions never need it, as a tap saves them directly.
        return q && !examActive() && isMulti(*q) && run_.hasPicks(q->id) && !isAnswered(q->id);
      },
      [this] {
        // The question is looked up again when the command runs, since the enabled check holds no
        // pointer for it.
        if (const QuizQuestion* q = currentQuestion()) scope_.spawn(saveAnswer(run_.joinedPicks(q->id)));
      });
  add(kAnswerSheet, QStringLiteral("答题卡"), {}, [this] { return !questions_.empty(); }, [this] { showAnswerSheet(); });
  add(kFlag, QStringLiteral("标疑标记"), {}, [this] { return currentQuestion() && examActive(); }, [this] { toggleFlag(); });
  add(kSubmit, QStringLiteral("交卷"), {}, [this] { return examActive(); }, [this] { scope_.spawn(submitExam(false)); });
  add(kShowReport, QStringLiteral("查看诊断"), {}, [this] { return examSubmitted_; }, [this] { showReportFromRecords(); });
  add(kBack, QStringLiteral("返回"), {}, {}, [this] { scope_.spawn(requestBack()); });
}

void QuizPlayerPage::keyPressEvent(QKeyEvent* e) {
  // Keys the shell does not take go on to QWidget, which leaves them for the parent.
  if (shell_->handleKey(e)) return;
  QWidget::keyPressEvent(e);
}

// ---- Loading ----

void QuizPlayerPage::loadRecords() {
  // The list as it stood at opening: a deletion meanwhile does not disturb the walk.
  const std::vector<QuizQuestion> list = questions_;
  std::vector<QString> ids;
  ids.reserve(list.size());
  for (const QuizQuestion& q : list) ids.push_back(q.id);
  try {
    // Thrown inside the try so that a missing bank takes the same path as a failed read: a log
    // line, a message, and a page that still opens.
    if (!deps_.quizzes) throw std::runtime_error("题库不可用");
    QuizService& bank = *deps_.quizzes;
    if (args_.freshStart) {
      // The reset comes before the records are read below, so storedRecords_ holds the state after
      // it.
      bank.resetUserRecordsForQuestions(ids);
      records_.clear();
    }
    // One transaction for the list, so a long paper asks for one snapshot pass.
    bank.insertQuestions(list);
    // A fresh start shows none of them but still answers into each question's one record,
    // so the bank never holds a stale record beside the new one.
    for (const QString& id : ids) {
      if (std::optional<QuizRecord> r = bank.getUserRecord(id)) {
        // Each record found is remembered here, shown or not, because answerRecord() takes the id
        // and the favourite flag from it. Only records_ decides what the page displays.
        storedRecords_.insert(id, *r);
        if (!args_.workflowMode && !args_.freshStart) records_.insert(id, *r);
      }
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[QuizPlayerPage] 读取答题记录失败: ") + QString::fromUtf8(e.what()));
    toast(QStringLiteral("答题记录读取失败，本次作答仍会保存"), kit::ToastKind::Error);
  }
  // Set after a failure too, because chooseOption() and saveAnswer() ignore input until then and
  // the page would stay locked.
  recordsLoaded_ = true;
  render();
  Q_EMIT recordsReady();
}

// ---- Answering ----

QuizRecord QuizPlayerPage::answerRecord(const QString& questionId, const QString& answer, bool correct, int status,
                                        qint64 stamp) const {
  // The question's one record: the one shown, else the one read at opening, else a new one.
  const QuizRecord* mine = recordOf(questionId);
  const QuizRecord* stored = storedRecords_.contains(questionId) ? &*storedRecords_.constFind(questionId) : nullptr;
  QuizRecord r;
  // Reusing the id makes a new answer replace the old record instead of adding a second. On a
  // fresh start with a stored record "r1", nothing is shown, so mine is null and the new answer is
  // written under "r1".
  r.id = mine ? mine->id : stored ? stored->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
  r.questionId = questionId;
  r.selectedAnswer = answer;
  r.isCorrect = correct;
  // The flag comes from the same source as the id, so answering does not lose a star. Once a
  // record is shown, its flag wins over the one read at opening.
  r.isFavorited = mine ? mine->isFavorited : stored && stored->isFavorited;
  r.status = status;
  r.updatedAt = stamp;
  return r;
}

void QuizPlayerPage::chooseOption(const QString& label) {
  const QuizQuestion* q = currentQuestion();
  if (!q) return;
  // An answered question is final and a read-only page takes no answers. Neither rule applies in a
  // running exam, where a choice can change until hand-in.
  if (!examActive() && (isAnswered(q->id) || args_.readOnly)) return;
  // Input waits until the stored ids are known and while another answer is being saved, because
  // pendingRecord_ has room for only one record.
  if (!recordsLoaded_ || run_.isGrading()) return;
  if (examActive()) {
    // Several options can be on for multiple choice, so a tap toggles. For single choice setPick
    // is used, so a second tap picks another option.
    if (isMulti(*q)) run_.togglePick(q->id, label);
    else run_.setPick(q->id, label);
    render();
    return;
  }
  if (isMulti(*q)) {
    // In practice a multiple-choice tap only collects picks; the answer is saved when the confirm
    // command passes them joined to saveAnswer().
    run_.togglePick(q->id, label);
    render();
    return;
  }
  scope_.spawn(saveAnswer(label));
}

// Saves an answer in practice. The record is shown first and then written; if the write fails, the
// previous state is put back. The label is taken by value because the coroutine outlives the
// caller's string.
base::Task<> QuizPlayerPage::saveAnswer(QString label) {
  const QuizQuestion* current = currentQuestion();
  // The checks of chooseOption() are repeated because the confirm command comes here without
  // passing through it.
  if (!current || !recordsLoaded_ || run_.isGrading()) co_return;
  if (const QuizRecord* r = recordOf(current->id); r && r->status == QuizRecord::kAnswered) co_return;  // the first answer stands
  // The question and its position are copied because the user can turn the page or delete
  // questions while the save waits, which would move the index and invalidate the pointer.
  const QuizQuestion q = *current;
  const int answeredAt = run_.index();
  const QuizRecord* mine = recordOf(q.id);
  const QuizRecord r = answerRecord(q.id, label, isAnswerCorrect(label, q.correctAnswer), QuizRecord::kAnswered, now());
  // Taken before the insert below, which overwrites the record that mine points to. An empty value
  // means there was none, so undoing removes the entry.
  const std::optional<QuizRecord> before = mine ? std::optional<QuizRecord>(*mine) : std::nullopt;
  records_.insert(q.id, r);
  // Must be set before grading starts, since AnswerRecords::save() writes this record and not the
  // result built below.
  pendingRecord_ = r;
  QPointer<QuizPlayerPage> self(this);
  {
    // The block limits the life of the busy guard: it reports "not busy" before render() and
    // answerSettled() below, so listeners of the signal find the page idle.
    practice::PracticeResult result;
    result.itemId = q.id;
    result.given = label;
    result.correct = r.isCorrect;
    result.atMs = r.updatedAt;
    base::Task<bool> grading = run_.grade(std::move(result));
    // The grade is under way once started: the page shows it saving until it settles.
    PlayerBusyGuard busy(args_.onBusyChanged);
    const bool saved = co_await std::move(grading);
    // From here on the page's members may be gone, so nothing of it is touched before this check.
    // The guard still reports, from its own copy of the callback.
    if (!self) co_return;
    if (saved) {
      // Picks are dropped only after a successful save. When it fails, a multiple-choice selection
      // such as A and C stays and can be confirmed again.
      run_.clearPicks(q.id);
      if (args_.onAnswered) args_.onAnswered(answeredAt, r.isCorrect);
    } else {
      if (before) records_.insert(q.id, *before);
      else records_.remove(q.id);
      toast(QStringLiteral("答案保存失败，请重试"), kit::ToastKind::Error);
    }
  }
  render();
  Q_EMIT answerSettled();
}

// ---- Favourite, delete, rename ----

void QuizPlayerPage::toggleFavorite() {
  const QuizQuestion* q = currentQuestion();
  if (!q || examActive()) return;
  const QString id = q->id;
  const QuizRecord* mine = recordOf(id);
  const std::optional<QuizRecord> before = mine ? std::optional<QuizRecord>(*mine) : std::nullopt;
  // With no record shown, one is made with the unanswered status and no answer, so a star alone
  // does not lock the question.
  QuizRecord r = before.value_or(QuizRecord{QUuid::createUuid().toString(QUuid::WithoutBraces), id, std::nullopt, false, false,
                                            QuizRecord::kUnanswered, 0});
  if (!before) {
    // A stored record not shown here (a workflow, a fresh start) keeps its id and answer.
    if (auto it = storedRecords_.constFind(id); it != storedRecords_.cend()) r = *it;
  }
  // The star turns from what the screen shows.
  r.isFavorited = !(before && before->isFavorited);
  r.updatedAt = now();
  records_.insert(id, r);
  render();
  try {
    deps_.quizzes->insertUserRecord(r);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[QuizPlayerPage] 收藏失败: ") + QString::fromUtf8(e.what()));
    // The insert above put the new state on screen before writing, so a failed write must restore
    // the old record, or remove the entry if there was none.
    if (before) records_.insert(id, *before);
    else records_.remove(id);
    toast(QStringLiteral("收藏失败，请重试"), kit::ToastKind::Error);
    render();
  }
}

// Deletes in the order bank, note, collection count, and only then the page's own list. A failed
// bank delete therefore leaves the other three untouched.
base::Task<> QuizPlayerPage::deleteCurrentQuestion() {
  const QuizQuestion* current = currentQuestion();
  if (!current || args_.examMode) co_return;
  // Copied because the dialog and the note cleaning both wait, and the entry in questions_ is
  // erased at the end.
  const QuizQuestion q = *current;
  QPointer<QuizPlayerPage> self(this);
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("删除"), [r] { r->close(QVariant(true)); }, true, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("删除题目"), QStringLiteral("确定要删除这道题目吗？删除后不可恢复。"),
                                        QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // A dialog closed without a value counts as "no", so only the explicit delete button goes on.
  if (!self || !answer || !answer->toBool()) co_return;
  // Held by a QPointer because the dialog can be gone by the time the cleaning finishes; closing
  // is then skipped.
  QPointer<kit::GlassDialogRoute> progress = kit::openAppGlassDialog(
      this,
      [](kit::GlassDialogRoute&) -> QWidget* {
        auto* l = new QLabel(QStringLiteral("● ● ●"));
        l->setObjectName(QStringLiteral("quizDeleteProgress"));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumSize(120, 80);
        return l;
      },
      false);
  const bool deleted = removeFromBank(q.id);
  if (deleted) {
    base::Task<> cleaning = cleanNoteOf(q);
    co_await std::move(cleaning);
    if (!self) co_return;
    // The question is still in questions_ at this point, hence the minus one: a list of 10 stores
    // 9. Moving the erase above this line would make the count one too low.
    if (args_.collectionId) updateSetCount(*args_.collectionId, static_cast<int>(questions_.size()) - 1);
  }
  if (progress) progress->close();
  if (!deleted) {
    toast(QStringLiteral("删除失败，请重试"), kit::ToastKind::Error);
    Q_EMIT deleteSettled();
    co_return;
  }
  // Searched by id instead of using the index, which may have moved during the waits.
  auto it = std::find_if(questions_.begin(), questions_.end(), [&](const QuizQuestion& x) { return x.id == q.id; });
  if (it != questions_.end()) questions_.erase(it);
  run_.clearPicks(q.id);
  // The run's items must lose the question together with questions_, or the index would point at a
  // different question in each.
  run_.remove(q.id);
  Q_EMIT deleteSettled();
  // With no question left the page closes instead of drawing an empty body. The signal has already
  // been sent, so listeners hear of the deletion first.
  if (questions_.empty()) {
    closePage();
    co_return;
  }
  render();
}

// Turns an exception into false, so the coroutine above can close its progress dialog before it
// reports the failure.
bool QuizPlayerPage::removeFromBank(const QString& questionId) {
  try {
    deps_.quizzes->deleteQuestion(questionId);
    return true;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[QuizPlayerPage] 删除题目失败: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

void QuizPlayerPage::updateSetCount(const QString& setId, int count) {
  try {
    deps_.quizzes->updateCollectionCount(setId, count);
  } catch (const std::exception& e) {
    // Only logged: the question is already deleted, and a wrong count does not justify reporting
    // the deletion as failed.
    base::logLine(QStringLiteral("[QuizPlayerPage] 更新题库数量失败: ") + QString::fromUtf8(e.what()));
  }
}

// Takes the question by value because the coroutine uses it after suspending. Failures are logged
// and not passed on, since the bank's deletion stands either way.
base::Task<> QuizPlayerPage::cleanNoteOf(QuizQuestion q) {
  if (!deps_.notes) co_return;
  try {
    // The note is changed where it is stored (a question keeps "默认章节" for a note stored
    // without a chapter), never copied to the question's titles.
    const auto note = co_await deps_.notes->locateContent(q.bookTitle, q.chapterTitle, q.nodeTitle);
    if (!note || !note->record.is_object()) co_return;
    notes::NotePatch patch;
    // Each part is set only if an entry was really removed from it. A note with a match in just
    // one part gets a patch for that part, and one without any match is not saved at all.
    patch.kivrel = playerCleanedPart(note->record, "kivrel", q);
    patch.quiz = playerCleanedPart(note->record, "quiz", q);
    if (!patch.kivrel && !patch.quiz) co_return;
    const notes::NoteAddress& at = note->address;
    co_await deps_.notes->mergeSaveContent(at.bookTitle, at.chapterTitle, at.nodeTitle, std::move(patch));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Failed to sync deleted question to cloud: ") + QString::fromUtf8(e.what()));
  }
}

base::Task<> QuizPlayerPage::editTitle() {
  if (!args_.collectionId || args_.examMode) co_return;
  QPointer<QuizPlayerPage> self(this);
  const QString current = title_;
  kit::GlassDialogBuilder builder = [current](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("输入新名称");
    o.autofocus = true;
    auto* field = new kit::AppGlassTextField(o);
    field->setObjectName(QStringLiteral("quizRenameField"));
    field->setText(current);
    // The save action may run when the field no longer exists; the QPointer then gives an empty
    // name, which applyTitle() ignores.
    QPointer<kit::AppGlassTextField> held(field);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* save = new kit::AppGlassDialogAction(
        QStringLiteral("保存"), [r, held] { r->close(QVariant(held ? held->text().trimmed() : QString())); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("修改题库名称"), field, QList<QWidget*>{cancel, save});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  if (!self || !answer) co_return;
  applyTitle(answer->toString());
  Q_EMIT titleSettled();
}

void QuizPlayerPage::applyTitle(const QString& name) {
  // Names are trimmed before they get here, so one made only of spaces arrives empty and changes
  // nothing, as does an unchanged name.
  if (name.isEmpty() || name == title_ || !args_.collectionId) return;
  const QString before = title_;
  // Shown before it is stored, so the catch below must put the old title back and draw again.
  title_ = name;
  render();
  try {
    deps_.quizzes->updateCollectionName(*args_.collectionId, name);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[QuizPlayerPage] 重命名失败: ") + QString::fromUtf8(e.what()));
    title_ = before;
    toast(QStringLiteral("重命名失败，请重试"), kit::ToastKind::Error);
    render();
  }
}

// ---- Paging ----

void QuizPlayerPage::goTo(int index) {
  // A false result means the run did not move, so the page is not rebuilt.
  if (!run_.goTo(index)) return;
  render();
}

// ---- Exam ----

void QuizPlayerPage::stopTimer() { run_.stopTimer(); }

void QuizPlayerPage::examTick() {
  // A second went by on the run's countdown (at zero the run says the time is up).
  if (examActive()) render();
}

void QuizPlayerPage::toggleFlag() {
  const QuizQuestion* q = currentQuestion();
  if (!q || !examActive()) return;
  run_.toggleMark(q->id);
  render();
}

base::Task<> QuizPlayerPage::submitExam(bool autoSubmit) {
  // Lets a paper be handed in once. submitting_ covers the stretch in which the answers are being
  // stored and examSubmitted_ is not yet set.
  if (examSubmitted_ || !args_.examMode || submitting_) co_return;
  QPointer<QuizPlayerPage> self(this);
  int unanswered = 0;
  for (const QuizQuestion& q : questions_)
    if (!run_.hasPicks(q.id)) ++unanswered;
  if (!autoSubmit) {
    const QString text = unanswered == 0 ? QStringLiteral("您已完成全部题目作答，确定现在交卷并查看考官诊断报告吗？")
                                         : QStringLiteral("您还有 %1 道题尚未作答，确定现在提前交卷吗？").arg(unanswered);
    const bool confirmed = co_await practice::askHandIn(this, text);
    // Checked again after the dialog: the clock runs on while it is open, so a time-out may have
    // handed the paper in already. Without this it would be graded a second time, from picks that
    // were cleared.
    if (!self || !confirmed || examSubmitted_ || submitting_) co_return;
  }
  submitting_ = true;
  stopTimer();
  int correct = 0;
  int wrong = 0;
  int missing = 0;
  std::vector<QuizQuestion> wrongQuestions;
  std::vector<QuizRecord> written;
  written.reserve(questions_.size());
  // One time stamp for the whole paper, so its records do not differ by the moment each was built.
  const qint64 stamp = now();
  for (const QuizQuestion& q : questions_) {
    const QString given = run_.joinedPicks(q.id);
    const bool answered = run_.hasPicks(q.id);
    const bool right = answered && isAnswerCorrect(given, q.correctAnswer);
    if (right) ++correct;
    else if (answered) ++wrong;
    else ++missing;
    // The review list takes unanswered questions as well as wrong ones. With 6 right, 3 wrong and
    // 1 missing out of 10, it holds 4 questions.
    if (!right) wrongQuestions.push_back(q);
    // Unanswered questions get a record too, with the unanswered status, so the paper is stored
    // complete.
    written.push_back(answerRecord(q.id, given, right, answered ? QuizRecord::kAnswered : QuizRecord::kUnanswered, stamp));
  }
  // Nothing shown has changed up to here: records_ and the picks are touched only after the store
  // succeeds, so a failure leaves the paper as the user filled it in.
  if (!storeSubmission(written)) {
    submitting_ = false;
    toast(QStringLiteral("交卷保存失败，请重试"), kit::ToastKind::Error);
    // The paper stays open and the clock goes on, so a time-out tries again.
    run_.resumeTimer();
    render();
    co_return;
  }
  for (const QuizRecord& r : written) records_.insert(r.questionId, r);
  // The answers are the records now.
  run_.clearAllPicks();
  // Both flags change before render() and the report, which read the state of the exam.
  submitting_ = false;
  examSubmitted_ = true;
  render();
  openReport(correct, wrong, missing, std::move(wrongQuestions));
}

bool QuizPlayerPage::storeSubmission(const std::vector<QuizRecord>& records) {
  try {
    // One transaction, one snapshot pass and one wrong-answer event per mistake.
    deps_.quizzes->insertUserRecords(records);
    return true;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[QuizPlayerPage] 交卷保存失败: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// Rebuilds the report from records_, because the picks were cleared at hand-in. A question without
// a record counts as not right and joins the review list.
void QuizPlayerPage::showReportFromRecords() {
  if (!examSubmitted_) return;
  std::vector<QuizQuestion> wrongQuestions;
  for (const QuizQuestion& q : questions_) {
    const QuizRecord* r = recordOf(q.id);
    if (!r || !r->isCorrect) wrongQuestions.push_back(q);
  }
  const int correct = correctCount();
  const int wrong = wrongCount();
  // The unanswered number is what remains: 10 questions with 6 correct and 3 wrong leave 1.
  openReport(correct, wrong, static_cast<int>(questions_.size()) - correct - wrong, std::move(wrongQuestions));
}

void QuizPlayerPage::openReport(int correct, int wrong, int unanswered, std::vector<QuizQuestion> wrongQuestions) {
  ExamReportInputs in;
  in.total = static_cast<int>(questions_.size());
  in.correct = correct;
  in.wrong = wrong;
  in.unanswered = unanswered;
  // At least one second, so a paper handed in at once does not report a duration of 0.
  in.durationSeconds = std::max(1, run_.elapsedSeconds());
  in.title = currentQuestion() ? currentQuestion()->chapterTitle : QString();
  QPointer<QuizPlayerPage> self(this);
  // Reviewing the whole paper needs no change here, since the page keeps its question list.
  in.onReviewAll = [] {};
  // The paper is submitted: leaving asks nothing more.
  in.onDone = [self] {
    if (self) self->closePage();
  };
  // With no mistakes the callback stays unset, so the page is never switched to an empty list.
  if (!wrongQuestions.empty()) {
    // The lambda copies the list, and it must do so before the move into in.wrongQuestions below,
    // which empties the parameter.
    in.onReviewWrong = [self, wrongQuestions] {
      if (self) self->switchToWrongQuestions(wrongQuestions);
    };
  }
  in.wrongQuestions = std::move(wrongQuestions);
  kit::GlassDialogRoute* route = showExamReport(this, std::move(in));
  Q_EMIT reportShown(route);
}

// Takes its own copy of the list, because the original lives in the callback given to the report.
void QuizPlayerPage::switchToWrongQuestions(std::vector<QuizQuestion> wrong) {
  questions_ = std::move(wrong);
  syncRunItems();
  // The run got the new items with its old index, which belonged to the longer list, so the
  // position is set to the start explicitly. render() follows even if the run did not move, since
  // the question at that index differs now.
  run_.goTo(0);
  render();
}

void QuizPlayerPage::showAnswerSheet() {
  if (questions_.empty()) return;
  AnswerSheetModel m;
  const bool active = examActive();
  for (const QuizQuestion& q : questions_) {
    SheetCell cell = SheetCell::open;
    // In a running exam a cell shows only whether something is picked; right and wrong appear only
    // from records once the exam is no longer active.
    if (active) {
      if (run_.hasPicks(q.id)) cell = SheetCell::answered;
    } else if (const QuizRecord* r = recordOf(q.id); r && r->status == QuizRecord::kAnswered) {
      cell = r->isCorrect ? SheetCell::correct : SheetCell::wrong;
    }
    // Cells and flags are added in the order of questions_, so the index given to onJump is
    // directly a position for goTo().
    m.cells.push_back(cell);
    m.flagged.push_back(run_.isMarked(q.id));
    if (run_.isMarked(q.id)) ++m.flags;
  }
  m.currentIndex = run_.index();
  m.examActive = active;
  m.examSubmitted = args_.examMode && examSubmitted_;
  m.answered = answeredCount();
  QPointer<QuizPlayerPage> self(this);
  m.onJump = [self](int i) {
    if (self) self->goTo(i);
  };
  m.onSubmit = [self] {
    if (self) self->shell_->commands().run(kSubmit);
  };
  m.onShowReport = [self] {
    if (self) self->showReportFromRecords();
  };
  // The qualification is needed: inside the class the plain name would find this member function,
  // which hides the free one.
  quiz::showAnswerSheet(this, std::move(m));
}

// Leaves at once unless an exam is running; then it asks first, since leaving stores none of the
// picks.
base::Task<> QuizPlayerPage::requestBack() {
  if (!examActive()) {
    closePage();
    co_return;
  }
  QPointer<QuizPlayerPage> self(this);
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* stay = new kit::AppGlassDialogAction(QStringLiteral("继续答题"), [r] { r->close(QVariant(false)); });
    auto* leave = new kit::AppGlassDialogAction(QStringLiteral("退出考场"), [r] { r->close(QVariant(true)); }, false, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("退出考场确认"),
                                        QStringLiteral("考场正在计时中，退出将不记录本次模考得分，确定退出考场吗？"),
                                        QList<QWidget*>{stay, leave});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // examActive() is checked again because the time may run out while the dialog is open. The paper
  // is then handed in, and the page stays for its report.
  if (!self || !answer || !answer->toBool() || !examActive()) co_return;
  stopTimer();
  closePage();
}

// ---- Drawing ----

void QuizPlayerPage::render() {
  const bool active = examActive();
  const QuizQuestion* q = currentQuestion();
  const QuizRecord* rec = q ? recordOf(q->id) : nullptr;
  titleLabel_->setText(title_);
  editTitle_->setVisible(args_.collectionId.has_value() && !args_.examMode);
  flagButton_->setVisible(active && q);
  const bool flagged = q && run_.isMarked(q->id);
  flagButton_->setText(flagged ? QStringLiteral("⚑") : QStringLiteral("⚐"));
  kit::useFlatTextButton(flagButton_, kit::fixedColor(flagged ? QColor(0xFF, 0xB3, 0x00) : QColor(0x9E, 0x9E, 0x9E)));
  sheetButton_->setVisible(args_.examMode && q);
  sheetButton_->setToolTip(active ? QStringLiteral("查看答题卡") : QStringLiteral("答题卡"));
  submitButton_->setVisible(active);
  favoriteButton_->setVisible(!active && q);
  const bool starred = rec && rec->isFavorited;
  favoriteButton_->setText(starred ? QStringLiteral("★") : QStringLiteral("☆"));
  kit::useFlatTextButton(favoriteButton_, kit::fixedColor(starred ? QColor(0xFF, 0xB3, 0x00) : QColor(0x9E, 0x9E, 0x9E)));
  deleteButton_->setVisible(!args_.examMode && q);

  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->setParent(nullptr);
    // Deleted later and not at once, because render() is often called from a click on a widget
    // inside this very body; deleting it here would destroy the sender during its own signal.
    body_->deleteLater();
  }
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // buildQuestion() dereferences the current question without a test, so it is built only in the
  // other branch.
  if (!q) {
    auto* empty = playerLabel(QStringLiteral("没有找到题目"), QStringLiteral("quizEmpty"), body);
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty, 1);
  } else {
    column->addWidget(buildStatusBar());
    column->addWidget(buildQuestion(), 1);
    column->addWidget(buildBottomBar());
  }
  body_ = body;
  bodyLayout_->addWidget(body, 1);
  body->show();
  // Whether a command is enabled depends on the state just drawn, so those who show commands are
  // told to ask again.
  shell_->commands().registry().notifyChanged();
}

// A running exam returns early with the clock and progress, so the counts of right and wrong
// answers stay hidden until it is over. The bar has no parent here; the layout in render() gives
// it one.
QWidget* QuizPlayerPage::buildStatusBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("quizStatusBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 6, 16, 6);
  row->addWidget(playerLabel(QStringLiteral("%1 / %2").arg(run_.index() + 1).arg(questions_.size()), QStringLiteral("quizPosition"), bar));
  row->addStretch(1);
  if (examActive()) {
    const int remaining = run_.remainingSeconds();
    auto* timer = playerLabel(QStringLiteral("⏱ ") + formatTimer(remaining), QStringLiteral("quizTimer"), bar);
    // The limits belong to the calmer colour: 299 seconds left is red, 300 to 599 amber, and 600
    // or more blue.
    const QColor tone = remaining < 300 ? QColor(0xE5, 0x39, 0x35) : remaining < 600 ? QColor(0xFF, 0xA0, 0x00) : QColor(0x1E, 0x88, 0xE5);
    kit::BoxLook timerLook;
    timerLook.text = kit::fixedColor(tone);
    timerLook.border = timerLook.text;
    timerLook.radius = 10;
    timerLook.padding = QMargins(8, 2, 8, 2);
    kit::useBoxLook(timer, timerLook);
    row->addWidget(timer);
    row->addStretch(1);
    row->addWidget(playerLabel(QStringLiteral("已答 %1").arg(answeredCount()), QStringLiteral("quizExamAnswered"), bar));
    const int flags = run_.markedCount();
    if (flags > 0) row->addWidget(playerLabel(QStringLiteral("标疑 %1").arg(flags), QStringLiteral("quizExamFlags"), bar));
    return bar;
  }
  auto* right = playerLabel(QStringLiteral("✔ %1").arg(correctCount()), QStringLiteral("quizCorrectCount"), bar);
  kit::useReadableText(right, kit::fixedColor(QColor(0x4C, 0xAF, 0x50)));
  auto* wrong = playerLabel(QStringLiteral("✘ %1").arg(wrongCount()), QStringLiteral("quizWrongCount"), bar);
  kit::useReadableText(wrong, kit::fixedColor(QColor(0xF4, 0x43, 0x36)));
  row->addWidget(right);
  row->addWidget(wrong);
  if (args_.examMode && examSubmitted_) {
    auto* chip = new QPushButton(QStringLiteral("查看诊断"), bar);
    chip->setObjectName(QStringLiteral("quizDiagnosis"));
    chip->setFocusPolicy(Qt::NoFocus);
    connect(chip, &QPushButton::clicked, this, [this] { shell_->commands().run(kShowReport); });
    row->addWidget(chip);
  }
  return bar;
}

QWidget* QuizPlayerPage::buildQuestion() {
  const QuizQuestion& q = *currentQuestion();
  const bool dark = kit::isDark(this);
  const bool active = examActive();
  const QuizRecord* rec = recordOf(q.id);
  const bool answered = isAnswered(q.id);
  // The key is shown for an answered question or a read-only page, and never during a running
  // exam.
  const bool showKey = !active && (answered || args_.readOnly);
  const QColor text = kit::styleFor(this).colors.text;

  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("quizQuestionScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(12);
  // The number is text, not a list marker (a list would start its own count and indent).
  auto* stem = playerMarkdown(QStringLiteral("%1\\. %2").arg(run_.index() + 1).arg(q.questionText), 18, true, text, page);
  stem->setObjectName(QStringLiteral("quizStem"));
  column->addWidget(stem);

  const bool multi = isMulti(q);
  const QStringList examChosen = active ? run_.picks(q.id) : QStringList();
  const QString chosen = rec && rec->selectedAnswer ? *rec->selectedAnswer : QString();
  const QStringList keyLabels = answerLabels(q.correctAnswer);
  const QStringList chosenLabels = answerLabels(chosen);
  for (const QuizOption& o : q.options) {
    PlayerOptionState state = PlayerOptionState::plain;
    if (active) {
      if (examChosen.contains(o.label)) state = PlayerOptionState::chosenExam;
    } else {
      // Labels are compared in upper case, so with the key labels A and C an option "c" matches.
      // When no labels can be read from the answer, isAnswerCorrect() decides.
      const bool isKey = keyLabels.isEmpty() ? isAnswerCorrect(o.label, q.correctAnswer) : keyLabels.contains(o.label.toUpper());
      const bool picked = chosenLabels.isEmpty() ? !chosen.isEmpty() && chosen.compare(o.label, Qt::CaseInsensitive) == 0
                                                 : chosenLabels.contains(o.label.toUpper());
      // The order of the tests matters. With key A, C and answer A, B: A and C turn correct, B
      // falls through to chosenWrong, and D stays plain, or dimmed on a read-only page. Testing
      // the pick first would mark the rightly chosen A as wrong.
      if (showKey && isKey) state = PlayerOptionState::correct;
      else if (answered && picked) state = PlayerOptionState::chosenWrong;
      else if (args_.readOnly) state = PlayerOptionState::dimmed;
      else if (rec && rec->status != QuizRecord::kAnswered && picked) state = PlayerOptionState::chosenPending;
      else if (multi && run_.picks(q.id).contains(o.label)) state = PlayerOptionState::chosenPending;
    }
    auto* row = new PlayerOptionRow(o, playerOptionLook(state, dark), page);
    // Both values go into one arg() call, so a percent sign in the id is not taken for a place to
    // fill in.
    row->setObjectName(QStringLiteral("quiz_option_%1_%2").arg(q.id, o.label));
    row->setProperty("optionState", static_cast<int>(state));
    // Copied for the lambda, because o refers into questions_, which may change while the row
    // still exists.
    const QString label = o.label;
    connect(row, &QAbstractButton::clicked, this, [this, label] { chooseOption(label); });
    column->addWidget(row);
  }
  if (multi && !active && !answered && !args_.readOnly) {
    auto* confirm = new QPushButton(QStringLiteral("确认答案"), page);
    confirm->setObjectName(QStringLiteral("quizConfirmAnswer"));
    confirm->setMinimumHeight(40);
    // The command's own check does not cover loading or a save in progress, so both are added here
    // to keep the button grey meanwhile.
    confirm->setEnabled(shell_->commands().isEnabled(kConfirmAnswer) && recordsLoaded_ && !run_.isGrading());
    kit::useFilledButton(confirm, [](const kit::KitStyle& st) { return st.colors.primary; }, 12, QMargins(),
                         kit::fixedColor(Qt::white));
    connect(confirm, &QPushButton::clicked, this, [this] { shell_->commands().run(kConfirmAnswer); });
    column->addWidget(confirm);
  }
  if (showKey) column->addWidget(buildExplanationCard(q));
  column->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

QWidget* QuizPlayerPage::buildExplanationCard(const QuizQuestion& q) {
  const QColor text = kit::styleFor(this).colors.text;
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("quizExplanation"));
  kit::BoxLook cardLook;
  cardLook.fill = [](const kit::KitStyle& st) { return st.colors.dark ? QColor(0x1E, 0x29, 0x3B) : QColor(0xF5, 0xF7, 0xFA); };
  cardLook.radius = 14;
  kit::useBoxLook(card, cardLook);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);
  auto* heading = playerLabel(QStringLiteral("答案解析"), QStringLiteral("quizExplanationHeading"), card);
  QFont hf = heading->font();
  hf.setBold(true);
  hf.setPixelSize(16);
  heading->setFont(hf);
  // The card has a style sheet of its own, so its labels miss the window's palette changes.
  kit::setTextColor(heading, text);
  column->addWidget(heading);
  auto* key = playerLabel(QStringLiteral("正确答案是 ") + q.correctAnswer, QStringLiteral("quizCorrectAnswer"), card);
  kit::setFontWeight(key, QFont::Bold);
  kit::setTextColor(key, text);
  column->addWidget(key);
  column->addWidget(playerMarkdown(q.aiExplanation, 16, false, text, card));
  // Created when the first explanation is shown and then kept, so the helper outlives the cards
  // that each render() replaces.
  if (!aiHelp_ && deps_.makeAiHelp) aiHelp_ = deps_.makeAiHelp(this);
  if (aiHelp_) {
    // The section belongs to the card and goes with it, so it is asked for anew each time; a null
    // result adds nothing.
    if (QWidget* section = aiHelp_->sectionFor(q, card)) column->addWidget(section);
  }
  return card;
}

QWidget* QuizPlayerPage::buildBottomBar() {
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("quizBottomBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 8, 16, 12);
  auto* previous = new QPushButton(QStringLiteral("← 上一题"), bar);
  previous->setObjectName(QStringLiteral("quizPrevious"));
  previous->setFocusPolicy(Qt::NoFocus);
  // The buttons grey out at the ends of the list: with a single question the index is 0 and both
  // are off. The commands behind them ask only for a non-empty list.
  previous->setEnabled(run_.index() > 0);
  connect(previous, &QPushButton::clicked, this, [this] { shell_->commands().run(kPrevious); });
  auto* sheet = new QPushButton(QStringLiteral("答题卡 (%1/%2)").arg(answeredCount()).arg(questions_.size()), bar);
  sheet->setObjectName(QStringLiteral("quizSheetButton"));
  sheet->setFocusPolicy(Qt::NoFocus);
  connect(sheet, &QPushButton::clicked, this, [this] { shell_->commands().run(kAnswerSheet); });
  auto* next = new QPushButton(QStringLiteral("下一题 →"), bar);
  next->setObjectName(QStringLiteral("quizNext"));
  next->setFocusPolicy(Qt::NoFocus);
  next->setEnabled(run_.index() < static_cast<int>(questions_.size()) - 1);
  connect(next, &QPushButton::clicked, this, [this] { shell_->commands().run(kNext); });
  for (QPushButton* b : {previous, next})
    kit::useFilledButton(b, [](const kit::KitStyle& st) { return st.colors.dialog.neutralFill; }, 12, QMargins(14, 8, 14, 8),
                         [](const kit::KitStyle& st) { return st.colors.dialog.neutralLabel; });
  kit::useFilledButton(sheet, [](const kit::KitStyle& st) { return st.colors.primary; }, 12, QMargins(14, 8, 14, 8));
  row->addWidget(previous);
  row->addStretch(1);
  row->addWidget(sheet);
  row->addStretch(1);
  row->addWidget(next);
  return bar;
}

}  // namespace hz::quiz
