/*
 * Converts runs, their step results and their study tasks to JSON and back, so that a run can be
 * stored and continued later. Reading goes from the record down through its nested parts, and a
 * part that throws fails the whole record. Strictness differs by field: a study task's identifying
 * texts must be present as strings, flags fall back to a default, and times and indexes may be
 * absent but not of another type. Writing leaves out `definition` and `output` when there are
 * none, which reads back as none.
 */
#include "automation/core/workflow_run_record.h"

#include "base/json.h"

#include <cmath>

namespace hz::automation {

namespace {

// Absent and null both give the fallback; another value, such as a number, is turned into text
// instead of being rejected.
QString anyText(const Json& obj, const char* key, const QString& fallback = {}) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  return base::jsonValueText(*it);
}

// Strict on type: the number 1 or the text "true" counts as false, as does a missing key.
bool isTrue(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Absent or null gives 0, but a value of another type throws. Fractions are cut towards zero, so
// 12.9 gives 12 and -12.9 gives -12.
qint64 truncatedNumber(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return 0;
  if (!it->is_number()) throw WorkflowTypeError(std::string("\"") + key + "\" is not a number");
  const double v = std::trunc(it->get<double>());
  // Written as a negated comparison so that NaN, which compares false with everything, throws too.
  // The bound also keeps the value well inside qint64, beyond which the cast would be undefined.
  if (!(std::fabs(v) <= 8.64e15)) throw WorkflowTypeError(std::string("\"") + key + "\" is out of range");
  return static_cast<qint64>(v);
}

Json textArray(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

}  // namespace

WorkflowOutput WorkflowOutput::fromJson(const Json& json) {
  requireObject(json, "output");
  return {anyText(json, "title"), anyText(json, "content")};
}

Json WorkflowOutput::toJson() const {
  Json j = Json::object();
  j["title"] = title.toStdString();
  j["content"] = content.toStdString();
  return j;
}

// The value comes back as a copy, and a missing key looks the same to the caller as a key that
// holds null.
Json ActionResult::field(const char* key) const {
  if (!data.is_object()) return nullptr;
  auto it = data.find(key);
  return it == data.end() ? Json(nullptr) : *it;
}

ActionResult ActionResult::fromJson(const Json& json) {
  requireObject(json, "step result");
  ActionResult r;
  r.isSuccess = isTrue(json, "isSuccess");
  r.message = readText(json, "message");
  // Taken over whatever its type; `field` answers null later if it is not an object.
  if (auto it = json.find("data"); it != json.end()) r.data = *it;
  r.isSkipped = isTrue(json, "isSkipped");
  // An `output` that is null or otherwise not an object is ignored and does not fail the step
  // result.
  if (auto it = json.find("output"); it != json.end() && it->is_object()) r.output = WorkflowOutput::fromJson(*it);
  return r;
}

Json ActionResult::toJson() const {
  Json j = Json::object();
  j["isSuccess"] = isSuccess;
  j["message"] = message.toStdString();
  j["data"] = data;
  j["isSkipped"] = isSkipped;
  if (output) j["output"] = output->toJson();
  return j;
}

WorkflowStudyTask WorkflowStudyTask::fromJson(const Json& json) {
  requireObject(json, "study task");
  WorkflowStudyTask t;
  // Checked ahead of the reads below so that a task lacking one of these texts is refused with the
  // key's name in the message; an empty string still passes.
  for (const char* key : {"id", "title", "kind"}) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string())
      throw WorkflowTypeError(std::string("a study task's \"") + key + "\" is missing or not text");
  }
  t.id = readText(json, "id");
  t.title = readText(json, "title");
  t.kind = readText(json, "kind");
  for (const Json& item : readArray(json, "items")) t.items.push_back(requireObject(item, "study item"));
  t.content = readText(json, "content");
  for (const Json& id : readArray(json, "completedIds")) {
    if (!id.is_string()) throw WorkflowTypeError("a completed id is not text");
    const QString text = QString::fromStdString(id.get<std::string>());
    // Keeps the list a set, with an id at its first place: a, b, a is read as a, b.
    if (!t.completedIds.contains(text)) t.completedIds << text;
  }
  t.completed = isTrue(json, "completed");
  for (const Json& turn : readArray(json, "conversation")) {
    std::map<QString, QString> m;
    // Values that are not text become text here, so a number in a turn is written back as a
    // string.
    for (const auto& [k, v] : requireObject(turn, "conversation turn").items())
      m[QString::fromStdString(k)] = base::jsonValueText(v);
    t.conversation.push_back(std::move(m));
  }
  return t;
}

