#include "pdf/page_editor/pdf_page_editor_page.h"

#include "base/async_scope.h"
#include "base/await.h"
#include "base/log.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/view/pdf_export_controller.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "pdf/page_editor/pdf_page_editor_states.h"
#include "pdf/page_editor/pdf_page_editor_note_toolbar.h"
#include "pdf/page_editor/pdf_page_editor_pencil.h"
#include "pdf/view/pdf_page_jump.h"
#include "pdf/view/pdf_ribbon_parts.h"
#include "platform/preference_store.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

QToolButton* barButton(const QString& glyph, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(34, 34);
  b->setObjectName(QLatin1String(name));
  return b;
}

constexpr int kPan = 0, kPen = 1, kHighlighter = 2, kEraser = 3, kMask = 4;

EditorToolMode toolOf(int t) { return static_cast<EditorToolMode>(t); }

}  // namespace

PdfPageEditorPage::PdfPageEditorPage(Deps deps, QWidget* parent)
    : QWidget(parent), d_(std::move(deps)), scope_(std::make_unique<base::AsyncScope>()) {
  setObjectName(QStringLiteral("pdfPageEditorPage"));
  doc_ = std::make_unique<PdfPageEditorDocument>(d_.itemId, *d_.store, d_.saveDelayMs);
  tiles_ = std::make_unique<PdfTileRenderer>(d_.renderLane ? *d_.renderLane : d_.store->lane());
  doc_->notesSaved = d_.indexNotes;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  buildTopBar(bar);
  column->addWidget(bar);
  column->addWidget(kit::thinDivider(this));
  buildCommands();
  canvas_ = new PdfPageEditorCanvas(*doc_, *tiles_, this);
  canvas_->undoHint = [this](const QString& form) { return undoHint(form); };
  ribbon_ = new PdfPageEditorRibbon(*this);
  column->addWidget(ribbon_);
  loadingView_ = new PdfEditorLoadingView(this);
  column->addWidget(loadingView_, 1);
  errorView_ = new PdfEditorErrorView(this);
  errorView_->hide();
  column->addWidget(errorView_, 1);
  canvas_->hide();
  column->addWidget(canvas_, 1);
  canvas_->noteEditor()->installEventFilter(this);
  new PdfPageEditorNoteToolbar(*canvas_, *commands_, d_.prefs);
  new PdfPageEditorPencil(*this, *canvas_, *commands_, d_.pencil, d_.clockMs, [this](int tab) { ribbon_->showTab(tab); });
  canvas_->installEventFilter(this);

  connect(errorView_, &PdfEditorErrorView::retry, this, [this] { commands_->run(commandRetry()); });
  connect(errorView_, &PdfEditorErrorView::redownload, this, [this] { commands_->run(commandRedownload()); });
  connect(doc_.get(), &PdfPageEditorDocument::stateChanged, this, &PdfPageEditorPage::refresh);
  connect(doc_.get(), &PdfPageEditorDocument::annotationsChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::viewChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::message, this, [this](const QString& m) { say(m); });
  connect(tiles_.get(), &PdfTileRenderer::opened, this, &PdfPageEditorPage::opened);
  nav_ = new PdfEditorPageNavigation(this);
  nav_->hide();
  connect(nav_, &PdfEditorPageNavigation::previous, this, [this] { commands_->run(commandPreviousPage()); });
  connect(nav_, &PdfEditorPageNavigation::next, this, [this] { commands_->run(commandNextPage()); });
  connect(nav_, &PdfEditorPageNavigation::jump, this, [this] { commands_->run(commandJump()); });
  kit::onThemeChange(this, [this] { applyTheme(); });
  showKeyHints();
  hintListener_ = commands_->registry().onChanged([this] { showKeyHints(); });
  loadWidths();
  initPdfAndAnnotations(false);
}

QString PdfPageEditorPage::undoHint(const QString& form) const { return keyHint(commands_.get(), commandUndo(), form); }

