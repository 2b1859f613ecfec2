/*
 * Shows past automation runs in two pages: a history list with today's to-do card on top, and the
 * detail of one run with its steps, outputs and study progress. The history page keeps a snapshot
 * of the store's records and builds its rows anew when the store signals a change; a click hands
 * the record to openDetail. The detail page fixes its header, steps and outputs at construction
 * and refreshes just the study part, looking the record up again by id. Both pages also work
 * without a run store.
 */
#include "automation/ui/automation_run_pages.h"

#include "kit/ui/box_look.h"

#include "automation/core/workflow_engine.h"
#include "automation/core/workflow_run_store.h"
#include "automation/ui/automation_widgets.h"
#include "base/json.h"
#include "engine/ui/navigator.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::automation::ui {

namespace {

const QColor kSuccess(0x10, 0xB9, 0x81);

// Null entries are skipped and do not count as pending.
int pendingTasks(const WorkflowExecutionRecord& r) {
  int n = 0;
  for (const auto& t : r.studyTasks) n += t && !t->completed ? 1 : 0;
  return n;
}

// Returns the scroll area for the caller to place and, through column, the layout to fill. The top
// margin is half the others: 16 gives 8.
QScrollArea* scrollColumn(QWidget* page, QVBoxLayout** column, int margin) {
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  auto* v = new QVBoxLayout(host);
  v->setContentsMargins(margin, margin / 2, margin, margin);
  v->setSpacing(10);
  scroll->setWidget(host);
  *column = v;
  return scroll;
}

}  // namespace

