/*
 * Builds the reader's page and joins its parts around one PdfReaderDocument: the view shows the
 * PDF and its marks, while the tools and overlays change them. Buttons and keys run registered
 * commands. A changed document hands its marks to the view again, adds a step to the session and
 * calls refresh, which sets the bar from the present state. The constructor's order matters:
 * commands exist before the ribbon that uses them, and signals are connected before the file is
 * opened. Leaving goes through handleExit and ends in closed, which closes the page or opens the
 * editor in its place.
 */
#include "pdf/reader/pdf_reader_page.h"

#include "base/async_scope.h"
#include "base/lanes.h"
#include "base/task.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "editing/ui/editor_page_frame.h"
#include "pdf/core/pdf_document_stores.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/view/pdf_export_controller.h"
#include "pdf/view/pdf_page_session.h"
#include "pdf/reader/pdf_reader_overlays.h"
#include "pdf/reader/pdf_reader_ribbon.h"
#include "pdf/reader/pdf_reader_tools.h"
#include "pdf/reader/pdf_reader_view.h"
#include "pdf/view/pdf_page_jump.h"
#include "pdf/view/pdf_ribbon_parts.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {

QToolButton* barButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(34, 34);
  QFont f = b->font();
  f.setPointSizeF(f.pointSizeF() * 1.25);
  b->setFont(f);
  return b;
}

// A label on a rounded chip tinted with the theme colour.
class TintedChip : public QLabel {
 public:
  using QLabel::QLabel;
  void setTint(const QColor& c) {
    tint_ = c;
    update();
  }

 protected:
  // The tint goes down first and QLabel then draws the text over it. The painter has to end before
  // that call, as a widget can have just one active painter at a time.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint_;
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.end();
    QLabel::paintEvent(e);
  }

 private:
  QColor tint_;
};

// Pixel sizes are whole numbers in Qt, so a fraction is rounded: 11.5 becomes 12.
QFont weighted(QFont f, double pixelSize, QFont::Weight weight) {
  f.setPixelSize(static_cast<int>(std::round(pixelSize)));
  f.setWeight(weight);
  return f;
}

editing::DocumentKind readerKind() {
  return {QStringLiteral("pdf_annotations"), QStringLiteral("pdf_reader"), QStringLiteral("批注"), QStringLiteral("PdfReader")};
}

}  // namespace

// ---- the page