QString PdfPageEditorPage::ribbonKeys() const {
  if (!commands_) return {};
  QStringList keys;
  for (const QString& id : {commandUndo(), commandZoomIn(), commandZoomOut(), commandZoomReset()})
    keys << commands_->shortcutText(id);
  return keys.join(QLatin1Char(' '));
}

void PdfPageEditorPage::showKeyHints() {
  const auto tip = [this](QToolButton* b, const QString& text, const QString& id) { tipWithKey(*commands_, b, text, id); };
  tip(undo_, QStringLiteral("撤销"), commandUndo());
  tip(redo_, QStringLiteral("重做"), commandRedo());
  tip(save_, QStringLiteral("立即保存批注与遮挡并同步至云端"), commandSave());
  // The ribbon names keys too; it is built again when its state (the keys with it) changed.
  if (!ribbonState_.isEmpty() && !ribbonState_.endsWith(QLatin1Char('|') + ribbonKeys())) refresh();
}

void PdfPageEditorPage::initPdfAndAnnotations(bool forceRedownload) {
  loading_ = true;
  error_.clear();
  progress_ = 0;  // each attempt starts from nothing
  loadingView_->setProgress(0);
  refresh();
  scope_->spawn(runInit(forceRedownload), this);
}

base::Task<> PdfPageEditorPage::runInit(bool forceRedownload) {
  // The given (or last prepared) file, unless a fresh download is asked for; it counts only
  // when it opens for reading.
  const QString candidate = forceRedownload ? QString() : (file_.isEmpty() ? d_.pdfFilePath : file_);
  QString file;
  if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
    QFile probe(candidate);
    if (probe.open(QIODevice::ReadOnly)) file = candidate;
    else
      base::logLine(QStringLiteral("[ValuablePdfEditor] 初始文件存在但操作系统权限拒绝或不可读: ") + probe.errorString());
  }
  if (file.isEmpty() && d_.prepareFile) {
    QPointer<PdfPageEditorPage> self(this);
    std::function<void(qint64, qint64)> onProgress = [self](qint64 received, qint64 total) {
      if (!self || total <= 0) return;
      self->progress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
      self->loadingView_->setProgress(self->progress_);
    };
    std::optional<QString> prepared;
    QString failure;
    try {
      base::Task<std::optional<QString>> preparing = d_.prepareFile(forceRedownload, onProgress);
      prepared = co_await std::move(preparing);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
      if (failure.isEmpty()) failure = QStringLiteral("未知错误");
    }
    if (!failure.isEmpty()) {
      loading_ = false;
      error_ = QStringLiteral("加载大表失败: ") + failure;
      refresh();
      co_return;
    }
    if (prepared) file = *prepared;
  }
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    loading_ = false;
    error_ = QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。");
    refresh();
    co_return;
  }
  // The bytes the export hands on, read off the window's thread.
  auto readAll = [file] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  QFuture<QByteArray> reading = d_.store->lane().run(readAll);
  QByteArray bytes = co_await base::waitFor(std::move(reading));
  file_ = file;
  pdfBytes_ = std::move(bytes);
  tiles_->open(file);
}

void PdfPageEditorPage::opened(QList<QSizeF> sizes, QString error) {
  loading_ = false;
  if (sizes.isEmpty()) {
    error_ = QStringLiteral("加载大表失败: ") + error;
    refresh();
    return;
  }
  sizes_ = sizes;
  // A second load (after a retry) keeps what is already being edited.
  if (!annotationsLoaded_) {
    doc_->load();
    annotationsLoaded_ = true;
    for (const PdfImageItem& i : doc_->annotations().images) knownPictures_ << i.localPath;
  }
  doc_->setPageNumber(1);
  tiles_->setPage(0, sizes_[0]);
  canvas_->setPageSize(sizes_[0]);
  refresh();
  scope_->spawn([](PdfPageEditorPage* self) -> base::Task<> {
    base::Task<bool> checking = self->doc_->takeNewerCloudCopy();
    co_await std::move(checking);
  }(this), this);
}

