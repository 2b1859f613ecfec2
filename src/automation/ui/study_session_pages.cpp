/*
 * Runs a workflow as a study session on screen. A session page drives the engine or a stored run
 * record, opens a task page for a study step and waits for its outcome. The task page edits the
 * shared WorkflowStudyTask in place, calls the save callback, and takes a completion mark back
 * when that save fails. Outcomes return through the ended signals, first to present, then to
 * StudySessions::open, which hands the result to its caller. StudySessions also holds the ids of
 * workflows in progress, so a second run or resume of the same workflow returns at once.
 */
#include "automation/ui/study_session_pages.h"

#include "kit/ui/box_look.h"

#include "automation/core/official_automations.h"
#include "automation/core/workflow_run_store.h"
#include "automation/ui/automation_widgets.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "engine/ui/navigator.h"
#include "kit/ui/widget_style.h"
#include "practice/ui/player_shell.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace hz::automation::ui {

namespace {

// Ids are compared as text throughout, so every lookup in completedIds goes through this
// conversion. An item that is not an object yields an empty id.
QString itemId(const Json& item) { return item.is_object() ? base::jsonValueText(item.value("id", Json())) : QString(); }

// Leaves the navigator the page is on; a page on none is deleted.
void leave(QWidget* page) {
  // deleteLater rather than delete, because callers reach this from the page's own slots and
  // timers, which must return before the object goes.
  if (!engine::ui::Navigator::popIfTop(page)) page->deleteLater();
}

// The kit's filled button in the theme colour: dimmed while it cannot be pressed.
QPushButton* filledButton(const QString& text, QWidget* parent, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setMinimumHeight(34);
  kit::useFilledButton(b, [](const kit::KitStyle& s) { return s.colors.primary; }, 10, QMargins(16, 6, 16, 6));
  return b;
}

}  // namespace

// ---- Task page ----

class WorkflowStudyTaskPage::RecordKeeper : public practice::PracticeRecords {
 public:
  explicit RecordKeeper(WorkflowStudyTaskPage& page) : page_(page) {}
  // The run calls this while it grades an item. An exception from keepItem passes through here to
  // the run, and itemSaved picks the same failure up from keepFailure_.
  base::Task<> save(practice::PracticeResult result) override {
    auto keeping = page_.keepItem(result.itemId);
    co_await std::move(keeping);
  }

 private:
  WorkflowStudyTaskPage& page_;
};

