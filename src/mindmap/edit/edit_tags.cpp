/*
 * Reads and changes the tags of topics in the main tree and the floating trees. The tag editor
 * works on a list of its own, which is written back to one topic whole; the entries new to that
 * topic are kept by the caller and can later be added to other topics. The overview is a snapshot
 * built by one walk over the document, so it has to be rebuilt after a tag changes. The overview
 * and the removals compare tags after trimming, while the editor's list and the adding of tags
 * compare them exactly.
 */
#include "mindmap/edit/edit_tags.h"

#include <QRegularExpression>

#include <algorithm>

namespace hz::mindmap {

namespace {

// The linear contains() check keeps the order in which tags are first met, which a set would lose.
void historyWalk(const RavelNode& n, QStringList& out) {
  for (const QString& t : n.tags) {
    const QString s = t.trimmed();
    if (!s.isEmpty() && !out.contains(s)) out.push_back(s);
  }
  for (const RavelNode& c : n.children) historyWalk(c, out);
}

template <class Fn>
void eachTopic(RavelNode& n, const Fn& fn) {
  fn(n);
  for (RavelNode& c : n.children) eachTopic(c, fn);
}

}  // namespace

QStringList collectAllHistoryTags(const MindMapDocument& doc) {
  QStringList out;
  historyWalk(doc.rootNode, out);
  for (const RavelNode& f : doc.floatingNodes) historyWalk(f, out);
  return out;
}

bool TagEditList::addTag(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  if (!tags.contains(t)) tags.push_back(t);
  return true;
}

void TagEditList::toggleTag(const QString& tag) {
  // The comparison is exact and nothing is trimmed here, unlike in addTag().
  const qsizetype i = tags.indexOf(tag);
  if (i >= 0) tags.removeAt(i);
  else tags.push_back(tag);
}

EditOutcome applyTagEditResult(MindMapDocument& doc, const QString& nodeId, const QStringList& result,
                               QStringList& lastAddedTags) {
  RavelNode* node = doc.findNode(nodeId);
  if (!node) return EditOutcome::none();
  // The new entries must be gathered before the topic's list is overwritten. With tags {a, b} and
  // result {b, c}, `added` is {c}. When nothing is new, as after a mere removal, the earlier
  // `lastAddedTags` stays usable.
  QStringList added;
  for (const QString& t : result)
    if (!node->tags.contains(t)) added.push_back(t);
  if (!added.isEmpty()) lastAddedTags = added;
  // Order counts: going from {a, b} to {b, a} is a change although it adds nothing.
  const bool changed = node->tags != result;
  node->tags = result;
  return EditOutcome{changed};
}

EditOutcome applyLastAddedTags(MindMapDocument& doc, const editing::SelectionOwner& sel, const QStringList& lastAddedTags) {
  if (lastAddedTags.isEmpty()) return EditOutcome::message(QStringLiteral("还没有加过标签，先用标签对话框加一次"));
  QStringList targets;
  // The topic being edited goes before the selection, but only while the document still has it.
  if (!sel.editingId().isEmpty() && doc.findNode(sel.editingId())) targets = {sel.editingId()};
  else targets = edit::allSelected(doc, sel);
  if (targets.isEmpty()) return EditOutcome::none();
  bool changed = false;
  for (const QString& id : targets) {
    RavelNode* n = doc.findNode(id);
    for (const QString& t : lastAddedTags) {
      // Tags already present are skipped one by one, so a topic holding some of them gets just the
      // rest. One added tag on one topic is enough to report a change.
      if (n->tags.contains(t)) continue;
      n->tags.push_back(t);
      changed = true;
    }
  }
  if (!changed) return EditOutcome::message(QStringLiteral("选中主题已有这些标签"));
  return EditOutcome::changedWith(QStringLiteral("已添加标签：") + lastAddedTags.join(QStringLiteral("、")));
}

int TagOverview::occurrenceCount() const {
  int n = 0;
  for (const auto& [tag, list] : tags) n += static_cast<int>(list.size());
  return n;
}

// The pointer leads into `tags` and must not be kept once that vector changes.
const std::vector<TagOccurrence>* TagOverview::find(const QString& tag) const {
  for (const auto& [t, list] : tags)
    if (t == tag) return &list;
  return nullptr;
}

QStringList TagOverview::filtered(const QString& query) const {
  // A blank query lets every tag through.
  const QString q = query.trimmed().toLower();
  QStringList out;
  for (const auto& [t, list] : tags)
    if (q.isEmpty() || t.toLower().contains(q)) out.push_back(t);
  return out;
}

QString TagOverview::repairSelection(const QString& selected) const {
  if (tags.empty()) return selected;
  if (!selected.isEmpty() && find(selected)) return selected;
  return tags.front().first;
}

// The font tags go before the markup characters, since those include the # of a colour value.
// `<font color="#ff0000">**Plan**</font>` becomes `**Plan**`, then `Plan`. The last pattern needs
// a letter or digit right after the bracket or slash, so `a < b` keeps its sign.
QString overviewLabel(const QString& text) {
  static const QRegularExpression fontOpen(QStringLiteral("<font[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression fontClose(QStringLiteral("</font>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression marks(QStringLiteral("[*_~`#]"));
  static const QRegularExpression anyTag(QStringLiteral("</?[a-zA-Z0-9]+[^>]*>"));
  QString out = text;
  out.remove(fontOpen);
  out.remove(fontClose);
  out.remove(marks);
  out.remove(anyTag);
  return out.trimmed();
}

namespace {

// `ancestors` excludes the topic itself. For Map, its child A and A's child B, a tag on B gets the
// path "Map › A", and a tag on Map an empty one.
void overviewWalk(const RavelNode& n, const QStringList& ancestors, TagOverview& out) {
  QString label = overviewLabel(n.text);
  if (label.isEmpty()) label = QStringLiteral("(空白主题)");
  const QString path = ancestors.join(QStringLiteral(" \u203a "));
  for (const QString& raw : n.tags) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) continue;
    auto it = std::find_if(out.tags.begin(), out.tags.end(), [&t](const auto& e) { return e.first == t; });
    if (it == out.tags.end()) {
      out.tags.push_back({t, {}});
      // push_back() may move the vector's storage, so the iterator is taken anew.
      it = std::prev(out.tags.end());
    }
    it->second.push_back(TagOccurrence{n.id, path});
  }
  // Each level extends its own copy, so the labels of one branch do not leak into its siblings'
  // paths.
  QStringList next = ancestors;
  next.push_back(label);
  for (const RavelNode& c : n.children) overviewWalk(c, next, out);
}

// Removes the first entry equal to the tag once both are trimmed; whether one was found.
bool removeOne(RavelNode& n, const QString& tag) {
  const QString want = tag.trimmed();
  for (qsizetype i = 0; i < n.tags.size(); ++i) {
    if (n.tags[i].trimmed() == want) {
      n.tags.removeAt(i);
      return true;
    }
  }
  return false;
}

}  // namespace

TagOverview buildTagOverview(const MindMapDocument& doc) {
  TagOverview out;
  overviewWalk(doc.rootNode, {}, out);
  for (const RavelNode& f : doc.floatingNodes) overviewWalk(f, {QStringLiteral("[自由主题]")}, out);
  return out;
}

EditOutcome removeTagFromNode(MindMapDocument& doc, const QString& nodeId, const QString& tag) {
  RavelNode* n = doc.findNode(nodeId);
  if (!n || !removeOne(*n, tag)) return EditOutcome::none();
  return EditOutcome::changedWith(QStringLiteral("已从此主题移除「") + tag + QStringLiteral("」标签"));
}

EditOutcome deleteTagGlobally(MindMapDocument& doc, const QString& tag) {
  bool changed = false;
  // One topic may hold the tag more than once, for example as "x" and " x ", hence the loop. It
  // ends because each removal shortens the list.
  auto strip = [&](RavelNode& n) {
    while (removeOne(n, tag)) changed = true;
  };
  eachTopic(doc.rootNode, strip);
  for (RavelNode& f : doc.floatingNodes) eachTopic(f, strip);
  return EditOutcome{changed, QStringLiteral("已从全图中彻底删除「") + tag + QStringLiteral("」标签"),
                     kit::ToastKind::Normal};
}

QString deleteTagConfirmText(const TagOverview& overview, const QString& tag) {
  // A tag the overview does not hold is shown with a count of 0.
  const auto* list = overview.find(tag);
  const int n = list ? static_cast<int>(list->size()) : 0;
  return QStringLiteral("确定要从全图中彻底删除「") + tag + QStringLiteral("」标签吗？\n将从当前 ") +
         QString::number(n) + QStringLiteral(" 个主题节点中移除此标签。");
}

}  // namespace hz::mindmap