PdfPageEditorPage::~PdfPageEditorPage() {
  if (commands_ && commands_->registryAlive()) commands_->registry().removeListener(hintListener_);
  scope_->close();
  canvas_->commitActiveNote();
  doc_->flushOnExit();
  removeUnusedPictures();
}

int PdfPageEditorPage::currentPage() const { return doc_->pageNumber(); }

void PdfPageEditorPage::buildTopBar(QWidget* bar) {
  bar->setFixedHeight(46);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  auto* back = barButton(QStringLiteral("←"), QStringLiteral("返回学科大表矩阵"), "pdfEditorBack", bar);
  connect(back, &QToolButton::clicked, this, [this] { commands_->run(commandBack()); });
  row->addWidget(back);
  badge_ = new QLabel(d_.subject, bar);
  badge_->setObjectName(QStringLiteral("pdfEditorSubject"));
  badge_->setContentsMargins(8, 3, 8, 3);
  badge_->setVisible(!d_.subject.isEmpty());
  row->addWidget(badge_);
  title_ = new kit::AdaptiveTitleText(d_.title, 14.5, QFont::Bold, 2, 0.8, bar);
  title_->setObjectName(QStringLiteral("pdfEditorTitle"));
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  pageChip_ = new QPushButton(bar);
  pageChip_->setObjectName(QStringLiteral("pdfEditorPageChip"));
  pageChip_->setFlat(true);
  pageChip_->setToolTip(QStringLiteral("跳转页面"));
  connect(pageChip_, &QPushButton::clicked, this, [this] { commands_->run(commandJump()); });
  row->addWidget(pageChip_);
  undo_ = barButton(QStringLiteral("↶"), QStringLiteral("撤销"), "pdfEditorUndo", bar);
  connect(undo_, &QToolButton::clicked, this, [this] { commands_->run(commandUndo()); });
  row->addWidget(undo_);
  redo_ = barButton(QStringLiteral("↷"), QStringLiteral("重做"), "pdfEditorRedo", bar);
  connect(redo_, &QToolButton::clicked, this, [this] { commands_->run(commandRedo()); });
  row->addWidget(redo_);
  save_ = barButton(QStringLiteral("💾"), QStringLiteral("立即保存批注与遮挡并同步至云端"), "pdfEditorSave", bar);
  connect(save_, &QToolButton::clicked, this, [this] { commands_->run(commandSave()); });
  row->addWidget(save_);
  export_ = new QPushButton(QStringLiteral("📄 导出"), bar);
  export_->setObjectName(QStringLiteral("pdfEditorExport"));
  export_->setToolTip(QStringLiteral("导出带专属水印的 PDF"));
  connect(export_, &QPushButton::clicked, this, [this] { commands_->run(commandExport()); });
  row->addWidget(export_);
  switchView_ = barButton(QStringLiteral("📜"), QStringLiteral("切换为垂直连续平滑滚动模式（各自保存批注）"), "pdfEditorSwitchView", bar);
  connect(switchView_, &QToolButton::clicked, this, [this] { commands_->run(commandSwitchView()); });
  row->addWidget(switchView_);
}

QList<std::pair<double, QString>> PdfPageEditorPage::widthChoices(bool highlighter) {
  if (highlighter)
    return {{1.0, QStringLiteral("1.0 毫米 (细高亮 24px)")}, {2.0, QStringLiteral("2.0 毫米 (标准覆盖 38px)")},
            {3.0, QStringLiteral("3.0 毫米 (加宽覆盖 52px)")}, {4.0, QStringLiteral("4.0 毫米 (特宽涂抹 68px)")},
            {5.0, QStringLiteral("5.0 毫米 (超宽遮罩 84px)")}};
  return {{0.25, QStringLiteral("0.25 毫米 (超细 1.5px)")}, {0.35, QStringLiteral("0.35 毫米 (精致 2.5px)")},
          {0.5, QStringLiteral("0.5 毫米 (标准硬笔 4px)")}, {0.7, QStringLiteral("0.7 毫米 (突出笔触 6px)")},
          {1.0, QStringLiteral("1.0 毫米 (签字粗笔 8.5px)")}};
}

