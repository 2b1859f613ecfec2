/*
 * Keeps a window's settings pages in one vector, in the order of registration and with at most one
 * entry per id.
 */
#include "engine/ui/settings_pages.h"

#include <algorithm>

namespace hz::engine::ui {

void SettingsPageRegistry::add(SettingsPageEntry entry) {
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const SettingsPageEntry& e) { return e.id == entry.id; });
  if (same != entries_.end()) *same = std::move(entry);
  else entries_.push_back(std::move(entry));
}

const SettingsPageEntry* SettingsPageRegistry::find(const QString& id) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const SettingsPageEntry& e) { return e.id == id; });
  // This points into the vector, so a later add may leave it dangling.
  return it == entries_.end() ? nullptr : &*it;
}

std::vector<SettingsPageEntry> SettingsPageRegistry::inCategory(const QString& category) const {
  std::vector<SettingsPageEntry> out;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out),
               [&](const SettingsPageEntry& e) { return e.category == category; });
  // A stable sort keeps registration order among equals: orders 2, 1, 2 come out as second, first,
  // third.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return out;
}

}  // namespace hz::engine::ui
