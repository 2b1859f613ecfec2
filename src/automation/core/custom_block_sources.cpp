// The data sources of custom blocks: each reads a slice of the user's own study data through
// the areas' named operations, keeps what fits the step's subject and topic and writes short
// Markdown lines. A source whose area is not in this window reports itself as not supported.
#include "automation/core/custom_block_runner.h"
#include "automation/core/workflow_engine.h"
#include "base/json.h"
#include "base/json_members.h"
#include "engine/operation_registry.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <unordered_map>

namespace hz::automation {

namespace {

using base::toQt;
using base::toStd;

// Fetchers ask this before they call an operation, so a missing registry or area becomes a section
// with a status instead of an exception.
bool has(WorkflowEngine& engine, const char* operation) {
  return engine.services().operations && engine.services().operations->contains(QString::fromLatin1(operation));
}

// Built from an empty section because SlotSection::unavailable carries a different note, the one
// for a specialty tool the user has not obtained.
SlotSection unsupported(const QString& key) {
  SlotSection s = SlotSection::empty(key, QStringLiteral("暂不支持"));
  s.status = SlotStatus::unavailable;
  return s;
}

// A reply of the wrong shape reads as an empty list, and elements that are not objects are
// dropped, so callers can read members without checking each element. The objects are copied and
// do not depend on the reply.
std::vector<Json> listOf(const Json& reply, const char* key) {
  std::vector<Json> out;
  if (!reply.is_object()) return out;
  auto it = reply.find(key);
  if (it == reply.end() || !it->is_array()) return out;
  for (const Json& e : *it)
    if (e.is_object()) out.push_back(e);
  return out;
}

// Missing and null members both give an empty string, so callers need only one emptiness test.
// Other types are turned into text instead of being refused.
QString str(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  return base::jsonValueText(*it);
}

// The subject is left out when the step has none, and `allSubjects` then says so explicitly; the
// two are never in conflict.
Json subjectArguments(const CustomBlockRequest& request) {
  Json a = Json::object();
  if (request.subject) a["subject"] = toStd(*request.subject);
  a["allSubjects"] = !request.subject.has_value();
  return a;
}

// Narrows the mistakes by subject and then by topic, matching the subject against the book title
// and the topic against the node title and question text together.
base::Task<SlotSection> fetchMistakes(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_mistakes");
  // The whole mistake book: the question bank's and every trainer's folder.
  if (!has(engine, "mistakes.all")) co_return unsupported(key);
  auto read = engine.call(QStringLiteral("mistakes.all"), Json::object());
  const Json reply = co_await std::move(read);
  std::vector<Json> all;
  // The useful fields sit in the nested question of each answer; an answer without one is passed
  // over.
  for (const Json& a : listOf(reply, "answers"))
    if (a.is_object() && a.contains("question") && a.at("question").is_object()) all.push_back(a.at("question"));
  std::vector<Json> bySubject, byTopic;
  for (const Json& q : all)
    if (request.matchesSubject(str(q, "bookTitle"))) bySubject.push_back(q);
  for (const Json& q : bySubject)
    if (request.matchesTopic(str(q, "nodeTitle") + QLatin1Char(' ') + str(q, "questionText"))) byTopic.push_back(q);
  // A topic that matches nothing falls back to the subject's mistakes, but a subject that matches
  // nothing is not widened to the whole book.
  const std::vector<Json>& chosen = byTopic.empty() ? bySubject : byTopic;
  // The note tells an empty mistake book apart from one that holds nothing for this subject.
  if (chosen.empty())
    co_return SlotSection::empty(key, all.empty() ? QStringLiteral("错题本是空的") : QStringLiteral("没有这个学科的错题"));
  const size_t n = std::min(chosen.size(), size_t(CustomBlockRunner::take(request)));
  QString text;
  for (size_t i = 0; i < n; ++i) {
    const Json& q = chosen[i];
    const QString correct = str(q, "correctAnswer");
    // Shows the option's text beside its label, so the AI does not get a bare letter. If the
    // answer is "B" and option B reads "X", the line says "B. X"; an answer that equals no single
    // label, such as "ABD" among options A to E, stays as stored.
    QString answer = correct;
    for (const Json& o : questionOptions(q)) {
      if (str(o, "label") == correct) {
        answer = str(o, "label") + QStringLiteral(". ") + str(o, "text");
        break;
      }
    }
    text += QString::number(i + 1) + QStringLiteral(". ") + CustomBlockRunner::clip(str(q, "questionText"), 200) + QLatin1Char('\n');
    text += QStringLiteral("   正确答案：") + answer + QLatin1Char('\n');
    const QString explanation = str(q, "aiExplanation").trimmed();
    if (!explanation.isEmpty()) text += QStringLiteral("   解析：") + CustomBlockRunner::clip(explanation, 160) + QLatin1Char('\n');
  }
  co_return SlotSection::ok(key, text, QString::number(n) + QStringLiteral(" 道"));
}

// The reply's list under `key`, read in place.
std::vector<const Json*> objectsOf(const Json& reply, const char* key) {
  // The pointers lead into `reply`, so the caller must keep that object alive and unchanged while
  // using them.
  std::vector<const Json*> out;
  if (!reply.is_object()) return out;
  auto it = reply.find(key);
  if (it == reply.end() || !it->is_array()) return out;
  out.reserve(it->size());
  for (const Json& e : *it)
    if (e.is_object()) out.push_back(&e);
  return out;
}

// Offers the cards due by now, narrowed by subject and topic. The lists hold pointers into the
// reply, which stays in this coroutine until the text has been written.
base::Task<SlotSection> fetchFlashcards(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_flashcards");
  if (!has(engine, "flashcards.dueCardsBefore")) co_return unsupported(key);
  // The store hands over only the cards of books that fit the subject, not the whole plan.
  Json due{{"before", engine.now().toMSecsSinceEpoch()}};
  if (request.subject) due["subject"] = toStd(*request.subject);
  auto read = engine.call(QStringLiteral("flashcards.dueCardsBefore"), std::move(due));
  const Json reply = co_await std::move(read);
  std::vector<const Json*> bySubject, byTopic;
  // A large plan holds thousands of cards of a few books: each title is judged once.
  std::unordered_map<std::string, bool> subjectOfTitle;
  // Checks the subject again on the returned cards. Only titles that are strings are remembered;
  // any other title is judged each time through its text form.
  const auto fitsSubject = [&](const Json& card) {
    if (!request.subject) return true;
    const Json* title = base::jsonMember(card, "bookTitle");
    if (!title || !title->is_string()) return request.matchesSubject(str(card, "bookTitle"));
    const std::string& text = title->get_ref<const std::string&>();
    const auto known = subjectOfTitle.find(text);
    if (known != subjectOfTitle.end()) return known->second;
    return subjectOfTitle.emplace(text, request.matchesSubject(toQt(text))).first->second;
  };
  for (const Json* c : objectsOf(reply, "cards"))
    if (fitsSubject(*c)) bySubject.push_back(c);
  // With neither topic nor weak points every card passes, and the text to match is not even built
  // for a plan that may be large.
  const bool anyTopic = !request.topic.isEmpty() || !request.weakPoints.isEmpty();
  for (const Json* c : bySubject)
    if (!anyTopic || request.matchesTopic(str(*c, "nodeTitle") + QLatin1Char(' ') + str(*c, "question"))) byTopic.push_back(c);
  const std::vector<const Json*>& chosen = byTopic.empty() ? bySubject : byTopic;
  if (chosen.empty()) co_return SlotSection::empty(key, QStringLiteral("今天没有到期的闪卡"));
  // Earliest due first, equal times in the store's order; only the first few are needed.
  std::vector<std::tuple<qint64, size_t, const Json*>> keyed;
  keyed.reserve(chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    // A card whose review time is missing or unreadable gets the largest key and sorts behind all
    // dated ones instead of being lost.
    const QDateTime at = QDateTime::fromString(str(*chosen[i], "next_review"), Qt::ISODate);
    keyed.emplace_back(at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(), i, chosen[i]);
  }
  const size_t n = std::min(keyed.size(), size_t(CustomBlockRunner::take(request)));
  // The position is part of the comparison because a partial sort does not keep equal elements in
  // order by itself. For three cards out of thousands, only the first three places are put in
  // order.
  std::partial_sort(keyed.begin(), keyed.begin() + qsizetype(n), keyed.end(),
                    [](const auto& a, const auto& b) { return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b)); });
  QString text;
  for (size_t i = 0; i < n; ++i) {
    const Json& card = *std::get<2>(keyed[i]);
    text += QStringLiteral("- 问：") + CustomBlockRunner::clip(str(card, "question"), 120) + QLatin1Char('\n');
    text += QStringLiteral("  答：") + CustomBlockRunner::clip(str(card, "answer"), 160) + QLatin1Char('\n');
  }
  co_return SlotSection::ok(key, text, QString::number(n) + QStringLiteral(" 张"));
}

