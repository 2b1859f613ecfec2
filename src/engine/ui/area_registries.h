#pragma once

// Lists that later areas extend, filled by each area's registration function: what a module
// card of the toolbox opens and the mistake book's trainer folders (what a stored note opens
// as is a document kind). An entry no area registered is "not available".
#include "base/json.h"
#include "base/task.h"
#include "engine/mistake_sources.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace hz::engine::ui {

// Entries by id; a later entry of the same id replaces the earlier one.
template <typename Entry>
class KeyedRegistry {
 public:
  void add(const QString& id, Entry entry) { entries_.insert_or_assign(id, std::move(entry)); }
  const Entry* find(const QString& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
  }
  bool contains(const QString& id) const { return entries_.count(id) > 0; }
  // Every id registered, in id order.
  std::vector<QString> ids() const {
    std::vector<QString> out;
    out.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) out.push_back(id);
    return out;
  }

 private:
  std::map<QString, Entry> entries_;
};

// The page a toolbox module's card opens, from the window's page table, and the line its
// card shows counted from what is installed (catalogs, packs, the user's own items); a
// module that counts nothing keeps its own line.
struct ToolboxModuleEntry {
  QString pageName;
  base::Json args = base::Json::object();
  std::function<QString()> countLine = {};
};
using ToolboxModuleRegistry = KeyedRegistry<ToolboxModuleEntry>;

// One group of a trainer's wrong questions: a body system, a category or a group name.
struct TrainerMistakeGroup {
  QString title;
  std::vector<QString> questionIds;  // in the trainer's order
};

// A trainer's folder of the mistake book, registered by the trainer's area.
struct TrainerFolderEntry {
  // The wrong questions by group, in the trainer's order; empty when its data is missing.
  std::function<base::Task<std::vector<TrainerMistakeGroup>>()> wrongGroups;
  // Pushes the trainer's practice page over `from` on these questions, in self-test mode at
  // the first one; the page, or nullptr when it could not be opened.
  std::function<QWidget*(QWidget* from, QString title, std::vector<QString> questionIds)> openPractice;
  // How the book shows a folder it does not know of itself (a trainer added later): its title
  // (empty: the book's own look for the id), subtitle, glyph and colour. Such a folder is
  // listed after the book's own, when it holds a mistake or when `alwaysShow`.
  QString title = {};
  QString subtitle = {};
  QString icon = {};
  QColor color = {};
  bool alwaysShow = false;
};
using TrainerFolderRegistry = KeyedRegistry<TrainerFolderEntry>;

// What the content a cache folder holds is, counted from what is installed, or from the
// pack's manifest before it is installed: the storage page's descriptions, by the folder's
// name ("atlas_images", "heart_sound_audios").
using CacheContentRegistry = KeyedRegistry<std::function<QString()>>;

// A trainer folder's groups as the module's registered mistake source gives them (the book
// and the automations read the same list).
inline std::function<base::Task<std::vector<TrainerMistakeGroup>>()> wrongGroupsFrom(const MistakeSourceRegistry* sources,
                                                                                     QString module) {
  return [sources, module]() -> base::Task<std::vector<TrainerMistakeGroup>> {
    std::vector<TrainerMistakeGroup> groups;
    const MistakeSource* source = sources ? sources->find(module) : nullptr;
    if (!source || !source->read) co_return groups;
    for (const MistakeEntry& entry : co_await source->read()) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.title == entry.group; });
      if (it == groups.end()) it = groups.insert(groups.end(), {entry.group, {}});
      const QString id = base::jsonString(entry.question, "id");
      if (std::find(it->questionIds.begin(), it->questionIds.end(), id) == it->questionIds.end()) it->questionIds.push_back(id);
    }
    co_return groups;
  };
}

// The registries of one window.
struct AreaRegistries {
  ToolboxModuleRegistry toolboxModules;
  TrainerFolderRegistry trainerFolders;
  CacheContentRegistry cacheContents;
};

}  // namespace hz::engine::ui
