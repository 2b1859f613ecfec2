/*
 * Keeps one notebook list per account in the preference store and mirrors it to a single cloud
 * record. The list operations wait for the account's turn, read the list from the cache, the store
 * or the cloud, apply a change and write the result back. For a signed-in account a save also asks
 * for a background push, which merges the cloud copy in under the same turn and then uploads
 * against the version it merged with. The ids of deleted notebooks are stored beside the list,
 * because a merge would otherwise bring those notebooks back from the cloud copy.
 */
#include "assistant/notebooks/notebook_service.h"

#include "base/json.h"
#include "base/log.h"
#include "base/time.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "platform/preference_store.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace hz::assistant {

using base::Json;

namespace {

const QString kTag = QStringLiteral("NotebookService");

void log(const QString& text) { base::logLine(kTag, text); }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The readable notebooks of a stored text that did not read as a whole.
std::vector<Notebook> salvage(const QString& text) {
  std::vector<Notebook> out;
  const auto json = base::parseJson(text);
  if (!json || !json->is_array()) return out;
  for (const Json& e : *json) {
    try {
      // Each element is tried by itself: of three notebooks with a malformed second one, the first
      // and the third are returned.
      out.push_back(Notebook::fromJson(e));
    } catch (const std::exception&) {
    }
  }
  return out;
}

// The cloud record's members; a malformed record reads as empty.
std::vector<Notebook> cloudItems(const std::optional<Json>& record) {
  if (!record || !record->is_object()) return {};
  const auto it = record->find("items");
  // The items go back to text so that salvage() can skip the bad ones. A push thus merges what is
  // readable, where pullFromCloud() refuses a record with one bad item.
  return it != record->end() && it->is_array() ? salvage(base::toQt(it->dump())) : std::vector<Notebook>{};
}

QStringList cloudDeletedIds(const std::optional<Json>& record) {
  QStringList out;
  if (!record || !record->is_object()) return out;
  const auto it = record->find("deletedIds");
  if (it == record->end() || !it->is_array()) return out;
  // Elements that are not strings are passed over; the other ids still count.
  for (const Json& e : *it)
    if (e.is_string()) out << base::toQt(e.get<std::string>());
  return out;
}

Json idsJson(const QStringList& ids) {
  Json out = Json::array();
  for (const QString& id : ids) out.push_back(base::toStd(id));
  return out;
}

// A notebook without its update time, to tell whether a save changed it.
Json contentOf(const Notebook& n) {
  Json j = n.toJson();
  j.erase("updatedAt");
  return j;
}

}  // namespace

NotebookService::NotebookService(Deps deps) : deps_(std::move(deps)) {
  // Any change of the cached key in the store, by this service or by other code, drops the cache,
  // so the next read decodes the stored text again. cacheWatch_ is the context object, which ends
  // the connection when it is destroyed.
  if (deps_.prefs)
    QObject::connect(deps_.prefs, &platform::PreferenceStore::changed, &cacheWatch_, [this](const QString& key) {
      if (cache_ && cache_->key == key) cache_.reset();
    });
}

// The push loops run in work_ and use this object's members, so it is closed before those members
// are destroyed.
NotebookService::~NotebookService() { work_.close(); }

QDateTime NotebookService::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

// User "u1" gets the keys "qelt_notebooks_u1" and "qelt_notebooks_deleted_ids_u1"; without a user
// id the ending is "guest". Operations take this value once and pass it along, so a change of user
// during a wait cannot turn a write towards another account's list.
NotebookService::Account NotebookService::currentAccount() const {
  Account a;
  a.userId = deps_.userId ? deps_.userId() : QString();
  const QString suffix = a.userId.isEmpty() ? QStringLiteral("guest") : a.userId;
  a.key = QStringLiteral("qelt_notebooks_") + suffix;
  a.deletedKey = QStringLiteral("qelt_notebooks_deleted_ids_") + suffix;
  return a;
}

