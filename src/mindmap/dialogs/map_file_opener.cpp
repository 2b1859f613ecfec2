#include "mindmap/dialogs/map_file_opener.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "base/time.h"
#include "editing/core/document_store.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/toast_kind.h"
#include "mindmap/export/map_file_read.h"
#include "seams/core/edit_lease_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "shell/core/file_open_rules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <optional>
#include <stdexcept>

namespace hz::mindmap {

namespace {

using kit::ToastKind;

// A map file from this size on says that it is being read.
constexpr qint64 kSlowMapFileBytes = 4LL * 1024 * 1024;

void log(const QString& text) { base::logLine(QStringLiteral("[FileOpenService] ") + text); }

// The file a map was opened from: saves write the document back into it.
class OpenedFileStore : public editing::DocumentStore {
 public:
  OpenedFileStore(QString path, QString textReadAtOpen, QString fileName, engine::ui::WindowUi& ui,
                  seams::RecentFilesSeam* recent)
      : path_(std::move(path)), textReadAtOpen_(std::move(textReadAtOpen)), fileName_(std::move(fileName)), ui_(&ui),
        recent_(recent) {}

  // The page it saves, once it exists (it shows where the map went).
  std::shared_ptr<QPointer<QWidget>> page = std::make_shared<QPointer<QWidget>>();

  base::Task<std::optional<QString>> load() override { co_return textReadAtOpen_; }

  base::Task<std::optional<QString>> save(QString documentJson) override {
    const QString text = shell::composeSaveBackText(textReadAtOpen_, documentJson, base::Timestamp::now());
    if (auto error = shell::writeUserFile(path_, text)) {
      log(QStringLiteral("保存本地文件失败: ") + *error);
      co_return QStringLiteral("写入本地文件失败: ") + *error;
    }
    if (recent_) {
      try {
        base::Task<> recording = recent_->recordFileOpen(path_);
        co_await std::move(recording);
      } catch (const std::exception& e) {
        log(QStringLiteral("记录最近文件失败: ") + QString::fromUtf8(e.what()));
      }
    }
    if (*page) ui_->showToast(QStringLiteral("已保存到本地: ") + fileName_, ToastKind::Success);
    co_return std::nullopt;
  }

