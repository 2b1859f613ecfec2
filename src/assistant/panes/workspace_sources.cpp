/*
 * Carries out the source pane's operations on two copies of a notebook: the active one in the chat
 * state and the one in the stored list. Toggles update the chat state first and then write the
 * flags into the stored list; removal and the adding flows change storage first and then load the
 * list into the chat state again. The adding flows share one adding flag, find their target
 * through space() and turn failures into toasts. run() places an operation in the scope that the
 * destructor closes.
 */
#include "assistant/panes/workspace_sources.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/notebooks/web_source_fetcher.h"
#include "base/describe_exception.h"
#include "base/log.h"

#include <QUuid>

#include <exception>
#include <memory>

namespace hz::assistant {

namespace {

void logSources(const QString& line) { base::logLine(QStringLiteral("[WorkspaceSources] ") + line); }

const Notebook* findById(const std::vector<Notebook>& list, const QString& id) {
  for (const Notebook& n : list)
    if (n.id == id) return &n;
  return nullptr;
}

// Marks the queued entries of files a stopped batch never reached, so none stays
// "processing" for good.
base::Task<> markUnhandled(NotebookSources* sources, QString notebookId, QStringList ids) {
  // The parameters are held by value because this may run detached, after the frame of addFiles is
  // gone; the sources object must outlive it.
  for (const QString& id : ids) {
    // Caught for each id, so one entry that cannot be marked does not keep the later ones from
    // being tried.
    try {
      co_await sources->updateSourceStatus(notebookId, id);
    } catch (const std::exception& e) {
      logSources(QStringLiteral("could not mark %1: %2").arg(id, QString::fromUtf8(e.what())));
    }
  }
}

}  // namespace

WorkspaceSources::WorkspaceSources(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), scope_([](std::exception_ptr e) { logSources(base::describeException(e, QStringLiteral("未知错误"))); }) {}

// Closed in the body, while deps_ and the other members still exist: Leftovers in addFiles reaches
// deps_ through its self pointer.
WorkspaceSources::~WorkspaceSources() { scope_.close(); }

void WorkspaceSources::run(base::Task<> task) { scope_.spawn(std::move(task)); }

QDateTime WorkspaceSources::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

// Signals only on a change, so a flow may clear the flag twice, as addPastedText does, and
// listeners hear of it once.
void WorkspaceSources::setAdding(bool on) {
  if (adding_ == on) return;
  adding_ = on;
  Q_EMIT addingChanged(on);
}

// ---- Selection and removal ----

base::Task<> WorkspaceSources::toggleSource(QString sourceId) {
  std::optional<Notebook> notebook = deps_.chat->activeNotebook();
  if (!notebook) co_return;
  bool value = false;
  bool found = false;
  for (NotebookSourceItem& s : notebook->sources) {
    if (s.id != sourceId) continue;
    s = s.copyWith(std::nullopt, !s.isSelected);
    value = s.isSelected;
    found = true;
    break;
  }
  if (!found) co_return;
  const QString notebookId = notebook->id;
  deps_.chat->setActiveNotebook(std::move(notebook));
  // Only the flag is written into the stored list: an adding flow that changed the list
  // meanwhile keeps its sources.
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    for (Notebook& n : list) {
      if (n.id != notebookId) continue;
      // The value was fixed from the active notebook, so it is set here and not flipped again: if
      // the stored flag already equals it, the list stays as it is and the change reports false.
      for (NotebookSourceItem& s : n.sources)
        if (s.id == sourceId && s.isSelected != value) {
          s = s.copyWith(std::nullopt, value);
          n.updatedAt = now();
          return true;
        }
    }
    return false;
  };
  // The change captures locals by reference, which holds because this coroutine waits here until
  // modify has finished with it.
  co_await deps_.store->modify(change);
}

base::Task<> WorkspaceSources::toggleAll(bool value) {
  std::optional<Notebook> notebook = deps_.chat->activeNotebook();
  if (!notebook) co_return;
  for (NotebookSourceItem& s : notebook->sources) s = s.copyWith(std::nullopt, value);
  const QString notebookId = notebook->id;
  deps_.chat->setActiveNotebook(std::move(notebook));
  // Reports a change only if some stored flag differs: with flags on, off, on and the value true,
  // one source is rewritten and updatedAt moves; with all three on, neither happens.
  const NotebookChange change = [&](std::vector<Notebook>& list) {
    bool changed = false;
    for (Notebook& n : list) {
      if (n.id != notebookId) continue;
      for (NotebookSourceItem& s : n.sources) {
        if (s.isSelected == value) continue;
        s = s.copyWith(std::nullopt, value);
        changed = true;
      }
      if (changed) n.updatedAt = now();
    }
    return changed;
  };
  co_await deps_.store->modify(change);
}