QString NotebookService::userKey() const { return currentAccount().key; }
QString NotebookService::deletedIdsKey() const { return currentAccount().deletedKey; }
QString NotebookService::unreadableKey() const { return currentAccount().key + QStringLiteral("_unreadable"); }

// True only while the present user is still the one `account` was made for and holds a token. The
// answer can change across a wait, so the push asks again after each one. A guest is never signed
// in.
bool NotebookService::signedIn(const Account& account) const {
  if (account.userId.isEmpty() || !deps_.accessToken) return false;
  const auto token = deps_.accessToken();
  return token && !token->isEmpty() && (deps_.userId ? deps_.userId() : QString()) == account.userId;
}

bool NotebookService::isNotebookId(const QString& id) {
  // The id becomes a folder name, so its strict form keeps out separators and "..". The pattern
  // ends in \z because $ would also accept a trailing newline.
  static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
  return re.match(id).hasMatch();
}

// Reads all or nothing: one bad notebook throws, which tells readLocked() to set the text aside
// before it is overwritten.
std::vector<Notebook> NotebookService::decodeList(const QString& text) {
  const auto json = base::parseJson(text);
  if (!json) throw std::runtime_error("不是有效的 JSON");
  if (!json->is_array()) throw std::runtime_error("不是 JSON 数组");
  std::vector<Notebook> out;
  out.reserve(json->size());
  for (const Json& e : *json) out.push_back(Notebook::fromJson(e));
  return out;
}

Json NotebookService::encodeList(const std::vector<Notebook>& notebooks) {
  Json out = Json::array();
  for (const auto& n : notebooks) out.push_back(n.toJson());
  return out;
}

// Notebooks on both sides keep their local place and take the content with the later update time,
// the local one on a tie. Those in `deleted` drop out from either side.
std::vector<Notebook> NotebookService::mergeNotebooks(const std::vector<Notebook>& local,
                                                      const std::vector<Notebook>& cloud,
                                                      const QSet<QString>& deleted, const QDateTime& now) {
  QHash<QString, const Notebook*> cloudById;
  cloudById.reserve(qsizetype(cloud.size()));
  // The map holds pointers into `cloud`, which outlives it. When an id occurs twice, the first
  // copy counts, as it does for the local list below.
  for (const Notebook& c : cloud)
    if (!cloudById.contains(c.id)) cloudById.insert(c.id, &c);
  // A cloud copy stamped later than now plus the tolerance does not win. Otherwise a computer
  // whose clock runs ahead would override newer local edits at every merge.
  const QDateTime latestTrusted = now.addSecs(kClockToleranceSecs);
  std::vector<Notebook> kept;
  QSet<QString> seen;
  for (const Notebook& n : local) {
    if (deleted.contains(n.id) || seen.contains(n.id)) continue;
    seen.insert(n.id);
    const Notebook* other = cloudById.value(n.id);
    const bool cloudWins = other && other->updatedAt > n.updatedAt && other->updatedAt <= latestTrusted;
    kept.push_back(cloudWins ? *other : n);
  }
  std::vector<const Notebook*> added;
  for (const Notebook& c : cloud) {
    if (deleted.contains(c.id) || seen.contains(c.id)) continue;
    seen.insert(c.id);
    added.push_back(&c);
  }
  // Each cloud-only notebook goes before the first one created before it, as inserting them
  // one by one would place them; found in one pass over the running oldest creation time.
  std::stable_sort(added.begin(), added.end(), [](const Notebook* a, const Notebook* b) { return a->createdAt > b->createdAt; });
  std::vector<Notebook> out;
  out.reserve(kept.size() + added.size());
  size_t j = 0;
  std::optional<QDateTime> oldest;
  for (Notebook& n : kept) {
    // Example by day of creation: kept 5, 2, 4 and added 3, 1. At 5 nothing goes in; at 2 the
    // oldest falls to 2, so 3 goes before it; at 4 the oldest is still 2, so 1 waits and lands at
    // the end. The result is 5, 3, 2, 4, 1.
    oldest = oldest ? std::min(*oldest, n.createdAt) : n.createdAt;
    while (j < added.size() && *oldest < added[j]->createdAt) out.push_back(*added[j++]);
    out.push_back(std::move(n));
  }
  while (j < added.size()) out.push_back(*added[j++]);
  return out;
}

