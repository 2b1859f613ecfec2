/*
 * Loads the workspace's two recent lists and holds the state shown while they load.
 * RecentDocumentLoader merges local files, Word notes and card documents into one sorted, capped
 * list, and scans the text of files and notes that have no stored cards. WorkspaceRecents shows
 * the cache or the saved snapshot first, then fetches maps and documents side by side. Both
 * results meet in settle(), which publishes them together, while a timer bounds the wait. A
 * generation number decides which run may still change the state, so a forced fetch supersedes the
 * one before it.
 */
#include "library/workspace/workspace_recents.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace hz::library {

namespace {

QString readUtf8File(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

// A cheap substring test that spares parseDocument texts without card syntax. It also passes on
// plain text such as "std::vector", so true does not mean that there are cards.
bool RecentDocumentLoader::hasCardMarkers(const QString& text) {
  for (const char* marker : {"==", "{{", "<=>", "::"})
    if (text.contains(QLatin1String(marker))) return true;
  return false;
}

base::Task<int> RecentDocumentLoader::storeFound(QString documentId, base::Json cards, std::function<bool()> stillWanted) {
  if (!cards.is_array() || cards.empty()) co_return 0;
  // A list nobody shows any more must not change the card store.
  if (stillWanted && !stillWanted()) co_return 0;
  co_await deps_.cards->syncDocCards(documentId, cards);
  co_return static_cast<int>(cards.size());
}

base::Task<int> RecentDocumentLoader::scanLocalFile(QString path, QString title, std::function<bool()> stillWanted) {
  if (!deps_.cards) co_return 0;
  try {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kScanLimitBytes) co_return 0;
    const QString lower = path.toLower();
    QString text;
    if (lower.endsWith(QLatin1String(".md")) || lower.endsWith(QLatin1String(".txt")) ||
        lower.endsWith(QLatin1String(".markdown"))) {
      text = readUtf8File(path);
    } else if (lower.endsWith(QLatin1String(".docx"))) {
      text = co_await deps_.cards->wordFileText(path);
    }
    if (text.isEmpty() || !hasCardMarkers(text)) co_return 0;
    base::Json cards = deps_.cards->parseDocument(text, QStringLiteral("文档闪卡"), path, title);
    co_return co_await storeFound(path, std::move(cards), std::move(stillWanted));
  } catch (...) {
    base::logLine(QStringLiteral("[StudyPage] 智能嗅探文档闪卡异常: ") + base::describeException(std::current_exception()));
  }
  co_return 0;
}

base::Task<int> RecentDocumentLoader::scanWordNote(QString documentId, QString title, QString text,
                                                   std::function<bool()> stillWanted) {
  if (!deps_.cards || text.isEmpty() || !hasCardMarkers(text)) co_return 0;
  try {
    // The markers are looked for in the stored document; the cards are read from its text.
    base::Json cards = deps_.cards->parseDocument(deps_.cards->wordNoteText(text), kWordNotesBook, documentId, title);
    co_return co_await storeFound(documentId, std::move(cards), std::move(stillWanted));
  } catch (...) {
    base::logLine(QStringLiteral("[StudyPage] 智能嗅探云端Word闪卡异常: ") + base::describeException(std::current_exception()));
  }
  co_return 0;
}

base::Task<std::vector<RecentDocItem>> RecentDocumentLoader::load(SortType sort, std::function<bool()> stillWanted) {
  std::vector<RecentDocItem> out;
  try {
    // The key prefixes keep the three kinds apart in one set, so a file, a note and a card
    // document never hide one another.
    QSet<QString> seen;
    for (const LocalFileRecord& f : deps_.recentFiles ? deps_.recentFiles() : std::vector<LocalFileRecord>()) {
      const auto type = documentTypeFor(f.path);
      if (!type || !QFileInfo(f.path).isFile()) continue;
      if (seen.contains(QStringLiteral("local:") + f.path)) continue;
      seen.insert(QStringLiteral("local:") + f.path);
      RecentDocItem i;
      i.kind = RecentDocKind::localFile;
      i.isLocal = true;
      i.localFilePath = f.path;
      i.title = f.title;
      i.docType = type->first;
      i.docTypeLabel = type->second;
      i.updatedAt = f.lastOpened;
      i.sizeBytes = f.sizeBytes;
      if (deps_.cards) {
        try {
          i.cardCount = co_await deps_.cards->countCards(f.path);
          // Scanned only when the store counts no cards for the path, so a file with stored cards
          // costs one lookup and is not parsed again.
          if (i.cardCount == 0) i.cardCount = co_await scanLocalFile(f.path, f.title, stillWanted);
        } catch (...) {
          i.cardCount = 0;
        }
      }
      out.push_back(std::move(i));
    }
    if (deps_.noteMeta) {
      for (const notes::NoteMeta& m : co_await deps_.noteMeta()) {
        if (!isRecentWordNote(m)) continue;
        const QString title = m.address.nodeTitle.isEmpty() ? QStringLiteral("未命名笔记") : m.address.nodeTitle;
        if (seen.contains(QStringLiteral("cloud:") + title)) continue;
        seen.insert(QStringLiteral("cloud:") + title);
        RecentDocItem i;
        i.kind = RecentDocKind::wordNote;
        i.title = title;
        i.docType = QStringLiteral("word_cloud");
        i.docTypeLabel = QStringLiteral("云端笔记");
        i.updatedAt = m.updatedAt ? parseTimestamp(base::Json(base::toStd(*m.updatedAt))) : 0;
        i.note = m.address;
        if (deps_.cards) {
          try {
            const QString id = i.cardDocumentId();
            i.cardCount = co_await deps_.cards->countCards(id);
            if (i.cardCount == 0 && deps_.noteText) {
              if (std::optional<QString> text = co_await deps_.noteText(m.address); text && !text->isEmpty())
                i.cardCount = co_await scanWordNote(id, title, *text, stillWanted);
            }
          } catch (...) {
            i.cardCount = 0;
          }
        }
        out.push_back(std::move(i));
      }
    }
    if (deps_.cards) {
      try {
        for (const DocumentCardsSeam::CardDocument& d : co_await deps_.cards->allDocuments()) {
          if (seen.contains(QStringLiteral("flashdoc:") + d.id)) continue;
          seen.insert(QStringLiteral("flashdoc:") + d.id);
          RecentDocItem i;
          i.kind = RecentDocKind::flashcardDoc;
          i.title = d.title;
          i.docType = QStringLiteral("flashcard_doc");
          const QString category = d.category.trimmed();
          i.docTypeLabel = category.isEmpty() ? QStringLiteral("闪卡笔记") : category;
          i.cardCount = d.cardCount;
          i.updatedAt = d.updatedAt;
          i.sizeBytes = d.textLength;
          i.flashcardDocId = d.id;
          out.push_back(std::move(i));
        }
      } catch (...) {
        base::logLine(QStringLiteral("[StudyPage] 读取闪卡文档库异常: ") + base::describeException(std::current_exception()));
      }
    }
    // Sorted before the cut, so the chosen order decides what is dropped: of 55 items the first 40
    // in that order remain.
    sortDocuments(out, sort);
    if (out.size() > static_cast<size_t>(kMaxRecentDocuments)) out.resize(kMaxRecentDocuments);
  } catch (...) {
    base::logLine(QStringLiteral("[StudyPage] 加载近期文档失败: ") + base::describeException(std::current_exception()));
    // A failure outside the inner handlers, such as in reading the note metadata, gives an empty
    // list rather than a partial one, and the caller sees no exception.
    out.clear();
  }
  co_return out;
}

// State of one fetch, shared by its two loads and its timer. Whichever decides the outcome first
// sets settled, and the others then leave it alone. Setting discarded tells a document load still
// running that its cards must not be stored.
struct WorkspaceRecents::Run {
  std::optional<std::vector<RecentMapItem>> maps;
  std::optional<std::vector<RecentDocItem>> documents;
  std::optional<QString> error;
  bool settled = false;
  bool discarded = false;
};

WorkspaceRecents::WorkspaceRecents(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!deps_.after) {
    deps_.after = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  }
  if (deps_.cache && deps_.cache->maps && !deps_.cache->maps->empty()) {
    maps_ = *deps_.cache->maps;
    documents_ = deps_.cache->documents.value_or(std::vector<RecentDocItem>());
    initialLoading_ = false;
  }
}

