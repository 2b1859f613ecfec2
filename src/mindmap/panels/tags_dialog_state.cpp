/*
 * Holds the logic of the two tag dialogs. TagEditState edits its own copy of a topic's tags, so
 * the topic is unaffected until the caller takes the list back. TagsOverviewState walks the trees
 * in rebuild, collects one entry for each distinct tag, and answers the list, search and selection
 * queries from that snapshot; it has to be rebuilt after the document changes.
 */
#include "mindmap/panels/tags_dialog_state.h"

#include <QRegularExpression>

namespace hz::mindmap {

TagEditState::TagEditState(QStringList currentTags, const QStringList& historyTags)
    : selected_(std::move(currentTags)) {
  for (const QString& t : historyTags) {
    if (!history_.contains(t)) history_.append(t);
  }
}

// A tag that is already listed still answers true, so the input is cleared although nothing was
// added.
bool TagEditState::addTag(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  if (!selected_.contains(t)) selected_.append(t);
  return true;
}

void TagEditState::toggleTag(const QString& tag) {
  const qsizetype i = selected_.indexOf(tag);
  if (i >= 0) selected_.removeAt(i);
  else selected_.append(tag);
}

void TagEditState::removeAt(int index) {
  if (index >= 0 && index < selected_.size()) selected_.removeAt(index);
}

// Example: <font color="#E53935">**A_1**</font><sup>2</sup> loses its font tags, then the marks,
// then the sup tags, and ends as "A12". A lone "<" followed by a space does not match a tag and
// stays.
QString TagsOverviewState::stripFormatting(const QString& text) {
  static const QRegularExpression kFontOpen(QStringLiteral("<font[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kFontClose(QStringLiteral("</font>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kMarks(QStringLiteral("[*_~`#]"));
  static const QRegularExpression kTags(QStringLiteral("</?[a-zA-Z0-9]+[^>]*>"));
  QString s = text;
  s.remove(kFontOpen);
  s.remove(kFontClose);
  s.remove(kMarks);
  s.remove(kTags);
  return s.trimmed();
}

const QString& TagsOverviewState::floatingLabel() {
  static const QString s = QStringLiteral("[自由主题]");
  return s;
}

const QString& TagsOverviewState::blankLabel() {
  static const QString s = QStringLiteral("(空白主题)");
  return s;
}

namespace {

// Visits a topic before its children, so tags are listed in the order they first appear. The path
// is joined before the topic's own label is appended: under root A with child B, a child of B gets
// "A › B".
void visit(const RavelNode& node, QStringList& ancestors, std::vector<TagEntry>& out) {
  QString label = TagsOverviewState::stripFormatting(node.text);
  if (label.isEmpty()) label = TagsOverviewState::blankLabel();
  const QString path = ancestors.join(QStringLiteral(" › "));
  for (const QString& raw : node.tags) {
    const QString tag = raw.trimmed();
    if (tag.isEmpty()) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const TagEntry& e) { return e.tag == tag; });
    if (it == out.end()) {
      out.push_back(TagEntry{tag, {}});
      // push_back may move the vector's storage, so the iterator is taken anew.
      it = std::prev(out.end());
    }
    it->items.push_back(TagNodeItem{node.id, node.text, path});
  }
  ancestors.append(label);
  for (const RavelNode& child : node.children) visit(child, ancestors, out);
  // Restores the list for the next sibling, which must not see this topic as an ancestor.
  ancestors.removeLast();
}

}  // namespace

void TagsOverviewState::rebuild(const MapTrees& trees) {
  entries_.clear();
  QStringList ancestors;
  if (trees.root) visit(*trees.root, ancestors, entries_);
  if (trees.floating) {
    for (const RavelNode& f : *trees.floating) {
      // Seeding the path with the label gives even the top topic of a floating tree a non-empty
      // path, unlike the root.
      QStringList a{floatingLabel()};
      visit(f, a, entries_);
    }
  }
  if (entries_.empty()) return;
  if (!selected_ || !entry(*selected_)) selected_ = entries_.front().tag;
}

// The pointer leads into entries_ and is valid only until the next rebuild.
const TagEntry* TagsOverviewState::entry(const QString& tag) const {
  for (const TagEntry& e : entries_) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

// Counts tag uses, not topics: a topic with two different tags adds 2.
int TagsOverviewState::occurrenceCount() const {
  int n = 0;
  for (const TagEntry& e : entries_) n += static_cast<int>(e.items.size());
  return n;
}

void TagsOverviewState::clearSelectionIf(const QString& tag) {
  if (selected_ && *selected_ == tag) selected_.reset();
}

QStringList TagsOverviewState::filteredTags() const {
  QStringList out;
  const QString q = query_.toLower();
  for (const TagEntry& e : entries_) {
    if (q.isEmpty() || e.tag.toLower().contains(q)) out.append(e.tag);
  }
  return out;
}

std::vector<TagNodeItem> TagsOverviewState::selectedItems() const {
  if (!selected_) return {};
  const TagEntry* e = entry(*selected_);
  return e ? e->items : std::vector<TagNodeItem>{};
}

}  // namespace hz::mindmap
