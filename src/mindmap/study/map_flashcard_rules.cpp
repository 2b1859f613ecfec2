/*
 * Walks a topic tree depth first and turns titles, notes, annotations and tables into question and
 * answer cards. visitTopic() builds a path from the ancestors, gathers the topic's body, picks a
 * question form from its title and then hands each annotation table to addTableCards(). Both add
 * to one CardRun, whose array is the result, so card order follows the walk. The ancestor list is
 * shared by the whole recursion and must be left as it was found.
 */
#include "mindmap/study/map_flashcard_rules.h"

#include "base/json.h"

#include <QStringList>
#include <QUuid>

namespace hz::mindmap {

namespace {

using base::Json;

const QString kPathSeparator = QStringLiteral(" \u203A ");

// Matched against the end of a title, so one hit is enough and the order of the words does not
// matter; "临床表现" also ends with "表现".
const QStringList& cardAspectWords() {
  static const QStringList words = {
      QStringLiteral("特点"),     QStringLiteral("特征"),     QStringLiteral("临床表现"), QStringLiteral("表现"),
      QStringLiteral("病因"),     QStringLiteral("机制"),     QStringLiteral("发病机制"), QStringLiteral("诊断"),
      QStringLiteral("诊断依据"), QStringLiteral("治疗"),     QStringLiteral("治疗原则"), QStringLiteral("首选药"),
      QStringLiteral("首选药物"), QStringLiteral("并发症"),   QStringLiteral("禁忌证"),   QStringLiteral("禁忌"),
      QStringLiteral("不良反应"), QStringLiteral("分型"),     QStringLiteral("鉴别诊断"), QStringLiteral("意义"),
      QStringLiteral("原则")};
  return words;
}

struct CardRun {
  // Must be set before the first add(), since it is copied into each card as its review time.
  qint64 nowMs = 0;
  Json cards = Json::array();

  void add(const QString& front, const QString& back, const QString& path) {
    Json card = Json::object();
    card["id"] = base::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    card["front"] = base::toStd(front);
    card["back"] = base::toStd(back);
    card["path_context"] = base::toStd(path);
    card["nextReviewTime"] = nowMs;
    card["interval"] = 0;
    card["easeFactor"] = 2.5;
    card["repetitions"] = 0;
    cards.push_back(std::move(card));
  }
};

// The header cells of the first Markdown table in `body`, joined with "、"; empty when none.
QString tableAspects(const QString& body) {
  const QStringList lines = body.split(QLatin1Char('\n'));
  // Starts at the second line because a separator row needs a header line above it.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (!line.startsWith(QLatin1Char('|')) || !line.contains(QStringLiteral("---"))) continue;
    const QString header = lines[i - 1].trimmed();
    // The first separator row decides: if the line above it is no table row, later tables are not
    // looked at.
    if (!header.startsWith(QLatin1Char('|'))) return {};
    QStringList cells;
    for (const QString& cell : header.split(QLatin1Char('|'))) {
      // Dropping empty pieces also removes those outside the outer bars: "| 药物 | 剂量 |" gives
      // "药物、剂量".
      if (!cell.trimmed().isEmpty()) cells << cell.trimmed();
    }
    return cells.join(QStringLiteral("、"));
  }
  return {};
}

QString cellText(const Json& row, const QString& field) {
  const auto it = row.find(base::toStd(field));
  if (it == row.end()) return {};
  const Json& cell = *it;
  // A cell is either the value itself or an object holding it under "value"; an object without
  // that key counts as empty.
  const Json& value = cell.is_object() ? (cell.contains("value") ? cell["value"] : Json()) : cell;
  if (value.is_null()) return {};
  if (value.is_string()) return base::toQt(value.get<std::string>());
  // Numbers, booleans and nested values become their JSON text, so 5 reads "5".
  return QString::fromStdString(value.dump());
}

void addTableCards(CardRun& run, const QString& tableJson, const QString& location) {
  const std::optional<Json> table = base::parseJson(tableJson);
  if (!table || !table->is_object()) return;
  const Json columns = table->value("columns", Json::array());
  const Json rows = table->value("rows", Json::array());
  // The first column names the row, so at least one more is needed to have something to ask.
  if (!columns.is_array() || !rows.is_array() || columns.size() < 2 || rows.empty()) return;
  QStringList titles, fields;
  for (const Json& c : columns) {
    // A column that is not an object still adds an empty title and field, which keeps both lists
    // aligned by index; its empty title skips it below.
    titles << (c.is_object() ? cellText(c, QStringLiteral("title")).trimmed() : QString());
    fields << (c.is_object() ? cellText(c, QStringLiteral("field")) : QString());
  }
  int number = 0;
  for (const Json& row : rows) {
    ++number;
    // A malformed row ends the table, but the cards of the rows before it stay.
    if (!row.is_object()) return;
    QString label = cellText(row, fields[0]).trimmed();
    // Counted over all rows from 1, so an unnamed third row is "第 3 项" even if earlier rows gave
    // no card.
    if (label.isEmpty()) label = QStringLiteral("第 %1 项").arg(number);
    for (qsizetype c = 1; c < titles.size(); ++c) {
      if (titles[c].isEmpty()) continue;
      const QString value = cellText(row, fields[c]).trimmed();
      if (value.isEmpty()) continue;
      run.add(QStringLiteral("【") + location + QStringLiteral(" \u203A 表格要点】「") + label + QStringLiteral("」的「") +
                  titles[c] + QStringLiteral("」是什么？"),
              value, location + QStringLiteral(" \u203A 表格要点"));
    }
  }
}

void visitTopic(CardRun& run, const RavelNode& node, QStringList& ancestors) {
  // Blank ancestors are left out of the path only; they stay in the shared list so that each
  // append still has its matching removal.
  QStringList kept;
  for (const QString& a : ancestors) {
    if (!a.trimmed().isEmpty()) kept << a.trimmed();
  }
  const QString path = kept.join(kPathSeparator);
  const QString prefix = path.isEmpty() ? QString() : QStringLiteral("【") + path + QStringLiteral("】");

  QStringList parts;
  if (!node.content.trimmed().isEmpty()) parts << node.content.trimmed();
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    if (!a.content.trimmed().isEmpty()) parts << a.content.trimmed();
  }
  QString body = parts.join(QStringLiteral("\n\n"));
  // Child titles stand in for the answer only when the topic has neither a note nor annotation
  // text, so a leaf without either has an empty body.
  if (body.isEmpty() && !node.children.empty()) {
    QStringList bullets;
    for (const RavelNode& child : node.children) bullets << QStringLiteral("• ") + child.text;
    body = bullets.join(QLatin1Char('\n'));
  }

