/*
 * Builds the single-page editor: it creates the document, the tile renderer and the canvas, adds
 * the modules that work on them, lays their widgets into the frame, opens the session and starts
 * the load. Many of the page's public calls are passed on to the module that holds the answer. A
 * change of the document reaches the page as stateChanged and becomes a history step of the
 * session, which also carries the debounced save. Construction and teardown follow a fixed order,
 * because the parts hold references to one another.
 */
#include "pdf/page_editor/pdf_page_editor_page.h"

#include "base/lanes.h"
#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "pdf/core/pdf_document_stores.h"
#include "pdf/core/pdf_operations.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/page_editor/pdf_page_editor_actions.h"
#include "pdf/page_editor/pdf_page_editor_bar.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/page_editor/pdf_page_editor_images.h"
#include "pdf/page_editor/pdf_page_editor_loading.h"
#include "pdf/page_editor/pdf_page_editor_note_toolbar.h"
#include "pdf/page_editor/pdf_page_editor_pencil.h"
#include "pdf/page_editor/pdf_page_editor_ribbon.h"
#include "pdf/page_editor/pdf_page_editor_states.h"
#include "pdf/view/pdf_export_module.h"
#include "pdf/view/pdf_page_session.h"
#include "pdf/view/pdf_ribbon_parts.h"
#include "pdf/view/pdf_tile_renderer.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace hz::pdf {

namespace {

editing::DocumentKind pageEditorKind() {
  return {QStringLiteral("pdf_page_annotations"), QStringLiteral("pdf_page_editor"), QStringLiteral("批注"),
          QStringLiteral("ValuablePdf")};
}

}  // namespace