// Sorts the items into done and remaining once. remaining_ is not shrunk afterwards; later code
// filters it against completedIds, which grows as items are saved.
WorkflowStudyTaskPage::WorkflowStudyTaskPage(std::shared_ptr<WorkflowStudyTask> task, SaveProgress save,
                                             StudyPageDeps deps, QWidget* parent)
    : QWidget(parent), task_(std::move(task)), save_(std::move(save)), deps_(std::move(deps)),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[WorkflowStudyTaskPage] "))) {
  setObjectName(QStringLiteral("WorkflowStudyTaskPage"));
  // The page owns the keeper and the run gets a bare pointer to it, so records_ has to stay alive
  // as long as run_ may grade.
  records_ = std::make_unique<RecordKeeper>(*this);
  run_.setRecords(records_.get());
  QStringList ids;
  for (const Json& item : task_->items) {
    // The run receives the ids of all items, finished ones included, so its size is that of the
    // whole task. With 5 items of which 2 were done earlier, remaining_ holds 3, the run has size
    // 5, and restoring the 2 old results leaves 3 to grade.
    ids << itemId(item);
    if (!task_->completedIds.contains(itemId(item))) remaining_.push_back(item);
  }
  run_.setItems(std::move(ids));
  // What an earlier sitting rated or answered counts as done.
  for (const QString& id : task_->completedIds) run_.restoreResult(practice::PracticeResult{id, {}, true});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = titleBar(this, task_->title, nullptr, [this] { pause(); });
  later_ = new QPushButton(QStringLiteral("稍后继续"), this);
  later_->setObjectName(QStringLiteral("taskLater"));
  later_->setFlat(true);
  // shell_ does not exist yet at this point. The lambda reads it at click time, after
  // buildCommands has created it at the end of the constructor.
  connect(later_, &QPushButton::clicked, this, [this] { shell_->commands().run(kLater); });
  bar->addWidget(later_);
  column->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  auto* v = new QVBoxLayout(host);
  v->setContentsMargins(20, 12, 20, 20);
  v->setSpacing(10);
  scroll->setWidget(host);
  column->addWidget(scroll, 1);

  if (task_->kind == QLatin1String("content")) {
    v->addWidget(markdownLabel(task_->content, host));
    conversation_ = new QVBoxLayout();
    conversation_->setSpacing(8);
    v->addLayout(conversation_);
    v->addWidget(kit::thinDivider(host));
    v->addWidget(textLabel(QStringLiteral("向 AI 追问"), 13, true, host));
    auto* askRow = new QHBoxLayout();
    questionField_ = new QPlainTextEdit(host);
    questionField_->setObjectName(QStringLiteral("taskQuestion"));
    questionField_->setPlaceholderText(QStringLiteral("向 AI 追问"));
    // The field may be between one and five text lines high, plus 16 pixels in both cases. At a
    // line spacing of 20 that is 36 to 116 pixels.
    const int line = questionField_->fontMetrics().lineSpacing();
    questionField_->setMinimumHeight(line + 16);
    questionField_->setMaximumHeight(line * 5 + 16);
    askRow->addWidget(questionField_, 1);
    send_ = filledButton(QStringLiteral("➤ 发送"), host, "taskSend");
    connect(send_, &QPushButton::clicked, this, [this] { shell_->commands().run(kSend); });
    askRow->addWidget(send_, 0, Qt::AlignBottom);
    v->addLayout(askRow);
    error_label_ = textLabel(QString(), 13, false, host, [](const kit::KitStyle& s) { return s.colors.danger; });
    error_label_->setObjectName(QStringLiteral("taskError"));
    v->addWidget(error_label_);
    // Shows the questions and answers an earlier sitting left in the task. conversation_ must be
    // set before this call, or it returns without drawing anything.
    buildReading();
  } else {
    body_ = textLabel(QString(), 15, false, host);
    body_->setObjectName(QStringLiteral("taskBody"));
    body_->setAlignment(Qt::AlignCenter);
    v->addStretch(1);
    v->addWidget(body_);
    open_ = filledButton(task_->kind == QLatin1String("flashcards") ? QStringLiteral("开始复习") : QStringLiteral("开始作答"),
                         host, "taskOpen");
    connect(open_, &QPushButton::clicked, this, [this] { shell_->commands().run(kOpen); });
    auto* openRow = new QHBoxLayout();
    openRow->addStretch(1);
    openRow->addWidget(open_);
    openRow->addStretch(1);
    v->addLayout(openRow);
  }
  v->addStretch(1);

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(16, 8, 16, 12);
  progress_ = textLabel(QString(), 13, false, this, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  progress_->setObjectName(QStringLiteral("taskProgress"));
  bottom->addWidget(progress_, 1);
  finish_ = filledButton(QStringLiteral("完成并继续"), this, "taskFinish");
  connect(finish_, &QPushButton::clicked, this, [this] { shell_->commands().run(kFinish); });
  bottom->addWidget(finish_);
  column->addLayout(bottom);
  // Comes after the widgets are built because the open command takes its label from open_, and
  // before refresh, whose stateChanged listeners may ask for commands().
  buildCommands();

  if (task_->kind == QLatin1String("flashcards")) scope_.spawn(loadCards(), this);
  refresh();
}

// Closes the scope while the members still exist, since the coroutines spawned in it work on them
// through this.
WorkflowStudyTaskPage::~WorkflowStudyTaskPage() { scope_.close(); }

engine::CommandScope& WorkflowStudyTaskPage::commands() { return shell_->commands(); }

