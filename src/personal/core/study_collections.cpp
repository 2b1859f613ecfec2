/*
 * Builds the entries of a study collection from note records, and searches them and extracts their
 * tables. gatherCollection reads each note's `ravel` text as a mind map; for the "ravel" part it
 * lists the map and its sub-maps, for other parts the matching annotations and then the note's own
 * text field. Flashcard and quiz JSON is kept out by isFlashcardOrQuiz. The result is sorted by
 * the official order, which searchCollection preserves. A table may stay inside the entry's text
 * until entryTable cuts it out with separateMarkdownTable.
 */
#include "personal/core/study_collections.h"

#include "notes/core/sort_helper.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace hz::personal {

namespace {

using base::Json;

QString text(const Json& v) { return base::jsonValueText(v); }

// A missing key and a value that is no object both give an empty string, so callers need no checks
// of their own.
QString field(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  const auto it = obj.find(key);
  return it == obj.end() ? QString() : text(*it);
}

// The word "null" stored as text counts as no content, like blank text.
bool usable(const QString& s) { return !s.trimmed().isEmpty() && s.trimmed() != QLatin1String("null"); }

// The map's root node, or null.
Json rootOf(const QString& mapText) {
  if (!usable(mapText)) return Json();
  const auto doc = base::parseJson(mapText);
  if (!doc || !doc->is_object()) return Json();
  // A map is stored either wrapped in `rootNode` or as the bare node. A wrapper whose `rootNode`
  // is no object gives null and is not taken for a node itself.
  if (doc->contains("rootNode")) return (*doc)["rootNode"].is_object() ? (*doc)["rootNode"] : Json();
  return *doc;
}

// Visits a parent before its children, which sets the order of entries within a note. `visit`
// receives objects only; annotationsOf relies on that. The recursion goes as deep as the map.
template <class Visit>
void walk(const Json& node, Visit&& visit) {
  if (!node.is_object()) return;
  visit(node);
  const auto it = node.find("children");
  if (it == node.end() || !it->is_array()) return;
  for (const Json& child : *it) walk(child, visit);
}

// The pointer leads into `node` and is valid only as long as that tree is.
const Json* annotationsOf(const Json& node) {
  const auto it = node.find("qeltAnnotations");
  return it != node.end() && it->is_array() ? &*it : nullptr;
}

// Node text with an arrow is a whole chain and not a name, so the first link of the content is
// used instead: "机制推导：缺氧→酸中毒" is cut to "机制推导：缺氧", loses its lead so that the prefix is not
// doubled, and becomes "机制推导: 缺氧". With nothing usable, the note's node name follows the prefix.
QString subMapTopic(const QString& nodeText, const QString& content, const QString& noteNode) {
  const QString prefix = QStringLiteral("机制推导: ");
  if (!nodeText.isEmpty() && !nodeText.contains(QStringLiteral("->")) && !nodeText.contains(QStringLiteral("→")))
    return prefix + nodeText;
  if (!content.isEmpty()) {
    static const QRegularExpression stop(QStringLiteral("→|->|=>|⇒|\\n"));
    QString first = content.section(stop, 0, 0).trimmed();
    static const QRegularExpression lead(QStringLiteral("^机制推导[:：]\\s*"));
    first.remove(lead);
    first = first.trimmed();
    return prefix + (first.isEmpty() ? noteNode : first);
  }
  return prefix + noteNode;
}

}  // namespace

// "dorv" and "vok" name the same part; everything below works with "vok".
QString collectionPartKey(const QString& moduleKey) {
  const QString k = moduleKey.toLower();
  return k == QLatin1String("dorv") ? QStringLiteral("vok") : k;
}

