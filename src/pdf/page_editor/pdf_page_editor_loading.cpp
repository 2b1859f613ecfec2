/*
 * Finds a readable local PDF, reads its bytes for the export and hands its path to the tile
 * renderer, whose answer ends the load. start() resets the state and spawns run(), which ends
 * either in fail() or in tiles.open(); the renderer's opened signal then brings page sizes or an
 * error to opened(). Loading, failing, opening and page changes all go through show(), which
 * derives what is visible from loading_, error_ and the page count. Page numbers are 1-based,
 * while sizes_ and the renderer count from 0.
 */
#include "pdf/page_editor/pdf_page_editor_loading.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_commands.h"
#include "pdf/page_editor/pdf_page_editor_states.h"
#include "pdf/view/pdf_page_jump.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>

#include <algorithm>

namespace hz::pdf {

PdfPageEditorLoading::PdfPageEditorLoading(Context context) : c_(std::move(context)) {
  loadingView_ = new PdfEditorLoadingView(&c_.frame);
  errorView_ = new PdfEditorErrorView(&c_.frame);
  errorView_->hide();
  // The pill stands over the bottom of the page.
  nav_ = new PdfEditorPageNavigation(&c_.canvas);
  nav_->hide();
  c_.canvas.installEventFilter(this);
  // The buttons run commands by id instead of calling start() or goToPage(), so a click and a key
  // end in the same lambda of addCommands().
  connect(errorView_, &PdfEditorErrorView::retry, this, [this] { c_.frame.commands().run(PdfPageEditorCommands::commandRetry()); });
  connect(errorView_, &PdfEditorErrorView::redownload, this,
          [this] { c_.frame.commands().run(PdfPageEditorCommands::commandRedownload()); });
  connect(nav_, &PdfEditorPageNavigation::previous, this, [this] { c_.frame.commands().run(PdfPageEditorCommands::commandPreviousPage()); });
  connect(nav_, &PdfEditorPageNavigation::next, this, [this] { c_.frame.commands().run(PdfPageEditorCommands::commandNextPage()); });
  connect(nav_, &PdfEditorPageNavigation::jump, this, [this] { c_.frame.commands().run(PdfPageEditorCommands::commandJump()); });
  connect(&c_.tiles, &PdfTileRenderer::opened, this, &PdfPageEditorLoading::opened);
}

PdfPageEditorLoading::~PdfPageEditorLoading() = default;

void PdfPageEditorLoading::addCommands(engine::CommandScope& scope) {
  using C = PdfPageEditorCommands;
  // Asked anew at each check: before the first file has opened sizes_ is empty, so the count is 0
  // and the page commands are off.
  const auto paged = [this] { return pageCount() > 1; };
  // The command stays enabled on page 1; goToPage(0) then returns without doing anything.
  scope.add(engine::Command{.id = C::commandPreviousPage(),
                            .label = QStringLiteral("上一页"),
                            .shortcuts = {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)},
                            .enabled = paged,
                            .run = [this] { goToPage(currentPage() - 1); }});
  scope.add(engine::Command{.id = C::commandNextPage(),
                            .label = QStringLiteral("下一页"),
                            .shortcuts = {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)},
                            .enabled = paged,
                            .run = [this] { goToPage(currentPage() + 1); }});
  scope.add(engine::Command{.id = C::commandJump(), .label = QStringLiteral("跳转页面"), .enabled = paged,
                            .run = [this] { showPageJumpDialog(); }});
  // Retry and redownload are off during a load, since a second run() would write file_ and
  // pdfBytes_ beside the first. Retry tries the known file again, redownload skips it.
  scope.add(engine::Command{.id = C::commandRetry(), .label = QStringLiteral("重新尝试"), .enabled = [this] { return !loading_; },
                            .run = [this] { start(false); }});
  scope.add(engine::Command{.id = C::commandRedownload(), .label = QStringLiteral("重新从云端下载"),
                            .enabled = [this] { return !loading_; }, .run = [this] { start(true); }});
}

