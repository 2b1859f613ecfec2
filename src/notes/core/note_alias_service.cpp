#include "notes/core/note_alias_service.h"

#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QStringList>

#include <algorithm>

namespace hz::notes {

namespace {

const QString kLegacyKey = QStringLiteral("qelt_note_alias_mapping_v1");

}  // namespace

QString NoteAliasService::keyFor(const QString& scope) { return kLegacyKey + QLatin1Char('_') + scope; }

NoteAliasService::NoteAliasService(platform::PreferenceStore& prefs, std::function<QString()> currentScope)
    : prefs_(prefs), currentScope_(std::move(currentScope)) {}

QString NoteAliasService::normalize(const QString& text) {
  QString out = text.trimmed();
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return out;
}

int NoteAliasService::indexOf(const Map& map, const QString& key) {
  for (int i = 0; i < map.size(); ++i)
    if (map[i].first == key) return i;
  return -1;
}

namespace {

void setEntry(QList<QPair<QString, QString>>& map, const QString& key, const QString& value) {
  for (auto& entry : map) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  map.append({key, value});
}

std::optional<QString> entry(const QList<QPair<QString, QString>>& map, const QString& key) {
  for (const auto& e : map)
    if (e.first == key) return e.second;
  return std::nullopt;
}

}  // namespace

NoteAliasService::Map& NoteAliasService::load() {
  const QString scope = currentScope_();
  if (cache_ && cache_->scope == scope) return cache_->map;
  cache_ = Cache{scope, {}};
  std::optional<QString> text = prefs_.getString(keyFor(scope));
  if (!text && scope != QLatin1String("guest")) {
    if (auto legacy = prefs_.getString(kLegacyKey)) {
      prefs_.setString(keyFor(scope), *legacy);
      prefs_.remove(kLegacyKey);
      text = legacy;
    }
  }
  if (text) {
    auto json = base::parseJson(*text);
    if (json && json->is_object()) {
      for (auto it = json->begin(); it != json->end(); ++it)
        cache_->map.append({base::toQt(it.key()), base::jsonValueText(it.value())});
    } else {
      base::logLine(QStringLiteral("Error loading alias mapping: ") +
                    (json ? QStringLiteral("not a JSON object") : QStringLiteral("invalid JSON")));
    }
  }
  return cache_->map;
}

void NoteAliasService::save(const Map& map) {
  base::Json obj = base::Json::object();
  for (const auto& [k, v] : map) obj[base::toStd(k)] = base::toStd(v);
  const QString scope = currentScope_();
  prefs_.setString(keyFor(scope), base::dumpJsonText(obj));
  cache_ = Cache{scope, map};
}

base::Task<> NoteAliasService::recordRenameNode(QString newFolder, QString newTitle, QString oldFolder,
                                                QString oldTitle) {
  newFolder = normalize(newFolder);
  newTitle = normalize(newTitle);
  oldFolder = normalize(oldFolder);
  oldTitle = normalize(oldTitle);
  if (newFolder.isEmpty() || newTitle.isEmpty() || oldFolder.isEmpty() || oldTitle.isEmpty()) co_return;
  if (oldFolder == newFolder && oldTitle == newTitle) co_return;
  Map map = load();
  const QString oldPath = oldFolder + QLatin1Char('/') + oldTitle;
  const QString newPath = newFolder + QLatin1Char('/') + newTitle;
  setEntry(map, oldPath, newPath);
  setEntry(map, oldTitle, newPath);
  // Older names that led to the note now lead straight to its new path.
  for (auto& e : map) {
    if (e.second == oldPath || e.second == oldTitle) e.second = newPath;
  }
  map.erase(std::remove_if(map.begin(), map.end(), [](const auto& e) { return e.first == e.second; }), map.end());
  save(map);
  base::logLine(QStringLiteral("[NoteAliasService] 📝 建立笔记改名映射: ") + oldPath + QStringLiteral(" -> ") + newPath);
}

base::Task<> NoteAliasService::recordRenameFolder(QString newFolder, QString oldFolder) {
  newFolder = normalize(newFolder);
  oldFolder = normalize(oldFolder);
  if (newFolder.isEmpty() || oldFolder.isEmpty() || newFolder == oldFolder) co_return;
  Map map = load();
  setEntry(map, QStringLiteral("folder:") + oldFolder, newFolder);
  const QString oldPrefix = oldFolder + QLatin1Char('/');
  auto rewrite = [&](const QString& s) {
    return s.startsWith(oldPrefix) ? newFolder + QLatin1Char('/') + s.mid(oldPrefix.size()) : s;
  };
  Map rebuilt;
  for (const auto& [k, v] : map) {
    const QString key = rewrite(k);
    const QString value = rewrite(v);
    setEntry(rebuilt, key, value);
    if (key != k) setEntry(rebuilt, k, value);
  }
  save(rebuilt);
  base::logLine(QStringLiteral("[NoteAliasService] 📁 建立科目文件夹改名映射: ") + oldFolder + QStringLiteral(" -> ") + newFolder);
}

base::Task<NoteResolvedPath> NoteAliasService::resolvePath(QString folder, QString title, QString chapterTitle) {
  const Map& map = load();
  folder = normalize(folder);
  title = normalize(title);
  chapterTitle = normalize(chapterTitle);
  if (auto renamed = entry(map, QStringLiteral("folder:") + folder)) folder = *renamed;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    QString value;
    if (auto byPath = entry(map, folder + QLatin1Char('/') + title)) {
      value = *byPath;
    } else if (auto byTitle = entry(map, title)) {
      if (!folder.isEmpty() && !byTitle->startsWith(folder + QLatin1Char('/'))) break;
      value = *byTitle;
    } else {
      break;
    }
    const QStringList pieces = value.split(QLatin1Char('/'));
    if (pieces.size() >= 2) {
      folder = pieces.first();
      title = pieces.mid(1).join(QLatin1Char('/'));
    } else {
      title = value;
    }
  }
  co_return NoteResolvedPath{folder, chapterTitle, title};
}

base::Task<> NoteAliasService::clearAliasesFor(QString folder, QString title) {
  folder = normalize(folder);
  title = normalize(title);
  if (folder.isEmpty() || title.isEmpty()) co_return;
  Map map = load();
  bool removed = false;
  if (const int i = indexOf(map, folder + QLatin1Char('/') + title); i >= 0) {
    map.removeAt(i);
    removed = true;
  }
  if (const int i = indexOf(map, title); i >= 0 && map[i].second.startsWith(folder + QLatin1Char('/'))) {
    map.removeAt(i);
    removed = true;
  }
  if (removed) save(map);
}

}  // namespace hz::notes