// ---- the stored list ----

void NotebookService::writeList(const Account& account, const std::vector<Notebook>& notebooks) {
  if (!deps_.prefs->setString(account.key, base::dumpJsonText(encodeList(notebooks)))) {
    log(QStringLiteral("保存研读空间列表失败: ") + QStringLiteral("偏好存储写入失败"));
    // After a failed write the store still holds the old list, so the cache must not go on serving
    // a different one.
    cache_.reset();
    return;
  }
  // Set after the write, whose change signal dropped the previous one.
  cache_ = Cached{account.key, notebooks};
}

QSet<QString> NotebookService::deletedIds(const Account& account) const {
  const QStringList ids = deps_.prefs->getStringList(account.deletedKey).value_or(QStringList());
  return QSet<QString>(ids.begin(), ids.end());
}

void NotebookService::rememberDeleted(const Account& account, const QStringList& ids) {
  QStringList stored = deps_.prefs->getStringList(account.deletedKey).value_or(QStringList());
  bool changed = false;
  for (const QString& id : ids) {
    // An id already known keeps its place and causes no write. New ids join at the end, so the
    // trimming below forgets the oldest deletions first.
    if (id.isEmpty() || stored.contains(id)) continue;
    stored << id;
    changed = true;
  }
  if (!changed) return;
  while (stored.size() > kMaxDeletedIds) stored.removeFirst();
  deps_.prefs->setStringList(account.deletedKey, stored);
}

// An empty optional means that no usable copy was had: not signed in, no record, a malformed one
// or an error. An empty list is a real answer, and readLocked() stores it.
base::Task<std::optional<std::vector<Notebook>>> NotebookService::pullFromCloud(Account account) {
  if (!deps_.cloud || !signedIn(account)) co_return std::nullopt;
  try {
    const auto record = co_await deps_.cloud->loadContent(QString::fromLatin1(kCloudBook),
                                                          QString::fromLatin1(kCloudChapter), QString::fromLatin1(kCloudNode));
    if (!record || !record->is_object()) co_return std::nullopt;
    const auto items = record->find("items");
    if (items == record->end() || !items->is_array()) co_return std::nullopt;
    std::vector<Notebook> list;
    // One unreadable notebook throws and fails the whole pull, so a partial list is not taken for
    // the complete one and stored.
    for (const Json& e : *items) list.push_back(Notebook::fromJson(e));
    // The record's deletions are taken over before the filter below, so a notebook deleted on
    // another computer does not come in with this pull.
    rememberDeleted(account, cloudDeletedIds(record));
    const QSet<QString> deleted = deletedIds(account);
    std::erase_if(list, [&](const Notebook& n) { return deleted.contains(n.id); });
    co_return list;
  } catch (const std::exception& e) {
    log(QStringLiteral("云端同步研读空间异常: ") + errorText(e));
    co_return std::nullopt;
  }
}