void PdfPageEditorPage::loadWidths() {
  if (!d_.prefs) return;
  // A missing, zero, negative or unreadable value keeps the default.
  if (const auto pen = d_.prefs->getDouble(QString::fromLatin1(kPenWidthKey)); pen && *pen > 0) canvas_->penWidthMm = *pen;
  if (const auto hl = d_.prefs->getDouble(QString::fromLatin1(kHighlighterWidthKey)); hl && *hl > 0) canvas_->highlighterWidthMm = *hl;
}

void PdfPageEditorPage::setStrokeWidth(double mm) { setStrokeWidthFor(canvas_->tool() == EditorToolMode::highlighter, mm); }

void PdfPageEditorPage::setInkColor(Argb color) {
  canvas_->setInkColor(color);
  refresh();
}

void PdfPageEditorPage::setMaskColor(Argb color) {
  canvas_->maskColor = color;
  say(QStringLiteral("已设置遮挡填充色"));
  refresh();
}

void PdfPageEditorPage::setStrokeWidthFor(bool highlighter, double mm) {
  if (highlighter) canvas_->highlighterWidthMm = mm;
  else canvas_->penWidthMm = mm;
  setTool(highlighter ? kHighlighter : kPen);
  if (d_.prefs) d_.prefs->setDouble(QString::fromLatin1(highlighter ? kHighlighterWidthKey : kPenWidthKey), mm);
  refresh();
}

bool PdfPageEditorPage::allMasksRevealed() const {
  const auto& masks = doc_->annotations().masks;
  return !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
}

void PdfPageEditorPage::showPageJumpDialog() {
  const int count = pageCount();
  if (count < 2) return;
  const int current = currentPage();
  QPointer<PdfPageEditorPage> self(this);
  openPdfPageJumpDialog(this, current, count, QStringLiteral("pdfEditorJumpDialog"), [self](int page) {
    if (self) self->goToPage(page);
  });
}