void WorkspaceRecents::start() {
  const bool cached = deps_.cache && deps_.cache->maps && !deps_.cache->maps->empty();
  if (!cached && deps_.prefs) {
    RecentSnapshot s = RecentSnapshot::read(*deps_.prefs);
    if (s.maps) {
      maps_ = *s.maps;
      // Moved only after maps_ has its copy. refreshedAtMs is left alone, so showing a snapshot
      // does not count as a refresh.
      if (deps_.cache) deps_.cache->maps = std::move(*s.maps);
    }
    if (s.documents) {
      documents_ = *s.documents;
      if (deps_.cache) deps_.cache->documents = std::move(*s.documents);
    }
    if (!maps_.empty() || !documents_.empty()) Q_EMIT changed();
  }
  fetch(false);
  if (deps_.prefs) sort_ = sortTypeFromPreference(deps_.prefs->getString(kSortPreferenceKey));
  // Forced because the fetch above has set fetching_, which would turn an unforced call away. This
  // run uses the saved sort order and supersedes the first, whose lists settle() drops if they
  // arrive later.
  fetch(true);
}

void WorkspaceRecents::refreshRecentMindMaps(bool force) {
  // Skips a refresh within five seconds of the last successful one: with refreshedAtMs at 10000, a
  // call at 14999 returns and one at 15000 goes on. Empty maps lift the limit.
  if (!force && deps_.cache && deps_.cache->refreshedAtMs && !maps_.empty() &&
      deps_.nowMs() - *deps_.cache->refreshedAtMs < 5000) {
    return;
  }
  fetch(force);
}