// Combines two windows: the points answered wrongly over the last 30 days and the accuracy over
// the last 7. Both operations must be present, and the step's topic plays no part here.
base::Task<SlotSection> fetchWeakness(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_weakness_diagnosis");
  if (!has(engine, "quiz.wrongCountByPoint") || !has(engine, "quiz.answerStats")) co_return unsupported(key);
  const QDateTime now = engine.now();
  auto counts = engine.call(QStringLiteral("quiz.wrongCountByPoint"), Json{{"since", now.addDays(-30).toMSecsSinceEpoch()}});
  const Json countReply = co_await std::move(counts);
  auto stats = engine.call(QStringLiteral("quiz.answerStats"), Json{{"since", now.addDays(-7).toMSecsSinceEpoch()}});
  const Json statReply = co_await std::move(stats);
  std::vector<std::pair<QString, qint64>> points;
  for (const Json& p : listOf(countReply, "points")) {
    const QString point = str(p, "point");
    // Here the subject is matched against the name of the knowledge point. The accuracy figures
    // below are not narrowed by subject.
    if (request.matchesSubject(point)) points.emplace_back(point, base::jsonInt(p, "count", 0));
  }
  // The stable sort keeps points with equal counts in the order of the reply, so the same data
  // gives the same first five.
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const qint64 answered = base::jsonInt(statReply, "answered", 0);
  const qint64 correct = base::jsonInt(statReply, "correct", 0);
  // Either kind of data is enough for a section; it is empty only when there are no points and no
  // answers.
  if (points.empty() && answered <= 0) co_return SlotSection::empty(key, QStringLiteral("近期没有做题记录"));
  QString text;
  // The test also guards the division: 17 correct out of 23 is 73.9 and shows as 74%.
  if (answered > 0) {
    const qint64 p = qint64(std::round(double(correct) * 100.0 / double(answered)));
    text += QStringLiteral("近 7 天做题 %1 道，正确率 %2%。\n").arg(answered).arg(p);
  }
  if (!points.empty()) {
    text += QStringLiteral("近 30 天错得最多的知识点：\n");
    for (size_t i = 0; i < std::min<size_t>(points.size(), 5); ++i)
      text += QStringLiteral("- %1：错 %2 道\n").arg(points[i].first).arg(points[i].second);
  }
  const QString note = points.empty() ? QStringLiteral("正确率")
                                      : QString::number(std::min<size_t>(points.size(), 5)) + QStringLiteral(" 个知识点");
  co_return SlotSection::ok(key, text, note);
}

