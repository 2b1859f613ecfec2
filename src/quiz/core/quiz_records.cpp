/*
 * Converts quiz rows to and from JSON objects, marks answers, and reads loosely shaped question
 * items. The fromMap functions are strict: they read through member and the required and optional
 * readers, and throw QuizRecordError at the first missing or wrongly typed value.
 * questionFromNoteItem is lenient instead: it tries several key names and falls back to defaults.
 * The three answer functions all build on labelsOf, so marking, multiple-choice detection and
 * label listing agree on what counts as a label.
 */
#include "quiz/core/quiz_records.h"

#include "base/json.h"

#include <QRegularExpression>
#include <QSet>

namespace hz::quiz {

namespace {

// A missing key gives a reference to one shared null value, so the readers below treat an absent
// key and an explicit null alike. Otherwise the result points into map and must not outlive it.
const base::Json& member(const base::Json& map, const char* key) {
  static const base::Json kAbsent;
  if (!map.is_object()) throw QuizRecordError("a quiz record must be an object");
  auto it = map.find(key);
  return it == map.end() ? kAbsent : *it;
}

// Null and a missing key fail the string test and throw; an empty text passes.
QString requiredText(const base::Json& map, const char* key) {
  const base::Json& v = member(map, key);
  if (!v.is_string()) throw QuizRecordError(std::string("\"") + key + "\" must be a text");
  return base::toQt(v.get<std::string>());
}

std::optional<QString> optionalText(const base::Json& map, const char* key) {
  const base::Json& v = member(map, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) throw QuizRecordError(std::string("\"") + key + "\" must be a text or null");
  return base::toQt(v.get<std::string>());
}

// Accepts integers only: a floating-point 1.0 or a JSON boolean throws, which is why the flags of
// a record are written as 1 and 0.
qint64 requiredInteger(const base::Json& map, const char* key) {
  const base::Json& v = member(map, key);
  if (!v.is_number_integer()) throw QuizRecordError(std::string("\"") + key + "\" must be an integer");
  return v.get<qint64>();
}

base::Json textOrNull(const std::optional<QString>& text) {
  return text ? base::Json(base::toStd(*text)) : base::Json();
}

// An option written as one line: "B. 心衰" or "B、心衰" carries its label; a bare text takes
// the letter of its place.
QuizOption optionFromLine(const QString& line, size_t index) {
  // Dot must match line breaks too, or a labelled option whose text runs over several lines would
  // fail to match and keep its label inside the text.
  static const QRegularExpression labelled(QStringLiteral(R"(^\s*([A-Za-z])\s*[.、．:：)）]\s*(.*)$)"),
                                           QRegularExpression::DotMatchesEverythingOption);
  const auto m = labelled.match(line);
  if (m.hasMatch()) return {m.captured(1).toUpper(), m.captured(2).trimmed()};
  // Index 0 gives A and 25 gives Z; from 26 on the label stays empty rather than running past the
  // alphabet.
  return {index < 26 ? QString(QChar(u'A' + static_cast<char16_t>(index))) : QString(), line.trimmed()};
}

// The labels named by an answer: its letters and digits, upper-cased (full-width forms too).
QSet<QChar> labelsOf(const QString& answer) {
  // The set drops order and repeats: "c, AA" gives A and C. One character that is neither label,
  // space, punctuation nor symbol empties the whole result, so "A 心衰" names no label at all.
  QSet<QChar> labels;
  for (QChar c : answer.normalized(QString::NormalizationForm_KC)) {
    const char16_t u = c.toUpper().unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) labels.insert(QChar(u));
    else if (!c.isSpace() && !c.isPunct() && !c.isSymbol()) return {};  // a text answer, not labels
  }
  return labels;
}

// Keys are tried in the order given. A null falls through to the next key, but an empty text
// counts as found and ends the search.
QString textOfAny(const base::Json& item, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    auto it = item.find(k);
    if (it != item.end() && !it->is_null()) return base::jsonValueText(*it);
  }
  return {};
}

}  // namespace