PdfReaderPage::PdfReaderPage(Deps deps, QWidget* parent)
    : editing::EditorPageFrame(
          pdfFrameParams(deps.commands, QStringLiteral("pdf_reader"), QStringLiteral("[PdfReader] "), [this] { closed(); }, &messages_),
          parent),
      d_(std::move(deps)) {
  setObjectName(QStringLiteral("pdfReaderPage"));
  messages_.attach(this);
  PdfReaderDocument::Deps dd;
  dd.store = d_.store;
  dd.service = d_.service;
  dd.saveDelayMs = d_.saveDelayMs;
  dd.title = d_.title;
  // Made before the view, tools, overlays and ribbon, because the last three take a reference to
  // it.
  doc_ = std::make_unique<PdfReaderDocument>(d_.documentKey, dd);

  auto* bar = new QWidget(this);
  buildTopBar(bar);
  setSlot(editing::FrameSlot::titleBar, frameColumn(this, {{bar, 0}, {kit::thinDivider(this), 0}}));
  QVBoxLayout* ribbonSlot = nullptr;
  setSlot(editing::FrameSlot::toolbar, frameColumn(this, {{kit::thinDivider(this), 0}}, &ribbonSlot));
  QVBoxLayout* body = nullptr;
  setSlot(editing::FrameSlot::body, frameColumn(this, {}, &body));
  failure_ = new QLabel(this);
  failure_->setObjectName(QStringLiteral("pdfFailure"));
  failure_->setAlignment(Qt::AlignCenter);
  failure_->setWordWrap(true);
  failure_->hide();
  body->addWidget(failure_);
  // The view takes the lane passed in, else the store's, else one the page makes and owns, so it
  // has a lane even when there is no store.
  base::Lane* lane = d_.renderLane ? d_.renderLane : d_.store ? &d_.store->lane() : nullptr;
  if (!lane) {
    ownLane_ = std::make_unique<base::Lane>(QStringLiteral("pdf reader"), 1);
    lane = ownLane_.get();
  }
  view_ = new PdfReaderView(*lane, this);
  view_->setObjectName(QStringLiteral("pdfView"));
  body->addWidget(view_, 1);

  tools_ = new PdfReaderTools(*doc_, *view_, this);
  // Pictures live in a folder of the document's own beside its annotation file.
  const QString pictures = d_.store ? QDir(d_.store->folder()).filePath(PdfScrollAnnotationStore::fileStem(d_.documentKey) + QStringLiteral("_images")) : QString();
  // Without a store the folder is empty, and readable then refuses each stored picture path.
  overlays_ = new PdfReaderOverlays(*doc_, *view_, *tools_, this, pictures);
  // Comes after the view, tools and overlays, which the commands act on, and before the ribbon,
  // which is given the finished command set.
  buildCommands();
  // showKeyHints writes to the undo, redo and save buttons, so the top bar has to be built before
  // this binding.
  hintBinding_.bind(&commands().registry(), commands().id(), [this] { showKeyHints(); });
  ribbon_ = new PdfReaderRibbon(*doc_, *tools_, commands(), this);
  ribbonSlot->insertWidget(0, ribbon_);
  ribbon_->setZoomBox(buildZoomBox());
  connect(tools_, &PdfReaderTools::settingsChanged, this, &PdfReaderPage::refresh);
  // The view is passed the address of the document's own set, not a copy, and gets it again with
  // each change. The connection ends with the view, its context object.
  connect(doc_.get(), &PdfReaderDocument::annotationsChanged, view_, [this] { view_->setAnnotations(&doc_->annotations()); });
  connect(doc_.get(), &PdfReaderDocument::annotationsChanged, this, [this] { commandsChanged(); });
  // Each change is a step of the session: the save chip and the leave flow see it.
  connect(doc_.get(), &PdfReaderDocument::stateChanged, this, [this] {
    // Changes that come before the session is opened, such as those from loading, or after the
    // page has left, add no step.
    if (hasSession() && !hasLeft()) session().recordHistoryStep();
  });
  connect(doc_.get(), &PdfReaderDocument::stateChanged, this, &PdfReaderPage::refresh);
  connect(view_, &PdfReaderView::documentLoaded, this, [this] {
    // The migration needs the page layout, so it is tried once the PDF is loaded. The overlays try
    // it again before they add a note or a picture.
    doc_->migrateLegacyIfReady(view_->locator());
    refresh();
  });
  connect(view_, &PdfReaderView::documentFailed, this, [this](const QString& error) {
    failure_->setText(QStringLiteral("无法显示这个 PDF：") + error);
    failure_->show();
  });
  connect(view_, &PdfReaderView::zoomChanged, this, &PdfReaderPage::refresh);
  connect(view_, &PdfReaderView::currentPageChanged, this, &PdfReaderPage::refresh);
  kit::onThemeChange(this, [this] { applyTheme(); });

  view_->setAnnotations(&doc_->annotations());
  // Loading starts before the session is opened, so a stateChanged sent straight from this call is
  // not taken for a change by the user.
  doc_->load();
  openDocumentSession();
  finish();
  if (!d_.pdfFilePath.isEmpty()) {
    // Opened last: documentLoaded and documentFailed are connected by now, so neither is missed
    // however soon it comes.
    view_->openFile(d_.pdfFilePath);
  } else {
    // Opened by a document key alone: its annotations are still kept, there is nothing to show.
    failure_->setText(QStringLiteral("这份资料没有可显示的 PDF 文件"));
    failure_->show();
  }
  refresh();
}

// The document's connections to the page are cut first, so that a signal sent while the frame
// closes or the document flushes no longer reaches refresh or the session.
PdfReaderPage::~PdfReaderPage() {
  // The session goes while the document exists; a change not yet written (a page that went
  // without leaving) is written in the store's own time.
  QObject::disconnect(doc_.get(), nullptr, this, nullptr);
  closeFrame();
  doc_->flushOnExit();
}