// loading_ stays true from here until opened() or fail() clears it. The old error is cleared
// before show(), so the error view gives way to the loading view at once.
void PdfPageEditorLoading::start(bool forceRedownload) {
  loading_ = true;
  error_.clear();
  progress_ = 0;  // each attempt starts from nothing
  loadingView_->setProgress(0);
  show();
  c_.frame.work().spawn(run(forceRedownload), this);
}

// Callers pass a message with a fixed text in it, so error_ is not empty afterwards and ready()
// stays false. The file, bytes and sizes of an earlier load are left as they were.
void PdfPageEditorLoading::fail(const QString& message) {
  loading_ = false;
  error_ = message;
  show();
}

base::Task<> PdfPageEditorLoading::run(bool forceRedownload) {
  // The given (or last prepared) file, unless a fresh download is asked for; it counts only
  // when it opens for reading.
  const QString candidate = forceRedownload ? QString() : (file_.isEmpty() ? c_.pdfFilePath : file_);
  // Stays empty until a file is found; that emptiness is what sends the code on to prepareFile.
  QString file;
  if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
    QFile probe(candidate);
    if (probe.open(QIODevice::ReadOnly)) file = candidate;
    else
      base::logLine(QStringLiteral("[ValuablePdfEditor] 初始文件存在但操作系统权限拒绝或不可读: ") + probe.errorString());
  }
  if (file.isEmpty() && c_.prepareFile) {
    // The download may report after this object has gone, so the callback holds a guarded pointer
    // and checks it first.
    QPointer<PdfPageEditorLoading> self(this);
    std::function<void(qint64, qint64)> onProgress = [self](qint64 received, qint64 total) {
      // Without a positive total there is no fraction to show, and the bar keeps its last value.
      // Otherwise 300 of 1200 bytes gives 0.25, and a count above the total is held at 1.0.
      if (!self || total <= 0) return;
      self->progress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
      self->loadingView_->setProgress(self->progress_);
    };
    std::optional<QString> prepared;
    QString failure;
    try {
      base::Task<std::optional<QString>> preparing = c_.prepareFile(forceRedownload, onProgress);
      prepared = co_await std::move(preparing);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
      // The check after the try block tells a failure by a non-empty text, so an exception with an
      // empty what() must be given one.
      if (failure.isEmpty()) failure = QStringLiteral("未知错误");
    }
    if (!failure.isEmpty()) {
      fail(QStringLiteral("加载大表失败: ") + failure);
      co_return;
    }
    // No value leaves file empty, and the next check turns that into the "not found" message.
    if (prepared) file = *prepared;
  }
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    fail(QStringLiteral("暂未在本地找到对应笔记/大表文件，请确认网络状态后重试。"));
    co_return;
  }
  // The bytes the export hands on, read off the window's thread.
  auto readAll = [file] {
    // The lambda holds its own copy of the path because it runs on another lane. A file that does
    // not open gives an empty array, which exportBytes() answers with nullopt.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  QFuture<QByteArray> reading = c_.readLane.run(readAll);
  QByteArray bytes = co_await base::waitFor(std::move(reading));
  // Set only after the read has ended, so an attempt that failed earlier keeps the former file and
  // bytes together. file_ is also the first candidate of the next retry.
  file_ = file;
  pdfBytes_ = std::move(bytes);
  c_.tiles.open(file);
}

