/*
 * Keeps one list of texts per document and writes it after a delay, so a burst of saves costs one
 * write. Waiting stacks live in memory under the key's id and take precedence over stored ones
 * until written. With a usable folder, file work is queued on the worker, and the jobs carry
 * copies of the paths, keys and stacks they need. Without one, the preference store takes over and
 * is called directly. Storage failures are logged, not thrown, so a finished future does not prove
 * that a write succeeded.
 */
#include "mindmap/store/mind_map_history_store.h"

#include "base/atomic_file.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/stat.h>

namespace hz::mindmap {

using base::Json;

namespace {

const QString kTag = QStringLiteral("撤销历史");

QString folderOf(const QString& root, const QString& scope) { return root + QLatin1Char('/') + base::sha256Hex(scope.toUtf8()); }

// Runs on the worker.
void writeFile(const QString& path, const MindMapHistoryKey& key, const QStringList& stack) {
  Json stackJson = Json::array();
  for (const QString& s : stack) stackJson.push_back(s.toStdString());
  // Scope and document are stored in full because the path holds only their digests; readFile
  // compares them to recognise a collision.
  const Json content = {{"scope", key.scope.toStdString()}, {"document", key.document.toStdString()},
                        {"stack", std::move(stackJson)}};
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) {
    base::logLine(kTag, QStringLiteral("写入失败: ") + dir);
    return;
  }
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  // A name of its own per write: two windows writing one history never share a file half-way.
  base::AtomicWriteOptions options;
  // Eight zero-padded hex digits: a random value of 0x1a2b gives ".00001a2b.tmp".
  options.tmpSuffix = QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  QString error;
  if (!base::writeFileAtomic(path, QByteArray::fromStdString(content.dump()), &error, options)) {
    QFile::remove(path + options.tmpSuffix);
    base::logLine(kTag, QStringLiteral("写入失败: ") + error);
  }
}

// Runs on the worker.
std::optional<QStringList> readFile(const QString& path, const MindMapHistoryKey& key) {
  QFile f(path);
  if (!f.exists()) return std::nullopt;
  if (!f.open(QIODevice::ReadOnly)) {
    base::logLine(kTag, QStringLiteral("读取失败: ") + f.errorString());
    return std::nullopt;
  }
  const auto json = base::parseDocumentJson(f.readAll());
  if (!json || !json->is_object() || !json->contains("stack") || !(*json)["stack"].is_array()) {
    base::logLine(kTag, QStringLiteral("读取失败: ") + path);
    return std::nullopt;
  }
  // Another key with the same digest: not this document's history.
  if (base::jsonString(*json, "scope") != key.scope || base::jsonString(*json, "document") != key.document) {
    return std::nullopt;
  }
  QStringList stack;
  for (const auto& item : (*json)["stack"]) {
    // One entry that is not a text discards the whole stack, since leaving it out would silently
    // drop a step from the middle.
    if (!item.is_string()) {
      base::logLine(kTag, QStringLiteral("读取失败: ") + path);
      return std::nullopt;
    }
    stack << QString::fromStdString(item.get<std::string>());
  }
  return stack;
}

}  // namespace

MindMapHistoryKey MindMapHistoryKey::forNote(const QString& scope, const QString& book, const QString& chapter,
                                             const QString& node) {
  // As a JSON array, the text starts with "[" and so can never equal a "file:" key, and the
  // borders between the titles stay clear.
  const Json key = Json::array({"cloud", book.toStdString(), chapter.toStdString(), node.toStdString()});
  return {scope, QString::fromStdString(key.dump())};
}

MindMapHistoryKey MindMapHistoryKey::forFile(const QString& scope, const QString& absolutePath) {
  // The path is used as given, so two spellings of the same file have separate histories.
  return {scope, QStringLiteral("file:") + absolutePath};
}

QString MindMapHistoryStore::fnv1a64Hex(const QByteArray& bytes) { return base::fnv1a64Hex(bytes); }

MindMapHistoryStore::MindMapHistoryStore(base::Lane& lane, QString folder, platform::PreferenceStore* prefs,
                                         QObject* parent, int delayMs)
    : QObject(parent), folder_(std::move(folder)), prefs_(prefs), delayMs_(delayMs), worker_(lane) {
  // An unusable folder is cleared, and the empty name is what every later method tests to choose
  // the preference store. If that is null as well, stacks live only until their timer fires.
  if (!folder_.isEmpty() && (!QDir().mkpath(folder_) || !QFileInfo(folder_).isWritable())) {
    base::logLine(kTag, QStringLiteral("历史目录不可用: ") + folder_);
    folder_.clear();
  }
  if (!folder_.isEmpty()) ::chmod(QFile::encodeName(folder_).constData(), 0700);
}

MindMapHistoryStore::~MindMapHistoryStore() {
  // The ids are copied first because write() removes entries from the map. Waiting stacks are
  // queued here instead of being lost with their timers.
  const QStringList ids = pending_.keys();
  for (const QString& id : ids) write(id);
  worker_.drain();
}

QString MindMapHistoryStore::filePath(const MindMapHistoryKey& key) const {
  if (folder_.isEmpty()) return {};
  return folderOf(folder_, key.scope) + QLatin1Char('/') + fnv1a64Hex(key.document.toUtf8()) + QStringLiteral(".json");
}

// The part up to the last underscore is the same for all documents of a scope; removeAccount
// builds that prefix again, so both must change together.
QString MindMapHistoryStore::preferenceKey(const MindMapHistoryKey& key) const {
  return QStringLiteral("mindmap_history_") + base::sha256Hex(key.scope.toUtf8()) + QLatin1Char('_') +
         fnv1a64Hex(key.document.toUtf8());
}