void PdfReaderPage::openDocumentSession() {
  // Without a store store_ stays null, and the session is opened with no annotation store.
  if (d_.store) store_ = std::make_shared<PdfReaderAnnotationStore>(*d_.store, *doc_);
  // The session's callback holds the store weakly: it does not keep it alive and does nothing once
  // the store is gone.
  std::weak_ptr<PdfReaderAnnotationStore> store = store_;
  // The reader's marks live in a file on this computer (only its typed notes go up).
  openPdfSession(*this, *doc_, {readerKind(), d_.documentKey, store_, [store] {
                                  if (const auto held = store.lock()) held->leaveNext();
                                }, true});
  // The debounced save is the session's, so that its state and the leave flow see it.
  doc_->setDebouncedSave(sessionSaveOf(*this, [doc = doc_.get()] { doc->saveLater(); }));
  // A save takes the note's text so far and its edit goes on (see setSyncBeforeSave).
  doc_->setTyping([](bool) {}, [this] { return overlays_->editingNoteId().has_value(); });
}

void PdfReaderPage::closed() {
  // Reads and clears the flag in one step, so one switch to the editor cannot turn a later close
  // into another. If no editor callback was given, the page closes as usual.
  if (std::exchange(switching_, false) && d_.openEditor) {
    // The editor takes this page's place once the leave is over.
    QMetaObject::invokeMethod(this, [open = d_.openEditor] { open(); }, Qt::QueuedConnection);
    return;
  }
  // The plain way out, taken by the back button when no switch to the editor is under way.
  if (d_.close) d_.close();
}

void PdfReaderPage::buildTopBar(QWidget* bar) {
  bar->setFixedHeight(46);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  auto* back = barButton(QStringLiteral("‹"), QStringLiteral("返回专栏"), bar);
  back->setObjectName(QStringLiteral("pdfBack"));
  // The bar's buttons run commands by id rather than calling the page's methods, so a button, a
  // key and a menu entry for the same command do the same thing.
  connect(back, &QToolButton::clicked, this, [this] { commands().run(commandBack()); });
  row->addWidget(back);
  // A student's own file is not one of our featured notes.
  badge_ = new TintedChip(d_.subject.value_or(d_.ownFile ? QStringLiteral("我的文件") : QStringLiteral("精选笔记")), bar);
  badge_->setContentsMargins(8, 3, 8, 3);
  badge_->setObjectName(QStringLiteral("pdfSubject"));
  badge_->setFont(weighted(badge_->font(), 11.5, QFont::DemiBold));
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  title_ = new kit::AdaptiveTitleText(d_.title, 14.5, QFont::Bold, 2, 0.8, bar);
  title_->setObjectName(QStringLiteral("pdfTitle"));
  // With its own width ignored, a long title does not widen the bar; it takes what the other parts
  // leave over and is fitted to that.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  addSessionChips(row);
  // Its text and visibility come from refresh; a document of one page has nowhere to jump and
  // shows no chip.
  pageChip_ = new QPushButton(bar);
  pageChip_->setObjectName(QStringLiteral("pdfPageChip"));
  pageChip_->setFont(weighted(pageChip_->font(), 12, QFont::Bold));
  pageChip_->setToolTip(QStringLiteral("跳转页面"));
  connect(pageChip_, &QPushButton::clicked, this, [this] { commands().run(commandJump()); });
  row->addWidget(pageChip_);
  undo_ = barButton(QStringLiteral("↶"), QString(), bar);
  undo_->setObjectName(QStringLiteral("pdfUndo"));
  connect(undo_, &QToolButton::clicked, this, [this] { commands().run(commandUndo()); });
  row->addWidget(undo_);
  redo_ = barButton(QStringLiteral("↷"), QString(), bar);
  redo_->setObjectName(QStringLiteral("pdfRedo"));
  connect(redo_, &QToolButton::clicked, this, [this] { commands().run(commandRedo()); });
  row->addWidget(redo_);
  save_ = barButton(QStringLiteral("💾"), QString(), bar);
  save_->setObjectName(QStringLiteral("pdfSave"));
  connect(save_, &QToolButton::clicked, this, [this] { commands().run(commandSave()); });
  row->addWidget(save_);
  auto* exportButton = new QPushButton(QStringLiteral("📄 导出"), bar);
  exportButton->setObjectName(QStringLiteral("pdfExport"));
  exportButton->setFont(weighted(exportButton->font(), 12, QFont::Normal));
  connect(exportButton, &QPushButton::clicked, this, [this] { commands().run(commandExport()); });
  row->addWidget(exportButton);
  // The same condition as the command's own enabling in buildCommands: there must be an editor to
  // open and a file to open in it. The two need to change together.
  if (d_.openEditor && !d_.pdfFilePath.isEmpty()) {
    auto* editor = barButton(QStringLiteral("▦"), QStringLiteral("切换至单页切片画布模式"), bar);
    editor->setObjectName(QStringLiteral("pdfOpenEditor"));
    connect(editor, &QToolButton::clicked, this, [this] { commands().run(commandOpenEditor()); });
    row->addWidget(editor);
  }
}