// The caller must hold the account's turn, since this may write the list and the cache. A cached
// list or a readable stored one is returned without asking the cloud.
base::Task<std::vector<Notebook>> NotebookService::readLocked(Account account) {
  if (cache_ && cache_->key == account.key) co_return cache_->list;
  using Type = platform::PreferenceStore::Type;
  const auto type = deps_.prefs->typeOf(account.key);
  std::optional<QString> unreadable;
  if (type && *type != Type::String) {
    log(QStringLiteral("本地读取研读空间失败: ") + QStringLiteral("存储的值不是文本"));
    if (*type == Type::StringList)
      deps_.prefs->setStringList(account.key + QStringLiteral("_unreadable"), deps_.prefs->getStringList(account.key).value_or(QStringList()));
    // Set although there is no text to salvage, so that the code below takes the path for an
    // unreadable list and not the one for an empty store.
    unreadable = QString();
  } else if (const auto text = deps_.prefs->getString(account.key); text && !text->isEmpty()) {
    try {
      std::vector<Notebook> list = decodeList(*text);
      cache_ = Cached{account.key, list};
      co_return list;
    } catch (const std::exception& e) {
      log(QStringLiteral("本地读取研读空间失败: ") + errorText(e));
    }
    // The raw text has to be put aside before the merged list is written below, which replaces it
    // under the main key.
    deps_.prefs->setString(account.key + QStringLiteral("_unreadable"), *text);
    unreadable = *text;
  }
  // The turn stays held during this network call, so other list operations of the account wait for
  // it.
  auto pulled = co_await pullFromCloud(account);
  // When there is no cloud copy either, nothing is written or cached, and the next read asks the
  // cloud again.
  if (!unreadable) {
    // Nothing stored here yet: the cloud copy, when there is one, becomes the list.
    if (!pulled) co_return std::vector<Notebook>{};
    writeList(account, *pulled);
    log(QStringLiteral("✅ 成功从云存储拉取研读空间数据: %1条").arg(pulled->size()));
    co_return std::move(*pulled);
  }
  // A list that does not read as a whole was kept aside above; its readable notebooks are
  // joined with the cloud copy instead of being replaced by it.
  std::vector<Notebook> merged =
      mergeNotebooks(salvage(*unreadable), pulled.value_or(std::vector<Notebook>{}), deletedIds(account), now());
  writeList(account, merged);
  co_return merged;
}

void NotebookService::writeLocked(const Account& account, const std::vector<Notebook>& before,
                                  std::vector<Notebook>& after) {
  // Every change made here counts as the notebook's latest, for the merge with the cloud copy.
  const QDateTime stamp = now();
  for (Notebook& n : after) {
    const auto old = std::find_if(before.begin(), before.end(), [&](const Notebook& b) { return b.id == n.id; });
    // The stamp goes to notebooks whose content changed while their update time did not. New ones,
    // and those already given a new time as in updateNotebook(), keep theirs; merely moving a
    // notebook within the list does not stamp it.
    if (old != before.end() && old->updatedAt == n.updatedAt && contentOf(*old) != contentOf(n)) n.updatedAt = stamp;
  }
  writeList(account, after);
  // The push comes after the write because its loop reads the list again through readLocked(). A
  // guest's list stays local.
  if (signedIn(account)) requestPush(account);
}

// ---- operations ----

base::Task<std::vector<Notebook>> NotebookService::loadNotebooks() {
  // Asks for no save, yet the read inside modify() may still write, when it stores a pulled cloud
  // copy or a repaired list.
  const NotebookChange change = [](std::vector<Notebook>&) { return false; };
  co_return co_await modify(change);
}

base::Task<> NotebookService::saveNotebooks(std::vector<Notebook> notebooks) {
  // Replaces the whole list. Leaving a notebook out does not record it as deleted, so a later
  // merge can bring it back from the cloud; deleteNotebook() records the id. The captured
  // reference holds because this coroutine waits for modify() to end.
  const NotebookChange change = [&notebooks](std::vector<Notebook>& list) {
    list = std::move(notebooks);
    return true;
  };
  co_await modify(change);
}

base::Task<> NotebookService::updateNotebook(Notebook notebook) {
  notebook.updatedAt = now();
  const NotebookChange change = [&notebook](std::vector<Notebook>& list) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const Notebook& n) { return n.id == notebook.id; });
    // An unknown id saves nothing, so a late update does not recreate a notebook deleted in the
    // meantime.
    if (it == list.end()) return false;
    *it = notebook;
    return true;
  };
  co_await modify(change);
}

// The common path of the list operations. The turn is held from before the read until the return,
// so two changes to one account cannot both start from the same list and lose one of them.
// `change` edits the list in place and returns whether it is to be saved.
base::Task<std::vector<Notebook>> NotebookService::modify(NotebookChange change) {
  const Account account = currentAccount();
  auto turn = co_await turns_.wait(account.key);
  std::vector<Notebook> list = co_await readLocked(account);
  const std::vector<Notebook> before = list;
  if (change(list)) writeLocked(account, before, list);
  co_return list;
}