void PdfPageEditorPage::buildCommands() {
  engine::CommandRegistry& registry = engine::windowRegistry(d_.commands, "PdfPageEditorPage");
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("pdf_page_editor"));
  auto add = [this](QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                    std::function<bool()> enabled = {}, std::function<bool()> checked = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.shortcuts = std::move(keys);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    c.checked = std::move(checked);
    commands_->add(std::move(c));
  };
  const auto ready = [this] { return !loading_ && error_.isEmpty(); };
  const auto paged = [this] { return pageCount() > 1; };
  add(commandUndo(), QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] {
    canvas_->commitActiveNote();
    if (doc_->undo()) say(QStringLiteral("已撤销"));
    else say(QStringLiteral("暂无可撤销的操作"), false, true);
  });
  add(commandRedo(), QStringLiteral("重做"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] {
    canvas_->commitActiveNote();
    if (doc_->redo()) say(QStringLiteral("已重做"));
    else say(QStringLiteral("暂无可重做的操作"), false, true);
  });
  add(commandSave(), QStringLiteral("保存批注"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { save(); }, ready);
  add(commandBack(), QStringLiteral("返回"), {}, [this] { leave(); });
  add(commandZoomIn(), QStringLiteral("放大"), {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      [this] { canvas_->zoomTo(canvas_->scale() * 1.25); });
  add(commandZoomOut(), QStringLiteral("缩小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      [this] { canvas_->zoomTo(canvas_->scale() / 1.25); });
  add(commandZoomReset(), QStringLiteral("适应屏幕"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->fitToWidth(); });
  auto tool = [&](QString id, QString label, Qt::Key key, int t) {
    add(std::move(id), std::move(label), {QKeySequence(key)}, [this, t] { setTool(t); }, {},
        [this, t] { return canvas_->tool() == toolOf(t); });
  };
  tool(commandPan(), QStringLiteral("浏览平移"), Qt::Key_V, kPan);
  tool(commandPen(), QStringLiteral("钢笔画笔"), Qt::Key_P, kPen);
  tool(commandHighlighter(), QStringLiteral("荧光笔"), Qt::Key_H, kHighlighter);
  add(commandEraser(), QStringLiteral("橡皮擦"), {QKeySequence(Qt::Key_E)}, [this] { toggleEraser(); }, {},
      [this] { return canvas_->tool() == EditorToolMode::eraser; });
  add(commandMask(), QStringLiteral("矩形遮挡"), {QKeySequence(Qt::Key_M)}, [this] {
    setTool(kMask);
    ribbon_->showTab(2);
    say(QStringLiteral("已开启遮挡学习模式，按住拖动即可形成遮挡"));
  }, {}, [this] { return canvas_->tool() == EditorToolMode::mask; });
  add(commandPreviousPage(), QStringLiteral("上一页"), {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)},
      [this] { goToPage(currentPage() - 1); }, paged);
  add(commandNextPage(), QStringLiteral("下一页"), {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)},
      [this] { goToPage(currentPage() + 1); }, paged);
  add(commandInsertImage(), QStringLiteral("插入图片"), {}, [this] {
    canvas_->commitActiveNote();
    const QString file = d_.pickImage ? d_.pickImage(this)
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    if (!file.isEmpty()) insertImage(file);
  }, ready);
  // Each clearing command acts on the page it names.
  add(commandClearStrokes(), QStringLiteral("清空笔画"), {}, [this] {
    if (doc_->clearPageStrokes()) say(QStringLiteral("已清空笔画") + undoHint(QStringLiteral(" (可按 %1 撤销)")));
  }, [this] { return !doc_->currentStrokes().empty(); });
  add(commandClearMasks(), QStringLiteral("清空遮挡"), {}, [this] {
    if (doc_->clearPageMasks()) say(QStringLiteral("已清空当前页遮挡矩形") + undoHint(QStringLiteral(" (可按 %1 撤销)")));
  }, [this] { return !doc_->currentMasks().empty(); });
  for (int i = 0; i < 5; ++i) {
    const Argb ink = kRibbonInkPresets[i].color;
    add(commandInkColor(i), QString::fromUtf8(kRibbonInkPresets[i].tooltip), {}, [this, ink] { setInkColor(ink); }, {},
        [this, ink] { return canvas_->inkColor == ink; });
    const Argb mask = kRibbonMaskPresets[i].color;
    add(commandMaskColor(i), QString::fromUtf8(kRibbonMaskPresets[i].tooltip), {}, [this, mask] { setMaskColor(mask); }, {}, [this, mask] { return canvas_->maskColor == mask; });
  }
  add(commandEraserMode(), QStringLiteral("橡皮擦模式"), {}, [this] {
    canvas_->eraserCuts = !canvas_->eraserCuts;
    if (canvas_->tool() != EditorToolMode::eraser) setTool(kEraser);
  });
  add(commandEraserSize(), QStringLiteral("橡皮擦尺寸"), {}, [this] {
    // 8, 16, 28 and round again; a chosen size erases by cutting.
    const double r = canvas_->eraserRadius;
    canvas_->eraserRadius = r < 12 ? 16 : (r < 22 ? 28 : 8);
    canvas_->eraserCuts = true;
    if (canvas_->tool() != EditorToolMode::eraser) setTool(kEraser);
  });
  add(commandToggleMasks(), QStringLiteral("揭开对答案"), {}, [this] {
    // Some covered: reveal every mask of the document; all revealed: cover them again.
    const bool reveal = !allMasksRevealed();
    for (PdfMaskRect& m : doc_->edit().masks) m.isRevealed = reveal;
    doc_->commit();
  }, [this] { return !doc_->annotations().masks.empty(); });
  add(commandJump(), QStringLiteral("跳转页面"), {}, [this] { showPageJumpDialog(); }, paged);
  const auto editingNote = [this] { return canvas_->activeNoteId().has_value(); };
  add(commandNoteBigger(), QStringLiteral("批注字号加大"), {}, [this] { canvas_->setNoteFontSize(canvas_->noteFontSize + 2); }, editingNote);
  add(commandNoteSmaller(), QStringLiteral("批注字号减小"), {}, [this] { canvas_->setNoteFontSize(canvas_->noteFontSize - 2); }, editingNote);
  add(commandSwitchView(), QStringLiteral("连续滚动模式"), {}, [this] {
    // This page's annotations are written first, in the store's own time; the reader keeps its own.
    canvas_->commitActiveNote();
    doc_->flushOnExit();
    if (d_.switchToReader) d_.switchToReader(file_);
  }, [this, ready, paged] { return ready() && paged() && d_.switchToReader != nullptr; });
  add(commandExport(), QStringLiteral("导出"), {}, [this] { exportPdfDirectly(); }, ready);
  add(commandRetry(), QStringLiteral("重新尝试"), {}, [this] { initPdfAndAnnotations(false); }, [this] { return !loading_; });
  add(commandRedownload(), QStringLiteral("重新从云端下载"), {}, [this] { initPdfAndAnnotations(true); },
      [this] { return !loading_; });
  add(commandClearPage(), QStringLiteral("清空本页"), {}, [this] {
    canvas_->commitActiveNote();
    canvas_->selectImage(std::nullopt);
    doc_->clearPage();
    say(QStringLiteral("已清除当前页批注与图片") + undoHint(QStringLiteral(" (可按 %1 撤销)")));
  }, ready);
}

void PdfPageEditorPage::setTool(int t) {
  canvas_->setTool(toolOf(t));
  refresh();
}

void PdfPageEditorPage::armTool(int t) {
  canvas_->setTool(toolOf(t), OpenNote::keep);
  refresh();
}

void PdfPageEditorPage::toggleEraser() {
  if (canvas_->tool() == EditorToolMode::eraser) {
    setTool(toolBeforeEraser_);
    say(QStringLiteral("已切回画笔模式"));
  } else {
    toolBeforeEraser_ = static_cast<int>(canvas_->tool());
    setTool(kEraser);
    say(QStringLiteral("已开启橡皮擦模式 (快捷键 E)"));
  }
}

void PdfPageEditorPage::goToPage(int page) {
  if (page < 1 || page > pageCount() || page == currentPage()) return;
  canvas_->commitActiveNote();
  // The old page's tiles go before the new page is drawn.
  tiles_->setPage(page - 1, sizes_[page - 1]);
  doc_->setPageNumber(page);
  canvas_->setPageSize(sizes_[page - 1]);
  refresh();
}

bool PdfPageEditorPage::insertImage(const QString& file) {
  QImageReader reader(file);
  const QSize natural = reader.size();
  if (!natural.isValid() || QFileInfo(file).size() == 0) {
    say(QStringLiteral("插入图片失败: ") + (reader.errorString().isEmpty() ? QStringLiteral("无法读取图片") : reader.errorString()), true);
    return false;
  }
  const double w0 = natural.width(), h0 = natural.height();
  const double width = (w0 > 60 && w0 < 280) ? w0 : 280;
  const double height = width * (w0 > 0 && h0 > 0 ? h0 / w0 : 0.75);
  const QSizeF page = canvas_->pageSize();
  const QPointF centre = canvas_->toPage(QPointF(canvas_->width() / 2.0, canvas_->height() / 2.0));
  PdfImageItem image;
  image.id = QStringLiteral("img_%1_%2").arg(base::Timestamp::now().millis()).arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
  image.pageNumber = currentPage();
  image.width = width;
  image.height = height;
  image.x = std::clamp(centre.x() - width / 2, 0.0, std::max(0.0, page.width() - width));
  image.y = std::clamp(centre.y() - height / 2, 0.0, std::max(0.0, page.height() - height));
  QString ext = QFileInfo(file).suffix();
  if (ext.isEmpty()) ext = QStringLiteral("jpg");
  const QString target = QDir(d_.picturesFolder).filePath(image.id + QStringLiteral(".") + ext);
  if (!QDir().mkpath(d_.picturesFolder) || !QFile::copy(file, target)) {
    say(QStringLiteral("插入图片失败: 无法复制图片"), true);
    return false;
  }
  image.localPath = target;
  knownPictures_ << target;
  doc_->edit().images.push_back(image);
  doc_->commit();
  canvas_->selectImage(image.id);
  say(QStringLiteral("图片已插入，可拖动位置与缩放大小"));
  if (d_.uploadPicture) {
    canvas_->uploading.insert(image.id);
    scope_->spawn([](PdfPageEditorPage* self, QString id, QString path) -> base::Task<> {
      base::Task<std::optional<QString>> sending = self->d_.uploadPicture(path);
      const std::optional<QString> url = co_await std::move(sending);
      self->canvas_->uploading.remove(id);
      if (url) self->doc_->setImageCloudUrl(id, *url);
      self->canvas_->update();
    }(this, image.id, target), this);
  }
  return true;
}

void PdfPageEditorPage::removeUnusedPictures() {
  // A copied picture whose annotation is gone for good (no undo can bring it back once the
  // page has closed) leaves the pictures folder with it.
  const QString folder = QDir(d_.picturesFolder).absolutePath();
  if (d_.picturesFolder.isEmpty()) return;
  QSet<QString> used;
  for (const PdfImageItem& i : doc_->annotations().images) used.insert(QFileInfo(i.localPath).absoluteFilePath());
  for (const QString& path : knownPictures_) {
    const QFileInfo info(path);
    if (info.absolutePath() != folder || used.contains(info.absoluteFilePath())) continue;
    QFile::remove(info.absoluteFilePath());
  }
}

void PdfPageEditorPage::save() {
  canvas_->commitActiveNote();
  scope_->spawn([](PdfPageEditorPage* self) -> base::Task<> {
    base::Task<PdfPageEditorDocument::SaveOutcome> saving = self->doc_->saveNow(true);
    const PdfPageEditorDocument::SaveOutcome outcome = co_await std::move(saving);
    self->say(outcome.message, !outcome.saved);
  }(this), this);
}

void PdfPageEditorPage::leave() {
  canvas_->commitActiveNote();
  doc_->flushOnExit();
  if (d_.close) d_.close();
}

void PdfPageEditorPage::say(const QString& text, bool warning, bool info) {
  lastMessage_ = text;
  if (warning) kit::AppToast::showWarning(this, text);
  else if (info) kit::AppToast::showInfo(this, text);
  else kit::AppToast::showSuccess(this, text);
}

void PdfPageEditorPage::exportPdfDirectly() {
  if (pdfBytes_.isEmpty()) {
    say(QStringLiteral("文档数据准备中，请稍候..."), true);
    return;
  }
  PdfExportController::Deps deps;
  deps.lane = &d_.store->lane();
  deps.agreements = d_.agreements;
  deps.userId = d_.userId;
  deps.accountNumber = d_.accountNumber;
  deps.pickSavePath = d_.pickExportPath;
  QPointer<PdfPageEditorPage> self(this);
  deps.shown = [self](const QString& text, int) {
    if (self) self->lastMessage_ = text;
  };
  // The PDF as it was read: the editor's own marks stay out of the export.
  const QByteArray bytes = pdfBytes_;
  PdfExportController::BytesProvider provide = [bytes](PdfExportAgreement) -> base::Task<QByteArray> { co_return bytes; };
  scope_->spawn([](PdfPageEditorPage* page, PdfExportController::Deps deps, PdfExportController::BytesProvider provide) -> base::Task<> {
    base::Task<PdfExportController::Outcome> exporting = PdfExportController::handleExportPdf(
        QPointer<QWidget>(page), std::move(deps), page->d_.itemId, page->d_.title, std::move(provide));
    const PdfExportController::Outcome outcome = co_await std::move(exporting);
    if (outcome.written) page->lastExportPath_ = outcome.path;
  }(this, std::move(deps), std::move(provide)), this);
}

void PdfPageEditorPage::placeNavigation() {
  if (!nav_ || !nav_->isVisible()) return;
  const QRect area = canvas_->geometry();
  const QSize size = nav_->sizeHint();
  nav_->setGeometry(area.left() + (area.width() - size.width()) / 2, area.top() + area.height() - 16 - size.height(), size.width(),
                    size.height());
  nav_->raise();
}

void PdfPageEditorPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeNavigation();
}

void PdfPageEditorPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  commands_->activate();
}

void PdfPageEditorPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

void PdfPageEditorPage::keyPressEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) {
    e->accept();
    return;
  }
  // A disabled command's key is still the editor's; the page shows what the command changed.
  engine::KeyStep step;
  step.handOnDisabled = false;
  step.after = [this] { refresh(); };
  if (commands_->takeKey(e, step)) return;
  QWidget::keyPressEvent(e);
}

bool PdfPageEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Typing in a note is never taken over by the editor's keys.
  if (event->type() == QEvent::ShortcutOverride && watched == canvas_->noteEditor()) event->accept();
  // The page pill follows the page's area.
  if (watched == canvas_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeNavigation();
  return QWidget::eventFilter(watched, event);
}

void PdfPageEditorPage::refresh() {
  const bool ready = !loading_ && error_.isEmpty();
  loadingView_->setVisible(loading_);
  errorView_->setVisible(!loading_ && !error_.isEmpty());
  errorView_->setMessage(error_);
  canvas_->setVisible(ready);
  // No ribbon while loading or after a failure.
  ribbon_->setVisible(ready);
  pageChip_->setVisible(pageCount() > 1);
  // The page pill over the bottom of the page, for more than one page.
  nav_->setVisible(ready && pageCount() > 1);
  nav_->setPage(currentPage(), pageCount());
  placeNavigation();
  pageChip_->setText(QStringLiteral("📖 %1 / %2").arg(currentPage()).arg(pageCount()));
  for (QToolButton* b : {undo_, redo_, save_}) b->setVisible(ready);
  export_->setVisible(ready);
  switchView_->setVisible(ready && pageCount() > 1 && d_.switchToReader);
  undo_->setEnabled(doc_->canUndo());
  redo_->setEnabled(doc_->canRedo());
  save_->setEnabled(!doc_->isSaving());
  // The ribbon is built again only when something it shows changed (not on every pan).
  const QString state = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(static_cast<int>(canvas_->tool()))
                            .arg(canvas_->inkColor)
                            .arg(canvas_->maskColor)
                            .arg(canvas_->penWidthMm)
                            .arg(canvas_->highlighterWidthMm)
                            .arg(canvas_->eraserCuts)
                            .arg(canvas_->eraserRadius)
                            .arg(ribbon_->tabIndex())
                            .arg(currentPage()) +
                        QStringLiteral("|%1|%2|%3|%4|%5")
                            .arg(doc_->canUndo())
                            .arg(doc_->currentStrokes().empty())
                            .arg(doc_->annotations().masks.empty())
                            .arg(doc_->currentMasks().empty())
                            .arg(allMasksRevealed()) +
                        QLatin1Char('|') + ribbonKeys();
  if (state != ribbonState_) {
    ribbonState_ = state;
    ribbon_->rebuild();
  }
  commands_->notifyChanged();
}

void PdfPageEditorPage::applyTheme() {
  const kit::KitStyle style = kit::styleFor(this);
  const bool dark = style.colors.dark;
  const QColor page = dark ? QColor(0xFF0F172A) : QColor(0xFFF1F5F9);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, page);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(role, style.colors.pageText);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, style.colors.pageTextFaint);
  pal.setColor(QPalette::Highlight, style.colors.primary);
  setPalette(pal);
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(badge_)})
    kit::setTextColor(w, style.colors.pageText);
  canvas_->update();
}

}  // namespace hz::pdf