// Takes the recent exchanges from up to three chat sessions. Errors are caught separately for the
// list and for each session, so one session that cannot be loaded does not lose the others.
base::Task<SlotSection> fetchChat(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_chat");
  if (!has(engine, "ai.chatSessions") || !has(engine, "ai.chatSession")) co_return unsupported(key);
  std::vector<Json> sessions;
  try {
    auto list = engine.call(QStringLiteral("ai.chatSessions"), Json::object());
    const Json reply = co_await std::move(list);
    sessions = listOf(reply, "sessions");
  } catch (...) {
    sessions.clear();  // signed out or offline: no history
  }
  if (sessions.empty()) co_return SlotSection::empty(key, QStringLiteral("没有对话记录（或未登录）"));
  // A session fits when its subject contains the wanted one or when it is marked as covering all
  // subjects. If none fits, the whole list is used in place of an empty result.
  std::vector<Json> bySubject;
  for (const Json& s : sessions)
    if (!request.subject || str(s, "subject").contains(*request.subject) || base::jsonBool(s, "isAllSubjects"))
      bySubject.push_back(s);
  const std::vector<Json>& pool = bySubject.empty() ? sessions : bySubject;
  QString text;
  int asked = 0;
  // Takes the first three in the order of the reply; a session that fails or has no messages uses
  // up its place and is not replaced by a fourth.
  for (size_t i = 0; i < std::min<size_t>(pool.size(), 3); ++i) {
    Json loaded;
    try {
      auto load = engine.call(QStringLiteral("ai.chatSession"), Json{{"sessionId", toStd(str(pool[i], "sessionId"))}});
      loaded = co_await std::move(load);
    } catch (...) {
      // A null value has no message list, so the failed session is passed over below.
      loaded = Json();
    }
    std::vector<Json> messages = listOf(loaded, "messages");
    // Keeps the last six messages, so ten lose their first four. The size test is needed because
    // stepping back six from the end of a shorter list would leave its range.
    if (messages.size() > 6) messages.erase(messages.begin(), messages.end() - 6);
    if (messages.empty()) continue;
    text += QStringLiteral("### ") + CustomBlockRunner::clip(str(pool[i], "title"), 30) + QLatin1Char('\n');
    for (const Json& m : messages) {
      if (str(m, "role") == QLatin1String("user")) {
        text += QStringLiteral("问：") + CustomBlockRunner::clip(str(m, "content"), 150) + QLatin1Char('\n');
        ++asked;
      } else {
        text += QStringLiteral("答：") + CustomBlockRunner::clip(str(m, "content"), 260) + QLatin1Char('\n');
      }
    }
    text += QLatin1Char('\n');
  }
  // Only the user's questions are counted. Sessions holding nothing but replies therefore give an
  // empty section even though some text was collected.
  if (asked == 0) co_return SlotSection::empty(key, QStringLiteral("对话记录里没有内容"));
  co_return SlotSection::ok(key, text, QString::number(asked) + QStringLiteral(" 轮问答"));
}