bool isFlashcardOrQuiz(const QString& s) {
  const QString t = s.trimmed();
  if (!t.startsWith(QLatin1Char('[')) && !t.startsWith(QLatin1Char('{'))) return false;
  const auto json = base::parseJson(t);
  if (!json) return false;
  auto hasAny = [](const Json& obj, std::initializer_list<const char*> keys) {
    if (!obj.is_object()) return false;
    for (const char* k : keys)
      if (obj.contains(k)) return true;
    return false;
  };
  // An array is judged by its first element alone. `front` and `back` count only there; a single
  // object needs options, choices or one of the list keys.
  if (json->is_array()) return !json->empty() && hasAny(json->front(), {"options", "choices", "quizType", "questionType", "front", "back"});
  return hasAny(*json, {"options", "choices", "quizList", "flashcards"});
}

std::vector<CollectionEntry> gatherCollection(const QString& moduleKey, const std::vector<CollectionNote>& notes) {
  const QString part = collectionPartKey(moduleKey);
  std::vector<CollectionEntry> out;
  for (const CollectionNote& note : notes) {
    // Some records hold their fields one level down in a `content` object; both shapes are read
    // alike from here on.
    const Json& record = note.record.is_object() && note.record.contains("content") && note.record["content"].is_object()
                             ? note.record["content"]
                             : note.record;
    const QString mapText = field(record, "ravel");
    const Json root = rootOf(mapText);
    auto entry = [&]() {
      CollectionEntry e;
      e.book = note.book;
      e.chapter = note.chapter;
      e.node = note.node;
      e.mapText = usable(mapText) ? mapText : QString();
      return e;
    };
    if (part == QLatin1String("ravel")) {
      // A note without a readable map adds nothing to this part.
      if (!root.is_object()) continue;
      CollectionEntry chapter = entry();
      chapter.topic = field(root, "text").trimmed();
      if (chapter.topic.isEmpty()) chapter.topic = note.node;
      out.push_back(chapter);
      walk(root, [&](const Json& node) {
        const Json* list = annotationsOf(node);
        if (!list) return;
        for (const Json& a : *list) {
          const QString id = field(a, "subMapId").trimmed();
          // Here the id makes an annotation a sub-map; its type is not looked at.
          if (id.isEmpty()) continue;
          CollectionEntry e = entry();
          e.annotationText = field(a, "content").trimmed();
          e.topic = subMapTopic(field(node, "text").trimmed(), e.annotationText, note.node);
          e.isSubMap = true;
          e.subMapId = id;
          out.push_back(e);
        }
      });
      continue;
    }
    if (root.is_object()) {
      walk(root, [&](const Json& node) {
        const Json* list = annotationsOf(node);
        if (!list) return;
        for (const Json& a : *list) {
          const QString type = field(a, "type").trimmed().toLower();
          if (type != part && !(part == QLatin1String("vok") && type == QLatin1String("dorv"))) continue;
          const QString content = field(a, "content").trimmed();
          const bool table = a.is_object() && a.contains("tableData") && !text(a["tableData"]).trimmed().isEmpty();
          // Empty content is accepted when the annotation brings a table, since the table alone is
          // worth an entry.
          if (isFlashcardOrQuiz(content) || (content.isEmpty() && !table)) continue;
          CollectionEntry e = entry();
          e.annotationText = content;
          if (table) e.tableData = a["tableData"];
          e.topic = field(node, "text");
          if (e.topic.isEmpty()) e.topic = note.node;
          out.push_back(e);
        }
      });
    }
    QString own = field(record, part.toUtf8().constData());
    // The older key is read only when `vok` is absent; a `vok` that is present but empty does not
    // fall back.
    if (part == QLatin1String("vok") && !(record.is_object() && record.contains("vok"))) own = field(record, "dorv");
    const QString trimmed = own.trimmed();
    // The field may hold a serialised map or cards instead of prose; such text gets no entry,
    // while the annotation entries added above remain.
    if (!usable(own) || trimmed.startsWith(QLatin1String("{\"rootNode\"")) || trimmed.startsWith(QLatin1String("{\"id\":")) ||
        isFlashcardOrQuiz(own))
      continue;
    CollectionEntry e = entry();
    e.topic = note.node;
    // Table JSON goes into tableData alone, so the raw JSON is not shown as text. A Markdown table
    // below stays in both fields, because prose may surround it.
    if (trimmed.startsWith(QLatin1Char('{')) && own.contains(QStringLiteral("\"columns\"")) && own.contains(QStringLiteral("\"rows\""))) {
      e.tableData = own.toStdString();
    } else {
      e.annotationText = own;
      if (own.contains(QLatin1Char('|')) && own.contains(QStringLiteral("---"))) e.tableData = own.toStdString();
    }
    out.push_back(e);
  }
  // The sort must be stable: entries of one note compare equal and keep the order in which they
  // were gathered, such as a chapter's map before its sub-maps.
  std::stable_sort(out.begin(), out.end(), [](const CollectionEntry& a, const CollectionEntry& b) {
    return notes::SortHelper::compareByOfficialOrder(a.chapter, a.node, b.chapter, b.node) < 0;
  });
  return out;
}

