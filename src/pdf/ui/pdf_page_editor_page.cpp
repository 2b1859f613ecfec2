#include "pdf/ui/pdf_page_editor_page.h"

#include "base/async_scope.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/widget_style.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/ui/pdf_page_editor_canvas.h"
#include "pdf/ui/pdf_tile_renderer.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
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
  tiles_ = std::make_unique<PdfTileRenderer>();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  buildTopBar(bar);
  column->addWidget(bar);
  column->addWidget(kit::thinDivider(this));
  buildCommands();
  auto* tools = new QWidget(this);
  buildToolRow(tools);
  column->addWidget(tools);
  column->addWidget(kit::thinDivider(this));
  status_ = new QLabel(QStringLiteral("正在全量渲染高清内容..."), this);
  status_->setObjectName(QStringLiteral("pdfEditorStatus"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  column->addWidget(status_, 1);
  canvas_ = new PdfPageEditorCanvas(*doc_, *tiles_, this);
  canvas_->hide();
  column->addWidget(canvas_, 1);
  canvas_->noteEditor()->installEventFilter(this);

  connect(doc_.get(), &PdfPageEditorDocument::stateChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::viewChanged, this, &PdfPageEditorPage::refresh);
  connect(canvas_, &PdfPageEditorCanvas::message, this, [this](const QString& m) { say(m); });
  connect(tiles_.get(), &PdfTileRenderer::opened, this, [this](QList<QSizeF> sizes, QString error) {
    loading_ = false;
    if (sizes.isEmpty()) {
      error_ = QStringLiteral("加载大表失败: ") + error;
      status_->setText(error_);
      refresh();
      return;
    }
    sizes_ = sizes;
    doc_->load();
    for (const PdfImageItem& i : doc_->annotations().images) knownPictures_ << i.localPath;
    status_->hide();
    canvas_->show();
    doc_->setPageNumber(1);
    tiles_->setPage(0, sizes_[0]);
    canvas_->setPageSize(sizes_[0]);
    refresh();
    scope_->spawn([](PdfPageEditorPage* self) -> base::Task<> {
      base::Task<bool> checking = self->doc_->takeNewerCloudCopy();
      co_await std::move(checking);
    }(this), this);
  });
  kit::onThemeChange(this, [this] { applyTheme(); });

  if (d_.pdfFilePath.isEmpty() || !QFileInfo(d_.pdfFilePath).isFile()) {
    loading_ = false;
    error_ = QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。");
    status_->setText(error_);
  } else {
    tiles_->open(d_.pdfFilePath);
  }
  refresh();
}

PdfPageEditorPage::~PdfPageEditorPage() {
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
  row->addWidget(pageChip_);
  auto* prev = barButton(QStringLiteral("‹"), QStringLiteral("上一页 (快捷键 ←)"), "pdfEditorPrevious", bar);
  connect(prev, &QToolButton::clicked, this, [this] { commands_->run(commandPreviousPage()); });
  row->addWidget(prev);
  auto* next = barButton(QStringLiteral("›"), QStringLiteral("下一页 (快捷键 →)"), "pdfEditorNext", bar);
  connect(next, &QToolButton::clicked, this, [this] { commands_->run(commandNextPage()); });
  row->addWidget(next);
  undo_ = barButton(QStringLiteral("↶"), QStringLiteral("撤销 (Ctrl+Z / Cmd+Z)"), "pdfEditorUndo", bar);
  connect(undo_, &QToolButton::clicked, this, [this] { commands_->run(commandUndo()); });
  row->addWidget(undo_);
  redo_ = barButton(QStringLiteral("↷"), QStringLiteral("重做 (Ctrl+Y / Cmd+Shift+Z)"), "pdfEditorRedo", bar);
  connect(redo_, &QToolButton::clicked, this, [this] { commands_->run(commandRedo()); });
  row->addWidget(redo_);
  save_ = barButton(QStringLiteral("💾"), QStringLiteral("立即保存批注与遮挡并同步至云端 (Cmd+S)"), "pdfEditorSave", bar);
  connect(save_, &QToolButton::clicked, this, [this] { commands_->run(commandSave()); });
  row->addWidget(save_);
}

void PdfPageEditorPage::buildToolRow(QWidget* host) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(14, 4, 14, 4);
  row->setSpacing(6);
  auto button = [&](const char* name, const QString& label, const QString& tip, const QString& command, bool checkable) {
    auto* b = new QPushButton(label, host);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setFlat(true);
    b->setCheckable(checkable);
    connect(b, &QPushButton::clicked, this, [this, command] { commands_->run(command); refresh(); });
    row->addWidget(b);
    return b;
  };
  toolButtons_ << button("pdfEditorPan", QStringLiteral("浏览平移"), QStringLiteral("浏览大表，双击即可打字批注 (快捷键 V)"), commandPan(), true);
  toolButtons_ << button("pdfEditorPen", QStringLiteral("钢笔画笔"), QStringLiteral("清晰墨水画笔 (快捷键 P)"), commandPen(), true);
  toolButtons_ << button("pdfEditorHighlighter", QStringLiteral("荧光笔"), QStringLiteral("半透明宽平头荧光笔 (快捷键 H)"), commandHighlighter(), true);
  toolButtons_ << button("pdfEditorEraser", QStringLiteral("橡皮擦"), QStringLiteral("橡皮擦 (快捷键 E)"), commandEraser(), true);
  toolButtons_ << button("pdfEditorMask", QStringLiteral("矩形遮挡"), QStringLiteral("在大表考点上按下并拖拽，松开即形成遮挡 (快捷键 M)"), commandMask(), true);
  button("pdfEditorInsertImage", QStringLiteral("插入图片"), QStringLiteral("插入考点图片/图表 (支持拖动、缩放，可在图上直接划线写字)"), commandInsertImage(), false);
  button("pdfEditorClearStrokes", QStringLiteral("清空笔画"), QStringLiteral("一键清空本页所有手绘与荧光笔迹（可按 Ctrl+Z 撤销）"), commandClearStrokes(), false);
  button("pdfEditorClearMasks", QStringLiteral("清空遮挡"), QStringLiteral("清空当前页的所有遮挡矩形（可按 Ctrl+Z 撤销）"), commandClearMasks(), false);
  button("pdfEditorClearPage", QStringLiteral("清空本页"), QStringLiteral("清空当前大表的所有批注、图片与手绘（可按 Ctrl+Z 撤销）"), commandClearPage(), false);
  row->addStretch(1);
  button("pdfEditorZoomOut", QStringLiteral("缩小 20%"), QStringLiteral("缩小 (Cmd + -)"), commandZoomOut(), false);
  zoomLabel_ = button("pdfEditorZoomLabel", QString(), QStringLiteral("适应屏幕 (Cmd + 0)"), commandZoomReset(), false);
  button("pdfEditorZoomIn", QStringLiteral("放大 20%"), QStringLiteral("放大 (Cmd + =)"), commandZoomIn(), false);
}

