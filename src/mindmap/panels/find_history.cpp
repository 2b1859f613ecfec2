/*
 * Keeps the recent find and replace terms as two separate lists in the preference store, reading
 * the list afresh for each save; without a store, loading gives an empty list and nothing is
 * written.
 */
#include "mindmap/panels/find_history.h"

#include "platform/preference_store.h"

namespace hz::mindmap {

const QString& FindHistory::findKey() {
  static const QString k = QStringLiteral("mind_map_find_history_compact");
  return k;
}

const QString& FindHistory::replaceKey() {
  static const QString k = QStringLiteral("mind_map_replace_history_compact");
  return k;
}

// Newest first, without repeats: " b " pushed onto [a, b, c] gives [b, a, c]. A blank term adds
// nothing, but the length limit still applies.
QStringList FindHistory::pushed(QStringList list, const QString& term) {
  const QString t = term.trimmed();
  if (!t.isEmpty()) {
    list.removeAll(t);
    list.prepend(t);
  }
  if (list.size() > kMaxEntries) list = list.mid(0, kMaxEntries);
  return list;
}

QStringList FindHistory::load(bool replacement) const {
  if (!store_) return {};
  const auto stored = store_->getStringList(replacement ? replaceKey() : findKey());
  if (!stored) return {};
  QStringList out;
  for (const QString& s : *stored) {
    // Stored entries are filtered again on reading, so blanks and exact repeats do not use up
    // places within the limit.
    if (!s.trimmed().isEmpty() && !out.contains(s)) out.append(s);
    if (out.size() == kMaxEntries) break;
  }
  return out;
}

QStringList FindHistory::save(const QString& term, bool replacement) {
  const QStringList next = pushed(load(replacement), term);
  // A blank term is not written, yet the current list is still returned.
  if (store_ && !term.trimmed().isEmpty()) store_->setStringList(replacement ? replaceKey() : findKey(), next);
  return next;
}

}  // namespace hz::mindmap