// One line per passage, with the source title in front when there is one. Each passage is clipped
// to 400 units, so a single long one cannot use up the section's limit.
QString formatChunks(const std::vector<Json>& chunks) {
  QString text;
  for (const Json& c : chunks) {
    text += QStringLiteral("- ");
    const QString title = str(c, "sourceTitle").trimmed();
    if (!title.isEmpty()) text += QStringLiteral("【") + title + QStringLiteral("】");
    text += CustomBlockRunner::clip(str(c, "text"), 400) + QLatin1Char('\n');
  }
  return text;
}

// Searches for passages of the given types. The request is only borrowed, so the caller has to
// keep it alive until this task has finished, as the callers here do by holding it in their own
// coroutine.
base::Task<std::vector<Json>> retrieve(WorkflowEngine& engine, const CustomBlockRequest& request, QStringList types) {
  Json args = subjectArguments(request);
  args["query"] = toStd(request.searchQuery());
  args["topK"] = 5;
  Json list = Json::array();
  for (const QString& t : types) list.push_back(toStd(t));
  args["sourceTypes"] = list;
  auto call = engine.call(QStringLiteral("assistant.retrieve"), std::move(args));
  const Json reply = co_await std::move(call);
  // The types are checked again on the reply, so a passage of another type cannot appear under
  // this source's label; fewer than five may remain.
  std::vector<Json> kept;
  for (const Json& c : listOf(reply, "chunks"))
    if (types.contains(str(c, "sourceType"))) kept.push_back(c);
  co_return kept;
}

// Shared by the sources that differ only in their key and passage types. Both come by value, so
// the running coroutine has its own copies.
base::Task<SlotSection> fetchRag(WorkflowEngine& engine, CustomBlockRequest request, QString key, QStringList types) {
  if (!has(engine, "assistant.retrieve")) co_return unsupported(key);
  auto read = retrieve(engine, request, types);
  const std::vector<Json> chunks = co_await std::move(read);
  if (chunks.empty()) co_return SlotSection::empty(key, QStringLiteral("没有找到相关内容（或未登录）"));
  co_return SlotSection::ok(key, formatChunks(chunks), QString::number(chunks.size()) + QStringLiteral(" 段"));
}

SlotFetcher ragFetcher(QString key, QStringList types) {
  // The lambda is no coroutine itself: it hands copies of its captures to one, so a running fetch
  // does not depend on this function object staying alive.
  return [key, types](WorkflowEngine& engine, CustomBlockRequest request) {
    return fetchRag(engine, std::move(request), key, types);
  };
}