void MindMapHistoryStore::save(const MindMapHistoryKey& key, const QStringList& stack) {
  const QString id = key.id();
  // The timer carries only the id, and write() looks the full key up here.
  keys_.insert(id, key);
  Pending& p = pending_[id];
  p.stack = stack;
  if (!p.timer) {
    p.timer = new QTimer(this);
    p.timer->setSingleShot(true);
    connect(p.timer, &QTimer::timeout, this, [this, id] { write(id); });
  }
  // Starting again restarts a running timer. With a delay of 500 ms, saves at 0 and 300 lead to
  // one write at 800, holding the later stack.
  p.timer->start(delayMs_);
}

void MindMapHistoryStore::dropPending(const QString& id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  // Deleting the timer also cancels its timeout, so a dropped stack is not written later.
  delete it->timer;
  pending_.erase(it);
}

QFuture<void> MindMapHistoryStore::write(const QString& id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return worker_.run([] {});  // after the writes asked for
  // Copied before dropPending erases the entry that holds it.
  const QStringList stack = it->stack;
  dropPending(id);
  const MindMapHistoryKey key = keys_.value(id);
  if (folder_.isEmpty()) {
    if (prefs_ && !prefs_->setStringList(preferenceKey(key), stack)) {
      base::logLine(kTag, QStringLiteral("写入失败: 偏好存储不可写"));
    }
    return QtFuture::makeReadyFuture();
  }
  const QString path = filePath(key);
  return worker_.run([path, key, stack] { writeFile(path, key, stack); });
}

QFuture<void> MindMapHistoryStore::flush(const MindMapHistoryKey& key) { return write(key.id()); }

QFuture<std::optional<QStringList>> MindMapHistoryStore::load(const MindMapHistoryKey& key) {
  const auto it = pending_.constFind(key.id());
  // The stored copy is older than a waiting stack, so a load shortly after a save must answer from
  // memory.
  if (it != pending_.constEnd()) return QtFuture::makeReadyFuture(std::optional<QStringList>(it->stack));
  if (folder_.isEmpty()) {
    std::optional<QStringList> stack;
    if (prefs_) stack = prefs_->getStringList(preferenceKey(key));
    return QtFuture::makeReadyFuture(stack);
  }
  const QString path = filePath(key);
  return worker_.run([path, key] { return readFile(path, key); });
}

// Moves a history, or copies it with keepOld. A target that already has a history keeps it, and
// the source is still removed unless keepOld is set. Without a source stack nothing changes in
// storage.
QFuture<void> MindMapHistoryStore::rename(const MindMapHistoryKey& from, const MindMapHistoryKey& to, bool keepOld) {
  if (from.id() == to.id()) return QtFuture::makeReadyFuture();
  // Stacks still waiting for their timer count as written.
  std::optional<QStringList> pendingFrom;
  if (auto it = pending_.constFind(from.id()); it != pending_.constEnd()) pendingFrom = it->stack;
  const bool pendingTo = pending_.contains(to.id());
  // The stack was copied above; dropping the entry stops its timer from recreating the old history
  // after the move.
  if (!keepOld) dropPending(from.id());
  if (folder_.isEmpty()) {
    if (!prefs_) return QtFuture::makeReadyFuture();
    const auto stack = pendingFrom ? pendingFrom : prefs_->getStringList(preferenceKey(from));
    if (stack && !pendingTo && !prefs_->containsKey(preferenceKey(to))) prefs_->setStringList(preferenceKey(to), *stack);
    if (stack && !keepOld) prefs_->remove(preferenceKey(from));
    return QtFuture::makeReadyFuture();
  }
  const QString fromPath = filePath(from);
  const QString toPath = filePath(to);
  return worker_.run([=] {
    const auto stack = pendingFrom ? pendingFrom : readFile(fromPath, from);
    if (!stack) return;
    // A target file that cannot be read counts as having no history and is overwritten.
    if (!pendingTo && !readFile(toPath, to)) writeFile(toPath, to, *stack);
    if (!keepOld) QFile::remove(fromPath);
  });
}

QFuture<void> MindMapHistoryStore::remove(const MindMapHistoryKey& key) {
  // The waiting stack goes first, or its timer would bring the history back. Preferences are
  // cleared even when a folder is in use, since a run without a usable folder may have left an
  // entry there.
  dropPending(key.id());
  if (prefs_) prefs_->remove(preferenceKey(key));
  if (folder_.isEmpty()) return QtFuture::makeReadyFuture();
  const QString path = filePath(key);
  return worker_.run([path] { QFile::remove(path); });
}

QFuture<void> MindMapHistoryStore::removeAccount(const QString& scope) {
  // keys() returns a copy, so entries can be dropped during the loop.
  for (const QString& id : pending_.keys()) {
    if (keys_.value(id).scope == scope) dropPending(id);
  }
  if (prefs_) {
    const QString prefix = QStringLiteral("mindmap_history_") + base::sha256Hex(scope.toUtf8()) + QLatin1Char('_');
    for (const QString& k : prefs_->keys()) {
      if (k.startsWith(prefix)) prefs_->remove(k);
    }
  }
  if (folder_.isEmpty()) return QtFuture::makeReadyFuture();
  // All files of a scope share one digest-named folder, so removing it needs no list of documents.
  const QString dir = folderOf(folder_, scope);
  return worker_.run([dir] { QDir(dir).removeRecursively(); });
}

}  // namespace hz::mindmap