  const QString& text = node.text;
  qsizetype colon = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char(':') || text.at(i) == QChar(0xFF1A)) {
      colon = i;
      break;
    }
  }
  // The first colon of either width splits the title: "剂量：5:1" gives "剂量" and "5:1". When one side
  // is blank the topic gets no card of its own, even with a body, because the other question forms
  // are reached only without a colon.
  if (colon >= 0) {
    const QString head = text.left(colon).trimmed();
    const QString tail = text.mid(colon + 1).trimmed();
    if (!head.isEmpty() && !tail.isEmpty())
      run.add(prefix + head + QStringLiteral(" 是什么？"), body.isEmpty() ? tail : QString(tail + QStringLiteral("\n\n") + body),
              path);
  } else if (!body.isEmpty() && !text.isEmpty()) {
    const QString t = text.trimmed();
    QString front;
    const bool asks = t.endsWith(QLatin1Char('?')) || t.endsWith(QChar(0xFF1F)) || t.contains(QStringLiteral("为什么")) ||
                      t.contains(QStringLiteral("怎么")) || t.contains(QStringLiteral("何为"));
    bool aspect = false;
    for (const QString& w : cardAspectWords()) aspect = aspect || t.endsWith(w);
    // The order sets the priority: a title that already asks is used as it is, then an aspect
    // word, then annotations, then the general question. "病因是什么？" is therefore not wrapped in a
    // second question.
    if (asks) {
      front = prefix + t;
    } else if (aspect) {
      front = prefix + QStringLiteral("请问「") + t + QStringLiteral("」的核心要点是什么？");
    } else if (!node.qeltAnnotations.empty()) {
      // The body starts with the note, so a table there is found before one in an annotation.
      const QString aspects = tableAspects(body);
      if (aspects.isEmpty())
        front = prefix + QStringLiteral("请简述「") + t + QStringLiteral("」的核心内容与机制：");
      else
        front = prefix + QStringLiteral("请从「") + aspects + QStringLiteral("」等方面，简述「") + t + QStringLiteral("」的核心内容：");
    } else {
      front = prefix + QStringLiteral("请问「") + t + QStringLiteral("」主要包含哪些方面/要点？");
    }
    run.add(front, body, path);
  }

  // Table cards name the topic itself as well as its ancestors, since their questions quote just a
  // row and a column.
  const QString location = path.isEmpty() ? text : path + kPathSeparator + text;
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    if (a.type == QeltType::tesk && a.tableData && !a.tableData->isEmpty()) addTableCards(run, *a.tableData, location);
  }

  ancestors << text;
  for (const RavelNode& child : node.children) visitTopic(run, child, ancestors);
  // Undoes the append above, so siblings do not see this topic as an ancestor.
  ancestors.removeLast();
}

}  // namespace

base::Json mapFlashcardRules(const RavelNode& root, qint64 nowMs) {
  CardRun run;
  run.nowMs = nowMs;
  QStringList ancestors;
  visitTopic(run, root, ancestors);
  // A member is not moved implicitly on return, so without std::move the whole array would be
  // copied.
  return std::move(run.cards);
}

}  // namespace hz::mindmap