void WorkspaceRecents::setSortType(SortType sort) {
  sort_ = sort;
  Q_EMIT changed();
  // Needs sort_ set already, as fetch() copies it for the run. The lists keep their old order
  // until that run settles.
  fetch(true);
  if (deps_.prefs) deps_.prefs->setString(kSortPreferenceKey, sortPreferenceValue(sort));
}

void WorkspaceRecents::fetch(bool force) {
  // An unforced call is dropped while a run is under way; a forced one starts a new run beside it,
  // and the higher generation makes the older one stale.
  if (fetching_ && !force) return;
  fetching_ = true;
  const int gen = ++generation_;
  refreshing_ = true;
  if (maps_.empty() && documents_.empty()) {
    initialLoading_ = true;
    loadFailed_ = false;
    errorText_.reset();
  }
  Q_EMIT changed();
  auto run = std::make_shared<Run>();
  QPointer<WorkspaceRecents> self(this);
  // Turns false when this object is gone, the run has failed or timed out, or a newer fetch has
  // begun.
  std::function<bool()> stillWanted = [self, gen, run] {
    return self && !run->discarded && self->generation_ == gen;
  };
  const SortType sort = sort_;
  // The lambda captures nothing and takes its state as parameters, because a coroutine frame keeps
  // copies of its parameters but not of the closure, which ends with this statement.
  scope_.spawn([](QPointer<WorkspaceRecents> self, int gen, std::shared_ptr<Run> run, SortType sort) -> base::Task<> {
    // Copied into the frame so that the callable survives if this object is destroyed during the
    // await; self is tested again before settle().
    auto load = self->deps_.loadMaps;
    try {
      std::vector<RecentMapItem> maps;
      if (load) maps = co_await load(sort);
      run->maps = std::move(maps);
    } catch (...) {
      run->error = base::describeException(std::current_exception());
      base::logLine(QStringLiteral("Error loading recent mind maps: ") + *run->error);
    }
    if (self) self->settle(gen, run);
  }(self, gen, run, sort));
  scope_.spawn([](QPointer<WorkspaceRecents> self, int gen, std::shared_ptr<Run> run, SortType sort,
                  std::function<bool()> wanted) -> base::Task<> {
    auto load = self->deps_.loadDocuments;
    std::vector<RecentDocItem> docs;
    if (load) docs = co_await load(sort, wanted);
    run->documents = std::move(docs);
    if (self) self->settle(gen, run);
  }(self, gen, run, sort, stillWanted));
  deps_.after(deps_.timeoutMs, [self, gen, run] {
    if (!self || run->settled) return;
    run->settled = true;
    run->discarded = true;
    self->fail(gen, QStringLiteral("TimeoutException after 8 seconds"), true);
  });
}

// Runs after each load, in either order: normally the first call finds one list missing and
// returns, and the second publishes both. A failed map load ends the run without waiting for the
// documents.
void WorkspaceRecents::settle(int gen, const std::shared_ptr<Run>& run) {
  if (run->settled) return;
  if (run->error) {
    run->settled = true;
    run->discarded = true;
    fail(gen, *run->error, false);
    return;
  }
  if (!run->maps || !run->documents) return;
  run->settled = true;
  if (gen != generation_) {
    run->discarded = true;
    return;
  }
  // The cache and the snapshot are written before the run's lists are moved into maps_ and
  // documents_, since the move gives up their contents.
  if (deps_.cache) {
    deps_.cache->maps = *run->maps;
    deps_.cache->documents = *run->documents;
    deps_.cache->refreshedAtMs = deps_.nowMs();
  }
  if (deps_.prefs) RecentSnapshot::write(*deps_.prefs, *run->maps, *run->documents);
  maps_ = std::move(*run->maps);
  documents_ = std::move(*run->documents);
  initialLoading_ = false;
  loadFailed_ = false;
  errorText_.reset();
  finishRun(gen);
}

void WorkspaceRecents::fail(int gen, const QString& error, bool timedOut) {
  // A stale run's failure must not end the loading state of the newer run.
  if (gen != generation_) return;
  base::logLine(QStringLiteral("[StudyPage] 工作台近期数据加载异常或超时: ") + error);
  initialLoading_ = false;
  loadFailed_ = true;
  // The raw error goes only to the log, and lists already shown stay in place.
  errorText_ = timedOut ? timeoutText() : failureText();
  finishRun(gen);
}

void WorkspaceRecents::finishRun(int gen) {
  if (gen == generation_) {
    fetching_ = false;
    refreshing_ = false;
  }
  Q_EMIT changed();
}

}  // namespace hz::library
