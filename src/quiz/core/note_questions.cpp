/*
 * Reads a note's stored question list into player questions and writes answers and newly made
 * questions back into the note. noteQuestions fills in missing ids and records where each question
 * sits in the stored list; applyAnswer uses that record to mark the right object in memory, and
 * storeAnswers then saves the whole list. keepQuestionsInNote is a separate path that merges new
 * items into what the note already holds.
 */
#include "quiz/core/note_questions.h"

#include "base/json.h"
#include "notes/core/note_search_text.h"
#include "base/log.h"
#include "notes/core/storage_service.h"
#include "quiz/core/list_merge.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

namespace hz::quiz {

namespace {

using base::Json;
using notes::memberOrNull;
using notes::valueText;

// The first key whose value is not null wins, even if its text is empty; the fallback is used only
// when all keys are missing or null.
QString firstText(const Json& obj, std::initializer_list<const char*> keys, const QString& fallback) {
  for (const char* key : keys) {
    const Json v = memberOrNull(obj, key);
    if (!v.is_null()) return valueText(v);
  }
  return fallback;
}

// Accepts a list, a text holding a JSON list, or a plain text with one option per line. The text
// "A. x", blank line, "B. y" gives two options with empty labels. Any other value gives no
// options.
std::vector<QuizOption> readOptions(const Json& value) {
  std::vector<QuizOption> out;
  Json list = value;
  if (value.is_string()) {
    // A text that does not parse becomes null and so falls through to the split by lines. The same
    // happens to a text that parses to something else: "42" becomes a single option reading 42.
    list = base::parseJson(QByteArray::fromStdString(value.get<std::string>())).value_or(Json());
    if (!list.is_array()) {
      for (const QString& line : base::toQt(value.get<std::string>()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) out.push_back({QString(), line});
      return out;
    }
  }
  if (!list.is_array()) return out;
  for (const Json& o : list) {
    if (o.is_object()) out.push_back({valueText(memberOrNull(o, "label")), valueText(memberOrNull(o, "text"))});
    else out.push_back({QString(), valueText(o)});
  }
  return out;
}

// The texts that make a stored question the question it is (not its answer state).
QString questionTexts(const Json& q) {
  // The control character keeps neighbouring texts apart; without it "ab" + "c" and "a" + "bc"
  // would join to the same text and count as the same question.
  const QChar unit(0x1F);
  return firstText(q, {"questionText", "question", "title"}, QString()) + unit + valueText(memberOrNull(q, "options")) + unit +
         firstText(q, {"correctAnswer", "answer"}, QString());
}

// Version 5 ids are computed from this namespace and the name, so changing it would give questions
// without an id other ids than those already handed out for them.
const QUuid kQuestionIdSpace(QStringLiteral("{8c3a9f1e-5b27-4d6a-b0e4-71c2d95a3f08}"));

}  // namespace

void addMissingQuestionIds(base::Json& storedList, const notes::NoteAddress& address) {
  if (!storedList.is_array()) return;
  const QChar unit(0x1F);
  const QString place = address.bookTitle + unit + address.chapterTitle + unit + address.nodeTitle + unit;
  QHash<QString, int> seen;
  for (Json& q : storedList) {
    if (!q.is_object()) continue;
    const QString texts = place + questionTexts(q);
    // Counted before the id check, so questions that already have an id take part too. Of two
    // identical questions the second gets number 1 whether or not the first had its id already,
    // which keeps the derived id stable.
    const int before = seen[texts]++;
    if (!valueText(memberOrNull(q, "id")).isEmpty()) continue;
    q["id"] = base::toStd(QUuid::createUuidV5(kQuestionIdSpace, texts + unit + QString::number(before)).toString(QUuid::WithoutBraces));
  }
}

base::Json storedQuestionList(const base::Json& kivrel) {
  const Json stored = notes::decodedPart(kivrel);
  return stored.is_array() ? stored : Json::array();
}

NoteQuestions noteQuestions(base::Json storedList, const notes::NoteAddress& address, std::optional<int> matchedIndex) {
  NoteQuestions out;
  out.storedList = storedList.is_array() ? std::move(storedList) : Json::array();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The new ids are written into the stored objects, so they reach the note with an answer.
  addMissingQuestionIds(out.storedList, address);
  // Entries that are not objects stay in storedList but give no question. A stored list of object,
  // text, object yields storedIndex {0, 2}, so player position 1 means stored position 2.
  for (std::size_t i = 0; i < out.storedList.size(); ++i) {
    Json& q = out.storedList[i];
    if (!q.is_object()) continue;
    QuizQuestion p;
    p.id = valueText(q["id"]);
    p.bookTitle = address.bookTitle;
    p.chapterTitle = address.chapterTitle;
    p.nodeTitle = address.nodeTitle;
    p.questionText = firstText(q, {"questionText", "question", "title"}, QStringLiteral("无题目"));
    p.options = readOptions(memberOrNull(q, "options"));
    p.correctAnswer = firstText(q, {"correctAnswer", "answer"}, QString());
    p.aiExplanation = firstText(q, {"aiExplanation", "explanation"}, QString());
    // This is the time of opening the list, the same for all its questions; it is not read from
    // the note.
    p.createdAt = now;
    out.questions.push_back(std::move(p));
    out.storedIndex.push_back(static_cast<int>(i));
  }
  // The hit names a position in the stored list; the player counts only the questions.
  if (matchedIndex) {
    // With storedIndex {0, 2} a hit at 2 starts the player at 1. A hit at 1 matches nothing and
    // leaves startIndex at 0.
    for (std::size_t p = 0; p < out.storedIndex.size(); ++p)
      if (out.storedIndex[p] == *matchedIndex) out.startIndex = static_cast<int>(p);
  }
  return out;
}

// The list and the index arrive separately, so both the player position and the stored position
// are range-checked. Only the object in memory changes; the note is written by storeAnswers.
bool applyAnswer(base::Json& storedList, const std::vector<int>& storedIndex, int position, bool correct) {
  if (position < 0 || position >= static_cast<int>(storedIndex.size())) return false;
  const int i = storedIndex[static_cast<std::size_t>(position)];
  if (!storedList.is_array() || i < 0 || i >= static_cast<int>(storedList.size())) return false;
  Json& q = storedList[static_cast<std::size_t>(i)];
  if (!q.is_object()) return false;
  q["isCorrect"] = correct;
  q["userAnswer"] = correct ? "correct" : "wrong";
  return true;
}

// The address and list are held by value because the coroutine suspends twice; `store` must
// outlive the task. The load only tells whether the note still exists, so `storedList` has to be
// the complete list, including the entries the player skipped.
base::Task<bool> storeAnswers(notes::StorageService& store, notes::NoteAddress address, base::Json storedList) {
  base::Task<std::optional<base::Json>> loading = store.loadContent(address.bookTitle, address.chapterTitle, address.nodeTitle);
  const std::optional<base::Json> record = co_await std::move(loading);
  if (!record) co_return false;
  notes::NotePatch patch;
  patch.kivrel = base::toStd(base::dumpJsonText(storedList));
  base::Task<> saving = store.mergeSaveContent(address.bookTitle, address.chapterTitle, address.nodeTitle, std::move(patch));
  co_await std::move(saving);
  co_return true;
}

base::Task<std::optional<QString>> keepQuestionsInNote(notes::StorageService& store, notes::NoteAddress address,
                                                       base::Json items) {
  try {
    // The list goes into the note where the store keeps it, so that no second copy appears
    // under the other chapter form.
    base::Task<std::optional<notes::StorageService::LocatedNote>> locating =
        store.locateContent(address.bookTitle, address.chapterTitle, address.nodeTitle);
    const std::optional<notes::StorageService::LocatedNote> note = co_await std::move(locating);
    // No such note gives the same result as a successful write, so a caller can only tell failures
    // apart.
    if (!note) co_return std::nullopt;
    // The merge works on texts: a missing or null part is passed as no stored list, a text goes in
    // as it is, and a value stored as real JSON is dumped to text first.
    const auto part = note->record.find("kivrel");
    std::optional<QString> stored;
    if (part != note->record.end() && !part->is_null())
      stored = part->is_string() ? base::toQt(part->get<std::string>()) : base::dumpJsonText(*part);
    notes::NotePatch patch;
    patch.kivrel = base::toStd(mergeQuizQuestions(stored, base::dumpJsonText(items)));
    const notes::NoteAddress& at = note->address;
    base::Task<> saving = store.mergeSaveContent(at.bookTitle, at.chapterTitle, at.nodeTitle, std::move(patch));
    co_await std::move(saving);
  } catch (const std::exception& e) {
    // The failure is both logged and returned as text, so a caller sees it in the result instead
    // of as an exception.
    base::logLine(QStringLiteral("[NoteQuestions] 题目写入笔记失败: ") + QString::fromUtf8(e.what()));
    co_return QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

}  // namespace hz::quiz