void WorkflowStudyTaskPage::buildCommands() {
  shell_ = std::make_unique<practice::PlayerShell>(this, deps_.commands, QStringLiteral("study_task"),
                                                    QStringLiteral("[WorkflowStudyTaskPage] "));
  practice::KeyRouting keys;
  keys.skipWhileTyping = true;
  shell_->setKeyRouting(std::move(keys));
  // This command has no enabling condition of its own; openPlayer checks again whether there is
  // anything to open and whether a save is under way.
  shell_->add(kOpen, open_ ? open_->text() : QStringLiteral("开始作答"), {}, {}, [this] { openPlayer(); });
  shell_->add(kFinish, QStringLiteral("完成并继续"), {}, [this] { return canFinish(); }, [this] { finish(); });
  shell_->add(kLater, QStringLiteral("稍后继续"), {}, [this] { return canPause(); }, [this] { pause(); });
  // questionField_ exists for content tasks alone, so the condition keeps the command off on quiz
  // and flashcard pages. Blank text passes here and is dropped by ask.
  shell_->add(kSend, QStringLiteral("发送"), {}, [this] { return questionField_ && !asking_; },
              [this] { ask(questionField_->toPlainText()); });
}

void WorkflowStudyTaskPage::keyPressEvent(QKeyEvent* e) {
  if (shell_->handleKey(e)) return;
  QWidget::keyPressEvent(e);
}

// Asks for the cards of the remaining items only. On failure cards_ still receives an empty list,
// which ends the loading state, and cardsFailed_ tells that case apart from cards that were
// deleted.
base::Task<> WorkflowStudyTaskPage::loadCards() {
  Json ids = Json::array();
  for (const Json& item : remaining_) ids.push_back(base::toStd(itemId(item)));
  std::vector<Json> cards;
  bool failed = false;
  try {
    if (!deps_.engine) throw std::runtime_error("no engine");
    auto read = deps_.engine->call(QStringLiteral("flashcards.cardsByIds"), Json{{"ids", ids}});
    const Json reply = co_await std::move(read);
    // A reply without a "cards" array is not treated as an error. It leaves the list empty, so
    // refresh reports missing cards whenever items remain.
    if (auto it = reply.find("cards"); it != reply.end() && it->is_array())
      for (const Json& c : *it) cards.push_back(c);
  } catch (...) {
    failed = true;
  }
  cardsFailed_ = failed;
  cards_ = std::move(cards);
  refresh();
}

// Reading material can be finished at any time. The other kinds need each item graded, counting
// those restored from earlier sittings; a task with no items is not ready.
bool WorkflowStudyTaskPage::ready() const {
  if (task_->kind == QLatin1String("content")) return true;
  return !run_.isEmpty() && run_.gradedCount() == run_.size();
}

bool WorkflowStudyTaskPage::canFinish() const { return ready() && busy_ == 0 && !finishing_ && !asking_ && !done_; }
bool WorkflowStudyTaskPage::canPause() const { return done_ || (busy_ == 0 && !finishing_ && !asking_); }

QString WorkflowStudyTaskPage::bodyText() const { return body_ ? body_->text() : QString(); }
QString WorkflowStudyTaskPage::progressText() const { return progress_->text(); }
QString WorkflowStudyTaskPage::errorText() const { return error_; }

