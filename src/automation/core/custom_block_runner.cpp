/*
 * Turns one custom step into an AI prompt and its reply into a step result. A run first gathers
 * one section per chosen source, with the fetches side by side and a single time limit for them
 * together, then trims the sections to length budgets. From the trimmed sections it builds the
 * prompt context, a short summary for the user and a record of the sources. The output mode then
 * picks between a plain text generation and a set of questions saved through the engine. A failed
 * source costs only its own section, while a failed AI call or save fails the step.
 */
#include "automation/core/custom_block_runner.h"

#include "automation/core/workflow_engine.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/json.h"

#include <QRegularExpression>
#include <QTimer>

#include <optional>

namespace hz::automation {

namespace {

using base::toStd;

// A key the catalogue does not know is shown as it is, so a section for an unknown source still
// has a label.
QString labelOf(const QString& key) {
  const BlockCapabilitySlot* s = findSlot(key);
  return s ? s->label : key;
}

SlotSection section(const QString& key, SlotStatus status, const QString& note) {
  SlotSection s;
  s.key = key;
  s.label = labelOf(key);
  s.status = status;
  s.note = note;
  return s;
}

// Shared by the gathering coroutine, its fetches and the timer. `got` is sized before the first
// fetch starts and each fetch writes only its own index, so the sections keep slot order whatever
// order the fetches finish in.
struct GatherState {
  std::vector<std::optional<SlotSection>> got;
  int pending = 0;
  bool timedOut = false;
};

// Takes the request by value because the coroutine may outlive the loop step that started it. An
// exception ends here and leaves the entry unset, which the gatherer later reports as a failed
// source.
base::Task<> fetchOne(SlotFetcher fetcher, WorkflowEngine* engine, CustomBlockRequest request, size_t index,
                      std::shared_ptr<GatherState> state, detail::TimeoutRace* race) {
  std::optional<SlotSection> out;
  try {
    // The call itself stands inside the try, so a fetcher that throws before it hands back a task
    // is treated like one that fails while running.
    auto pending = fetcher(*engine, std::move(request));
    out = co_await std::move(pending);
  } catch (...) {
    out.reset();
  }
  if (out) state->got[index] = std::move(*out);
  // The count drops on failure too; otherwise one broken source would hold the step until the time
  // limit.
  if (--state->pending == 0) Q_EMIT race->finished();
}

base::Task<> notifyIfNeeded(WorkflowEngine& engine, const CustomBlockRequest& request) {
  if (!request.notify || !engine.services().notificationSender) co_return;
  try {
    const QString title = QStringLiteral("自动化「") + request.name + QStringLiteral("」已完成");
    auto send = engine.services().notificationSender(title, QStringLiteral("点击查看生成的内容"),
                                                     QStringLiteral("qeltapp://automation/runs"));
    co_await std::move(send);
  } catch (...) {
    // A notice that cannot be shown never changes the step's result.
  }
}

}  // namespace

QString slotStatusName(SlotStatus status) {
  switch (status) {
    case SlotStatus::ok: return QStringLiteral("ok");
    case SlotStatus::empty: return QStringLiteral("empty");
    case SlotStatus::unavailable: return QStringLiteral("unavailable");
    case SlotStatus::failed: return QStringLiteral("failed");
  }
  return {};
}

SlotSection SlotSection::ok(const QString& key, const QString& text, const QString& note) {
  SlotSection s = section(key, SlotStatus::ok, note);
  s.text = text;
  return s;
}

SlotSection SlotSection::empty(const QString& key, const QString& note) { return section(key, SlotStatus::empty, note); }

SlotSection SlotSection::unavailable(const QString& key) {
  return section(key, SlotStatus::unavailable, QStringLiteral("还没获取这个专项工具"));
}

CustomBlockRunner::CustomBlockRunner(std::map<QString, SlotFetcher> fetchers) : fetchers_(std::move(fetchers)) {}

// The limit counts after blanks are merged and excludes the ellipsis: with limit 5, "ab  cdefg"
// becomes "ab cdefg" and then "ab cd…", six units long.
QString CustomBlockRunner::clip(const QString& text, int limit) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QString s = text;
  s.replace(spaces, QStringLiteral(" "));
  s = s.trimmed();
  if (s.size() > limit) s = s.left(limit) + QStringLiteral("…");
  return s;
}

// Counts of 1, 5 and 20 give 3, 5 and 8 items. The quiz path passes the unclamped count to the AI,
// so this affects only the reference material.
int CustomBlockRunner::take(const CustomBlockRequest& request) { return std::clamp(request.count, 3, 8); }