// Searches twice so that the main tables do not compete with the other two types for the same five
// places.
base::Task<SlotSection> fetchTables(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_clinical_tables");
  if (!has(engine, "assistant.retrieve")) co_return unsupported(key);
  const QStringList first{QStringLiteral("valuable_table")};
  const QStringList second{QStringLiteral("table_input"), QStringLiteral("valuable_table_note")};
  auto a = retrieve(engine, request, first);
  std::vector<Json> chunks = co_await std::move(a);
  auto b = retrieve(engine, request, second);
  const std::vector<Json> more = co_await std::move(b);
  // The main tables stay in front because the section is later cut from its end: at up to 400
  // units a passage, 1800 units hold only about four.
  chunks.insert(chunks.end(), more.begin(), more.end());
  if (chunks.empty()) co_return SlotSection::empty(key, QStringLiteral("没有找到相关表格（或未登录）"));
  co_return SlotSection::ok(key, formatChunks(chunks), QString::number(chunks.size()) + QStringLiteral(" 段"));
}

base::Task<SlotSection> fetchTextbook(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_textbook");
  if (!has(engine, "assistant.retrieveTextbook")) co_return unsupported(key);
  Json args = subjectArguments(request);
  args["query"] = toStd(request.searchQuery());
  auto call = engine.call(QStringLiteral("assistant.retrieveTextbook"), std::move(args));
  const Json reply = co_await std::move(call);
  std::vector<Json> chunks = listOf(reply, "chunks");
  // Four passages fit the section limit with room for titles: each line takes at most 404 units
  // without its title, 1616 together out of 1800.
  if (chunks.size() > 4) chunks.resize(4);
  if (chunks.empty()) co_return SlotSection::empty(key, QStringLiteral("没有检索到相关段落"));
  co_return SlotSection::ok(key, formatChunks(chunks), QString::number(chunks.size()) + QStringLiteral(" 段"));
}

// Narrows the mnemonics by subject and topic. Unlike the mistakes and flashcards, a topic without
// a match gives an empty section and does not fall back to the subject.
base::Task<SlotSection> fetchMnemonic(WorkflowEngine& engine, CustomBlockRequest request) {
  const QString key = QStringLiteral("bind_mnemonic");
  if (!has(engine, "mindmap.mnemonics")) co_return unsupported(key);
  auto read = engine.call(QStringLiteral("mindmap.mnemonics"), Json::object());
  const Json reply = co_await std::move(read);
  std::vector<Json> bySubject, chosen;
  for (const Json& m : listOf(reply, "mnemonics"))
    if (request.matchesSubject(str(m, "specialty"))) bySubject.push_back(m);
  if (request.topic.isEmpty() && request.weakPoints.isEmpty()) {
    chosen = bySubject;
  } else {
    for (const Json& m : bySubject) {
      // One matching name is enough, either the keyword or any alias; the aliases are read only
      // when the keyword did not match and only if they form a list.
      bool hit = request.matchesTopic(str(m, "keyword"));
      if (auto it = m.find("aliases"); !hit && it != m.end() && it->is_array())
        for (const Json& alias : *it) hit = hit || request.matchesTopic(base::jsonValueText(alias));
      if (hit) chosen.push_back(m);
    }
  }
  if (chosen.empty()) co_return SlotSection::empty(key, QStringLiteral("口诀库里没有对应的口诀"));
  const size_t n = std::min(chosen.size(), size_t(CustomBlockRunner::take(request)));
  QString text;
  for (size_t i = 0; i < n; ++i)
    text += QStringLiteral("- ") + str(chosen[i], "keyword") + QStringLiteral("：") +
            CustomBlockRunner::clip(str(chosen[i], "content"), 160) + QLatin1Char('\n');
  co_return SlotSection::ok(key, text, QString::number(n) + QStringLiteral(" 条"));
}

// ---- The picture and sound banks ----

enum class Bank { ecg, pathology, atlas, auscultation };