void PdfPageEditorPage::buildCommands() {
  if (!d_.commands) ownCommands_ = std::make_unique<engine::CommandRegistry>();
  engine::CommandRegistry& registry = d_.commands ? *d_.commands : *ownCommands_;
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
    doc_->undo();
  });
  add(commandRedo(), QStringLiteral("重做"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] {
    canvas_->commitActiveNote();
    doc_->redo();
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
    if (doc_->clearPageStrokes()) say(QStringLiteral("已清空笔画 (可按 Ctrl+Z 撤销)"));
  }, [this] { return !doc_->currentStrokes().empty(); });
  add(commandClearMasks(), QStringLiteral("清空遮挡"), {}, [this] {
    if (doc_->clearPageMasks()) say(QStringLiteral("已清空当前页遮挡矩形 (可按 Ctrl+Z 撤销)"));
  }, [this] { return !doc_->currentMasks().empty(); });
  add(commandClearPage(), QStringLiteral("清空本页"), {}, [this] {
    canvas_->commitActiveNote();
    canvas_->selectImage(std::nullopt);
    doc_->clearPage();
    say(QStringLiteral("已清除当前页批注与图片 (可按 Ctrl+Z 撤销)"));
  }, ready);
}

void PdfPageEditorPage::setTool(int t) {
  canvas_->setTool(toolOf(t));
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

void PdfPageEditorPage::say(const QString& text, bool warning) {
  lastMessage_ = text;
  if (warning) kit::AppToast::showWarning(this, text);
  else kit::AppToast::showSuccess(this, text);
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
  const QString id = commands_->commandForKey(e->keyCombination());
  if (!id.isEmpty()) {
    commands_->run(id);
    refresh();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool PdfPageEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Typing in a note is never taken over by the editor's keys.
  if (watched == canvas_->noteEditor() && event->type() == QEvent::ShortcutOverride) event->accept();
  return QWidget::eventFilter(watched, event);
}

void PdfPageEditorPage::refresh() {
  const bool ready = !loading_ && error_.isEmpty();
  pageChip_->setVisible(pageCount() > 1);
  pageChip_->setText(QStringLiteral("📖 %1 / %2").arg(currentPage()).arg(pageCount()));
  for (QToolButton* b : {undo_, redo_, save_}) b->setVisible(ready);
  undo_->setEnabled(doc_->canUndo());
  redo_->setEnabled(doc_->canRedo());
  save_->setEnabled(!doc_->isSaving());
  for (int i = 0; i < toolButtons_.size(); ++i) toolButtons_[i]->setChecked(static_cast<int>(canvas_->tool()) == i);
  zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(canvas_->scale() * 100)));
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->objectName() == QStringLiteral("pdfEditorClearStrokes")) b->setEnabled(!doc_->currentStrokes().empty());
    if (b->objectName() == QStringLiteral("pdfEditorClearMasks")) b->setEnabled(!doc_->currentMasks().empty());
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
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(status_), static_cast<QWidget*>(badge_)})
    kit::setTextColor(w, style.colors.pageText);
  canvas_->update();
}

}  // namespace hz::pdf