base::Task<std::vector<SlotSection>> CustomBlockRunner::gatherContext(WorkflowEngine& engine,
                                                                      CustomBlockRequest request) const {
  const size_t n = size_t(request.slots.size());
  auto state = std::make_shared<GatherState>();
  state->got.resize(n);
  // Declared before the scope and so destroyed after it, which keeps the raw pointer held by the
  // fetches valid for as long as they exist.
  auto race = std::make_unique<detail::TimeoutRace>();
  detail::TimeoutRace* racePtr = race.get();
  // Fetches still running when the time is up are destroyed with this scope.
  base::AsyncScope inner;
  std::vector<bool> known(n, false);
  // Without this extra hold, a first fetch that completes at once would bring the count to zero
  // and announce the end while others are still to be started.
  state->pending = 1;  // held until every fetch has been started
  for (size_t i = 0; i < n; ++i) {
    const QString key = request.slots[qsizetype(i)];
    auto it = fetchers_.find(key);
    if (it == fetchers_.end()) {
      state->got[i] = section(key, SlotStatus::unavailable, QStringLiteral("暂不支持"));
      continue;
    }
    known[i] = true;
    ++state->pending;
    inner.spawn(fetchOne(it->second, &engine, request, i, state, racePtr));
  }
  --state->pending;
  // With no sources, or with all of them already done, there is nothing to wait for and no timer
  // is started.
  if (state->pending > 0) {
    // The race object is the timer's context, so a timer that has not fired by the time gathering
    // ends is dropped along with it.
    QTimer::singleShot(engine.services().slotTimeout, racePtr, [state, racePtr]() {
      state->timedOut = true;
      Q_EMIT racePtr->finished();
    });
    auto ready = [state]() { return state->pending == 0 || state->timedOut; };
    auto wait = base::nextSignal(racePtr, &detail::TimeoutRace::finished, ready);
    co_await std::move(wait);
  }
  inner.close();
  std::vector<SlotSection> sections;
  for (size_t i = 0; i < n; ++i) {
    const QString key = request.slots[qsizetype(i)];
    // Unset means that the fetch threw or had not finished in time; both look the same to the
    // user.
    if (!state->got[i]) {
      sections.push_back(section(key, SlotStatus::failed, QStringLiteral("读取失败")));
      continue;
    }
    SlotSection s = *state->got[i];
    if (known[i]) {
      // The fetcher's own findings, under the catalogue's key and label.
      s.key = key;
      s.label = labelOf(key);
      if (s.status != SlotStatus::ok) s.text.clear();
    }
    if (s.status == SlotStatus::ok && s.text.size() > kSlotLimit) s.text = s.text.left(kSlotLimit) + QStringLiteral("…");
    sections.push_back(std::move(s));
  }
  co_return applyBudget(std::move(sections));
}

// Earlier sections have priority. With six ok sections of 1801 units, four use 7204 and leave
// 1796; the fifth is cut to that plus an ellipsis, which takes the remainder to -1, and the sixth
// is turned into an empty one with a note.
std::vector<SlotSection> CustomBlockRunner::applyBudget(std::vector<SlotSection> sections) {
  qsizetype remaining = kTotalLimit;
  for (SlotSection& s : sections) {
    if (s.status != SlotStatus::ok) continue;
    if (remaining <= 0) {
      s.status = SlotStatus::empty;
      s.text.clear();
      s.note = QStringLiteral("内容过多，本次未带上");
      continue;
    }
    if (s.text.size() > remaining) s.text = s.text.left(remaining) + QStringLiteral("…");
    remaining -= s.text.size();
  }
  return sections;
}

// Only ok sections reach the prompt. Messages of earlier steps are added after them and do not
// count towards the length budgets.
QString CustomBlockRunner::buildContextText(const CustomBlockRequest& request, const std::vector<SlotSection>& sections) {
  QString out;
  for (const SlotSection& s : sections)
    if (s.status == SlotStatus::ok)
      out += QStringLiteral("## ") + s.label + QLatin1Char('\n') + s.text.trimmed() + QStringLiteral("\n\n");
  if (!request.previousMessages.isEmpty()) {
    out += QStringLiteral("## 前面步骤的结果\n");
    for (const QString& m : request.previousMessages) out += QStringLiteral("- ") + m + QLatin1Char('\n');
    out += QLatin1Char('\n');
  }
  return out.trimmed();
}

// Anything other than ok is listed as not obtained, so empty, unavailable and failed sources
// differ here only by their notes.
QString CustomBlockRunner::describeSections(const std::vector<SlotSection>& sections) {
  if (sections.empty()) return QStringLiteral("未选资料来源");
  QStringList got, missed;
  for (const SlotSection& s : sections)
    (s.status == SlotStatus::ok ? got : missed) << s.label + QLatin1Char(' ') + s.note;
  QStringList parts;
  if (!got.isEmpty()) parts << QStringLiteral("参考了：") + got.join(QStringLiteral("、"));
  if (!missed.isEmpty()) parts << QStringLiteral("未取到：") + missed.join(QStringLiteral("、"));
  return parts.join(QStringLiteral("；"));
}

Json CustomBlockRunner::sourceRecords(const std::vector<SlotSection>& sections) {
  Json list = Json::array();
  for (const SlotSection& s : sections)
    list.push_back(Json{{"key", toStd(s.key)}, {"label", toStd(s.label)}, {"status", toStd(slotStatusName(s.status))},
                        {"note", toStd(s.note)}});
  return list;
}

