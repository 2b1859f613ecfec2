/*
 * Flattens a note into the lower-cased, marked pieces that a search looks through.
 * searchableFields walks the map, the questions and the cards, titleFields takes the address, and
 * both hand each piece to appendField, which folds it and keeps the marks' characters out.
 * searchableText then runs the two and strips the marks again by way of forEachMarkedField, so the
 * marks written here and the reader in the header must agree.
 */
#include "notes/core/note_search_text.h"

#include "base/json.h"
#include "base/json_depth.h"

namespace hz::notes {

namespace {

// A field: its mark, then the folded text with the marks' characters taken out.
void appendField(QStringList& out, const QString& mark, const QString& text) {
  // An empty text gives no field at all, not a bare mark.
  if (text.isEmpty()) return;
  QString folded = searchFold(text);
  for (QChar& c : folded) {
    const char16_t u = c.unicode();
    // A space is put in, not nothing, so the words on both sides stay apart: "A", 0x1f, "B"
    // becomes "a b". Left in, such a character could be read back as the end of a field or of a
    // question's position.
    if ((u >= 0x01 && u <= 0x05) || u == 0x1e || u == 0x1f) c = QLatin1Char(' ');
  }
  out.push_back(mark + folded);
}

void appendNodeTree(QStringList& out, const QString& mark, const Json& node, int depth) {
  // The root is depth 0, so nodes down to depth 512 are read and deeper ones are left out, which
  // bounds the recursion.
  if (!node.is_object() || depth > 512) return;
  appendField(out, mark, valueText(memberOrNull(node, "text")));
  appendField(out, mark, valueText(memberOrNull(node, "content")));
  const Json annotations = memberOrNull(node, "qeltAnnotations");
  if (annotations.is_array()) {
    for (const Json& a : annotations)
      if (a.is_object()) appendField(out, mark, valueText(memberOrNull(a, "content")));
  }
  const Json children = memberOrNull(node, "children");
  if (children.is_array())
    for (const Json& child : children) appendNodeTree(out, mark, child, depth + 1);
}

// The first key whose value is not null wins, even when its text is empty; later keys are then not
// tried.
QString firstText(const Json& obj, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const Json v = memberOrNull(obj, key);
    if (!v.is_null()) return valueText(v);
  }
  return {};
}

}  // namespace

QString searchFold(const QString& text) { return text.toLower(); }

// Text that does not parse becomes null, which callers see as neither object nor list and so pass
// over.
Json decodedPart(const Json& value) {
  if (!value.is_string()) return value;
  // Read as a document (a map's part nests deep), quickly, as a search decodes every hit's map.
  std::optional<Json> parsed = base::parseDocumentJson(std::string_view(value.get_ref<const std::string&>()));
  return parsed ? std::move(*parsed) : Json();
}

QString valueText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return base::toQt(value.get<std::string>());
  // Lists and objects are searched as their JSON text, brackets and quotes included: ["a","b"]
  // stays ["a","b"].
  return base::toQt(value.dump());
}

QString mapPartText(const Json& record) {
  if (record.is_object() && record.contains("ravel")) {
    // The check for the key must come first: reading a missing key of a const object with [] is
    // undefined.
    const Json& ravel = record["ravel"];
    return ravel.is_string() ? base::toQt(ravel.get<std::string>()) : base::dumpJsonText(ravel);
  }
  return base::dumpJsonText(record);
}

QStringList searchableFields(const Json& record) {
  QStringList out;
  if (!record.is_object()) return out;
  // The map: the decoded document, or the record read as one (a map the search reads only
  // when the record has a map part, is empty, or is a question-and-answer note).
  Json document = decodedPart(memberOrNull(record, "ravel"));
  if (!document.is_object()) document = record;
  // The presence of the key decides, not its value: a record whose "ravel" is null or does not
  // decode is read as the document itself, yet its topics carry kFieldMap.
  const QString mapMark{QLatin1Char(record.contains("ravel") || record.empty() ? kFieldMap : kFieldLooseMap)};
  const Json root = memberOrNull(document, "rootNode");
  if (root.is_object()) {
    const Json floating = memberOrNull(document, "floatingNodes");
    if (floating.is_array())
      for (const Json& f : floating) appendNodeTree(out, mapMark, f, 0);
    appendNodeTree(out, mapMark, root, 0);
  } else {
    // Without a "rootNode" object the document is walked as a bare node.
    appendNodeTree(out, mapMark, document, 0);
  }
  // Questions: text, options and explanation as one searched text, marked with the position.
  const Json questions = decodedPart(memberOrNull(record, "kivrel"));
  if (questions.is_array()) {
    for (std::size_t i = 0; i < questions.size(); ++i) {
      const Json& q = questions[i];
      if (!q.is_object()) continue;
      // `i` also counts entries that were skipped, so it remains the position in the stored list.
      // The third question gets the mark 0x03, "2", 0x1f. The spaces between the parts keep a
      // match from running from the end of one into the start of the next.
      appendField(out, QLatin1Char(kFieldQuestion) + QString::number(i) + QLatin1Char(kFieldIndexEnd),
                  firstText(q, {"questionText", "question", "title"}) + QLatin1Char(' ') +
                      valueText(memberOrNull(q, "options")) + QLatin1Char(' ') +
                      firstText(q, {"aiExplanation", "explanation"}));
    }
  }
  const Json cards = decodedPart(memberOrNull(record, "flashcards"));
  if (cards.is_array()) {
    for (const Json& c : cards) {
      if (!c.is_object()) continue;
      appendField(out, QString(QLatin1Char(kFieldCard)),
                  valueText(memberOrNull(c, "front")) + QLatin1Char(' ') + valueText(memberOrNull(c, "back")));
    }
  }
  return out;
}

QStringList titleFields(const NoteAddress& address) {
  QStringList out;
  const QString mark{QLatin1Char(kFieldTitle)};
  appendField(out, mark, address.bookTitle);
  // The empty form of the default chapter adds no field.
  appendField(out, mark, address.chapterTitle);
  appendField(out, mark, address.nodeTitle);
  return out;
}

QString searchableText(const NoteAddress& address, const Json& record) {
  QString out;
  for (const QStringList& fields : {titleFields(address), searchableFields(record)}) {
    for (const QString& f : fields) {
      // The views in MarkedField point into these bytes, so they must live until the call returns.
      const QByteArray bytes = f.toUtf8();
      // One field is passed without kFieldEnd, so the reader takes it whole to its end. A question
      // stored as 0x03, "0", 0x1f, "why" comes out as "why", without its position.
      forEachMarkedField(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         [&](const MarkedField& m) { out += QString::fromUtf8(m.text.data(), qsizetype(m.text.size())); });
      out += QLatin1Char('\n');
    }
  }
  return out;
}

}  // namespace hz::notes
