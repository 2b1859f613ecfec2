/*
 * Changes the annotations stored in a document's topics. Functions given only an annotation id
 * search through walkDocument, which visits the main tree, then the floating topics, then the
 * summaries; the others work on the topic they receive. Removing cards also drops the sub-maps
 * they refer to, while moving a card leaves its sub-map in the document. Results report whether
 * anything really changed, so an edit without effect returns false.
 */
#include "mindmap/annotations/annotation_edit.h"

#include "base/json.h"
#include "mindmap/annotations/annotation_table_seam.h"

#include <algorithm>
#include <functional>

namespace hz::mindmap {

namespace {

// Every topic of every tree, a topic before its children; stops when `visit` says so.
bool walkTopics(RavelNode& node, const std::function<bool(RavelNode&)>& visit) {
  // A true from visit unwinds the whole recursion, and walkDocument then skips the remaining trees
  // as well.
  if (visit(node)) return true;
  for (RavelNode& c : node.children)
    if (walkTopics(c, visit)) return true;
  return false;
}

void walkDocument(MindMapDocument& doc, const std::function<bool(RavelNode&)>& visit) {
  if (walkTopics(doc.rootNode, visit)) return;
  for (RavelNode& f : doc.floatingNodes)
    if (walkTopics(f, visit)) return;
  for (RavelSummary& s : doc.summaries)
    if (walkTopics(s.summaryNode, visit)) return;
}

// The id is reported even if the document holds no sub-map under it, and is listed once however
// many cards name it. A null ids skips the reporting.
void dropSubMap(MindMapDocument& doc, const QString& id, QStringList* ids) {
  doc.subMaps.erase(std::remove_if(doc.subMaps.begin(), doc.subMaps.end(), [&](const auto& e) { return e.first == id; }),
                    doc.subMaps.end());
  if (ids && !ids->contains(id)) ids->append(id);
}

}  // namespace

QString newAnnotationTableJson() {
  base::Json columns = base::Json::array();
  const char* titles[] = {"对比维度", "对象 A", "对象 B"};
  for (int i = 0; i < 3; ++i) {
    base::Json c = base::Json::object();
    c["title"] = titles[i];
    // The rows below key their cells by these same field names, so both must be built alike.
    c["field"] = "field_" + std::to_string(i);
    columns.push_back(std::move(c));
  }
  base::Json rows = base::Json::array();
  for (int r = 0; r < 2; ++r) {
    base::Json row = base::Json::object();
    for (int i = 0; i < 3; ++i) {
      base::Json cell = base::Json::object();
      // Only the first column is filled, with "特点 1" and "特点 2"; the other cells start as empty
      // strings.
      cell["value"] = i == 0 ? "特点 " + std::to_string(r + 1) : std::string();
      cell["color"] = nullptr;
      row["field_" + std::to_string(i)] = std::move(cell);
    }
    rows.push_back(std::move(row));
  }
  base::Json doc = base::Json::object();
  doc["columns"] = std::move(columns);
  doc["rows"] = std::move(rows);
  return QString::fromStdString(doc.dump());
}

// An existing card is returned with changed false and its own id, so asking twice for the same
// kind opens the first card again.
AnnotationAdd addAnnotation(RavelNode& node, QeltType type, bool asTable) {
  asTable = asTable && type == QeltType::tesk;
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    if (a.type != type) continue;
    // A text summary does not satisfy a request for a table, nor the reverse, so a topic can hold
    // one of each.
    if (type == QeltType::tesk && isTableCard(a) != asTable) continue;
    return {false, a.id};
  }
  QeltAnnotation a = QeltAnnotation::create(type);
  if (asTable) a.tableData = newAnnotationTableJson();
  node.qeltAnnotations.push_back(a);
  return {true, a.id};
}

// The pointer leads into the topic's vector, so adding or removing annotations there can
// invalidate it.
QeltAnnotation* findAnnotation(RavelNode& node, const QString& id) {
  for (QeltAnnotation& a : node.qeltAnnotations)
    if (a.id == id) return &a;
  return nullptr;
}

RavelNode* findAnnotationHolder(MindMapDocument& doc, const QString& id) {
  RavelNode* found = nullptr;
  walkDocument(doc, [&](RavelNode& n) {
    if (findAnnotation(n, id)) found = &n;
    return found != nullptr;
  });
  return found;
}

bool storeAnnotationText(MindMapDocument& doc, const QString& id, const QString& text) {
  bool changed = false;
  walkDocument(doc, [&](RavelNode& n) {
    for (QeltAnnotation& a : n.qeltAnnotations) {
      // Equal text is skipped, so storing what is already there reports no change.
      if (a.id != id || a.content == text) continue;
      a.content = text;
      changed = true;
    }
    // Returning false keeps the walk going, so every annotation sharing the id is updated, not
    // just the first.
    return false;
  });
  return changed;
}

bool removeEmptyAnnotation(MindMapDocument& doc, const QString& id, AnnotationPlainText& plain) {
  bool removed = false;
  walkDocument(doc, [&](RavelNode& n) {
    auto& list = n.qeltAnnotations;
    const auto end = std::remove_if(list.begin(), list.end(), [&](const QeltAnnotation& a) {
      // The text is tested as plain text, so a card with nothing but invisible markup goes too.
      // Non-empty table data keeps a card even when its text is blank.
      return a.id == id && a.type != QeltType::ravel && plain(a.content).trimmed().isEmpty() &&
             (!a.tableData || a.tableData->isEmpty());
    });
    if (end != list.end()) removed = true;
    list.erase(end, list.end());
    return false;
  });
  return removed;
}

bool removeAnnotation(MindMapDocument& doc, RavelNode& node, const QString& id, QStringList* subMapIds) {
  auto& list = node.qeltAnnotations;
  // The sub-maps first: what remove_if leaves behind its new end is unspecified.
  for (const QeltAnnotation& a : list)
    if (a.id == id && a.subMapId && !a.subMapId->isEmpty()) dropSubMap(doc, *a.subMapId, subMapIds);
  const auto end = std::remove_if(list.begin(), list.end(), [&](const QeltAnnotation& a) { return a.id == id; });
  if (end == list.end()) return false;
  list.erase(end, list.end());
  return true;
}

bool clearAnnotations(MindMapDocument& doc, RavelNode& node, QStringList* subMapIds) {
  if (node.qeltAnnotations.empty()) return false;
  for (const QeltAnnotation& a : node.qeltAnnotations)
    if (a.subMapId && !a.subMapId->isEmpty()) dropSubMap(doc, *a.subMapId, subMapIds);
  node.qeltAnnotations.clear();
  return true;
}

bool moveAnnotation(MindMapDocument& doc, const QString& fromId, const QString& toId, const QString& id) {
  // Without this check, a move onto the same topic would push the card to the end and mark it as
  // edited.
  if (fromId == toId) return false;
  RavelNode* from = doc.findNode(fromId);
  RavelNode* to = doc.findNode(toId);
  if (!from || !to) return false;
  QeltAnnotation* a = findAnnotation(*from, id);
  if (!a) return false;
  // Copied before the erase, because a points into the list that is about to shift. If the source
  // holds several annotations with this id, all are erased and only the first arrives at the
  // target.
  QeltAnnotation moved = *a;
  moved.isUserEdited = true;
  auto& list = from->qeltAnnotations;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const QeltAnnotation& x) { return x.id == id; }), list.end());
  to->qeltAnnotations.push_back(std::move(moved));
  return true;
}

}  // namespace hz::mindmap
