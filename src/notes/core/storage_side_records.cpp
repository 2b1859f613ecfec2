// The small records kept beside the notes, in the preference store: logic sub-maps,
// bookmarks and the exam schedules (mirrored to the cloud as a pseudo-note).
#include "base/log.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <QDateTime>

namespace hz::notes {

namespace {

// These texts are the names data is already stored under, so changing one cuts existing entries
// off. This root ends in an underscore while the bookmarks root does not, which is why
// bookmarksKey() puts one in before the scope.
const QString kSubMapRoot = QStringLiteral("qelt_submap_");
const QString kBookmarksRoot = QStringLiteral("qelt_bookmarks");
const QString kSchedulesRoot = QStringLiteral("exam_schedules_");
// Holds a counter rather than a flag: each local change adds one, and a missing or zero value
// means nothing waits for upload.
const QString kSchedulesPendingRoot = QStringLiteral("exam_schedules_pending_");
// Loading and pushing must use the same three parts, or the pushed list would not be found again.
const QString kSettingsBook = QStringLiteral("_settings");
const QString kSchedulesChapter = QStringLiteral("_schedules");
const QString kSchedulesNode = QStringLiteral("_data");

bool isGuest(const QString& scope) { return scope == QLatin1String("guest"); }

// The schedules of a cloud answer: {schedules: […]} itself or wrapped in {content: …}.
std::optional<Json> cloudSchedules(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const Json* holder = &answer;
  if (auto c = answer.find("content"); c != answer.end()) {
    // A null content means there is no list, even if the outer object carries one.
    if (c->is_null()) return std::nullopt;
    holder = &*c;
  }
  if (!holder->is_object()) return std::nullopt;
  auto s = holder->find("schedules");
  // An empty array still counts as a list, so a cloud copy whose last schedule was removed can
  // empty the local one.
  if (s == holder->end() || !s->is_array()) return std::nullopt;
  return *s;
}

// Tolerant reading: missing or unparsable text, or JSON that is not an array, gives an empty list,
// and items that are not objects are dropped. getBookmarks() throws on such data instead.
Json decodeObjectList(const std::optional<QString>& text) {
  if (!text) return Json::array();
  auto json = base::parseJson(*text);
  if (!json || !json->is_array()) return Json::array();
  Json out = Json::array();
  for (const Json& item : *json)
    if (item.is_object()) out.push_back(item);
  return out;
}

}  // namespace

// Answers the value under the scoped key, or moves the first one found under olderKeys there. The
// order of olderKeys therefore decides which wins, and since the old entry is removed, the next
// account does not find it again.
std::optional<QString> StorageService::adoptPreference(const QString& scopedKey, const QStringList& olderKeys) {
  if (auto text = prefs_.getString(scopedKey)) return text;
  // A guest leaves older data where it is, for a signed-in account to take over.
  if (isGuest(currentScope())) return std::nullopt;
  for (const QString& older : olderKeys) {
    if (auto text = prefs_.getString(older)) {
      prefs_.setString(scopedKey, *text);
      prefs_.remove(older);
      return text;
    }
  }
  return std::nullopt;
}

base::Task<> StorageService::saveSubMap(QString subMapId, QString documentText) {
  if (!prefs_.setString(kSubMapRoot + currentScope() + QLatin1Char('_') + subMapId, documentText)) throw NoteWriteError();
  co_return;
}

// For an account, a sub-map stored without a scope is tried first, then one stored as guest;
// whichever is found becomes the account's own on this first load.
base::Task<std::optional<QString>> StorageService::loadSubMap(QString subMapId) {
  co_return adoptPreference(kSubMapRoot + currentScope() + QLatin1Char('_') + subMapId,
                            {kSubMapRoot + subMapId, kSubMapRoot + QStringLiteral("guest_") + subMapId});
}

base::Task<> StorageService::deleteSubMap(QString subMapId) {
  prefs_.remove(kSubMapRoot + currentScope() + QLatin1Char('_') + subMapId);
  // With add false, only the id matters; the title and type are not used.
  co_await toggleBookmark(subMapId, false, QString(), QStringLiteral("submap"));
}

QString StorageService::bookmarksKey() const { return kBookmarksRoot + QLatin1Char('_') + currentScope(); }

// Damaged data throws instead of reading as empty, because toggleBookmark() writes the whole list
// back and would replace everything with its one change.
base::Task<Json> StorageService::getBookmarks() {
  const auto text = adoptPreference(bookmarksKey(), {kBookmarksRoot});
  if (!text) co_return Json::array();
  auto json = base::parseJson(*text);
  if (!json || !json->is_array()) throw std::runtime_error("书签数据格式错误");
  for (const Json& item : *json)
    if (!item.is_object()) throw std::runtime_error("书签数据格式错误");
  co_return *json;
}

// Drops the id's entry first and then appends, so adding a bookmark twice keeps one entry, moved
// to the end with the new title and type. Items without an id compare unequal and stay.
base::Task<> StorageService::toggleBookmark(QString id, bool add, QString title, QString type) {
  Json list = co_await getBookmarks();
  Json kept = Json::array();
  for (const Json& item : list)
    if (memberText(item, "id") != id) kept.push_back(item);
  if (add) kept.push_back(Json{{"id", base::toStd(id)}, {"title", base::toStd(title)}, {"type", base::toStd(type)}});
  if (!prefs_.setString(bookmarksKey(), base::dumpJsonText(kept))) throw NoteWriteError();
}

base::Task<bool> StorageService::isBookmarked(QString id) {
  const Json list = co_await getBookmarks();
  for (const Json& item : list)
    if (memberText(item, "id") == id) co_return true;
  co_return false;
}

QString StorageService::examSchedulesKey() const { return kSchedulesRoot + currentScope(); }

void StorageService::setScheduleClock(std::function<qint64()> nowMs) { scheduleClock_ = std::move(nowMs); }

namespace {

const QString kSchedulesStampRoot = QStringLiteral("exam_schedules_stamp_");

// The change stamp a cloud copy carries; 0 for a copy written without one.
qint64 cloudScheduleStamp(const Json& answer) {
  const Json* holder = &answer;
  if (auto c = answer.find("content"); c != answer.end() && c->is_object()) holder = &*c;
  auto s = holder->find("changedAt");
  // A stamp that is missing or not an integer gives 0, which is older than any stamp taken from
  // the clock.
  return s != holder->end() && s->is_number_integer() ? s->get<qint64>() : 0;
}

}  // namespace

base::Task<Json> StorageService::loadExamSchedules() {
  const QString scope = currentScope();
  const QString key = examSchedulesKey();
  const QString pendingKey = kSchedulesPendingRoot + scope;
  const QString stampKey = kSchedulesStampRoot + scope;
  // The list from before it was kept per account goes to the first account that reads it.
  const Json local = decodeObjectList(adoptPreference(key, {kSchedulesRoot}));
  try {
    const auto answer = co_await cloud_.loadContent(kSettingsBook, kSchedulesChapter, kSchedulesNode);
    // The account may have changed during the wait. The answer is then dropped, and the list
    // stored for the starting scope is returned with nothing written.
    if (currentScope() != scope) co_return decodeObjectList(prefs_.getString(key));
    const auto schedules = answer ? cloudSchedules(*answer) : std::nullopt;
    // Read after the answer: a save made while it was on its way counts.
    const bool pending = prefs_.getInt(pendingKey).value_or(0) != 0;
    // A change kept from before the lists carried stamps counts as the newer one.
    const auto localStamp = prefs_.getInt(stampKey);
    // With a change pending, a local stamp of 2000 beats a cloud stamp of 1500, but at 2000
    // against 2000 the cloud copy is taken. Without a pending change the local list never counts
    // as newer.
    const bool localNewer = pending && (!localStamp || *localStamp > cloudScheduleStamp(*answer));
    if (schedules && !localNewer) {
      // The cloud copy is as new as the local one or newer (another computer changed it later).
      prefs_.setString(key, base::dumpJsonText(*schedules));
      // Taking over the cloud's stamp makes the next local save go above it, even if this
      // computer's clock runs behind.
      prefs_.setInt(stampKey, cloudScheduleStamp(*answer));
      // The pending change has lost to a later one, so it must not be pushed over it on a later
      // load.
      prefs_.remove(pendingKey);
      co_return *schedules;
    }
    if (pending) {
      // Changed here while the cloud was out of reach, or after the cloud's copy was written.
      const Json newest = decodeObjectList(prefs_.getString(key));
      co_await pushExamSchedules(newest);
      co_return newest;
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("StorageService"), QStringLiteral("读取云端考试安排失败: ") + QString::fromUtf8(e.what()));
  }
  // Reached when the cloud failed or gave no usable list with nothing pending; the stored list
  // then serves as the answer.
  co_return decodeObjectList(prefs_.getString(key));
}

// The keys and the revision are taken before the upload, so a save made meanwhile shows as a
// different count. If this push starts at 1 and another save raises the count to 2, the mark stays
// until a push that started at 2 succeeds. A failed push keeps it too.
base::Task<> StorageService::pushExamSchedules(Json list) {
  const QString pendingKey = kSchedulesPendingRoot + currentScope();
  const qint64 revision = prefs_.getInt(pendingKey).value_or(0);
  Json content = Json::object();
  content["schedules"] = std::move(list);
  content["changedAt"] = prefs_.getInt(kSchedulesStampRoot + currentScope()).value_or(0);
  const bool ok = co_await cloud_.saveContent(kSettingsBook, kSchedulesChapter, kSchedulesNode, std::move(content));
  // Only the push of the newest local list clears the mark.
  if (ok && prefs_.getInt(pendingKey).value_or(0) == revision) prefs_.remove(pendingKey);
}

// Writes the local list with a stamp newer than every copy seen, and sends it up.
void StorageService::storeExamSchedules(const Json& list) {
  const QString scope = currentScope();
  const QString pendingKey = kSchedulesPendingRoot + scope;
  const QString stampKey = kSchedulesStampRoot + scope;
  // The list goes first: if this write fails, the stamp and pending count stay as they were and
  // nothing is uploaded.
  if (!prefs_.setString(examSchedulesKey(), base::dumpJsonText(list))) throw NoteWriteError();
  const qint64 now = scheduleClock_ ? scheduleClock_() : QDateTime::currentMSecsSinceEpoch();
  // Stamps rise even when the clock is set back: with 5000 stored and a clock at 4000, the new
  // stamp is 5001.
  prefs_.setInt(stampKey, std::max(now, prefs_.getInt(stampKey).value_or(0) + 1));
  prefs_.setInt(pendingKey, prefs_.getInt(pendingKey).value_or(0) + 1);
  // Started last because the push reads the stamp and the pending count from the store. It runs in
  // work_, so the caller does not wait for the cloud.
  work_.spawn(pushExamSchedules(list));
}

base::Task<> StorageService::saveExamSchedule(Json schedule) {
  if (!schedule.is_object()) schedule = Json::object();
  // The id is what later saves and deletes match on, so a schedule without one gets the current
  // milliseconds as text.
  if (!memberText(schedule, "id")) schedule["id"] = base::toStd(QString::number(QDateTime::currentMSecsSinceEpoch()));
  const QString id = *memberText(schedule, "id");
  // Loading first brings in a newer cloud list, so the change is made on top of it rather than on
  // an outdated local copy.
  Json list = co_await loadExamSchedules();
  Json kept = Json::array();
  for (const Json& item : list)
    if (memberText(item, "id") != id) kept.push_back(item);
  // An edited schedule replaces its old entry and moves to the end of the list.
  kept.push_back(schedule);
  storeExamSchedules(kept);
}

base::Task<> StorageService::deleteExamSchedule(QString id) {
  Json list = co_await loadExamSchedules();
  Json kept = Json::array();
  for (const Json& item : list)
    if (memberText(item, "id") != id) kept.push_back(item);
  // Removal is stored as a shorter list with a newer stamp, which is how other computers learn of
  // it.
  storeExamSchedules(kept);
}

// Lists fixed keys by name and finds the per-item ones by prefix. A new kind of per-account entry
// must be added here, or it is left out of the answer.
QStringList StorageService::accountPreferenceKeys(const QString& scope) const {
  QStringList keys{NoteAliasService::keyFor(scope), kSchedulesRoot + scope, kSchedulesPendingRoot + scope, kSchedulesStampRoot + scope,
                   kBookmarksRoot + QLatin1Char('_') + scope};
  // The closing underscore keeps scope 12 from matching the sub-maps of scope 123.
  const QString subMaps = kSubMapRoot + scope + QLatin1Char('_');
  const QString legacyNotes = scopedPrefix(scope);
  for (const QString& key : prefs_.keys())
    if (key.startsWith(subMaps) || key.startsWith(legacyNotes)) keys << key;
  return keys;
}

}  // namespace hz::notes