QWidget* PdfReaderPage::buildZoomBox() {
  // 160 × 32 on a faint fill: the slider (1 to 5; above 5 its handle stays at the end) and
  // the percentage, which fits the page again.
  auto* box = ribbonSliderBox(this);
  box->setObjectName(QStringLiteral("pdfZoomBox"));
  box->setFixedSize(160, 32);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(6, 0, 6, 0);
  boxRow->setSpacing(2);
  zoomSlider_ = new QSlider(Qt::Horizontal, box);
  zoomSlider_->setObjectName(QStringLiteral("pdfZoomSlider"));
  zoomSlider_->setFixedWidth(96);
  // The slider counts in hundredths of the zoom, so 250 stands for 2.5.
  zoomSlider_->setRange(100, 500);
  connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) {
    // Only the user's drags: a level above 5 keeps the handle at its end.
    if (zoomSlider_->isSliderDown() || zoomSlider_->hasFocus()) setZoom(v / 100.0);
  });
  boxRow->addWidget(zoomSlider_);
  zoomLabel_ = new QPushButton(box);
  zoomLabel_->setObjectName(QStringLiteral("pdfZoomLabel"));
  zoomLabel_->setFlat(true);
  zoomLabel_->setFixedSize(50, 24);
  zoomLabel_->setFont(weighted(zoomLabel_->font(), 12, QFont::Bold));
  connect(zoomLabel_, &QPushButton::clicked, this, [this] { commands().run(commandZoomFit()); });
  boxRow->addWidget(zoomLabel_);
  return box;
}