// The frame is a base and is built before the members, so its parameters are read from deps before
// d_ takes it by move. messages_ is handed over by address and learns its page through attach() in
// the body.
PdfPageEditorPage::PdfPageEditorPage(Deps deps, QWidget* parent)
    : editing::EditorPageFrame(pdfFrameParams(deps.commands, QStringLiteral("pdf_page_editor"), QStringLiteral("[ValuablePdfEditor] "),
                                              [this] { closed(); }, &messages_),
                               parent),
      d_(std::move(deps)) {
  setObjectName(QStringLiteral("pdfPageEditorPage"));
  messages_.attach(this);
  // The document and the renderer come before the canvas, which takes references to both.
  doc_ = std::make_unique<PdfPageEditorDocument>(d_.itemId, *d_.store, d_.saveDelayMs);
  doc_->setTitleText(d_.title);
  doc_->notesSaved = d_.indexNotes;
  tiles_ = std::make_unique<PdfTileRenderer>(d_.renderLane ? *d_.renderLane : d_.store->lane());
  canvas_ = new PdfPageEditorCanvas(*doc_, *tiles_, selection(), this);

  // addModule() takes over the module, and the page keeps a plain pointer. The order follows the
  // references: loading comes before the actions, pictures, export, bar and ribbon that use it,
  // and the ribbon comes last because it also needs the tools and the actions.
  loading_ = &addModule(std::make_unique<PdfPageEditorLoading>(PdfPageEditorLoading::Context{
      *doc_, *canvas_, *tiles_, *this, d_.pdfFilePath, d_.prepareFile, d_.store->lane()}));
  actions_ = &addModule(std::make_unique<PdfPageEditorActions>(
      PdfPageEditorActions::Context{*doc_, *canvas_, *loading_, *this, d_.switchToReader}));
  tools_ = &addModule(std::make_unique<PdfPageEditorTools>(PdfPageEditorTools::Context{*canvas_, *this, d_.prefs}));
  images_ = &addModule(std::make_unique<PdfPageEditorImages>(PdfPageEditorImages::Context{
      *doc_, *canvas_, *loading_, *this, d_.picturesFolder, d_.pickImage, d_.uploadPicture}));
  PdfExportServices exporting{d_.agreements, d_.userId, d_.accountNumber, d_.pickExportPath, &d_.store->lane()};
  // The loading module is passed as the export's source: it answers exportBytes(), exportReady()
  // and marksLeftOut().
  export_ = &addModule(std::make_unique<PdfExportModule>(
      PdfExportModule::Context{*this, messages_, *loading_, std::move(exporting), commandExport(), d_.itemId, d_.title}));
  bar_ = &addModule(std::make_unique<PdfPageEditorBar>(PdfPageEditorBar::Context{*doc_, *loading_, *this, d_.title, d_.subject}));
  ribbon_ = &addModule(std::make_unique<PdfPageEditorRibbon>(
      PdfPageEditorRibbon::Context{*doc_, *canvas_, *tools_, *actions_, *loading_, *this}));

  setSlot(editing::FrameSlot::titleBar, frameColumn(this, {{bar_->widget(), 0}, {kit::thinDivider(this), 0}}));
  setSlot(editing::FrameSlot::toolbar, ribbon_);
  // Hidden until a file has opened; from then on the loading module decides its visibility.
  canvas_->hide();
  // The three widgets share the body with equal stretch, which works because the loading module
  // shows one of them at a time.
  setSlot(editing::FrameSlot::body,
          frameColumn(this, {{&loading_->loadingView(), 1}, {&loading_->errorView(), 1}, {canvas_, 1}}));

  canvas_->undoHint = [this](const QString& form) { return undoHint(form); };
  // Lets this page's eventFilter() see the note field's keys before they are matched as shortcuts.
  canvas_->noteEditor()->installEventFilter(this);
  // Not kept in a member: the toolbar object makes itself a child of the canvas and goes with it.
  new PdfPageEditorNoteToolbar(*canvas_, commands(), d_.prefs);
  new PdfPageEditorPencil(*this, *canvas_, commands(), d_.pencil, d_.clockMs, [this](int tab) { ribbon_->showTab(tab); });
  connect(canvas_, &PdfPageEditorCanvas::message, this, [this](const QString& m) { toast(m, kit::ToastKind::Success); });
  connect(canvas_, &PdfPageEditorCanvas::viewChanged, this, [this] { commandsChanged(); });
  connect(loading_, &PdfPageEditorLoading::annotationsRead, this, [this] { images_->noteLoaded(); });
  // Each change is a step of the session: the save chip and the leave flow see it.
  connect(doc_.get(), &PdfPageEditorDocument::stateChanged, this, [this] {
    // Changes before the session is opened or after the page was left make no step, but the
    // commands are still refreshed.
    if (hasSession() && !hasLeft()) session().recordHistoryStep();
    commandsChanged();
  });
  kit::onThemeChange(this, [this] { applyTheme(); });
  if (d_.openDocuments) d_.openDocuments->add(*doc_);
  // Must come before the load starts: once the annotations are read, the loading module calls
  // adoptStored() only if a session is there.
  openDocumentSession();
  finish();
  ribbon_->refresh();
  // Last, when the signals are connected and the slots filled, so no answer of the load is missed.
  // Not forced, so the given file is tried before one is prepared.
  loading_->start(false);
}

PdfPageEditorPage::~PdfPageEditorPage() {
  // First of all, so that the window's operations no longer find a document that is about to go.
  if (d_.openDocuments) d_.openDocuments->remove(*doc_);
  // The note being typed is kept while every part still stands; then nothing answers the
  // document or the canvas any more, the session goes while the document exists, and what
  // the page still holds is written in the store's own time (a page that went without
  // leaving) and unused picture copies go.
  canvas_->commitActiveNote();
  QObject::disconnect(doc_.get(), nullptr, nullptr, nullptr);
  QObject::disconnect(canvas_, nullptr, nullptr, nullptr);
  closeFrame();
  doc_->flushOnExit();
  images_->dropUnusedCopies();
}

void PdfPageEditorPage::openDocumentSession() {
  store_ = std::make_shared<PdfPageEditorAnnotationStore>(*d_.store, *doc_);
  // The callback holds the store weakly and so does not lengthen its life; once the store has
  // gone, the call does nothing.
  std::weak_ptr<PdfPageEditorAnnotationStore> store = store_;
  openPdfSession(*this, *doc_, {pageEditorKind(), d_.itemId, store_, [store] {
                                  if (const auto held = store.lock()) held->leaveNext();
                                }});
  // The debounced save is the session's, so that its state and the leave flow see it.
  doc_->setDebouncedSave(sessionSaveOf(*this, [doc = doc_.get()] { doc->saveLater(); }));
  // The first callback ends the typing only when asked to finish; with false the note stays open.
  // The second tells whether a note is being typed.
  doc_->setTyping([this](bool finish) { if (finish) canvas_->commitActiveNote(); },
                  [this] { return canvas_->activeNoteId().has_value(); });
}