// Gives the text a topic is compared with. Atlas and sound items add the correct answer, so a
// topic can also match by what the item shows.
QString topicTextOf(Bank bank, const Json& item) {
  switch (bank) {
    case Bank::ecg:
    case Bank::pathology: return str(item, "featureName");
    case Bank::atlas: return str(item, "featureName") + QLatin1Char(' ') + str(item, "correctAnswerText");
    case Bank::auscultation: return str(item, "title") + QLatin1Char(' ') + str(item, "correctAnswerText");
  }
  return {};
}

QString lineOf(Bank bank, const Json& item) {
  switch (bank) {
    case Bank::ecg:
      return QStringLiteral("诊断：") + str(item, "featureName") + QStringLiteral("；心电特征：") +
             CustomBlockRunner::clip(str(item, "features"), 200);
    case Bank::pathology:
      return QStringLiteral("诊断：") + str(item, "featureName") + QStringLiteral("；病理表现：") +
             CustomBlockRunner::clip(str(item, "features"), 200);
    case Bank::atlas:
      return QStringLiteral("结构：") + str(item, "correctAnswerText") + QStringLiteral("（") + str(item, "featureName") +
             QStringLiteral("）");
    case Bank::auscultation: {
      // Timing, phase and quality appear only when filled in, so the line has no empty labels.
      // Timing and phase share one label and both appear if an item has both.
      QStringList pieces{QStringLiteral("诊断：") + str(item, "correctAnswerText"), QStringLiteral("部位：") + str(item, "locationName")};
      if (!str(item, "timing").isEmpty()) pieces << QStringLiteral("时相：") + str(item, "timing");
      if (!str(item, "phase").isEmpty()) pieces << QStringLiteral("时相：") + str(item, "phase");
      if (!str(item, "quality").isEmpty()) pieces << QStringLiteral("性质：") + str(item, "quality");
      pieces << QStringLiteral("特征：") + CustomBlockRunner::clip(str(item, "features"), 160);
      return pieces.join(QStringLiteral("；"));
    }
  }
  return {};
}

// A bank's questions and wrong ones through its pair of operations (argument `bank`); a bank
// not in this window has an empty pool.
base::Task<std::pair<std::vector<Json>, std::vector<Json>>> bankItems(WorkflowEngine& engine, const char* poolOp,
                                                                      const char* wrongOp, QString bank) {
  std::pair<std::vector<Json>, std::vector<Json>> out;
  // Both operations are required: with either one missing, both lists stay empty and the caller
  // sees a bank without content.
  if (!has(engine, poolOp) || !has(engine, wrongOp)) co_return out;
  auto pool = engine.call(QString::fromLatin1(poolOp), Json{{"bank", toStd(bank)}});
  const Json poolReply = co_await std::move(pool);
  out.first = listOf(poolReply, "items");
  auto wrong = engine.call(QString::fromLatin1(wrongOp), Json{{"bank", toStd(bank)}});
  const Json wrongReply = co_await std::move(wrong);
  out.second = listOf(wrongReply, "items");
  co_return out;
}

