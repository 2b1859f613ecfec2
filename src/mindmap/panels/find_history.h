#pragma once

// The find panel's recent terms: two lists in the process-wide preference store, so every
// account and every map sees the same ones; newest first, no duplicates, at most 8.
#include <QString>
#include <QStringList>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

class FindHistory {
 public:
  static constexpr int kMaxEntries = 8;
  static const QString& findKey();     // mind_map_find_history_compact
  static const QString& replaceKey();  // mind_map_replace_history_compact

  // The list with `term` (trimmed) moved or added to the front and cut to 8; an empty term
  // leaves the list as it is (also cut to 8).
  static QStringList pushed(QStringList list, const QString& term);

  explicit FindHistory(platform::PreferenceStore* store) : store_(store) {}

  // The stored list (a missing or unreadable one is empty; a longer one is cut).
  QStringList load(bool replacement) const;
  // Stores the term at the front and answers the new list. A failing store is silent: the
  // answer is still the new list.
  QStringList save(const QString& term, bool replacement);

 private:
  platform::PreferenceStore* store_;
};

}  // namespace hz::mindmap
