#include "notes/core/document_recovery_service.h"

#include "base/atomic_file.h"
#include "base/await.h"
#include "base/describe_exception.h"
#include "base/hash.h"
#include "base/json_depth.h"
#include "base/log.h"
#include "seams/core/mind_map_backup_seam.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace hz::notes {

namespace {

const QString kTag = QStringLiteral("[DocumentRecoveryService] ");

QString stringMember(const base::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
  return base::toQt(it->get<std::string>());
}

}  // namespace

base::Json RecoverySnapshot::toJson() const {
  base::Json j = base::Json::object();
  j["sessionId"] = base::toStd(sessionId);
  j["docType"] = base::toStd(docType);
  j["title"] = base::toStd(title);
  j["updatedAt"] = updatedAt.millis();
  j["content"] = base::toStd(content);
  j["metadata"] = metadata.is_object() ? metadata : base::Json::object();
  if (baseVersion) j["baseVersion"] = base::toStd(*baseVersion);
  return j;
}

RecoverySnapshot RecoverySnapshot::fromJson(const base::Json& json) {
  if (!json.is_object()) throw std::invalid_argument("snapshot is not an object");
  RecoverySnapshot s;
  s.sessionId = stringMember(json, "sessionId");
  s.docType = stringMember(json, "docType");
  s.title = stringMember(json, "title");
  s.content = stringMember(json, "content");
  if (auto it = json.find("updatedAt"); it != json.end()) {
    if (!it->is_number_integer()) throw std::invalid_argument("\"updatedAt\" is not an integer");
    s.updatedAt = base::Timestamp::fromMillis(it->get<std::int64_t>());
  } else {
    s.updatedAt = base::Timestamp::fromMillis(0);
  }
  if (auto it = json.find("metadata"); it != json.end()) {
    if (!it->is_object()) throw std::invalid_argument("\"metadata\" is not an object");
    s.metadata = *it;
  }
  if (auto it = json.find("baseVersion"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) throw std::invalid_argument("\"baseVersion\" is not a string");
    s.baseVersion = base::toQt(it->get<std::string>());
  }
  return s;
}

namespace {

QString draftNotSavedText(const QString& title) {
  return QStringLiteral("《") + title + QStringLiteral("》的本地草稿尚未保存完成，请稍后重试安装");
}

// Timers are replaced from inside their own timeout: they go at the next turn of the loop.
std::shared_ptr<QTimer> makeTimer() {
  return std::shared_ptr<QTimer>(new QTimer, [](QTimer* t) {
    t->stop();
    t->deleteLater();
  });
}

}  // namespace

DraftNotSavedError::DraftNotSavedError(const QString& title)
    : std::runtime_error(draftNotSavedText(title).toStdString()), message_(draftNotSavedText(title)) {}

DocumentRecoveryService::DocumentRecoveryService(QString rootFolder, std::function<QString()> scope,
                                                 std::function<seams::MindMapBackupSeam*()> backups, QObject* parent)
    : QObject(parent), root_(std::move(rootFolder)), scope_(std::move(scope)), backups_(std::move(backups)) {}

DocumentRecoveryService::~DocumentRecoveryService() = default;

QString DocumentRecoveryService::fnv64(const QString& text) { return base::fnv1a64Hex(text.toUtf8()); }

QString DocumentRecoveryService::contentVersion(const QString& content) { return DraftKeeper::contentVersion(content); }

base::Task<std::optional<editing::KeptDraft>> DocumentRecoveryService::keptDraft(QString sessionId) {
  const std::optional<RecoverySnapshot> snapshot = co_await checkRecoverySnapshot(std::move(sessionId));
  if (!snapshot) co_return std::nullopt;
  co_return editing::KeptDraft{snapshot->updatedAt, snapshot->content, snapshot->baseVersion};
}

QString DocumentRecoveryService::folderFor(const QString& scope) const {
  return root_ + QStringLiteral("/auto_recover_snapshots/") + scope;
}

QString DocumentRecoveryService::pathIn(const QString& scope, const QString& sessionId) const {
  return folderFor(scope) + QStringLiteral("/recovery_") + fnv64(sessionId) + QStringLiteral(".json");
}

QString DocumentRecoveryService::snapshotPath(const QString& sessionId) const { return pathIn(scope_(), sessionId); }

std::optional<QString> DocumentRecoveryService::ensureFolder(const QString& scope) {
  if (folderFailed_.value(scope)) return std::nullopt;
  const QString folder = folderFor(scope);
  if (!QDir().mkpath(folder)) {
    base::logLine(kTag + QStringLiteral("创建容灾目录异常: ") + folder);
    folderFailed_.insert(scope, true);
    return std::nullopt;
  }
  ::chmod(QFile::encodeName(root_ + QStringLiteral("/auto_recover_snapshots")).constData(), 0700);
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return folder;
}