// ---- QuizOption ----

base::Json QuizOption::toMap() const { return base::Json{{"label", base::toStd(label)}, {"text", base::toStd(text)}}; }

QuizOption QuizOption::fromMap(const base::Json& map) { return {requiredText(map, "label"), requiredText(map, "text")}; }

// The list becomes a text because a question's "options" value is itself JSON text, not a nested
// array; QuizQuestion::fromMap parses it back.
QString optionsText(const std::vector<QuizOption>& options) {
  base::Json list = base::Json::array();
  for (const auto& o : options) list.push_back(o.toMap());
  return base::dumpJsonText(list);
}

// ---- QuizQuestion ----

base::Json QuizQuestion::toMap() const {
  using base::toStd;
  return base::Json{{"id", toStd(id)},
                    {"bookTitle", toStd(bookTitle)},
                    {"chapterTitle", toStd(chapterTitle)},
                    {"nodeTitle", toStd(nodeTitle)},
                    {"questionText", toStd(questionText)},
                    {"options", toStd(optionsText(options))},
                    {"correctAnswer", toStd(correctAnswer)},
                    {"aiExplanation", toStd(aiExplanation)},
                    {"collectionId", toStd(collectionId)},
                    {"createdAt", createdAt}};
}

QuizQuestion QuizQuestion::fromMap(const base::Json& map) {
  QuizQuestion q;
  q.id = requiredText(map, "id");
  q.bookTitle = requiredText(map, "bookTitle");
  q.chapterTitle = requiredText(map, "chapterTitle");
  q.nodeTitle = requiredText(map, "nodeTitle");
  q.questionText = requiredText(map, "questionText");
  // Two steps can fail here: the value must be a text, and that text must parse to a list. "[]" is
  // accepted and gives no options.
  const auto options = base::parseJson(requiredText(map, "options"));
  if (!options || !options->is_array()) throw QuizRecordError("\"options\" must be the JSON text of a list");
  // One element without a text label or text throws, so the whole question is refused rather than
  // losing an option.
  for (const auto& o : *options) q.options.push_back(QuizOption::fromMap(o));
  q.correctAnswer = requiredText(map, "correctAnswer");
  q.aiExplanation = requiredText(map, "aiExplanation");
  // Null and a missing key both read as "no set". toMap writes that state as an empty text, so a
  // null does not come back as null.
  q.collectionId = optionalText(map, "collectionId").value_or(QString());
  q.createdAt = requiredInteger(map, "createdAt");
  return q;
}

// ---- AiCollection ----

base::Json AiCollection::toMap() const {
  using base::toStd;
  return base::Json{{"id", toStd(id)},
                    {"type", toStd(type)},
                    {"name", toStd(name)},
                    {"bookTitle", toStd(bookTitle)},
                    {"chapterTitle", toStd(chapterTitle)},
                    {"nodeTitle", toStd(nodeTitle)},
                    {"customPrompt", textOrNull(customPrompt)},
                    {"count", count},
                    {"createdAt", createdAt}};
}

AiCollection AiCollection::fromMap(const base::Json& map) {
  AiCollection c;
  c.id = requiredText(map, "id");
  c.type = requiredText(map, "type");
  c.name = requiredText(map, "name");
  c.bookTitle = requiredText(map, "bookTitle");
  c.chapterTitle = requiredText(map, "chapterTitle");
  c.nodeTitle = requiredText(map, "nodeTitle");
  // Unlike a question's collectionId, the absence is kept: no prompt and an empty prompt stay
  // different through toMap and back.
  c.customPrompt = optionalText(map, "customPrompt");
  c.count = static_cast<int>(requiredInteger(map, "count"));
  c.createdAt = requiredInteger(map, "createdAt");
  return c;
}

// ---- QuizRecord ----

base::Json QuizRecord::toMap() const {
  return base::Json{{"id", base::toStd(id)},
                    {"questionId", base::toStd(questionId)},
                    {"selectedAnswer", textOrNull(selectedAnswer)},
                    {"isCorrect", isCorrect ? 1 : 0},
                    {"isFavorited", isFavorited ? 1 : 0},
                    {"status", status},
                    {"updatedAt", updatedAt}};
}