// Derives the texts and button states from the task and the flags, so each change of busy_,
// finishing_, asking_, done_, cards_ or completedIds has to be followed by a call.
void WorkflowStudyTaskPage::refresh() {
  bool canOpen = false;
  if (task_->kind == QLatin1String("flashcards")) {
    QString text;
    // The order of these tests matters: nothing remaining needs no cards at all, an unset cards_
    // means still loading, and the failure flag must be tested before the size, because a failed
    // read also leaves too few cards.
    if (remaining_.empty()) text = QStringLiteral("闪卡已复习完成，请继续下一步");
    else if (!cards_) text = QStringLiteral("正在读取闪卡…");
    else if (cardsFailed_) text = QStringLiteral("闪卡读取失败，请返回后重试");
    else if (cards_->size() < remaining_.size())
      text = QStringLiteral("部分闪卡已被删除，请返回后检查闪卡库。此环节未记为完成。");
    else {
      // Counts what is still open in this sitting. If remaining_ holds 3 items and one of them has
      // been saved since, left is 2 and the player can be opened again.
      int left = 0;
      for (const Json& c : remaining_) left += task_->completedIds.contains(itemId(c)) ? 0 : 1;
      text = left ? QStringLiteral("还有 %1 张闪卡待复习").arg(left) : QStringLiteral("闪卡已复习完成，请继续下一步");
      canOpen = left > 0;
    }
    body_->setText(text);
  } else if (task_->kind == QLatin1String("quiz")) {
    int left = 0;
    for (const Json& q : remaining_) left += task_->completedIds.contains(itemId(q)) ? 0 : 1;
    body_->setText(remaining_.empty() || !left ? QStringLiteral("本环节已作答完成，请继续下一步")
                                               : QStringLiteral("还有 %1 道题待作答").arg(left));
    canOpen = left > 0;
  }
  if (open_) {
    // Hidden when there is nothing to open, but merely disabled while an item is being saved, so
    // the button does not vanish and return during each save.
    open_->setVisible(canOpen);
    open_->setEnabled(canOpen && busy_ == 0);
  }
  if (task_->kind == QLatin1String("content"))
    progress_->setText(QStringLiteral("阅读后可追问 AI，或继续下一环节"));
  else
    progress_->setText(QStringLiteral("已完成 %1/%2").arg(task_->completedIds.size()).arg(task_->items.size()));
  finish_->setEnabled(canFinish());
  later_->setEnabled(busy_ == 0 && !finishing_ && !asking_ && !done_);
  if (send_) {
    send_->setEnabled(!asking_);
    send_->setText(asking_ ? QStringLiteral("正在回答…") : QStringLiteral("➤ 发送"));
  }
  if (error_label_) {
    error_label_->setText(error_);
    error_label_->setVisible(!error_.isEmpty());
  }
  Q_EMIT stateChanged();
}

void WorkflowStudyTaskPage::buildReading() {
  if (!conversation_) return;
  // The thread is rebuilt from the task's conversation as a whole, so the old widgets have to go
  // first or each exchange would appear twice.
  kit::clearLayoutLater(conversation_);
  for (const auto& exchange : task_->conversation) {
    auto q = exchange.find(QStringLiteral("question"));
    auto a = exchange.find(QStringLiteral("answer"));
    conversation_->addWidget(kit::thinDivider(this));
    conversation_->addWidget(textLabel(q == exchange.end() ? QString() : q->second, 14, true, this));
    conversation_->addWidget(markdownLabel(a == exchange.end() ? QString() : a->second, this));
  }
}

// Hands the unfinished items to the quiz or card player together with two callbacks: saved records
// one item through itemSaved, and busy holds back finishing and pausing while the player works.
void WorkflowStudyTaskPage::openPlayer() {
  std::vector<Json> left;
  for (const Json& item : remaining_)
    if (!task_->completedIds.contains(itemId(item))) left.push_back(item);
  if (left.empty() || busy_ > 0) return;
  // The callbacks are handed to the player and may be called after this page is gone. The guarded
  // pointer turns such a call into a no-op instead of a use of a deleted page.
  QPointer<WorkflowStudyTaskPage> self(this);
  ItemSaved saved = [self](QString id) -> base::Task<> {
    if (!self) co_return;
    auto pending = self->itemSaved(std::move(id));
    co_await std::move(pending);
  };
  BusyChanged busy = [self](bool on) {
    if (self) self->busyChanged(on);
  };
  if (task_->kind == QLatin1String("flashcards")) {
    // Repeats the conditions under which refresh offers the button, since the command can also be
    // run without a click. A partly deleted set of cards is not opened.
    if (!cards_ || cardsFailed_ || cards_->size() < remaining_.size() || !deps_.openCards) return;
    std::vector<Json> cards;
    for (const Json& c : *cards_)
      if (!task_->completedIds.contains(itemId(c))) cards.push_back(c);
    deps_.openCards(this, std::move(cards), saved, busy);
  } else if (task_->kind == QLatin1String("quiz") && deps_.openQuiz) {
    deps_.openQuiz(this, std::move(left), task_->title, saved, busy);
  }
}