Json WorkflowStudyTask::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["title"] = title.toStdString();
  j["kind"] = kind.toStdString();
  Json list = Json::array();
  for (const Json& item : items) list.push_back(item);
  j["items"] = std::move(list);
  j["content"] = content.toStdString();
  j["completedIds"] = textArray(completedIds);
  j["completed"] = completed;
  Json turns = Json::array();
  for (const auto& m : conversation) {
    Json turn = Json::object();
    for (const auto& [k, v] : m) turn[k.toStdString()] = v.toStdString();
    turns.push_back(std::move(turn));
  }
  j["conversation"] = std::move(turns);
  return j;
}

// An unfinished preparation counts as pending even when there are no tasks or all of them are
// completed. The task pointers are dereferenced directly, so `studyTasks` must hold no null entry.
bool WorkflowExecutionRecord::hasPendingStudy() const {
  if (!preparationFinished) return true;
  for (const auto& task : studyTasks)
    if (!task->completed) return true;
  return false;
}

WorkflowExecutionRecord WorkflowExecutionRecord::fromJson(const Json& json) {
  requireObject(json, "run record");
  WorkflowExecutionRecord r;
  r.id = anyText(json, "id");
  r.workflowId = anyText(json, "workflowId");
  r.workflowName = anyText(json, "workflowName");
  r.executedAt = QDateTime::fromMSecsSinceEpoch(truncatedNumber(json, "executedAt"));
  r.isSuccess = isTrue(json, "isSuccess");
  r.summary = anyText(json, "summary");
  r.elapsed = std::chrono::milliseconds(truncatedNumber(json, "elapsedMs"));
  for (const Json& line : readArray(json, "stepLogs")) r.stepLogs << base::jsonValueText(line);
  r.triggerLabel = anyText(json, "triggerLabel", QStringLiteral("手动运行"));
  for (const Json& o : readArray(json, "outputs")) r.outputs.push_back(WorkflowOutput::fromJson(o));
  // The tasks become new objects, so a record that is read shares none of them with a record
  // already in memory.
  for (const Json& t : readArray(json, "studyTasks"))
    r.studyTasks.push_back(std::make_shared<WorkflowStudyTask>(WorkflowStudyTask::fromJson(t)));
  if (auto it = json.find("definition"); it != json.end() && it->is_object())
    r.definition = WorkflowDefinition::fromJson(*it);
  r.nextActionIndex = truncatedNumber(json, "nextActionIndex");
  auto prepared = json.find("preparationFinished");
  // Just an explicit false marks the preparation as unfinished. A record without the key reads as
  // finished, like the member's default; with `isTrue` it would turn up as pending in
  // `hasPendingStudy`.
  r.preparationFinished = !(prepared != json.end() && prepared->is_boolean() && !prepared->get<bool>());
  for (const Json& a : readArray(json, "actionResults")) r.actionResults.push_back(ActionResult::fromJson(a));
  return r;
}

Json WorkflowExecutionRecord::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["workflowId"] = workflowId.toStdString();
  j["workflowName"] = workflowName.toStdString();
  j["executedAt"] = executedAt.toMSecsSinceEpoch();
  j["isSuccess"] = isSuccess;
  j["summary"] = summary.toStdString();
  j["elapsedMs"] = static_cast<qint64>(elapsed.count());
  j["stepLogs"] = textArray(stepLogs);
  j["triggerLabel"] = triggerLabel.toStdString();
  Json outs = Json::array();
  for (const auto& o : outputs) outs.push_back(o.toJson());
  j["outputs"] = std::move(outs);
  Json tasks = Json::array();
  // Encodes the shared tasks as they stand at this moment; later changes to them do not reach the
  // returned JSON.
  for (const auto& t : studyTasks) tasks.push_back(t->toJson());
  j["studyTasks"] = std::move(tasks);
  if (definition) j["definition"] = definition->toJson();
  j["nextActionIndex"] = nextActionIndex;
  j["preparationFinished"] = preparationFinished;
  Json results = Json::array();
  for (const auto& a : actionResults) results.push_back(a.toJson());
  j["actionResults"] = std::move(results);
  return j;
}

}  // namespace hz::automation