// Without a pending switch the page just asks its owner to close it. With one, d_.close is not
// called here; the switch is queued, so it runs after the frame's own closing code has returned,
// and it is dropped if the page is destroyed first.
void PdfPageEditorPage::closed() {
  if (!actions_->switchPending()) {
    if (d_.close) d_.close();
    return;
  }
  // The reader takes this page's place once the leave is over.
  QMetaObject::invokeMethod(this, [this] { actions_->takeSwitch(); }, Qt::QueuedConnection);
}

// The calls from here to allMasksRevealed() keep nothing in the page itself. They go through
// module pointers set in the constructor, so they can be used as soon as it has returned, even
// while the file is still loading.
QString PdfPageEditorPage::undoHint(const QString& form) const { return actions_->undoHint(form); }
bool PdfPageEditorPage::isLoading() const { return loading_->isLoading(); }
const QString& PdfPageEditorPage::errorMessage() const { return loading_->errorMessage(); }
int PdfPageEditorPage::pageCount() const { return loading_->pageCount(); }
int PdfPageEditorPage::currentPage() const { return loading_->currentPage(); }
void PdfPageEditorPage::goToPage(int page) { loading_->goToPage(page); }
bool PdfPageEditorPage::insertImage(const QString& file) { return images_->insertImage(file); }
void PdfPageEditorPage::setStrokeWidth(double mm) { tools_->setStrokeWidth(mm); }
void PdfPageEditorPage::setStrokeWidthFor(bool highlighter, double mm) { tools_->setStrokeWidthFor(highlighter, mm); }
void PdfPageEditorPage::setInkColor(Argb color) { tools_->setInkColor(color); }
void PdfPageEditorPage::setMaskColor(Argb color) { tools_->setMaskColor(color); }
PdfEditorLoadingView& PdfPageEditorPage::loadingView() { return loading_->loadingView(); }
PdfEditorErrorView& PdfPageEditorPage::errorView() { return loading_->errorView(); }
PdfEditorPageNavigation& PdfPageEditorPage::pageNavigation() { return loading_->navigation(); }
double PdfPageEditorPage::downloadProgress() const { return loading_->downloadProgress(); }
const QString& PdfPageEditorPage::pdfFile() const { return loading_->pdfFile(); }
const QString& PdfPageEditorPage::lastExportPath() const { return export_->lastExportPath(); }
void PdfPageEditorPage::showPageJumpDialog() { loading_->showPageJumpDialog(); }
bool PdfPageEditorPage::allMasksRevealed() const { return actions_->allMasksRevealed(); }

void PdfPageEditorPage::keyPressEvent(QKeyEvent* e) {
  // Repeats of a held key are swallowed, so holding the Left key turns one page instead of running
  // through the document.
  if (e->isAutoRepeat()) {
    e->accept();
    return;
  }
  // A disabled command's key is still the editor's.
  engine::KeyStep step;
  step.handOnDisabled = false;
  // A key that no command takes goes to QWidget, which ignores it and so lets it travel on to the
  // parent.
  if (commands().takeKey(e, step)) return;
  QWidget::keyPressEvent(e);
}

bool PdfPageEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Typing in a note is never taken over by the editor's keys.
  if (event->type() == QEvent::ShortcutOverride && watched == canvas_->noteEditor()) event->accept();
  return EditorPageFrame::eventFilter(watched, event);
}

void PdfPageEditorPage::applyTheme() {
  const kit::KitStyle style = kit::styleFor(this);
  const bool dark = style.colors.dark;
  const QColor page = dark ? QColor(0xFF0F172A) : QColor(0xFFF1F5F9);
  // A plain child widget does not paint its Window colour by itself, so without this the page
  // colour set below would not show.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, page);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(role, style.colors.pageText);
  // Must follow the loop: setColor() without a group writes all groups, and would replace the
  // faint colour of disabled buttons.
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, style.colors.pageTextFaint);
  pal.setColor(QPalette::Highlight, style.colors.primary);
  setPalette(pal);
  // The canvas is asked to repaint itself, so that it does not wait for the next view change to
  // take up the theme.
  canvas_->update();
}

}  // namespace hz::pdf