 private:
  QString path_;
  QString textReadAtOpen_;
  QString fileName_;
  engine::ui::WindowUi* ui_;
  seams::RecentFilesSeam* recent_;
};

void toast(engine::ui::WindowUi& ui, const QPointer<QWidget>& context, const QString& text, ToastKind kind) {
  if (context || ui.rootWidget()) ui.showToast(text, kind);
}

base::Task<> recordRecent(engine::Engine& engine, QString path) {
  auto* recent = engine.find<seams::RecentFilesSeam>();
  if (!recent) {
    log(QStringLiteral("最近文件列表不可用，未记录: ") + path);
    co_return;
  }
  co_await recent->recordFileOpen(path);
}

// A map file read, decoded and parsed on a worker, for its editor.
struct PreparedMap {
  MapFileRead file;
  std::shared_ptr<seams::MindMapReading> reading;
};

// The page of a map read ahead, built while the window's thread has nothing else to do (the
// splash page only waits), so that the map shows as soon as its opener asks for it.
struct PageAhead {
  PageAhead() { done.start(); }
  ~PageAhead() {
    // Never taken: the page goes, and with it its lease.
    delete page.data();
    if (!done.future().isFinished()) done.finish();
  }
  QPromise<void> done;                      // finished when the building has ended, page or not
  bool claimed = false;                     // the opener took over: nothing is built any more
  bool building = false;                    // the read is done and the page is being built
  QPointer<QWidget> page;
  bool backup = false;
};

// A map handed over at start-up, read while the splash page still shows.
struct ReadAhead {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  QFuture<PreparedMap> job;
  std::shared_ptr<PageAhead> page;
};
using ReadAheadSlot = std::shared_ptr<std::optional<ReadAhead>>;

QFuture<PreparedMap> startMapRead(engine::Engine& engine, const QString& path) {
  auto* editors = engine.find<seams::MindMapEditorSeam>();
  seams::MindMapEditorSeam::Reader reader = editors ? editors->reader(shell::mindMapTitleFor(path)) : seams::MindMapEditorSeam::Reader{};
  // One job of the window's files lane reads, decodes and parses: none of it holds the window.
  // The lane ends its jobs before the engine goes, so the reading never outlives the lanes
  // it spreads over.
  return engine.executor().io().run([path, reader] {
    PreparedMap out;
    // The bytes of a UTF-8 file are the reader's: it parses them instead of encoding the
    // decoded text back (a file with a byte-order mark is read from its text).
    QByteArray utf8;
    out.file = readMapFile(path, kMaxMapFileBytes, [&utf8](const QByteArray& bytes) {
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString text = decoder.decode(bytes);
      if (decoder.hasError()) return shell::decodeFileText(bytes);
      if (!bytes.startsWith("\xEF\xBB\xBF")) utf8 = bytes;
      return text;
    });
    if (!out.file.error && reader && !out.file.text.trimmed().isEmpty()) out.reading = reader(out.file.text, std::move(utf8));
    return out;
  });
}

bool sameFile(const ReadAhead& held, const QString& path, const QFileInfo& info) {
  return held.path == path && held.size == info.size() && held.modified == info.lastModified();
}

// The editor page of a read map under the document's edit lease (read-only without it), not
// yet placed anywhere; no page when no editor could be made.
struct MapPage {
  QWidget* page = nullptr;
  bool backup = false;
};

base::Task<MapPage> buildMapPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString p, PreparedMap prepared) {
  auto* editors = engine.find<seams::MindMapEditorSeam>();
  if (!editors) co_return MapPage{};
  const QString text = prepared.file.text;
  const QString fileName = shell::fileNameOf(p, QStringLiteral("思维簿工程.qmind"));
  // Read once: the page takes what was read here.
  std::shared_ptr<seams::MindMapReading> reading = prepared.reading;
  const bool backup = reading ? reading->isBackup() : shell::isBackupWrapper(text);
  const QString documentKey = QStringLiteral("file:") + QFileInfo(p).absoluteFilePath();
  // A backup opens read-only anyway; otherwise another window editing the file leaves this
  // one read-only.
  auto* lease = engine.find<seams::EditLeaseSeam>();
  std::optional<QString> leaseToken;
  if (!backup && !lease) log(QStringLiteral("编辑租约不可用，只读打开: ") + p);
  if (!backup && lease) leaseToken = co_await lease->acquireNew(documentKey);
  seams::MindMapEditorParams params;
  params.content = text;
  params.title = shell::mindMapTitleFor(p);
  params.themeColor = seams::kStandardBlue;
  params.readOnly = backup || !leaseToken;
  params.documentKey = documentKey;
  params.editLeaseToken = leaseToken;
  params.isLocalFile = true;
  params.isFavorite = false;
  params.isNewGeneratedPreview = false;
  params.reading = std::move(reading);
  // The page saving back, once it exists.
  auto store = std::make_shared<OpenedFileStore>(p, text, fileName, ui, engine.find<seams::RecentFilesSeam>());
  const std::shared_ptr<QPointer<QWidget>> pageRef = store->page;
  params.store = store;
  // The opener's caller places the page (MapPage hands it on).
  QWidget* page = editors->createEditor(std::move(params)).release();
  if (leaseToken) lease->holdWhile(page, documentKey, *leaseToken);
  if (page) *pageRef = page;
  co_return MapPage{page, backup};
}

// Builds the page of a map read ahead once its reading is done, unless its opener came first
// or the window has no root to keep the page under meanwhile.
base::Task<> buildAhead(engine::Engine& engine, engine::ui::WindowUi& ui, QString path, QFuture<PreparedMap> job,
                        std::shared_ptr<PageAhead> ahead) {
  struct Done {
    std::shared_ptr<PageAhead> ahead;
    ~Done() {
      ahead->building = false;
      if (!ahead->done.future().isFinished()) ahead->done.finish();
    }
  } done{ahead};
  const PreparedMap prepared = co_await base::waitFor(std::move(job));
  // Only what opens without a word: a failed or empty read is left to the opener to tell.
  if (ahead->claimed || prepared.file.error || prepared.file.text.trimmed().isEmpty()) co_return;
  QPointer<QWidget> root = ui.rootWidget();
  if (!root) co_return;
  ahead->building = true;
  const MapPage built = co_await buildMapPage(engine, ui, path, prepared);
  QWidget* page = built.page;
  if (!page) co_return;
  if (!root) {
    delete page;
    co_return;
  }
  // Kept hidden under the window's root, so that it goes with the window's pages, before the
  // services it uses.
  page->setParent(root);
  page->hide();
  ui.prepareOffscreen(page);
  ahead->page = page;
  ahead->backup = built.backup;
}

void readAhead(engine::Engine& engine, engine::ui::WindowUi& ui, const ReadAheadSlot& slot, const QString& path) {
  const QFileInfo info(path);
  if (*slot && sameFile(**slot, path, info)) return;
  slot->reset();
  if (!info.isFile() || info.size() > kMaxMapFileBytes) return;
  auto page = std::make_shared<PageAhead>();
  QFuture<PreparedMap> job = startMapRead(engine, path);
  *slot = ReadAhead{path, info.size(), info.lastModified(), job, page};
  engine.spawn(buildAhead(engine, ui, path, job, page));
}

base::Task<bool> openMapFile(engine::Engine& engine, engine::ui::WindowUi& ui, ReadAheadSlot ahead,
                             engine::ui::DocumentOpenRequest request) {
  const QString p = request.path;
  const QPointer<engine::ui::Navigator> window = request.navigator;
  const QPointer<QWidget> context = request.context;
  // Read on a worker, with a word to the user for a file that takes a moment (unless it was
  // read ahead already); a map above the size limit is refused before it is read.
  const QFileInfo info(p);
  const qint64 size = info.size();
  QFuture<PreparedMap> job;
  std::shared_ptr<PageAhead> built;
  if (*ahead && sameFile(**ahead, p, info)) {
    job = (*ahead)->job;
    built = (*ahead)->page;
  }
  ahead->reset();
  if (built) {
    built->claimed = true;
    if (built->building) co_await base::waitFor(built->done.future());
    if (!window) co_return false;
  }
  QPointer<QWidget> page = built ? built->page : QPointer<QWidget>();
  bool backup = built && built->backup;
  if (built) built->page = nullptr;
  if (page) {
    co_await recordRecent(engine, p);
    if (!window || !page) {
      delete page.data();
      co_return false;
    }
  } else {
    if (!job.isValid()) job = startMapRead(engine, p);
    if (size > kSlowMapFileBytes && size <= kMaxMapFileBytes && !job.isFinished()) {
      toast(ui, context, QStringLiteral("正在读取导图…"), ToastKind::Normal);
    }
    const PreparedMap prepared = co_await base::waitFor(std::move(job));
    if (!window) co_return false;
    const MapFileRead& file = prepared.file;
    if (file.error) {
      log(QStringLiteral("读取文件失败: ") + p + QStringLiteral(" (") + *file.error + QLatin1Char(')'));
      toast(ui, context, *file.error, ToastKind::Error);
      co_return false;
    }
    if (file.text.trimmed().isEmpty()) {
      log(QStringLiteral("文件为空: ") + p);
      co_return false;
    }
    if (!engine.find<seams::MindMapEditorSeam>()) {
      log(QStringLiteral("思维导图编辑器不可用: ") + p);
      co_return false;
    }
    co_await recordRecent(engine, p);
    if (!window) co_return false;
    const MapPage made = co_await buildMapPage(engine, ui, p, prepared);
    page = made.page;
    backup = made.backup;
    if (!window) {
      delete page.data();
      co_return false;
    }
    if (!page) {
      log(QStringLiteral("思维导图编辑器未能打开: ") + p);
      co_return false;
    }
  }
  window->push(page);
  const QString message = backup ? QStringLiteral("已打开备份预览，可另存为副本后编辑")
                                 : QStringLiteral("已打开思维簿: ") + shell::mindMapTitleFor(p);
  QTimer::singleShot(0, window.data(), [ui = &ui, context, message]() { toast(*ui, context, message, ToastKind::Success); });
  co_return true;
}

}  // namespace

