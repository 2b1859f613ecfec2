/*
 * Keeps a list of opened files as JSON texts in a preference, one string list per account scope,
 * with a copy in memory for readers. Changes go load, edit, store: the list is read back from the
 * preferences, altered, written whole, and only then published with changed(). Loading leaves out
 * records whose file is gone, so the next record or removal also drops them from the stored list.
 * Without a preference store the loaded list is empty and nothing is written.
 */
#include "library/workspace/recent_files.h"

#include "base/log.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace hz::library {

namespace {

const QString kScopedPrefix = QStringLiteral("recent_local_qmind_records_v1_");
const QString kQmindSuffix = QStringLiteral(".qmind");

}  // namespace

base::Json LocalFileRecord::toJson() const {
  base::Json j = base::Json::object();
  j["path"] = base::toStd(path);
  j["title"] = base::toStd(title);
  j["lastOpened"] = lastOpened;
  j["sizeBytes"] = sizeBytes;
  return j;
}

// Fields that are missing or of another type become empty text or 0 instead of failing the entry;
// loadRecentFiles then drops records without a path. A fractional number is cut to a whole one.
LocalFileRecord LocalFileRecord::fromJson(const base::Json& json) {
  LocalFileRecord r;
  auto text = [&json](const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? base::toQt(it->get<std::string>()) : QString();
  };
  auto number = [&json](const char* key) -> qint64 {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return 0;
    return it->is_number_float() ? static_cast<qint64>(it->get<double>()) : it->get<qint64>();
  };
  r.path = text("path");
  r.title = text("title");
  r.lastOpened = number("lastOpened");
  r.sizeBytes = number("sizeBytes");
  return r;
}

QString RecentFilesService::legacyKey() { return QStringLiteral("recent_local_qmind_records_v1"); }
QString RecentFilesService::scopedKey(const QString& scope) { return kScopedPrefix + scope; }

// The suffix test is case-sensitive: "a.qmind" gives "a", while "a.QMIND" stays. A path ending in
// a slash has no file name and gives "未命名".
QString RecentFilesService::titleFor(const QString& path) {
  QString title = QFileInfo(path).fileName();
  if (title.isEmpty()) title = QStringLiteral("未命名.qmind");
  if (title.endsWith(kQmindSuffix)) title.chop(kQmindSuffix.size());
  return title;
}

RecentFilesService::RecentFilesService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  // Defaults let the other methods call both functions without testing them.
  if (!deps_.scope) deps_.scope = [] { return QStringLiteral("guest"); };
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void RecentFilesService::init() { publish(loadRecentFiles()); }

std::vector<LocalFileRecord> RecentFilesService::loadRecentFiles() {
  std::vector<LocalFileRecord> out;
  if (!deps_.prefs) return out;
  platform::PreferenceStore& prefs = *deps_.prefs;
  const QString scope = deps_.scope();
  const QString key = scopedKey(scope);
  if (prefs.containsKey(key) && prefs.typeOf(key) != platform::PreferenceStore::Type::StringList) {
    base::logLine(QStringLiteral("[RecentFilesService] 加载本地最近文件失败: ") + key + QStringLiteral(" 不是字符串列表"));
    return out;
  }
  std::optional<QStringList> list = prefs.getStringList(key);
  // An account whose list exists but is empty does not take the old one. Since the old key is
  // removed after the move, a second account finds nothing left to take.
  if (!list && scope != QLatin1String("guest")) {
    const std::optional<QStringList> legacy = prefs.getStringList(legacyKey());
    if (legacy && !legacy->isEmpty()) {
      prefs.setStringList(key, *legacy);
      prefs.remove(legacyKey());
      base::logLine(QStringLiteral("[RecentFilesService] 已平滑迁移老版本最近文件至当前账号: ") + scope);
      list = legacy;
    }
  }
  for (const QString& text : list.value_or(QStringList())) {
    const std::optional<base::Json> json = base::parseJsonObject(text);
    if (!json) continue;
    LocalFileRecord r = LocalFileRecord::fromJson(*json);
    if (!r.path.isEmpty() && QFileInfo(r.path).isFile()) out.push_back(std::move(r));
  }
  // Equal times keep the stored order, where the latest opened stands first.
  std::stable_sort(out.begin(), out.end(),
                   [](const LocalFileRecord& a, const LocalFileRecord& b) { return a.lastOpened > b.lastOpened; });
  return out;
}

base::Task<> RecentFilesService::recordFileOpen(QString path) {
  record(path);
  co_return;
}

void RecentFilesService::record(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) return;
  LocalFileRecord r;
  r.path = path;
  r.title = titleFor(path);
  r.sizeBytes = info.size();
  r.lastOpened = deps_.nowMs();
  std::vector<LocalFileRecord> list = loadRecentFiles();
  // Removed before the insert, so a reopened file moves to the front instead of appearing twice;
  // with 50 others the list reaches 51 and loses its last.
  std::erase_if(list, [&path](const LocalFileRecord& x) { return x.path == path; });
  list.insert(list.begin(), std::move(r));
  if (list.size() > static_cast<size_t>(kMaxRecords)) list.resize(kMaxRecords);
  store(list);
}

void RecentFilesService::removeRecord(const QString& path) {
  std::vector<LocalFileRecord> list = loadRecentFiles();
  std::erase_if(list, [&path](const LocalFileRecord& x) { return x.path == path; });
  store(list);
}

void RecentFilesService::switchAccountScope() {
  std::vector<LocalFileRecord> list = loadRecentFiles();
  base::logLine(QStringLiteral("[RecentFilesService] 账号切换：已加载作用域 [%1] 最近文件 (%2条)")
                    .arg(deps_.scope())
                    .arg(list.size()));
  publish(std::move(list));
}

void RecentFilesService::store(const std::vector<LocalFileRecord>& records) {
  if (!deps_.prefs) return;
  QStringList texts;
  for (const LocalFileRecord& r : records) texts << base::dumpJsonText(r.toJson());
  // A failed write leaves current() as it was and emits nothing.
  if (!deps_.prefs->setStringList(scopedKey(deps_.scope()), texts)) {
    base::logLine(QStringLiteral("[RecentFilesService] 记录文件打开异常: 偏好写入失败"));
    return;
  }
  publish(records);
}

void RecentFilesService::publish(std::vector<LocalFileRecord> records) {
  // Set before the signal, so a slot that reads current() sees the new list.
  current_ = std::move(records);
  Q_EMIT changed();
}

}  // namespace hz::library