void DocumentRecoveryService::registerSession(ActiveEditingSession session) {
  base::logLine(kTag + QStringLiteral("注册活跃编辑会话: [") + session.docType + QStringLiteral("] ") + session.title +
                QStringLiteral(" (") + session.sessionId + QLatin1Char(')'));
  const QString id = session.sessionId;
  sessions_.insert(id, Registered{std::make_shared<ActiveEditingSession>(std::move(session)), scope_()});
  order_.removeAll(id);
  order_.append(id);
}

void DocumentRecoveryService::unregisterSession(const QString& sessionId, bool clearSnapshot) {
  timers_.remove(sessionId);
  sessions_.remove(sessionId);
  order_.removeAll(sessionId);
  if (clearSnapshot) work_.spawn(clearRecoverySnapshot(sessionId));
}

void DocumentRecoveryService::markDirty(const QString& sessionId) {
  auto it = sessions_.constFind(sessionId);
  if (it == sessions_.constEnd()) return;
  const Registered registered = *it;
  auto timer = makeTimer();
  timer->setSingleShot(true);
  timer->setInterval(debounceMs_);
  timer->setTimerType(Qt::PreciseTimer);
  connect(timer.get(), &QTimer::timeout, this, [this, sessionId, registered] {
    timers_.remove(sessionId);
    work_.spawn([](DocumentRecoveryService* self, QString id, Registered r) -> base::Task<> {
      KeyedTurns::Turn turn = co_await self->writes_.wait(id);
      co_await self->doWriteSnapshot(r.session, r.scope);
    }(this, sessionId, registered));
  });
  timer->start();
  timers_.insert(sessionId, std::move(timer));  // replaces (and stops) the previous one
}

base::Task<> DocumentRecoveryService::writeSnapshot(QString sessionId) {
  auto it = sessions_.constFind(sessionId);
  if (it == sessions_.constEnd()) co_return;
  const Registered registered = *it;
  KeyedTurns::Turn turn = co_await writes_.wait(sessionId);
  co_await doWriteSnapshot(registered.session, registered.scope);
}

base::Task<> DocumentRecoveryService::doWriteSnapshot(std::shared_ptr<ActiveEditingSession> session, QString scope) {
  try {
    QString content;
    if (session->getContent) content = co_await session->getContent();
    if (content.isEmpty()) co_return;
    RecoverySnapshot snapshot;
    snapshot.sessionId = session->sessionId;
    snapshot.docType = session->docType;
    snapshot.title = session->title;
    snapshot.updatedAt = base::Timestamp::now();
    snapshot.content = content;
    snapshot.metadata = session->metadata;
    snapshot.baseVersion = session->getBaseVersion ? session->getBaseVersion() : std::nullopt;
    const QByteArray bytes = base::dumpJson(snapshot.toJson());
    if (!ensureFolder(scope)) co_return;
    QString error;
    if (!base::writeFileAtomic(pathIn(scope, session->sessionId), bytes, &error)) throw std::runtime_error(error.toStdString());
    if (session->onSnapshotWritten) session->onSnapshotWritten(content);
  } catch (...) {
    base::logLine(kTag + QStringLiteral("写入容灾快照异常: ") + base::describeException(std::current_exception()));
  }
}