base::Task<Notebook> NotebookService::createNotebook(QString title, std::optional<QString> description) {
  Notebook n;
  n.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  n.title = title.trimmed().isEmpty() ? QStringLiteral("医学研读笔记本") : title.trimmed();
  n.description = std::move(description);
  n.createdAt = now();
  n.updatedAt = n.createdAt;
  const NotebookChange change = [&n](std::vector<Notebook>& list) {
    // New notebooks go to the front. writeLocked() finds no earlier version and leaves the times
    // alone, so the `n` returned below equals the stored one.
    list.insert(list.begin(), n);
    return true;
  };
  co_await modify(change);
  co_return n;
}

base::Task<Notebook> NotebookService::getOrCreateSubjectNotebook(QString subject) {
  const QString name = subject.trimmed().isEmpty() ? QStringLiteral("医学综合") : subject.trimmed();
  Notebook created;
  created.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  created.title = name;
  created.description = name + QStringLiteral(" · 专属医学研读空间");
  created.createdAt = now();
  created.updatedAt = created.createdAt;
  Notebook result;
  // Looked up and created in one turn, so two callers never create the subject twice.
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    // Titles are compared trimmed and with case: " 内科 " matches the subject "内科". The first match
    // in list order wins, and the notebook prepared above is then discarded.
    const auto it = std::find_if(list.begin(), list.end(), [&](const Notebook& n) { return n.title.trimmed() == name; });
    if (it != list.end()) {
      result = *it;
      return false;
    }
    list.insert(list.begin(), created);
    result = created;
    return true;
  };
  co_await modify(change);
  co_return result;
}

base::Task<Notebook> NotebookService::getOrCreateDefaultWorkspaceNotebook() {
  const QString general = QStringLiteral("医学综合");
  Notebook created;
  created.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  created.title = general;
  created.description = QStringLiteral("融合外部课件与云空间思维导图的智能学习空间");
  created.createdAt = now();
  created.updatedAt = created.createdAt;
  const NotebookChange change = [&](std::vector<Notebook>& notebooks) {
    bool renamed = false;
    for (Notebook& n : notebooks) {
      // A notebook with this title is renamed on the way; as its content changes, writeLocked()
      // stamps it and the new title can win the merge with the cloud.
      if (n.title == QStringLiteral("芮可研读空间")) {
        n.title = general;
        renamed = true;
      }
    }
    // A notebook is added only to an empty list, so the list has at least one entry afterwards and
    // front() below is valid. That entry is the first notebook, whatever its title.
    if (!notebooks.empty()) return renamed;
    notebooks.push_back(created);
    return true;
  };
  const auto list = co_await modify(change);
  co_return list.front();
}

base::Task<bool> NotebookService::deleteOnServer(QString notebookId) {
  const auto token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
  // Without a token there is no server call to make, which counts as success.
  if (!token || token->isEmpty()) co_return true;
  QString error;
  if (!deps_.transport) {
    error = QStringLiteral("没有可用的网络客户端");
  } else {
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/notebook/delete"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
    request.body = base::dumpJson(Json{{"notebook_id", base::toStd(notebookId)}});
    const net::HttpResponse response = co_await deps_.transport->send(std::move(request));
    if (response.networkError) error = response.errorText;
    else if (response.status < 200 || response.status >= 300) error = QStringLiteral("HTTP %1").arg(response.status);
  }
  // An empty `error` is the sign of success; a missing client, a network error or a status outside
  // 200 to 299 each fill it.
  if (error.isEmpty()) co_return true;
  log(QStringLiteral("云端删除笔记本向量异常: ") + error);
  co_return false;
}