// Month and day stay unpadded, hours and minutes get two digits, as in 3月5日 08:05. The time is
// read in the zone the value carries.
QString timeLabel(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  return QStringLiteral("%1月%2日 %3:%4")
      .arg(d.month())
      .arg(d.day())
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Pending study wins over the completed note, and that note needs at least one task, so a run
// without study does not claim finished learning. Two open tasks and one output end the text in
// 待学习 2 个环节 · 1 份产出.
QString runSubtitle(const WorkflowExecutionRecord& r) {
  QString s = timeLabel(r.executedAt) + QStringLiteral(" · ") + r.triggerLabel;
  if (r.hasPendingStudy()) s += QStringLiteral(" · 待学习 %1 个环节").arg(pendingTasks(r));
  else if (!r.studyTasks.empty()) s += QStringLiteral(" · 学习已完成");
  if (!r.outputs.empty()) s += QStringLiteral(" · %1 份产出").arg(r.outputs.size());
  return s;
}

QString elapsedLabel(std::chrono::milliseconds elapsed) {
  // Divides as double, so 12345 ms reads 12.3 and not a whole 12.
  return QStringLiteral("用时 ") + QString::number(double(elapsed.count()) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
}

// ---- History ----

AutomationRunHistoryPage::AutomationRunHistoryPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("AutomationRunHistoryPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(titleBar(this, QStringLiteral("自动化运行记录"), nullptr, [this] { engine::ui::Navigator::popIfTop(this); }));
  column->addWidget(scrollColumn(this, &body_, 16), 1);
  // The stretch is added once as the last item; rebuild inserts its widgets from index 0, so they
  // stay above it.
  body_->addStretch(1);
  // Comes before rebuild, which reads the items. The list is loaded this once, so a page left open
  // keeps the to-dos it started with.
  loadTodayTodo();
  if (deps_.runs) {
    // Connected before load so that a change signalled during loading is not missed. The rebuild
    // after this block fills the page also without a store.
    connect(deps_.runs, &WorkflowRunStore::changed, this, [this] { rebuild(); });
    deps_.runs->load();
  }
  rebuild();
}

// Leaves the card out without a message when the stored text is missing, does not parse or carries
// another day's date.
void AutomationRunHistoryPage::loadTodayTodo() {
  if (!deps_.prefs) return;
  const std::optional<QString> stored = deps_.prefs->getString(WorkflowEngine::todayTodoKey());
  if (!stored) return;
  const std::optional<Json> todo = base::parseJsonObject(*stored);
  if (!todo) return;
  const QDateTime now = deps_.now ? deps_.now() : QDateTime::currentDateTime();
  if (base::jsonString(*todo, "date") != WorkflowEngine::dateLabel(now)) return;
  QStringList items;
  if (auto it = todo->find("items"); it != todo->end() && it->is_array())
    for (const Json& e : *it) items << base::jsonValueText(e);
  todoItems_ = items;
  const QString scope = base::jsonString(*todo, "scope");
  todoScope_ = scope.isEmpty() ? QStringLiteral("今日待办") : scope;
}

void AutomationRunHistoryPage::rebuild() {
  kit::clearLayoutLater(body_, 1);
  rowWidgets_.clear();
  empty_.clear();
  // Rows and records are replaced together here, which keeps the index captured by a row's click
  // handler in step with rows_.
  rows_ = deps_.runs ? deps_.runs->records() : std::vector<RecordPtr>{};
  int at = 0;
  // With a to-do list but no runs, the card appears alone and the hint stays away.
  if (rows_.empty() && todoItems_.isEmpty()) {
    empty_ = textLabel(QStringLiteral("还没有运行记录。\n启用的自动化到点、做错题或手动试运行后，结果会出现在这里。"), 14, false, this,
                       [](const kit::KitStyle& s) { return s.colors.textCaption; });
    empty_->setObjectName(QStringLiteral("runHistoryEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    body_->insertWidget(at++, empty_);
    Q_EMIT rebuilt();
    return;
  }
  if (!todoItems_.isEmpty()) {
    auto* card = new RoundedBox(this, [](const kit::KitStyle& s) { return kit::withAlpha(s.colors.primary, 0.10); });
    card->setObjectName(QStringLiteral("todayTodoCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->addWidget(textLabel(QStringLiteral("☑ ") + todoScope_.value_or(QStringLiteral("今日待办")), 15, true, card,
                           [](const kit::KitStyle& s) { return kit::readableOn(s.colors.primary, s.colors.card, 4.5); }));
    for (const QString& item : todoItems_) v->addWidget(textLabel(QStringLiteral("· ") + item, 13, false, card));
    body_->insertWidget(at++, card);
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    const RecordPtr r = rows_[i];
    auto* row = new RoundedBox(this, {}, [this, i] { openRow(int(i)); });
    row->setObjectName(QStringLiteral("runRow%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    const bool ok = r->isSuccess;
    QLabel* mark = textLabel(ok ? QStringLiteral("✔") : QStringLiteral("✖"), 16, true, row,
                             [ok](const kit::KitStyle& s) { return ok ? kSuccess : s.colors.danger; });
    mark->setWordWrap(false);
    h->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(textLabel(r->workflowName, 15, true, row));
    auto* sub = new ElidedLabel(runSubtitle(*r), 2, row);
    sub->setObjectName(QStringLiteral("runSubtitle"));
    QFont small = sub->font();
    small.setPixelSize(12);
    sub->setFont(small);
    kit::followTextColor(sub, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    // The label may cut the subtitle short; the tooltip is given all of it.
    sub->setToolTip(kit::plainToolTip(runSubtitle(*r)));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    h->addWidget(textLabel(QStringLiteral("›"), 18, false, row, [](const kit::KitStyle& s) { return s.colors.textFaint; }));
    body_->insertWidget(at++, row);
    rowWidgets_.push_back(row);
  }
  Q_EMIT rebuilt();
}

QString AutomationRunHistoryPage::emptyText() const { return empty_ ? empty_->text() : QString(); }
// Gives none for an empty list even when a scope was stored, matching the card that is not shown.
std::optional<QString> AutomationRunHistoryPage::todoScope() const { return todoItems_.isEmpty() ? std::nullopt : todoScope_; }
QStringList AutomationRunHistoryPage::todoItems() const { return todoItems_; }
int AutomationRunHistoryPage::rowCount() const { return int(rows_.size()); }
// A bad index throws from at; a negative one turns into a huge size_t and throws as well. openRow
// ignores both.
QString AutomationRunHistoryPage::rowTitle(int row) const { return rows_.at(size_t(row))->workflowName; }
QString AutomationRunHistoryPage::rowSubtitle(int row) const { return runSubtitle(*rows_.at(size_t(row))); }
bool AutomationRunHistoryPage::rowSucceeded(int row) const { return rows_.at(size_t(row))->isSuccess; }

void AutomationRunHistoryPage::openRow(int row) {
  if (row < 0 || row >= rowCount() || !deps_.openDetail) return;
  deps_.openDetail(this, rows_[size_t(row)]);
}

// ---- Detail ----

AutomationRunDetailPage::AutomationRunDetailPage(RecordPtr record, Deps deps, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("AutomationRunDetailPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Reads record_ because the parameter has been moved from. The record must not be null.
  column->addLayout(titleBar(this, record_->workflowName, nullptr, [this] { engine::ui::Navigator::popIfTop(this); }));
  QVBoxLayout* body = nullptr;
  column->addWidget(scrollColumn(this, &body, 16), 1);

  header_ = textLabel(timeLabel(record_->executedAt) + QStringLiteral(" · ") + record_->triggerLabel + QStringLiteral(" · ") +
                          elapsedLabel(record_->elapsed),
                      12, false, this, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  header_->setObjectName(QStringLiteral("runHeader"));
  body->addWidget(header_);

  // Created empty and filled by rebuildStudy, so this label and the button below must exist before
  // that call.
  study_ = textLabel(QString(), 14, true, this);
  study_->setObjectName(QStringLiteral("runStudyText"));
  body->addWidget(study_);
  continue_ = new QPushButton(QStringLiteral("▶ 继续学习流程"), this);
  continue_->setObjectName(QStringLiteral("runContinue"));
  continue_->setMinimumHeight(36);
  kit::useFilledButton(continue_, [](const kit::KitStyle& s) { return s.colors.primary; }, 10, QMargins(18, 6, 18, 6));
  connect(continue_, &QPushButton::clicked, this, [this] { continueStudy(); });
  auto* buttonRow = new QHBoxLayout();
  buttonRow->addWidget(continue_);
  buttonRow->addStretch(1);
  body->addLayout(buttonRow);

  body->addWidget(textLabel(QStringLiteral("执行步骤"), 15, true, this));
  steps_ = record_->stepLogs;
  for (const QString& line : steps_) body->addWidget(textLabel(line, 13, false, this));
  for (const WorkflowOutput& o : record_->outputs) {
    body->addWidget(kit::thinDivider(this));
    body->addWidget(textLabel(o.title, 15, true, this));
    body->addWidget(markdownLabel(o.content, this));
    outputs_ << o.title;
  }
  body->addStretch(1);
  if (deps_.runs) connect(deps_.runs, &WorkflowRunStore::changed, this, [this] { rebuildStudy(); });
  rebuildStudy();
}

// The store may hold a newer object for the same run, so the id decides. Without a store, or when
// the run is no longer listed, the record from construction is used.
RecordPtr AutomationRunDetailPage::newest() const {
  if (deps_.runs)
    for (const RecordPtr& r : deps_.runs->records())
      if (r->id == record_->id) return r;
  return record_;
}

void AutomationRunDetailPage::rebuildStudy() {
  const RecordPtr r = newest();
  QString text;
  // A finished run without study tasks leaves the text empty, and the label is then hidden.
  if (!r->studyTasks.empty() || !r->preparationFinished) {
    const int n = pendingTasks(*r);
    // Tested before the count, because zero open tasks in an unfinished run just means that those
    // prepared so far are done. With preparation finished and one of three tasks completed, the
    // text names 2.
    if (!r->preparationFinished) text = QStringLiteral("流程尚未结束，可继续准备后续学习环节");
    else if (n == 0) text = QStringLiteral("本次学习环节已全部完成");
    else text = QStringLiteral("内容已准备，还有 %1 个学习环节待完成").arg(n);
  }
  study_->setText(text);
  study_->setVisible(!text.isEmpty());
  continue_->setVisible(r->hasPendingStudy());
  Q_EMIT studyChanged();
}

QString AutomationRunDetailPage::headerText() const { return header_->text(); }
QString AutomationRunDetailPage::studyText() const { return study_->text(); }
// Asks the newest record instead of the button, so the answer does not depend on the last refresh.
bool AutomationRunDetailPage::canContinue() const { return newest()->hasPendingStudy(); }
QStringList AutomationRunDetailPage::stepLines() const { return steps_; }
QStringList AutomationRunDetailPage::outputTitles() const { return outputs_; }

void AutomationRunDetailPage::continueStudy() {
  // Checked again at the click, and the newest record is passed on so that resume gets the current
  // progress.
  if (!canContinue() || !deps_.resume) return;
  deps_.resume(this, newest());
}

}  // namespace hz::automation::ui