std::vector<CollectionEntry> searchCollection(const std::vector<CollectionEntry>& entries, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return entries;
  std::vector<CollectionEntry> out;
  for (const CollectionEntry& e : entries)
    for (const QString* s : {&e.topic, &e.book, &e.chapter, &e.node, &e.annotationText})
      if (s->toLower().contains(q)) {
        out.push_back(e);
        // Leaves the loop over the fields, so an entry that matches in several of them is added
        // once.
        break;
      }
  return out;
}

SplitText separateMarkdownTable(const QString& text) {
  if (!text.contains(QLatin1Char('|')) || !text.contains(QStringLiteral("---"))) return {text.trimmed(), {}, {}};
  const QStringList lines = text.split(QLatin1Char('\n'));
  QStringList before, table, after;
  bool begun = false, ended = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (ended) {
      after << line;
      continue;
    }
    const bool row = line.trimmed().startsWith(QLatin1Char('|'));
    if (row) {
      // A header row is recognised by the rule line after it. For "Intro", "| a | b |", "| --- |
      // --- |", "| 1 | 2 |", "End", the first line goes to `before`, the next three to `table` and
      // the last to `after`. A line starting with a bar but with no rule near it stays in
      // `before`.
      const bool nextRule = i + 1 < lines.size() && lines[i + 1].trimmed().contains(QStringLiteral("---"));
      if (begun || line.contains(QStringLiteral("---")) || nextRule) {
        begun = true;
        table << line;
      } else {
        before << line;
      }
    } else if (begun) {
      after << line;
      // Only the first table is taken out; a later one remains in `after` as text.
      ended = true;
    } else {
      before << line;
    }
  }
  return {before.join(QLatin1Char('\n')).trimmed(), table.join(QLatin1Char('\n')).trimmed(), after.join(QLatin1Char('\n')).trimmed()};
}

QString entryTable(const CollectionEntry& entry) {
  // A string is used as it is, since dump() would add quotes and escapes; other JSON is
  // serialised.
  QString t = entry.tableData.is_null() ? QString()
              : entry.tableData.is_string() ? QString::fromStdString(entry.tableData.get<std::string>()).trimmed()
                                            : QString::fromStdString(entry.tableData.dump());
  // Without table data, a Markdown table inside the annotation text is used; the result is empty
  // when there is none.
  if (t.isEmpty()) return separateMarkdownTable(entry.annotationText).table;
  if (t.contains(QLatin1Char('|')) && t.contains(QStringLiteral("---"))) {
    const QString part = separateMarkdownTable(t).table;
    // Table JSON can contain both marks inside its cells. When no line starts a table, the whole
    // text is returned instead of nothing.
    return part.isEmpty() ? t : part;
  }
  return t;  // table JSON: the page converts it
}

}  // namespace hz::personal