// Picks items from a picture or sound bank, preferring those the user got wrong. The subject is
// not consulted, since the bank itself stands for the specialty; only the topic narrows the
// choice.
base::Task<SlotSection> fetchSpecialty(WorkflowEngine& engine, CustomBlockRequest request, QString key, Bank bank) {
  const bool sounds = bank == Bank::auscultation;
  // The auscultation source covers two banks, heart and lung, whose items are merged before
  // anything is chosen. The others read one bank each.
  const QStringList banks = bank == Bank::ecg         ? QStringList{QStringLiteral("ecg")}
                            : bank == Bank::pathology ? QStringList{QStringLiteral("pathology")}
                            : bank == Bank::atlas     ? QStringList{QStringLiteral("atlas")}
                                                      : QStringList{QStringLiteral("heart"), QStringLiteral("lung")};
  const char* poolOp = sounds ? "trainers.soundPool" : "banks.pool";
  const char* wrongOp = sounds ? "trainers.soundWrongItems" : "banks.wrongItems";
  std::vector<Json> pool, wrong;
  for (const QString& b : banks) {
    auto read = bankItems(engine, poolOp, wrongOp, b);
    auto items = co_await std::move(read);
    pool.insert(pool.end(), items.first.begin(), items.first.end());
    wrong.insert(wrong.end(), items.second.begin(), items.second.end());
  }
  // Missing operations and a bank without items end up here alike, and both are shown as a tool
  // the user has not obtained yet.
  if (pool.empty()) co_return SlotSection::unavailable(key);
  // A wrong item counts only if its id is also in the pool, so records of items the bank does not
  // offer are left out.
  QSet<QString> ids;
  for (const Json& p : pool) ids.insert(str(p, "id"));
  std::vector<Json> wrongHits;
  for (const Json& w : wrong)
    if (ids.contains(str(w, "id")) && request.matchesTopic(topicTextOf(bank, w))) wrongHits.push_back(w);
  const size_t n = size_t(CustomBlockRunner::take(request));
  std::vector<Json> chosen;
  QString note;
  // Matching wrong items are used alone and not topped up: with two of them and room for five, the
  // section holds two.
  if (!wrongHits.empty()) {
    chosen.assign(wrongHits.begin(), wrongHits.begin() + std::min(n, wrongHits.size()));
    note = QString::number(chosen.size()) + QStringLiteral(" 道答错的");
  } else {
    std::vector<Json> candidates;
    for (const Json& p : pool)
      if (request.matchesTopic(topicTextOf(bank, p))) candidates.push_back(p);
    if (candidates.empty()) co_return SlotSection::empty(key, QStringLiteral("没有和主题相关的内容"));
    // Shuffled so that repeated runs do not keep showing the first items of the bank. Wrong items
    // above keep the order of the reply.
    std::shuffle(candidates.begin(), candidates.end(), std::mt19937(std::random_device{}()));
    chosen.assign(candidates.begin(), candidates.begin() + std::min(n, candidates.size()));
    note = QString::number(chosen.size()) + QStringLiteral(" 道");
  }
  QString text;
  for (const Json& c : chosen) text += QStringLiteral("- ") + lineOf(bank, c) + QLatin1Char('\n');
  co_return SlotSection::ok(key, text, note);
}

SlotFetcher specialtyFetcher(QString key, Bank bank) {
  return [key, bank](WorkflowEngine& engine, CustomBlockRequest request) {
    return fetchSpecialty(engine, std::move(request), key, bank);
  };
}

}  // namespace

// The keys must equal the slot keys that requests carry, because gatherContext looks them up here
// and marks a key without an entry as not supported. Sources that need extra arguments are wrapped
// by ragFetcher or specialtyFetcher; the rest already have the fetcher's signature.
std::map<QString, SlotFetcher> CustomBlockRunner::defaultFetchers() {
  std::map<QString, SlotFetcher> table;
  table[QStringLiteral("bind_mistakes")] = fetchMistakes;
  table[QStringLiteral("bind_flashcards")] = fetchFlashcards;
  table[QStringLiteral("bind_weakness_diagnosis")] = fetchWeakness;
  table[QStringLiteral("bind_chat")] = fetchChat;
  table[QStringLiteral("bind_mind_map")] = ragFetcher(QStringLiteral("bind_mind_map"), {QStringLiteral("mindmap_node")});
  // Table notes are also searched by the clinical tables source, so a step using both sources can
  // receive the same passage twice.
  table[QStringLiteral("bind_notes_annotation")] =
      ragFetcher(QStringLiteral("bind_notes_annotation"), {QStringLiteral("annotation"), QStringLiteral("valuable_table_note")});
  table[QStringLiteral("bind_document")] = ragFetcher(QStringLiteral("bind_document"), {QStringLiteral("user_material")});
  table[QStringLiteral("bind_clinical_tables")] = fetchTables;
  table[QStringLiteral("bind_textbook")] = fetchTextbook;
  table[QStringLiteral("bind_mnemonic")] = fetchMnemonic;
  table[QStringLiteral("bind_ecg")] = specialtyFetcher(QStringLiteral("bind_ecg"), Bank::ecg);
  table[QStringLiteral("bind_pathology")] = specialtyFetcher(QStringLiteral("bind_pathology"), Bank::pathology);
  table[QStringLiteral("bind_atlas")] = specialtyFetcher(QStringLiteral("bind_atlas"), Bank::atlas);
  table[QStringLiteral("bind_auscultation")] = specialtyFetcher(QStringLiteral("bind_auscultation"), Bank::auscultation);
  return table;
}

}  // namespace hz::automation