// Registers each command with its label, keys, action and enabling test. The actions read the
// document and view when they run, not when they are registered, so one registration serves the
// page's whole life.
void PdfReaderPage::buildCommands() {
  auto add = [this](QString id, QString label, std::function<void()> run, std::function<bool()> enabled = {},
                    QList<QKeySequence> keys = {}) { addCommand(std::move(id), std::move(label), std::move(keys), std::move(run), std::move(enabled)); };
  // The keys the bar's tooltips name, as on the single-page editor.
  add(commandUndo(), QStringLiteral("撤销"), [this] {
    // A note still being typed is committed first and so becomes a step of its own. Undo straight
    // after typing a new note "abc" therefore takes that note away, and no editor is left open
    // over lists that are being replaced.
    overlays_->commitEditingNote();
    doc_->undo();
    overlays_->listsReplaced();
  }, [this] { return doc_->canUndo(); }, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
  add(commandRedo(), QStringLiteral("重做"), [this] {
    overlays_->commitEditingNote();
    doc_->redo();
    overlays_->listsReplaced();
  }, [this] { return doc_->canRedo(); }, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  add(commandInsertImage(), QStringLiteral("插入图片"), [this] { pickAndInsertImage(); });
  // Turned off while a save is running, so a second press cannot start another on top of it.
  add(commandSave(), QStringLiteral("保存批注"), [this] { save(); }, [this] { return !doc_->isSaving(); },
      {QKeySequence(Qt::CTRL | Qt::Key_S)});
  add(commandZoomIn(), QStringLiteral("放大"), [this] { zoomIn(); }, {},
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
  add(commandZoomOut(), QStringLiteral("缩小"), [this] { zoomOut(); }, {}, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  add(commandZoomFit(), QStringLiteral("适应屏幕"), [this] { setZoom(1.0); }, {}, {QKeySequence(Qt::CTRL | Qt::Key_0)});
  add(commandZoomActual(), QStringLiteral("重置尺寸"), [this] { setZoom(1.0); });
  add(commandJump(), QStringLiteral("跳转页面"), [this] { showPageJumpDialog(); },
      [this] { return view_->pageCount() > 1; });
  add(commandBack(), QStringLiteral("返回"), [this] {
    // The lambda captures nothing and gets the page as a parameter. A coroutine keeps its
    // parameters in its own frame, while captures would go with the temporary lambda at the end of
    // this statement, before the task has finished.
    work().spawn([](PdfReaderPage* self) -> base::Task<> { co_await self->handleExit(); }(this), this);
  });
  add(commandExport(), QStringLiteral("导出"), [this] { exportPdfDirectly(); });
  add(commandOpenEditor(), QStringLiteral("切换至单页切片画布模式"), [this] {
    // The page leaves by the one leave road (its work written, its notes sent), and the
    // editor takes its place.
    switching_ = true;
    work().spawn([](PdfReaderPage* self) -> base::Task<> {
      // If the user stays, the flag is taken back; otherwise the next plain back would open the
      // editor instead of closing the page.
      if (co_await self->handleExit() == editing::LeaveOutcome::Stayed) self->switching_ = false;
    }(this), this);
  }, [this] { return static_cast<bool>(d_.openEditor) && !d_.pdfFilePath.isEmpty(); });
  // Tool commands also carry a checked state, read from the tools' settings. It follows the chosen
  // tool whether that came from a key, the ribbon or elsewhere.
  auto tool = [this](QString id, QString label, PdfTool t, QList<QKeySequence> keys = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.shortcuts = std::move(keys);
    c.run = [this, t] { tools_->setTool(t); };
    c.checked = [this, t] { return tools_->settings().tool == t; };
    commands().add(std::move(c));
  };
  // The tools' letters, as the ribbon's tooltips name them.
  tool(commandPan(), QStringLiteral("浏览平移"), PdfTool::pan, {QKeySequence(Qt::Key_V)});
  tool(commandPen(), QStringLiteral("钢笔画笔"), PdfTool::pen);
  tool(commandHighlighter(), QStringLiteral("荧光笔"), PdfTool::highlighter);
  tool(commandEraser(), QStringLiteral("橡皮擦"), PdfTool::eraser, {QKeySequence(Qt::Key_E)});
  tool(commandMask(), QStringLiteral("矩形遮挡"), PdfTool::mask, {QKeySequence(Qt::Key_M)});
  add(commandClearStrokes(), QStringLiteral("清空笔画"), [this] { clearStrokes(); },
      [this] { return !doc_->annotations().strokes.empty(); });
  add(commandClearMasks(), QStringLiteral("清空遮挡"), [this] { clearMasks(); },
      [this] { return !doc_->annotations().masks.empty(); });
  add(commandToggleMasks(), QStringLiteral("揭开对答案"), [this] { toggleMasks(); },
      [this] { return !doc_->annotations().masks.empty(); });
}

// Fills the form with the key now bound to undo, so that messages name the user's own key and not
// a fixed one.
QString PdfReaderPage::undoHint(const QString& form) const { return keyHint(&commands(), commandUndo(), form); }

void PdfReaderPage::showKeyHints() {
  const auto tip = [this](QToolButton* b, const QString& text, const QString& id) { tipWithKey(commands(), b, text, id); };
  tip(undo_, QStringLiteral("撤销"), commandUndo());
  tip(redo_, QStringLiteral("重做"), commandRedo());
  // During a save the button's tooltip reports the progress and is set by refresh; leaving it
  // alone here keeps a change of keys from overwriting it. The refresh after the save brings the
  // hint back.
  if (!doc_->isSaving()) tip(save_, QStringLiteral("立即保存批注与遮挡并同步至云端"), commandSave());
}

void PdfReaderPage::keyPressEvent(QKeyEvent* e) {
  // A key of the reader's commands, the user's own included; a held one acts once, and a
  // disabled one is still the reader's.
  engine::KeyStep step;
  step.held = engine::KeyStep::Held::handOn;
  step.handOnDisabled = false;
  if (commands().takeKey(e, step)) return;
  // A key no command took goes to QWidget's handler, which ignores it, so it passes on to the
  // parent widget.
  QWidget::keyPressEvent(e);
}

// The steps are factors, and zoomOut divides by the same one: 1.0 goes to 1.2 and back to 1.0,
// unless a limit cut a step short.
void PdfReaderPage::zoomIn() { setZoom(view_->zoom() * 1.2); }
void PdfReaderPage::zoomOut() { setZoom(view_->zoom() / 1.2); }
void PdfReaderPage::setZoom(double zoom) {
  // Clamped here, so the keys, the slider and the fit commands share the same limits. The refresh
  // that follows puts the controls right even if the view's zoom did not change.
  view_->setZoom(std::clamp(zoom, PdfReaderView::kMinZoom, PdfReaderView::kMaxZoom));
  refresh();
}

// Sets each control from the document and view and keeps no state of its own, so it can be called
// at any time and in any number. Signals for zoom, page, tools and document all end here.
void PdfReaderPage::refresh() {
  const int pages = view_->pageCount();
  pageChip_->setVisible(pages > 1);
  pageChip_->setText(QStringLiteral("📖 %1 / %2").arg(view_->currentPage()).arg(pages));
  // No ribbon while the stored annotations are read.
  ribbon_->setVisible(!doc_->isLoading());
  undo_->setEnabled(doc_->canUndo());
  redo_->setEnabled(doc_->canRedo());
  const bool saving = doc_->isSaving();
  save_->setEnabled(!saving);
  save_->setText(saving ? QStringLiteral("⏳") : QStringLiteral("💾"));
  if (saving) save_->setToolTip(QStringLiteral("正在保存同步..."));
  else showKeyHints();
  const double zoom = view_->zoom();
  zoomLabel_->setText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
  {
    // Without the blocker, showing a level above 5 could change it: zoom 7 puts the handle at 500,
    // and with the slider focused its signal would call setZoom(5.0).
    const QSignalBlocker quiet(zoomSlider_);
    zoomSlider_->setValue(static_cast<int>(std::lround(std::clamp(zoom, 1.0, 5.0) * 100)));
  }
  // Last, so that whatever shows the commands reads their enabled and checked states once the
  // controls are up to date.
  commandsChanged();
}

void PdfReaderPage::applyTheme() {
  const kit::KitStyle style = kit::styleFor(this);
  const bool dark = style.colors.dark;
  const QColor page = dark ? QColor(0xFF0F172A) : QColor(0xFFF1F5F9);
  // The page must fill its own background for the Window colour set below to show.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, page);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(role, style.colors.pageText);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, style.colors.pageTextFaint);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, style.colors.pageTextFaint);
  pal.setColor(QPalette::Button, dark ? QColor(0xFF1E293B) : QColor(Qt::white));
  setPalette(pal);
  view_->setBackdrop(page);
  // The cast holds because buildTopBar makes this badge as a TintedChip; another kind of label
  // there would break it.
  static_cast<TintedChip*>(badge_)->setTint(style.colors.primary);
  // On a light theme the text colour is worked out against the chip's tint. The 0.12 is the same
  // alpha as in TintedChip::paintEvent, and the two need to change together to keep the text
  // readable.
  kit::setTextColor(badge_, dark ? style.colors.pageText
                                 : kit::readableTextOn(badge_, style.colors.primary, kit::withAlpha(style.colors.primary, 0.12)));
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(failure_)})
    kit::setTextColor(w, style.colors.pageText);
}

// Writes the document at once and reports the outcome either way, as a success or as a warning. It
// runs as a task, so the page stays usable, and it is given the page as a parameter, as in the
// back command.
void PdfReaderPage::save() {
  work().spawn([](PdfReaderPage* self) -> base::Task<> {
    base::Task<PdfReaderDocument::SaveOutcome> saving = self->doc_->saveNow(true);
    const PdfReaderDocument::SaveOutcome outcome = co_await std::move(saving);
    // The session learns that the store holds the document (nothing is written again).
    if (outcome.saved && self->hasSession() && !self->hasLeft()) co_await self->session().save(false, false);
    self->messages_.show(outcome.message, outcome.saved ? kit::ToastKind::Success : kit::ToastKind::Warning);
  }(this), this);
}

void PdfReaderPage::pickAndInsertImage() {
  const QString file = d_.pickImage ? d_.pickImage(this)
                                    : QFileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                                   QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
  // An empty name means the user closed the picker without choosing, which is no error.
  if (file.isEmpty()) return;
  overlays_->insertImage(file);
}

// The snapshot comes before the change, since undo returns to it, and commit after it, so that the
// change is announced and saved. clearMasks and toggleMasks keep the same order.
void PdfReaderPage::clearStrokes() {
  doc_->recordSnapshot();
  doc_->edit().strokes.clear();
  doc_->commit();
  // The undo key is named right away, as the strokes go without a question asked first.
  messages_.show(QStringLiteral("已清空笔画") + undoHint(QStringLiteral(" (可按 %1 撤销)")), kit::ToastKind::Success);
}

void PdfReaderPage::clearMasks() {
  doc_->recordSnapshot();
  doc_->edit().masks.clear();
  doc_->commit();
  messages_.show(QStringLiteral("已清空遮挡矩形") + undoHint(QStringLiteral(" (可按 %1 撤销)")), kit::ToastKind::Success);
}

bool PdfReaderPage::allMasksRevealed() const {
  const auto& masks = doc_->annotations().masks;
  // The test for an empty list is needed because std::all_of is true for one, and a page without
  // masks must not count as fully revealed.
  return !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
}

void PdfReaderPage::toggleMasks() {
  // Some covered: reveal all; only when all are revealed, cover all again.
  const bool reveal = !allMasksRevealed();
  doc_->recordSnapshot();
  // One snapshot covers the whole loop, so a single undo brings back each mask's former state,
  // mixed ones included.
  for (PdfMaskRect& m : doc_->edit().masks) m.isRevealed = reveal;
  doc_->commit();
}

void PdfReaderPage::showPageJumpDialog() {
  const int count = view_->pageCount();
  // The command is off for a single page too, but this method does not rely on that.
  if (count < 2) return;
  const int current = view_->currentPage();
  // The dialog may outlast the view, so its callback holds a guarded pointer and a late choice
  // does nothing.
  QPointer<PdfReaderView> view(view_);
  openPdfPageJumpDialog(this, current, count, QStringLiteral("pdfJumpDialog"), [view](int page) {
    if (view) view->jumpToPage(page);
  });
}

void PdfReaderPage::exportPdfDirectly() {
  // Warnings are shown to the user, while other texts are just recorded with the page's messages.
  auto tell = [this](const QString& text, bool warning) {
    if (warning) messages_.show(text, kit::ToastKind::Warning);
    else messages_.record(text);
  };
  if (d_.pdfFilePath.isEmpty()) {
    tell(QStringLiteral("正在准备文档，请稍候..."), true);
    return;
  }
  if (!QFileInfo(d_.pdfFilePath).isFile()) {
    tell(QStringLiteral("未找到本地 PDF 原始文件"), true);
    return;
  }
  QFile file(d_.pdfFilePath);
  if (!file.open(QIODevice::ReadOnly)) {
    tell(QStringLiteral("未找到本地 PDF 原始文件"), true);
    return;
  }
  // The whole file is read before the export begins, so what is exported does not depend on the
  // file staying in place while the user goes through the dialogs.
  const QByteArray bytes = file.readAll();
  PdfExportController::Deps deps;
  // Null without a store: the lane the page may have made for its view is not passed on.
  deps.lane = d_.store ? &d_.store->lane() : nullptr;
  deps.agreements = d_.agreements;
  deps.userId = d_.userId;
  deps.accountNumber = d_.accountNumber;
  deps.pickSavePath = d_.pickExportPath;
  deps.ownDocument = d_.ownFile;
  const PdfAnnotationSet& marks = doc_->annotations();
  // True if the document holds a mark of any of the four kinds, so the export can take into
  // account that they are missing from the written file.
  deps.annotationsLeftOut = !marks.strokes.empty() || !marks.masks.empty() || !marks.notes.empty() || !marks.images.empty();
  QPointer<PdfReaderPage> self(this);
  // The export can go on after the page is gone; the guarded pointer then drops the message.
  deps.shown = [self](const QString& text, int) {
    if (self) self->messages_.record(text);
  };
  // The stored file as it is: the reader's own marks stay out of the export.
  PdfExportController::BytesProvider provide = [bytes](PdfExportAgreement) -> base::Task<QByteArray> { co_return bytes; };
  // Both the settings and the byte provider are moved into the task's parameters, where they live
  // as long as it runs; references to this method's locals would dangle after the first wait.
  work().spawn([](PdfReaderPage* page, PdfExportController::Deps deps, PdfExportController::BytesProvider provide) -> base::Task<> {
    base::Task<PdfExportController::Outcome> exporting = PdfExportController::handleExportPdf(
        QPointer<QWidget>(page), std::move(deps), page->d_.documentKey, page->d_.title, std::move(provide));
    const PdfExportController::Outcome outcome = co_await std::move(exporting);
    // The last path changes when a file was really written; a cancelled or failed export leaves
    // the former one.
    if (outcome.written) page->lastExportPath_ = outcome.path;
  }(this, std::move(deps), std::move(provide)), this);
}

}  // namespace hz::pdf