QString CustomBlockRunner::textPrompt(const CustomBlockRequest& request, const QString& context) {
  QString prompt = request.filledInstruction() + QStringLiteral("\n\n");
  if (!context.isEmpty())
    prompt += QStringLiteral("下面是从用户自己的学习数据和资料里取到的内容，请优先结合这些内容完成上面的要求；资料里没有的内容按现行教材回答，不要编造具体出处或数据。\n\n") +
              context + QStringLiteral("\n\n");
  prompt += QStringLiteral("用 Markdown 输出。");
  return prompt;
}

base::Task<ActionResult> CustomBlockRunner::run(WorkflowEngine& engine, CustomBlockRequest request) const {
  const QString tag = QStringLiteral("【") + request.name + QStringLiteral("】");
  // A step without an instruction counts as successful but skipped, and returns before any source
  // is read or the AI is called.
  if (request.instruction.isEmpty()) {
    ActionResult skipped;
    skipped.isSuccess = true;
    skipped.isSkipped = true;
    skipped.message = tag + QStringLiteral("没有填写给 AI 的指令，本次跳过");
    co_return skipped;
  }
  auto gather = gatherContext(engine, request);
  const std::vector<SlotSection> sections = co_await std::move(gather);
  const QString context = buildContextText(request, sections);
  const QString summary = describeSections(sections);
  const Json sources = sourceRecords(sections);
  if (request.outputMode == QLatin1String("quiz")) {
    auto quiz = runQuiz(engine, request, context, summary, sources);
    ActionResult r = co_await std::move(quiz);
    co_return r;
  }
  const QString prompt = textPrompt(request, context);
  const QString system = QStringLiteral("你是医学学习助手，按用户的要求生成学习内容，内容以现行教材为准。");
  QString reply;
  QString failure;
  try {
    auto call = engine.generate(prompt, system);
    reply = co_await std::move(call);
  } catch (...) {
    failure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  ActionResult r;
  // A non-empty text marks the failure. The source records go into the failed result as well, so
  // the run still shows what had been read.
  if (!failure.isEmpty()) {
    r.message = tag + QStringLiteral("AI 生成失败：") + failure;
    r.data = Json{{"sources", sources}};
    co_return r;
  }
  auto notice = notifyIfNeeded(engine, request);
  co_await std::move(notice);
  r.isSuccess = true;
  r.message = tag + QStringLiteral("已按指令生成内容（") + summary + QStringLiteral("）");
  r.data = Json{{"content", toStd(reply)}, {"sources", sources}};
  r.output = WorkflowOutput{request.name, reply};
  co_return r;
}

base::Task<ActionResult> CustomBlockRunner::runQuiz(WorkflowEngine& engine, CustomBlockRequest request, QString context,
                                                    QString summary, Json sources) const {
  const QString tag = QStringLiteral("【") + request.name + QStringLiteral("】");
  QString topicLabel = request.topic;
  // The label falls back from the topic to the weak points and then to the subject, so the
  // question call gets a label even when the step names no topic.
  if (topicLabel.isEmpty()) topicLabel = request.weakPoints.join(QStringLiteral("、"));
  if (topicLabel.isEmpty()) topicLabel = request.subjectOrAll();
  // Without context the material is just subject and label: no subject and the topic "心衰" give
  // "医学综合 心衰".
  const QString material = context.isEmpty() ? request.subjectOrAll() + QLatin1Char(' ') + topicLabel : context;
  const QString filled = request.filledInstruction();
  std::vector<Json> questions;
  QString failure;
  try {
    auto call = engine.generateQuestions(material, request.count, filled, topicLabel);
    questions = co_await std::move(call);
  } catch (...) {
    failure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  ActionResult r;
  if (!failure.isEmpty()) {
    r.message = tag + QStringLiteral("AI 出题失败，未生成任何题目：") + failure;
    r.data = Json{{"sources", sources}};
    co_return r;
  }
  const QString setName = request.name + QStringLiteral("（") + request.subjectOrAll() + QStringLiteral("）");
  auto save = engine.saveGeneratedQuiz(std::move(questions), setName, filled, topicLabel, request.subjectOrAll());
  const ActionResult saved = co_await std::move(save);
  // Questions that could not be saved fail the step, and the notification below is not sent for
  // them.
  if (!saved.isSuccess) {
    r.message = tag + saved.message;
    r.data = Json{{"sources", sources}};
    co_return r;
  }
  auto notice = notifyIfNeeded(engine, request);
  co_await std::move(notice);
  r.isSuccess = true;
  r.message = tag + QStringLiteral("已生成 ") + base::jsonValueText(saved.field("count")) +
              QStringLiteral(" 道题并存入题库（") + summary + QStringLiteral("）");
  // The save result's fields are kept and the sources added beside them. Anything that is not an
  // object is replaced first, because the next line sets a member by key.
  r.data = saved.data.is_object() ? saved.data : Json::object();
  r.data["sources"] = sources;
  co_return r;
}

}  // namespace hz::automation
