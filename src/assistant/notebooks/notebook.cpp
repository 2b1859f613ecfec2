/*
 * Turns notebooks, their sources and their studio artifacts into JSON objects and back. Reading
 * passes through small typed helpers: a missing or null member gives a default or an empty
 * optional, while a member of the wrong type throws and so gives up the whole notebook it lies in.
 * Times are the exception, since an unusable one reads as the current moment. Writing mirrors
 * reading, so that what toJson puts out is accepted by fromJson.
 */
#include "assistant/notebooks/notebook.h"

#include "base/json.h"
#include "base/time.h"

#include <stdexcept>
#include <string>

namespace hz::assistant {

using base::Json;

namespace {

// The message names record and member, as in "Notebook.title 类型错误". Being noreturn, it lets the
// helpers below read the value straight after their type check.
[[noreturn]] void wrongType(const char* record, const char* key) {
  throw std::runtime_error(std::string(record) + "." + key + " 类型错误");
}

// Missing and null become the same null pointer, so the readers have one absent case to handle.
// The pointer leads into `obj` and is good only while that object lives unchanged.
const Json* member(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// The fallback stands in for an absent member only: an empty string that is present is kept as it
// is.
QString text(const Json& obj, const char* record, const char* key, const QString& fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongType(record, key);
  return base::toQt(v->get<std::string>());
}

std::optional<QString> optionalText(const Json& obj, const char* record, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(record, key);
  return base::toQt(v->get<std::string>());
}

qint64 integer(const Json& obj, const char* record, const char* key, qint64 fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  // A fraction such as 3.5 throws here instead of being cut to 3.
  if (!v->is_number_integer()) wrongType(record, key);
  return v->get<qint64>();
}

bool boolValue(const Json& obj, const char* record, const char* key, bool fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_boolean()) wrongType(record, key);
  return v->get<bool>();
}

// Elements of any kind are kept, each as its text.
QStringList textList(const Json& obj, const char* record, const char* key) {
  const Json* v = member(obj, key);
  if (!v) return {};
  if (!v->is_array()) wrongType(record, key);
  QStringList out;
  // A null element stays as the word "null" instead of being dropped, so the list keeps its length
  // and order.
  for (const Json& e : *v) out << (e.is_null() ? QStringLiteral("null") : base::jsonValueText(e));
  return out;
}

// Hands back the same object by reference, without a copy; the caller's `json` must outlive the
// use of it.
const Json& objectOf(const Json& json, const char* record) {
  if (!json.is_object()) throw std::runtime_error(std::string(record) + " 不是 JSON 对象");
  return json;
}

// An empty optional is written as null, which member() later treats as absent, so it reads back as
// an empty optional.
Json optionalJson(const std::optional<QString>& v) { return v ? Json(base::toStd(*v)) : Json(nullptr); }

Json textListJson(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(base::toStd(s));
  return out;
}

Json timeJson(const QDateTime& t) { return base::toStd(notebookTimeText(t)); }

}  // namespace

QString notebookTimeText(const QDateTime& time) {
  // An invalid time is written as the current moment, so a record whose time was never set gains
  // one when it is stored.
  const qint64 ms = time.isValid() ? time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
  return base::Timestamp::fromMillis(ms).toLocalIso8601();
}

QDateTime parseNotebookTime(const Json& value) {
  if (value.is_string()) {
    // The value passes through whole milliseconds, so any finer fraction is lost.
    if (const auto t = base::Timestamp::parse(base::toQt(value.get<std::string>())))
      return QDateTime::fromMSecsSinceEpoch(t->millis());
  }
  return QDateTime::currentDateTime();
}

namespace {

QDateTime timeMember(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  // An absent member goes in as a null value and so becomes now, without throwing. A record stored
  // without its time therefore reads with a different one each time, until it is written back.
  return parseNotebookTime(it == obj.end() ? Json() : *it);
}

}  // namespace

NotebookSourceItem NotebookSourceItem::fromJson(const Json& json) {
  static constexpr const char* kRecord = "NotebookSourceItem";
  const Json& o = objectOf(json, kRecord);
  NotebookSourceItem s;
  s.id = text(o, kRecord, "id", QString());
  // The fallback is the value the new item already holds from its declaration, so the default
  // title, file type and status are each set in one place, the struct.
  s.title = text(o, kRecord, "title", s.title);
  s.localPath = optionalText(o, kRecord, "localPath");
  s.fileType = text(o, kRecord, "fileType", s.fileType);
  s.fileSize = integer(o, kRecord, "fileSize", 0);
  s.chunkCount = static_cast<int>(integer(o, kRecord, "chunkCount", 0));
  s.status = text(o, kRecord, "status", s.status);
  s.isSelected = boolValue(o, kRecord, "isSelected", true);
  s.bookTitle = optionalText(o, kRecord, "bookTitle");
  s.chapterTitle = optionalText(o, kRecord, "chapterTitle");
  s.nodeTitle = optionalText(o, kRecord, "nodeTitle");
  s.createdAt = timeMember(o, "createdAt");
  s.url = optionalText(o, kRecord, "url");
  s.summary = optionalText(o, kRecord, "summary");
  s.suggestedQuestions = textList(o, kRecord, "suggestedQuestions");
  return s;
}

Json NotebookSourceItem::toJson() const {
  Json o = Json::object();
  o["id"] = base::toStd(id);
  o["title"] = base::toStd(title);
  o["localPath"] = optionalJson(localPath);
  o["fileType"] = base::toStd(fileType);
  o["fileSize"] = fileSize;
  o["chunkCount"] = chunkCount;
  o["status"] = base::toStd(status);
  o["isSelected"] = isSelected;
  o["bookTitle"] = optionalJson(bookTitle);
  o["chapterTitle"] = optionalJson(chapterTitle);
  o["nodeTitle"] = optionalJson(nodeTitle);
  o["createdAt"] = timeJson(createdAt);
  // These three members are left out when they have no value, while the optionals above are
  // written as null. Both forms read back alike: no "url" and "url": null each give an empty
  // optional.
  if (url) o["url"] = base::toStd(*url);
  if (summary) o["summary"] = base::toStd(*summary);
  if (!suggestedQuestions.isEmpty()) o["suggestedQuestions"] = textListJson(suggestedQuestions);
  return o;
}

// An empty argument means "leave as is". With newStatus "error" alone, the copy differs in its
// status and keeps its chunk count and selection.
NotebookSourceItem NotebookSourceItem::copyWith(std::optional<int> newChunkCount, std::optional<bool> newIsSelected,
                                                std::optional<QString> newStatus) const {
  NotebookSourceItem out = *this;
  if (newChunkCount) out.chunkCount = *newChunkCount;
  if (newIsSelected) out.isSelected = *newIsSelected;
  if (newStatus) out.status = *newStatus;
  return out;
}

NotebookStudioArtifact NotebookStudioArtifact::fromJson(const Json& json) {
  static constexpr const char* kRecord = "NotebookStudioArtifact";
  const Json& o = objectOf(json, kRecord);
  NotebookStudioArtifact a;
  a.id = text(o, kRecord, "id", QString());
  a.title = text(o, kRecord, "title", a.title);
  a.type = text(o, kRecord, "type", a.type);
  a.refId = optionalText(o, kRecord, "refId");
  a.bookTitle = optionalText(o, kRecord, "bookTitle");
  a.chapterTitle = optionalText(o, kRecord, "chapterTitle");
  a.nodeTitle = optionalText(o, kRecord, "nodeTitle");
  a.content = text(o, kRecord, "content", QString());
  // An artifact stored without a count is taken to rest on one source, as the struct's own default
  // has it.
  a.sourceCount = static_cast<int>(integer(o, kRecord, "sourceCount", 1));
  a.createdAt = timeMember(o, "createdAt");
  a.isUnread = boolValue(o, kRecord, "isUnread", false);
  return a;
}

// Every member is written, with null for an absent optional, so all artifact objects have the same
// set of members.
Json NotebookStudioArtifact::toJson() const {
  Json o = Json::object();
  o["id"] = base::toStd(id);
  o["title"] = base::toStd(title);
  o["type"] = base::toStd(type);
  o["refId"] = optionalJson(refId);
  o["bookTitle"] = optionalJson(bookTitle);
  o["chapterTitle"] = optionalJson(chapterTitle);
  o["nodeTitle"] = optionalJson(nodeTitle);
  o["content"] = base::toStd(content);
  o["sourceCount"] = sourceCount;
  o["createdAt"] = timeJson(createdAt);
  o["isUnread"] = isUnread;
  return o;
}

Notebook Notebook::fromJson(const Json& json) {
  static constexpr const char* kRecord = "Notebook";
  const Json& o = objectOf(json, kRecord);
  Notebook n;
  n.id = text(o, kRecord, "id", QString());
  n.title = text(o, kRecord, "title", n.title);
  n.description = optionalText(o, kRecord, "description");
  n.emoji = optionalText(o, kRecord, "emoji");
  n.summary = optionalText(o, kRecord, "summary");
  n.suggestedQuestions = textList(o, kRecord, "suggestedQuestions");
  // An absent list leaves the notebook with none. A single bad entry throws out of this method and
  // makes the whole notebook unreadable; skipping bad notebooks is left to the caller.
  if (const Json* v = member(o, "sources")) {
    if (!v->is_array()) wrongType(kRecord, "sources");
    for (const Json& e : *v) n.sources.push_back(NotebookSourceItem::fromJson(e));
  }
  if (const Json* v = member(o, "artifacts")) {
    if (!v->is_array()) wrongType(kRecord, "artifacts");
    for (const Json& e : *v) n.artifacts.push_back(NotebookStudioArtifact::fromJson(e));
  }
  n.createdAt = timeMember(o, "createdAt");
  n.updatedAt = timeMember(o, "updatedAt");
  return n;
}

Json Notebook::toJson() const {
  Json o = Json::object();
  o["id"] = base::toStd(id);
  o["title"] = base::toStd(title);
  o["description"] = optionalJson(description);
  o["emoji"] = optionalJson(emoji);
  o["summary"] = optionalJson(summary);
  // Unlike in a source, the summary and the questions are written here even when empty, as null
  // and [].
  o["suggestedQuestions"] = textListJson(suggestedQuestions);
  // Both lists are written in their present order, and reading appends in that order, so "newest
  // first" among the artifacts survives storage without sorting.
  Json sourceList = Json::array();
  for (const auto& s : sources) sourceList.push_back(s.toJson());
  o["sources"] = std::move(sourceList);
  Json artifactList = Json::array();
  for (const auto& a : artifacts) artifactList.push_back(a.toJson());
  o["artifacts"] = std::move(artifactList);
  o["createdAt"] = timeJson(createdAt);
  o["updatedAt"] = timeJson(updatedAt);
  return o;
}

// The result holds copies: changing them does not change the notebook.
std::vector<NotebookSourceItem> Notebook::selectedSources() const {
  std::vector<NotebookSourceItem> out;
  for (const auto& s : sources)
    if (s.isSelected) out.push_back(s);
  return out;
}

}  // namespace hz::assistant