base::Task<std::optional<RecoverySnapshot>> DocumentRecoveryService::checkRecoverySnapshot(QString sessionId) {
  try {
    const QString scope = scope_();
    if (folderFailed_.value(scope)) co_return std::nullopt;
    QFile file(pathIn(scope, sessionId));
    if (!file.exists()) co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty()) co_return std::nullopt;
    const auto json = base::parseDocumentJson(text);
    if (!json) throw std::runtime_error("invalid JSON");
    if (!json->is_object()) co_return std::nullopt;
    RecoverySnapshot snapshot = RecoverySnapshot::fromJson(*json);
    if (snapshot.content.isEmpty()) co_return std::nullopt;
    base::logLine(kTag + QStringLiteral("发现容灾快照: [") + snapshot.docType + QStringLiteral("] ") + snapshot.title +
                  QStringLiteral(", 时间: ") + snapshot.updatedAt.toLocalText());
    co_return snapshot;
  } catch (...) {
    base::logLine(kTag + QStringLiteral("检查容灾快照异常: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

base::Task<> DocumentRecoveryService::clearRecoverySnapshot(QString sessionId) {
  timers_.remove(sessionId);
  if (clearing_.contains(sessionId)) {
    // Named: a closure that owns a QString must not be a temporary of the co_await.
    auto cleared = [this, sessionId] { return !clearing_.contains(sessionId); };
    co_await base::nextSignal(this, &DocumentRecoveryService::workSettled, cleared);
    co_return;
  }
  clearing_.insert(sessionId, 1);
  co_await doClear(sessionId);
  clearing_.remove(sessionId);
  Q_EMIT workSettled();
}

base::Task<> DocumentRecoveryService::doClear(QString sessionId) {
  // A write in progress lands first and is deleted with the rest.
  KeyedTurns::Turn turn = co_await writes_.wait(sessionId);
  try {
    const auto it = sessions_.constFind(sessionId);
    const QString scope = it != sessions_.constEnd() ? it->scope : scope_();
    if (folderFailed_.value(scope)) co_return;
    const QString path = pathIn(scope, sessionId);
    if (QFile::exists(path)) {
      if (!QFile::remove(path)) throw std::runtime_error("cannot delete " + path.toStdString());
      base::logLine(kTag + QStringLiteral("已清理容灾快照: ") + sessionId);
    }
    if (QFile::exists(path + QStringLiteral(".tmp"))) QFile::remove(path + QStringLiteral(".tmp"));
  } catch (...) {
    base::logLine(kTag + QStringLiteral("清理容灾快照异常: ") + base::describeException(std::current_exception()));
  }
}

base::Task<> DocumentRecoveryService::handleLifecycleChange(engine::AppLifecycleState state) {
  if (state == engine::AppLifecycleState::Resumed) co_return;
  co_await emergencyFlushAll(state != engine::AppLifecycleState::Inactive);
}

base::Task<> DocumentRecoveryService::emergencyFlushAll(bool saveDocuments) {
  if (flushing_.contains(saveDocuments)) {
    co_await base::nextSignal(this, &DocumentRecoveryService::workSettled,
                              [this, saveDocuments] { return !flushing_.contains(saveDocuments); });
    co_return;
  }
  flushing_.insert(saveDocuments, 1);
  try {
    co_await doEmergencyFlush(saveDocuments);
  } catch (...) {
    base::logLine(kTag + QStringLiteral("紧急强刷异常: ") + base::describeException(std::current_exception()));
  }
  flushing_.remove(saveDocuments);
  Q_EMIT workSettled();
}

base::Task<> DocumentRecoveryService::doEmergencyFlush(bool saveDocuments) {
  if (sessions_.isEmpty()) co_return;
  base::logLine(kTag + (saveDocuments ? QStringLiteral("触发全局紧急容灾强刷，当前活跃会话数: ")
                                      : QStringLiteral("窗口失焦，仅落盘本地快照，当前活跃会话数: ")) +
                QString::number(sessions_.size()));
  timers_.clear();
  std::vector<base::Task<>> tasks;
  for (const Registered& r : sessions_) {
    tasks.push_back([](DocumentRecoveryService* self, Registered reg, bool save) -> base::Task<> {
      try {
        {
          KeyedTurns::Turn turn = co_await self->writes_.wait(reg.session->sessionId);
          co_await self->doWriteSnapshot(reg.session, reg.scope);
        }
        if (save && reg.session->getContent && reg.session->save) {
          const QString content = co_await reg.session->getContent();
          if (!content.isEmpty()) co_await reg.session->save(content);
        }
      } catch (...) {
        base::logLine(kTag + QStringLiteral("紧急强刷会话失败 [") + reg.session->title + QStringLiteral("]: ") +
                      base::describeException(std::current_exception()));
      }
    }(this, r, saveDocuments));
  }
  co_await runAllWithin(work_, std::move(tasks), flushLimitMs_);
  if (saveDocuments) {
    if (seams::MindMapBackupSeam* backups = backups_ ? backups_() : nullptr) {
      std::vector<base::Task<>> flush;
      flush.push_back([](seams::MindMapBackupSeam* b) -> base::Task<> {
        try {
          co_await b->flushPending();
        } catch (...) {
          base::logLine(QStringLiteral("[本地备份] 生命周期刷新未完成: ") + base::describeException(std::current_exception()));
        }
      }(backups));
      const bool inTime = co_await runAllWithin(work_, std::move(flush), flushLimitMs_);
      if (!inTime)
        base::logLine(QStringLiteral("[本地备份] 生命周期刷新未完成: 超过 2 秒"));
    }
  }
  base::logLine(kTag + QStringLiteral("全局紧急容灾强刷完成"));
}

base::Task<> DocumentRecoveryService::prepareForAppUpdate() {
  QList<Registered> sessions;
  for (const QString& id : order_) sessions << sessions_.value(id);
  for (const Registered& r : sessions) {
    {
      KeyedTurns::Turn turn = co_await writes_.wait(r.session->sessionId);
      co_await doWriteSnapshot(r.session, r.scope);
    }
    QString content;
    if (r.session->getContent) content = co_await r.session->getContent();
    // An empty document has nothing to lose; it never blocks the install.
    if (content.isEmpty()) continue;
    const auto snapshot = co_await checkRecoverySnapshot(r.session->sessionId);
    if (!snapshot || snapshot->content != content) throw DraftNotSavedError(r.session->title);
  }
  if (seams::MindMapBackupSeam* backups = backups_ ? backups_() : nullptr) co_await backups->flushPending();
}

bool DocumentRecoveryService::deleteForScope(const QString& scope) {
  if (scope.isEmpty()) return true;
  QDir dir(folderFor(scope));
  return !dir.exists() || dir.removeRecursively();
}

}  // namespace hz::notes