bool NotebookService::removeFolder(const QString& notebookId) {
  const QString root = QDir(deps_.tempRoot).filePath(QStringLiteral("notebook_temp"));
  const QString path = QDir(root).filePath(notebookId);
  const QFileInfo info(path);
  QString error;
  // Asked before exists(), which follows the link and says no for one whose target is gone; such a
  // link would then be left behind. A path where nothing exists counts as removed.
  if (info.isSymLink()) {
    // Only the link goes; what it points at is not the notebook's.
    if (!QFile::remove(path)) error = QStringLiteral("无法删除链接 ") + path;
  } else if (info.exists()) {
    // Compares the paths with links resolved, so a folder that really lies elsewhere is refused.
    // The added "/" keeps a neighbour such as "notebook_temp2" from passing as part of
    // "notebook_temp".
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
      error = QStringLiteral("文件夹不在研读空间临时目录内: ") + path;
    else if (!QDir(path).removeRecursively())
      error = QStringLiteral("无法删除文件夹 ") + path;
  }
  if (error.isEmpty()) return true;
  log(QStringLiteral("清理本地临时文件异常: ") + error);
  return false;
}

// A failure on the server or in the folder turns the result to false but does not stop the removal
// from the list. A bad id throws inside the try and so returns false before anything is touched.
base::Task<bool> NotebookService::deleteNotebook(QString notebookId) {
  try {
    if (!isNotebookId(notebookId)) throw std::invalid_argument("不是有效的研读空间 id: " + notebookId.toStdString());
    const Account account = currentAccount();
    bool ok = true;
    if (signedIn(account)) ok = co_await deleteOnServer(notebookId);
    if (!removeFolder(notebookId)) ok = false;
    // The turn is taken only now, so that other operations do not wait for the server call and the
    // folder removal.
    auto turn = co_await turns_.wait(account.key);
    std::vector<Notebook> list = co_await readLocked(account);
    // Recorded before the save, whose push merges the cloud copy: without the id that merge would
    // add the notebook again.
    rememberDeleted(account, {notebookId});
    const std::vector<Notebook> before = list;
    std::erase_if(list, [&](const Notebook& n) { return n.id == notebookId; });
    // Runs even when the id was not in the list, so that the recorded deletion still gets pushed
    // to the cloud.
    writeLocked(account, before, list);
    co_return ok;
  } catch (const std::exception& e) {
    log(QStringLiteral("删除笔记本失败: ") + errorText(e));
    co_return false;
  }
}