base::Task<> WorkspaceSources::removeSource(NotebookSourceItem source) {
  const std::optional<Notebook> active = deps_.chat->activeNotebook();
  if (!active) co_return;
  bool removed = false;
  try {
    removed = co_await deps_.sources->deleteSource(source, active->id);
  } catch (const std::exception& e) {
    logSources(QStringLiteral("removal failed: ") + QString::fromUtf8(e.what()));
  }
  // Loaded again after a failure too, so the pane shows what the store holds and not what was
  // asked for.
  std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
  const Notebook* fresh = findById(list, active->id);
  // Copied before the list is moved below, since fresh points into it. If the list no longer holds
  // the notebook, the earlier copy stays active.
  std::optional<Notebook> next = fresh ? std::optional<Notebook>(*fresh) : active;
  deps_.chat->setSpaces(std::move(list), std::move(next));
  if (removed) {
    Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("已移除资料「%1」").arg(source.title));
  } else {
    Q_EMIT toast(kit::ToastKind::Error, QStringLiteral("移除资料「%1」失败").arg(source.title));
  }
}

base::Task<QString> WorkspaceSources::previewText(NotebookSourceItem source) {
  const std::optional<Notebook> active = deps_.chat->activeNotebook();
  if (!active) co_return QString();
  co_return co_await deps_.sources->readSourceText(active->id, source);
}

// ---- Adding ----

base::Task<Notebook> WorkspaceSources::space() {
  if (const std::optional<Notebook>& active = deps_.chat->activeNotebook()) co_return *active;
  co_return co_await deps_.store->getOrCreateDefaultWorkspaceNotebook();
}

base::Task<> WorkspaceSources::reloadSpace(const Notebook& space) {
  if (deps_.loadWorkspaceNotebook) {
    const bool reloaded = co_await deps_.loadWorkspaceNotebook(space.title, space.id);
    if (reloaded) co_return;
  }
  std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
  const Notebook* fresh = findById(list, space.id);
  std::optional<Notebook> next = fresh ? *fresh : space;
  deps_.chat->setSpaces(std::move(list), std::move(next));
}