void PdfPageEditorLoading::opened(QList<QSizeF> sizes, QString error) {
  loading_ = false;
  // An empty size list is the sign of failure; the error text is looked at only in that case.
  if (sizes.isEmpty()) {
    fail(QStringLiteral("加载大表失败: ") + error);
    return;
  }
  sizes_ = sizes;
  // A second load (after a retry) keeps what is already being edited.
  if (!annotationsLoaded_) {
    c_.doc.load();
    annotationsLoaded_ = true;
    // What was read is what the store holds.
    if (c_.frame.hasSession()) c_.frame.session().adoptStored();
    Q_EMIT annotationsRead();
  }
  c_.doc.setPageNumber(1);
  c_.tiles.setPage(0, sizes_[0]);
  c_.canvas.setPageSize(sizes_[0]);
  show();
  // The lambda captures nothing and takes the object as a parameter: a coroutine's parameters are
  // kept in its frame, while captures would die with the temporary closure at the end of this
  // statement.
  c_.frame.work().spawn([](PdfPageEditorLoading* self) -> base::Task<> {
    base::Task<bool> checking = self->c_.doc.takeNewerCloudCopy();
    const bool taken = co_await std::move(checking);
    // The newer copy is written where the file was: the store holds what is shown.
    if (taken && self->c_.frame.hasSession()) self->c_.frame.session().adoptStored();
  }(this), this);
}

int PdfPageEditorLoading::currentPage() const { return c_.doc.pageNumber(); }

void PdfPageEditorLoading::goToPage(int page) {
  if (page < 1 || page > pageCount() || page == currentPage()) return;
  // Must come before setPageNumber(), while the document still stands on the page the note was
  // typed on.
  c_.canvas.commitActiveNote();
  // The old page's tiles go before the new page is drawn.
  c_.tiles.setPage(page - 1, sizes_[page - 1]);
  c_.doc.setPageNumber(page);
  c_.canvas.setPageSize(sizes_[page - 1]);
  show();
}

void PdfPageEditorLoading::showPageJumpDialog() {
  const int count = pageCount();
  if (count < 2) return;
  // The dialog can answer after this object has gone. goToPage() checks the range again, against
  // the page count at that moment.
  QPointer<PdfPageEditorLoading> self(this);
  openPdfPageJumpDialog(&c_.frame, currentPage(), count, QStringLiteral("pdfEditorJumpDialog"), [self](int page) {
    if (self) self->goToPage(page);
  });
}

std::optional<QByteArray> PdfPageEditorLoading::exportBytes(QString& whyNot) {
  if (pdfBytes_.isEmpty()) {
    whyNot = QStringLiteral("文档数据准备中，请稍候...");
    return std::nullopt;
  }
  return pdfBytes_;
}

// The export hands on the PDF as it was read, without the editor's marks. One entry in one of the
// four lists is enough for true.
bool PdfPageEditorLoading::marksLeftOut() const {
  const PdfAnnotationSet& set = c_.doc.annotations();
  return !set.strokes.empty() || !set.masks.empty() || !set.notes.empty() || !set.images.empty();
}

// Loading, failed and ready exclude each other, so one of the loading view, the error view and the
// canvas is switched on at a time. The pill is placed after setPage(), so that its size hint is
// taken with the new numbers.
void PdfPageEditorLoading::show() {
  const bool shown = ready();
  loadingView_->setVisible(loading_);
  errorView_->setVisible(!loading_ && !error_.isEmpty());
  errorView_->setMessage(error_);
  c_.canvas.setVisible(shown);
  // The page pill over the bottom of the page, for more than one page.
  nav_->setVisible(shown && pageCount() > 1);
  nav_->setPage(currentPage(), pageCount());
  placeNavigation();
  Q_EMIT changed();
  c_.frame.commandsChanged();
}

void PdfPageEditorLoading::placeNavigation() {
  // Also false while the canvas itself is hidden; its Show event then brings the placement through
  // eventFilter().
  if (!nav_->isVisible()) return;
  const QSize size = nav_->sizeHint();
  // Centred, 16 above the bottom edge: a 200 × 40 pill on an 800 × 600 canvas stands at x 300, y
  // 544.
  nav_->setGeometry((c_.canvas.width() - size.width()) / 2, c_.canvas.height() - 16 - size.height(), size.width(),
                    size.height());
  nav_->raise();
}

bool PdfPageEditorLoading::eventFilter(QObject* watched, QEvent* event) {
  // The page pill follows the page's area.
  if (watched == &c_.canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeNavigation();
  return QObject::eventFilter(watched, event);
}

}  // namespace hz::pdf
