#pragma once

#include <QString>

#include <vector>

namespace hz::engine::ui {

// A settings page as the settings lists show it: its page (registered in the window's page
// table under `id`), the list it belongs to, the row's title there and its place in that list.
struct SettingsPageEntry {
  QString id;
  QString category;
  QString title;
  int order = 0;  // lower first within its category
};

// The settings pages of one window, filled by each area's registration function.
class SettingsPageRegistry {
 public:
  // A later entry with the same id replaces the earlier one.
  void add(SettingsPageEntry entry);
  const SettingsPageEntry* find(const QString& id) const;
  // The category's pages by their order, then by registration.
  std::vector<SettingsPageEntry> inCategory(const QString& category) const;
  const std::vector<SettingsPageEntry>& all() const { return entries_; }

 private:
  std::vector<SettingsPageEntry> entries_;
};

// The lists that show settings pages.
namespace settings_categories {
// The personal centre's settings list.
inline const QString kGeneral = QStringLiteral("设置");
// The assistant's settings.
inline const QString kAssistant = QStringLiteral("AI 设置");
}  // namespace settings_categories

}  // namespace hz::engine::ui