base::Task<> WorkspaceSources::addFiles(std::vector<source_adding::PickedFile> files) {
  std::vector<source_adding::PickedFile> kept;
  // Entries without a local path are dropped, as the ingestion below dereferences it; if none is
  // left, the flow ends before the flag is raised or a row is queued.
  for (auto& f : files)
    if (f.path && !f.path->isEmpty()) kept.push_back(std::move(f));
  if (kept.empty()) co_return;

  // Rows of files the batch never reached are marked, also when the page goes meanwhile.
  struct Leftovers {
    WorkspaceSources* self;
    QString notebookId;
    QStringList ids;
    // Runs when the coroutine's frame goes, after a normal end as well as a caught failure. A
    // destructor cannot co_await, so the marking is handed to detach.
    ~Leftovers() {
      if (ids.isEmpty() || notebookId.isEmpty()) return;
      base::Task<> mark = markUnhandled(self->deps_.sources, notebookId, ids);
      if (self->deps_.detach) self->deps_.detach(std::move(mark));
    }
  } leftovers{this, {}, {}};

  setAdding(true);
  try {
    const Notebook target = co_await space();
    std::vector<NotebookSourceItem> pending;
    for (const auto& f : kept)
      pending.push_back(source_adding::pendingSource(f, target.title, now(),
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces)));
    co_await deps_.sources->addPendingSources(target.id, pending);
    // Filled only once the queued entries are stored: if addPendingSources throws, the list of ids
    // is still empty and the destructor does nothing.
    leftovers.notebookId = target.id;
    for (const auto& p : pending) leftovers.ids << p.id;
    co_await reloadSpace(target);

    int added = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const QString id = pending[i].id;
      const std::optional<NotebookSourceItem> item =
          co_await deps_.sources->ingestFile(deps_.askConsent, kept[i].name, id, target.id, *kept[i].path);
      // Taken off the list once ingestFile has returned. If it throws for the second of three
      // files, the second and third ids remain and the destructor has both marked.
      leftovers.ids.removeAll(id);
      if (item) {
        ++added;
      } else {
        // No item came back, so the row is marked here and the batch goes on with the next file.
        co_await deps_.sources->updateSourceStatus(target.id, id);
      }
      co_await reloadSpace(target);
    }
    Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("成功导入 %1 份资料至「%2」").arg(added).arg(target.title));
  } catch (...) {
    Q_EMIT toast(kit::ToastKind::Error, QStringLiteral("上传资料失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
  setAdding(false);
}

base::Task<> WorkspaceSources::addLink(QString pastedText) {
  const std::optional<QUrl> url = WebSourceFetcher::extractUrl(pastedText);
  if (!url) {
    Q_EMIT toast(kit::ToastKind::Warning, QStringLiteral("没找到有效的链接"));
    co_return;
  }
  setAdding(true);
  try {
    if (!deps_.fetcher) throw std::runtime_error("链接读取不可用");
    const Notebook target = co_await space();
    const WebSourceResult result = co_await deps_.fetcher->fetch(*url);
    const QString type = result.kind == u"web" ? QStringLiteral("web") : QStringLiteral("video");
    const std::optional<NotebookSourceItem> item = co_await deps_.sources->ingestText(
        deps_.askConsent, target.id, result.text, result.title, type, url->toString());
    co_await reloadSpace(target);
    if (!item) {
      Q_EMIT toast(kit::ToastKind::Warning, kConsentWarning);
    } else if (result.note && !result.note->isEmpty()) {
      Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("已添加「%1」（%2）").arg(result.title, *result.note));
    } else {
      Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("已添加「%1」").arg(result.title));
    }
  } catch (const WebSourceException& e) {
    Q_EMIT toast(kit::ToastKind::Warning, e.message());
  } catch (...) {
    Q_EMIT toast(kit::ToastKind::Error, QStringLiteral("添加链接失败：") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
  setAdding(false);
}

base::Task<> WorkspaceSources::addPastedText(QString title, QString body) {
  const QString text = body.trimmed();
  if (text.isEmpty()) co_return;
  setAdding(true);
  try {
    const Notebook target = co_await space();
    QStringList taken;
    for (const NotebookSourceItem& s : target.sources) taken << s.title;
    const QString wanted = source_adding::pastedTitle(title, now().time(), taken);
    const std::optional<NotebookSourceItem> item =
        co_await deps_.sources->ingestText(deps_.askConsent, target.id, text, wanted);
    co_await reloadSpace(target);
    // Lowered before the toast, so a slot called directly by the toast already sees the flow as
    // ended; the call at the end then changes nothing.
    setAdding(false);
    if (!item) {
      Q_EMIT toast(kit::ToastKind::Warning, kConsentWarning);
    } else {
      // The stored title: the ingestion numbers a title another source holds.
      Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("已添加文本来源「%1」").arg(item->title));
    }
  } catch (...) {
    Q_EMIT toast(kit::ToastKind::Error, QStringLiteral("添加文本来源失败：") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
  setAdding(false);
}

base::Task<std::vector<base::Json>> WorkspaceSources::mindMapCandidates() {
  std::vector<base::Json> out;
  try {
    // A failing or absent local loader counts as an empty store: the cloud is asked instead.
    if (deps_.loadLocalMindMaps) out = co_await deps_.loadLocalMindMaps();
  } catch (const std::exception& e) {
    logSources(QStringLiteral("local maps: ") + QString::fromUtf8(e.what()));
  }
  // The cloud is a fallback here, not an addition: one local map is enough to leave it unread
  // until the user refreshes.
  if (!out.empty()) co_return out;
  try {
    if (deps_.loadCloudContent) {
      const std::optional<base::Json> cloud = co_await deps_.loadCloudContent();
      if (cloud && cloud->is_array())
        for (const base::Json& r : *cloud)
          if (r.is_object() && (!deps_.isValidMindMap || deps_.isValidMindMap(r))) out.push_back(r);
    }
  } catch (const std::exception& e) {
    logSources(QStringLiteral("cloud maps: ") + QString::fromUtf8(e.what()));
  }
  co_return out;
}

base::Task<std::vector<base::Json>> WorkspaceSources::refreshedCandidates(std::vector<base::Json> candidates) {
  std::optional<base::Json> cloud;
  // Not caught, unlike in mindMapCandidates, so the picker can tell a failed refresh from an empty
  // one.
  if (deps_.loadCloudContent) cloud = co_await deps_.loadCloudContent();
  const auto valid = [this](const base::Json& r) { return !deps_.isValidMindMap || deps_.isValidMindMap(r); };
  // No cloud content becomes an empty array, so the merge has nothing to replace or add.
  co_return source_adding::mergeCloudRecords(candidates, cloud.value_or(base::Json::array()), valid);
}

base::Task<> WorkspaceSources::addMindMaps(std::vector<base::Json> records) {
  setAdding(true);
  try {
    const Notebook target = co_await space();
    int count = 0;
    // Each record is moved into its ingestion and must not be read afterwards. Only those that
    // report success are counted, so two out of three gives 2 in the toast.
    for (base::Json& r : records)
      if (co_await deps_.sources->ingestMindMapNote(std::move(r), target.id)) ++count;
    std::vector<Notebook> list = co_await deps_.store->loadNotebooks();
    const Notebook* fresh = findById(list, target.id);
    const Notebook taken = fresh ? *fresh : target;
    deps_.chat->setSpaces(std::move(list), taken);
    setAdding(false);
    Q_EMIT toast(kit::ToastKind::Success, QStringLiteral("已将 %1 份思维导图添加至「%2」").arg(count).arg(taken.title));
  } catch (...) {
    setAdding(false);
    Q_EMIT toast(kit::ToastKind::Error, QStringLiteral("导入思维导图失败: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
}

}  // namespace hz::assistant