base::Task<std::unique_ptr<QWidget>> openMapFilePage(engine::Engine& engine, engine::ui::WindowUi& ui, QString path) {
  const PreparedMap prepared = co_await base::waitFor(startMapRead(engine, path));
  const MapFileRead& file = prepared.file;
  if (file.error) {
    log(QStringLiteral("读取文件失败: ") + path + QStringLiteral(" (") + *file.error + QLatin1Char(')'));
    throw std::runtime_error(file.error->toStdString());
  }
  if (file.text.trimmed().isEmpty()) {
    log(QStringLiteral("文件为空: ") + path);
    throw std::runtime_error(QStringLiteral("文件为空").toStdString());
  }
  if (!engine.find<seams::MindMapEditorSeam>()) {
    log(QStringLiteral("思维导图编辑器不可用: ") + path);
    throw std::runtime_error(QStringLiteral("思维导图编辑器不可用").toStdString());
  }
  co_await recordRecent(engine, path);
  const MapPage made = co_await buildMapPage(engine, ui, path, prepared);
  std::unique_ptr<QWidget> page(made.page);
  if (!page) throw std::runtime_error(QStringLiteral("思维导图编辑器未能打开").toStdString());
  const QString message = made.backup ? QStringLiteral("已打开备份预览，可另存为副本后编辑")
                                      : QStringLiteral("已打开思维簿: ") + shell::mindMapTitleFor(path);
  // Told once the page is placed (its taker shows it at once).
  QTimer::singleShot(0, page.get(), [ui = &ui, message]() { ui->showToast(message, ToastKind::Success); });
  co_return page;
}

void registerMapFileTypes(engine::Engine& engine, engine::ui::WindowUi& ui) {
  if (!engine.services().isProvided<engine::ui::DocumentTypeRegistry>()) {
    base::logLine(QStringLiteral("[MindMap] 文件类型表不可用，未登记导图文件"));
    return;
  }
  auto& types = engine.get<engine::ui::DocumentTypeRegistry>();
  engine::ui::DocumentType maps;
  maps.name = QStringLiteral("思维导图编辑器");
  maps.extensions = {QStringLiteral(".qmind"), QStringLiteral(".json")};
  auto ahead = std::make_shared<std::optional<ReadAhead>>();
  maps.open = [e = &engine, u = &ui, ahead](engine::ui::DocumentOpenRequest request) {
    return openMapFile(*e, *u, ahead, std::move(request));
  };
  maps.readAhead = [e = &engine, u = &ui, ahead](const QString& path) { readAhead(*e, *u, ahead, path); };
  maps.dropReadAhead = [ahead]() { ahead->reset(); };
  // Any other file is tried as a map: the reader tells what it cannot read.
  types.setFallback(maps);
  types.add(std::move(maps));
}

}  // namespace hz::mindmap