QuizRecord QuizRecord::fromMap(const base::Json& map) {
  QuizRecord r;
  r.id = requiredText(map, "id");
  r.questionId = requiredText(map, "questionId");
  r.selectedAnswer = optionalText(map, "selectedAnswer");
  // Only exactly 1 reads as true; 0 and any other integer read as false.
  r.isCorrect = requiredInteger(map, "isCorrect") == 1;
  r.isFavorited = requiredInteger(map, "isFavorited") == 1;
  r.status = static_cast<int>(requiredInteger(map, "status"));
  r.updatedAt = requiredInteger(map, "updatedAt");
  return r;
}

// ---- Answers ----

bool isAnswerCorrect(const QString& selected, const QString& correct) {
  // The key alone decides how to compare. With key "AC", a selection of "A" gives a smaller set
  // and is wrong, so there is no partial credit.
  const QSet<QChar> want = labelsOf(correct);
  if (want.isEmpty()) {
    const QString key = correct.trimmed();
    // An empty key accepts nothing, not even an empty selection.
    return !key.isEmpty() && selected.trimmed().compare(key, Qt::CaseInsensitive) == 0;
  }
  return labelsOf(selected) == want;
}

// Repeats do not count: "AA" names one label and stays single choice.
bool isMultipleChoice(const QString& correct) { return labelsOf(correct).size() > 1; }

QStringList answerLabels(const QString& answer) {
  QStringList out;
  for (QChar c : labelsOf(answer)) out << QString(c);
  // A QSet iterates in no fixed order, so without the sort the same answer could list its labels
  // differently from call to call.
  out.sort();
  return out;
}

// ---- Note question lists ----

std::optional<QuizQuestion> questionFromNoteItem(const base::Json& item) {
  if (!item.is_object()) return std::nullopt;
  QuizQuestion q;
  q.questionText = textOfAny(item, {"questionText", "question", "title"}).trimmed();
  if (q.questionText.isEmpty()) return std::nullopt;
  q.id = textOfAny(item, {"id"});
  q.correctAnswer = textOfAny(item, {"correctAnswer", "answer"}).trimmed();
  q.aiExplanation = textOfAny(item, {"aiExplanation", "explanation"});
  q.bookTitle = textOfAny(item, {"bookTitle"});
  q.chapterTitle = textOfAny(item, {"chapterTitle"});
  q.nodeTitle = textOfAny(item, {"nodeTitle"});
  q.collectionId = textOfAny(item, {"collectionId"});
  // A missing or non-integer time is ignored and createdAt keeps its default of 0.
  if (auto t = item.find("createdAt"); t != item.end() && t->is_number_integer()) q.createdAt = t->get<qint64>();
  base::Json options;
  if (auto o = item.find("options"); o != item.end()) {
    // Text that does not parse becomes null, fails the array test below, and leaves the question
    // without options instead of rejecting it.
    if (o->is_string()) options = base::parseJson(base::toQt(o->get<std::string>())).value_or(base::Json());
    else options = *o;
  }
  if (options.is_array()) {
    size_t index = 0;
    for (const auto& o : options) {
      if (o.is_object()) {
        QuizOption opt{textOfAny(o, {"label"}).trimmed().toUpper(), textOfAny(o, {"text"})};
        // A label given by the item wins; only an empty one takes the letter of its place.
        if (opt.label.isEmpty() && index < 26) opt.label = QChar(u'A' + static_cast<char16_t>(index));
        q.options.push_back(std::move(opt));
      } else if (o.is_string()) {
        q.options.push_back(optionFromLine(base::toQt(o.get<std::string>()), index));
      } else {
        // Skipped entries do not use up a letter: in ["x", 5, "y"] the options become A and B, not
        // A and C.
        continue;
      }
      ++index;
    }
  }
  return q;
}

}  // namespace hz::quiz