// Saves one item for the player: run_.grade calls RecordKeeper::save, which calls keepItem. The
// run answers with a bool, so the actual exception comes back through keepFailure_ and is rethrown
// for the player to see.
base::Task<> WorkflowStudyTaskPage::itemSaved(QString id) {
  ++busy_;
  // Drops what an earlier attempt left behind, so that a refusal by the run is not reported with
  // an old error.
  keepFailure_ = nullptr;
  auto grading = run_.grade(practice::PracticeResult{id, {}, true});
  const bool kept = co_await std::move(grading);
  --busy_;
  refresh();
  if (kept) co_return;
  if (keepFailure_) std::rethrow_exception(std::exchange(keepFailure_, nullptr));
  throw std::runtime_error("another item is being saved");
}

// Marks the item done before saving, because save_ takes no arguments and the new id has to be in
// the shared task by then. When the save fails the mark is taken back and the failure kept for
// itemSaved.
base::Task<> WorkflowStudyTaskPage::keepItem(QString id) {
  // Remembers whether this call added the id. If the item was already done, a failed save must not
  // remove a mark that an earlier save put there.
  const bool added = !task_->completedIds.contains(id);
  if (added) task_->completedIds << id;
  refresh();
  std::exception_ptr failure;
  try {
    auto save = save_();
    co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (added) task_->completedIds.removeAll(id);
  keepFailure_ = failure;
  std::rethrow_exception(failure);
}

// The counter is shared with itemSaved, so a player that is busy while an item is saved brings it
// to 2, and the page is free again after both have ended. The floor of 0 keeps a surplus "off"
// from cancelling a later "on".
void WorkflowStudyTaskPage::busyChanged(bool on) {
  busy_ = std::max(0, busy_ + (on ? 1 : -1));
  refresh();
}

void WorkflowStudyTaskPage::finish() {
  if (!canFinish()) return;
  scope_.spawn(runFinish(), this);
}

// Sets completed before the save so that the stored state includes it, and resets it on failure so
// that the user can try again. On success finishing_ stays set, which keeps the finish button
// disabled until the page closes.
base::Task<> WorkflowStudyTaskPage::runFinish() {
  finishing_ = true;
  task_->completed = true;
  refresh();
  bool ok = true;
  try {
    auto save = save_();
    co_await std::move(save);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    task_->completed = false;
    finishing_ = false;
    error_ = QStringLiteral("进度保存失败，请重试");
    refresh();
    co_return;
  }
  done_ = true;
  refresh();
  // Closing is put off to the next turn of the event loop, so this coroutine ends before the page
  // that owns its scope is left. With the page as context, the timer is dropped if the page goes
  // first.
  QTimer::singleShot(0, this, [this] { close(WorkflowStudyOutcome::completed); });
}

void WorkflowStudyTaskPage::pause() {
  if (!canPause()) return;
  close(WorkflowStudyOutcome::paused);
}

void WorkflowStudyTaskPage::close(WorkflowStudyOutcome outcome) {
  // Emitted before leaving, so that present receives the real outcome. A page destroyed without
  // this signal counts as paused there.
  Q_EMIT ended(outcome);
  leave(this);
}

void WorkflowStudyTaskPage::ask(const QString& text) {
  const QString question = text.trimmed();
  // asking_ lets one question through at a time; without it two answers could arrive in either
  // order and be mixed up in the conversation.
  if (question.isEmpty() || asking_ || task_->kind != QLatin1String("content")) return;
  scope_.spawn(runAsk(question), this);
}

base::Task<> WorkflowStudyTaskPage::runAsk(QString question) {
  asking_ = true;
  error_.clear();
  refresh();
  // Gathered before the new exchange is appended, so the prompt contains the material, the earlier
  // questions with their answers in order, and then the new question exactly once.
  QStringList earlier;
  for (const auto& exchange : task_->conversation)
    earlier << QStringLiteral("提问：") + exchange.at(QStringLiteral("question")) + QStringLiteral("\n回答：") +
                   exchange.at(QStringLiteral("answer"));
  const QString prompt = QStringLiteral("学习资料：\n") + task_->content + QStringLiteral("\n\n") +
                         earlier.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n学生追问：") + question;
  const QString system = QStringLiteral("你是医学学习助手。结合资料回答学生追问，明确不确定性。");
  QString answer;
  bool ok = true;
  try {
    if (!deps_.engine) throw std::runtime_error("no engine");
    auto call = deps_.engine->generate(prompt, system);
    answer = co_await std::move(call);
  } catch (...) {
    ok = false;
  }
  if (ok) {
    task_->conversation.push_back({{QStringLiteral("question"), question}, {QStringLiteral("answer"), answer.trimmed()}});
    buildReading();
    try {
      auto save = save_();
      co_await std::move(save);
      // Cleared after both the answer and the save have succeeded. In the other cases the typed
      // question stays in the field.
      questionField_->clear();
    } catch (...) {
      ok = false;  // the exchange stays and goes with the next save
    }
  }
  if (!ok) error_ = QStringLiteral("AI 回答失败，请重试");
  asking_ = false;
  refresh();
}

// ---- Session page ----

WorkflowStudySessionPage::WorkflowStudySessionPage(std::optional<extensions::ExtensionItem> item, RecordPtr record,
                                                   Callbacks callbacks, StudyPageDeps deps, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), record_(std::move(record)), callbacks_(std::move(callbacks)),
      deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[WorkflowStudySessionPage] "))) {
  setObjectName(QStringLiteral("WorkflowStudySessionPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  QToolButton* back = nullptr;
  // The title comes from the item for a fresh run and from the record for a resumed one. Back acts
  // once the session is done; until then the user leaves through the later button, which goes by
  // way of requestStop.
  column->addLayout(titleBar(this, item_ ? item_->name : record_ ? record_->workflowName : QString(), &back, [this] {
    if (done_) leave(this);
  }));
  back_ = back;
  column->addStretch(1);
  auto* spinnerRow = new QHBoxLayout();
  auto* spinner = new QProgressBar(this);
  spinner->setObjectName(QStringLiteral("sessionSpinner"));
  // An empty range makes Qt draw a busy indicator without a percentage, as the length of the run
  // is not known.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedWidth(160);
  spinnerRow->addStretch(1);
  spinnerRow->addWidget(spinner);
  spinnerRow->addStretch(1);
  column->addLayout(spinnerRow);
  spinner_ = spinner;
  text_ = textLabel(QString(), 15, false, this);
  text_->setObjectName(QStringLiteral("sessionStatus"));
  text_->setAlignment(Qt::AlignCenter);
  column->addWidget(text_);
  later_ = new QPushButton(QStringLiteral("稍后学习（保留进度）"), this);
  later_->setObjectName(QStringLiteral("sessionLater"));
  later_->setFlat(true);
  connect(later_, &QPushButton::clicked, this, [this] { requestStop(); });
  auto* laterRow = new QHBoxLayout();
  laterRow->addStretch(1);
  laterRow->addWidget(later_);
  laterRow->addStretch(1);
  column->addLayout(laterRow);
  column->addStretch(2);
  refresh();
}

WorkflowStudySessionPage::~WorkflowStudySessionPage() { scope_.close(); }

// A final message outranks the stop notice, and the stop notice outranks the step status, so steps
// that still start after a stop do not overwrite it.
QString WorkflowStudySessionPage::statusText() const {
  if (!message_.isEmpty()) return message_;
  if (stop_) return QStringLiteral("正在保存进度并准备剩余内容…");
  return status_;
}

void WorkflowStudySessionPage::refresh() {
  text_->setText(statusText());
  spinner_->setVisible(!done_);
  later_->setVisible(!done_);
  later_->setEnabled(!stop_);
  back_->setEnabled(done_);
  Q_EMIT stateChanged();
}

// Sets a flag and interrupts nothing. The run goes on, and present answers paused for further
// study tasks without showing them.
void WorkflowStudySessionPage::requestStop() {
  if (done_ || stop_) return;
  stop_ = true;
  refresh();
}

void WorkflowStudySessionPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page can be shown more than once, and two shows may queue two timers before the first fires.
  // start tests started_ again, so the session still begins once.
  if (!started_) QTimer::singleShot(0, this, [this] { start(); });
}

void WorkflowStudySessionPage::start() {
  if (started_) return;
  started_ = true;
  scope_.spawn(runSession(), this);
}

// Shows one task and waits until its page ends. Both paths of runSession use it: the engine calls
// it through presentStudy, the replay of a stored record calls it directly.
base::Task<WorkflowStudyOutcome> WorkflowStudySessionPage::present(std::shared_ptr<WorkflowStudyTask> task,
                                                                  SaveProgress save) {
  if (stop_) co_return WorkflowStudyOutcome::paused;
  auto* page = new WorkflowStudyTaskPage(std::move(task), std::move(save), deps_);
  current_ = page;
  if (deps_.push) deps_.push(this, page);
  else page->show();
  WorkflowStudyOutcome outcome = WorkflowStudyOutcome::paused;
  try {
    auto wait = base::nextSignal(page, &WorkflowStudyTaskPage::ended);
    outcome = co_await std::move(wait);
  } catch (const base::AwaitedObjectGone&) {
    // The page was destroyed without emitting ended, which is treated like a pause, so the task is
    // not taken for completed.
    outcome = WorkflowStudyOutcome::paused;
  }
  current_.clear();
  if (outcome != WorkflowStudyOutcome::completed) {
    // Pausing one task stops the whole session: later calls of present return paused at once
    // instead of opening the next page.
    stop_ = true;
    refresh();
  }
  co_return outcome;
}

// Takes one of two paths. A fresh item, or a record whose preparation is unfinished, goes through
// the engine; a fully prepared record needs no engine, and its open tasks are shown straight from
// the record.
base::Task<> WorkflowStudySessionPage::runSession() {
  std::optional<ActionResult> result;
  RecordPtr finalRecord;
  QString failure;
  try {
    if (item_ || (record_ && !record_->preparationFinished)) {
      extensions::ExtensionItem item;
      if (item_) {
        item = *item_;
      } else {
        // The run goes on with the graph as it was when it began.
        item.id = record_->workflowId;
        item.name = record_->workflowName;
        item.category = extensions::ExtensionCategory::automation;
        item.version = QStringLiteral("1");
        item.minAppVersion = QStringLiteral("1.0.0");
        item.iconName = QStringLiteral("extension");
        item.isOfficial = true;
        item.workflowDefinition = record_->definition;
      }
      WorkflowRunOptions o;
      if (!item_) o.resumeFrom = record_;
      o.presentStudy = [this](std::shared_ptr<WorkflowStudyTask> task, SaveProgress save) {
        return present(std::move(task), std::move(save));
      };
      o.onStepStart = [this](const WorkflowActionItem& step) {
        QString name = base::jsonString(step.params, "_nodeName");
        // Uses the name given to the node in the graph, and falls back to the name of the action's
        // type when the node has none.
        if (name.isEmpty()) name = OfficialAutomations::nameOfType(step.actionId);
        status_ = QStringLiteral("正在准备：") + name;
        refresh();
        if (callbacks_.onStepStart) callbacks_.onStepStart(step);
      };
      o.onStepDone = callbacks_.onStepDone;
      if (!item_ && record_) o.triggerLabel = record_->triggerLabel;
      if (!deps_.engine) throw std::runtime_error("自动化引擎不可用");
      auto run = deps_.engine->runWorkflow(std::move(item), std::move(o));
      WorkflowRunResult r = co_await std::move(run);
      result = r.result;
      finalRecord = r.record;
    } else if (record_) {
      WorkflowRunStore* runs = deps_.runs;
      RecordPtr record = record_;
      // Captures the store and the record by value instead of the page, so the closure holds the
      // record itself while a task page keeps it. Without a store it does nothing and counts as a
      // successful save.
      SaveProgress save = [runs, record]() -> base::Task<> {
        if (!runs) co_return;
        auto write = base::waitFor(runs->add(record));
        co_await std::move(write);
      };
      for (const auto& task : record_->studyTasks) {
        if (!task || task->completed) continue;
        auto shown = present(task, save);
        const WorkflowStudyOutcome outcome = co_await std::move(shown);
        // Saved again after each task, paused ones included, and the loop stops at the first
        // unfinished one to keep the order. With A done, B paused and C open, A is skipped, B is
        // shown and stored as unfinished, and C is not shown.
        task->completed = outcome == WorkflowStudyOutcome::completed;
        auto write = save();
        co_await std::move(write);
        if (!task->completed) break;
      }
      ActionResult r;
      r.isSuccess = record_->isSuccess;
      r.message = record_->summary;
      result = r;
      finalRecord = record_;
    }
  } catch (...) {
    failure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!failure.isEmpty()) {
    // The page stays open to show the message and ended is not emitted. Setting done_ enables
    // Back; when the user leaves, StudySessions::open sees the page go and returns no result.
    message_ = QStringLiteral("运行中断：") + failure + QStringLiteral("\n已保存的学习环节可从运行记录继续。");
    done_ = true;
    refresh();
    co_return;
  }
  if (!result || !finalRecord) {
    message_ = result ? result->message : QStringLiteral("没有可运行的内容");
    done_ = true;
    refresh();
    co_return;
  }
  result->data = finalRecord->toJson();
  // Must be set before ended is emitted, because the slot connected in StudySessions::open reads
  // the page's result at that moment.
  result_ = result;
  done_ = true;
  refresh();
  // Deferred so that the coroutine finishes before leave lets go of the page whose scope it runs
  // in.
  QTimer::singleShot(0, this, [this] {
    Q_EMIT ended();
    leave(this);
  });
}

// ---- The window's sessions ----

base::Task<std::optional<ActionResult>> StudySessions::open(QWidget* from, QString id, WorkflowStudySessionPage* page) {
  // Frees the workflow id on each way out of the coroutine, exceptions included. It points into
  // active_, so the StudySessions object has to outlive a running session.
  struct Release {
    QSet<QString>* active;
    QString id;
    ~Release() { active->remove(id); }
  } release{&active_, id};
  std::optional<ActionResult> outcome;
  // The result is copied out of the page by a slot, since the page may be deleted before this
  // coroutine resumes. Qt calls slots in connection order, so connecting before the wait below
  // fills the sink first.
  auto sink = std::make_shared<std::optional<ActionResult>>();
  QObject::connect(page, &WorkflowStudySessionPage::ended, page, [page, sink] { *sink = page->result(); });
  if (deps_.push) deps_.push(from, page);
  else page->show();
  try {
    auto wait = base::nextSignal(page, &WorkflowStudySessionPage::ended);
    co_await std::move(wait);
  } catch (const base::AwaitedObjectGone&) {
    // Left before the run ended.
  }
  outcome = *sink;
  co_return outcome;
}

base::Task<std::optional<ActionResult>> StudySessions::run(QWidget* from, extensions::ExtensionItem item,
                                                           WorkflowStudySessionPage::Callbacks callbacks) {
  // Copied before the item is moved into the page; the id is needed afterwards to release the
  // entry in active_.
  const QString id = item.id;
  // A workflow already in a session gives an empty result, the same as one left before its run
  // ended; the caller cannot tell these apart by the value.
  if (active_.contains(id)) co_return std::nullopt;
  active_.insert(id);
  auto* page = new WorkflowStudySessionPage(std::move(item), nullptr, std::move(callbacks), deps_);
  auto opened = open(from, id, page);
  std::optional<ActionResult> result = co_await std::move(opened);
  co_return result;
}

// Shares active_ with run, keyed by workflow id, so a record cannot be resumed while its workflow
// is running, nor two records of one workflow at once. It returns when the page has closed and
// drops the result.
base::Task<> StudySessions::resume(QWidget* from, RecordPtr record) {
  if (!record) co_return;
  const QString id = record->workflowId;
  if (active_.contains(id)) co_return;
  active_.insert(id);
  auto* page = new WorkflowStudySessionPage(std::nullopt, record, {}, deps_);
  auto opened = open(from, id, page);
  co_await std::move(opened);
}

}  // namespace hz::automation::ui