QString NotebookService::localFolder(const QString& notebookId) {
  if (!isNotebookId(notebookId)) throw std::invalid_argument("不是有效的研读空间 id: " + notebookId.toStdString());
  const QString root = platform::ensurePrivateDir(QDir(deps_.tempRoot).filePath(QStringLiteral("notebook_temp")));
  const QString path = QDir(root).filePath(notebookId);
  // An existing link is not followed to create anything; the check below decides whether its
  // target is acceptable.
  if (!QFileInfo(path).isSymLink()) QDir().mkpath(path);
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // The check comes after the creation because the canonical path of a missing folder is empty. A
  // failed mkpath therefore ends in this exception too.
  if (canonicalRoot.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
    throw std::runtime_error("研读空间文件夹不在临时目录内: " + path.toStdString());
  return path;
}

// ---- the cloud mirror ----

void NotebookService::requestPush(const Account& account) {
  if (!deps_.cloud) return;
  // The mark is set before looking for a running loop, so that loop sees it and goes round once
  // more. Three saves during one upload lead to one further round, not three.
  pushDirty_.insert(account.key);
  if (pushing_.contains(account.key)) return;
  pushing_.insert(account.key);
  work_.spawn(pushLoop(account));
}

base::Task<> NotebookService::pushLoop(Account account) {
  // Removing the mark before the push lets a save made during the push set it again. A round that
  // fails is not repeated by itself; a later save starts the next.
  while (pushDirty_.remove(account.key)) {
    try {
      co_await pushOnce(account);
    } catch (const std::exception& e) {
      log(QStringLiteral("推送研读空间元数据至云存储异常: ") + errorText(e));
    }
  }
  // There is no wait between the last look at the mark and this line, so a request on the same
  // thread cannot fall between them and be left without a loop.
  pushing_.remove(account.key);
}

base::Task<> NotebookService::pushOnce(Account account) {
  const QString book = QString::fromLatin1(kCloudBook);
  const QString chapter = QString::fromLatin1(kCloudChapter);
  const QString node = QString::fromLatin1(kCloudNode);
  // The copy of the other computer is merged in before each upload, and the upload only
  // lands on the version it was merged with; a conflict merges again.
  std::optional<Json> cloud;
  std::optional<QString> etag;
  bool haveCopy = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!signedIn(account)) co_return;
    if (!haveCopy) {
      const auto loaded = co_await deps_.cloud->loadContentWithEtag(book, chapter, node);
      // With no record loaded, the merge runs against an empty cloud list and the local notebooks
      // stay as they are.
      cloud = loaded ? std::optional<Json>(loaded->content) : std::nullopt;
      // "" asks that no record exists yet; a record this read missed answers with a conflict.
      etag = loaded ? loaded->etag : std::optional<QString>(QString());
    }
    // A copy serves one attempt. Unless a conflict answer below supplies a newer one, the next
    // attempt loads it afresh.
    haveCopy = false;
    std::vector<Notebook> merged;
    {
      // The turn covers the read, the merge and the local write, and ends with this block, so
      // saves need not wait for the upload.
      auto turn = co_await turns_.wait(account.key);
      const std::vector<Notebook> local = co_await readLocked(account);
      rememberDeleted(account, cloudDeletedIds(cloud));
      merged = mergeNotebooks(local, cloudItems(cloud), deletedIds(account), now());
      // Uses writeList() and not writeLocked(), which would ask for another push and give changed
      // notebooks a new update time.
      if (encodeList(merged) != encodeList(local)) writeList(account, merged);
    }
    const QStringList deleted = deps_.prefs->getStringList(account.deletedKey).value_or(QStringList());
    Json record = Json::object();
    record["items"] = encodeList(merged);
    record["updatedAt"] = base::toStd(notebookTimeText(now()));
    record["deletedIds"] = idsJson(deleted);
    // The record's own "updatedAt" is left out of the comparison, as it differs at each push. If
    // notebooks and deleted ids already match the cloud, nothing is uploaded.
    if (cloud && cloud->is_object() && cloud->value("items", Json()) == record["items"] &&
        cloud->value("deletedIds", Json()) == record["deletedIds"])
      co_return;
    // The record is sent with the signed-in session: never another account's list.
    if (!signedIn(account)) co_return;
    const notes::CloudSyncResult result =
        co_await deps_.cloud->saveContentWithResult(book, chapter, node, std::move(record), false, etag);
    if (result.ok) {
      log(QStringLiteral("☁️ 已成功推送研读空间元数据至云存储"));
      co_return;
    }
    // Only a conflict is worth another attempt here; any other failure ends this push.
    if (!result.conflict) {
      log(QStringLiteral("推送研读空间元数据至云存储异常: ") + result.message.value_or(QString()));
      co_return;
    }
    // A conflict answer that brings the cloud's content and etag spares the next attempt a load,
    // and the merge starts from exactly that version.
    if (result.cloud && result.cloudEtag) {
      cloud = result.cloud;
      etag = result.cloudEtag;
      haveCopy = true;
    }
  }
  // Reached after three attempts. The merged list is already stored locally, so a later push can
  // start from it.
  log(QStringLiteral("推送研读空间元数据至云存储异常: ") + QStringLiteral("云端版本反复冲突"));
}

base::Task<std::vector<seams::StudySpace>> NotebookStudySpaces::loadNotebooks() {
  const std::vector<Notebook> notebooks = co_await store_.loadNotebooks();
  std::vector<seams::StudySpace> out;
  out.reserve(notebooks.size());
  for (const Notebook& n : notebooks) {
    seams::StudySpace space;
    // Only the type and the reference id of each artifact are passed on. Each notebook yields one
    // space in the same order, also when it has no artifacts.
    for (const NotebookStudioArtifact& a : n.artifacts) space.artifacts.push_back(seams::StudySpaceArtifact{a.type, a.refId});
    out.push_back(std::move(space));
  }
  co_return out;
}

}  // namespace hz::assistant
