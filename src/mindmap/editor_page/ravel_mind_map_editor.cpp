#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include "base/log.h"
#include "kit/ui/widget_style.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_canvas_module.h"
#include "mindmap/page_modules/map_canvas_overlays.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/page_modules/map_floating_toolbars.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_keys_module.h"
#include "mindmap/page_modules/map_learning_commands.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/page_modules/map_page_context.h"
#include "mindmap/page_modules/map_panels_module.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/page_modules/map_session_side.h"
#include "mindmap/page_modules/map_stored_history.h"
#include "mindmap/page_modules/map_study_commands.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/map_sub_maps_module.h"
#include "mindmap/page_modules/map_text_reading.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/submaps/sub_map_builder.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include <utility>

namespace hz::mindmap {

namespace {

// The frame of the page: the window's commands, and how the page closes and toasts.
editing::EditorFrameParams frameParams(const EditorPageServices& services) {
  editing::EditorFrameParams p;
  p.commands = services.commands;
  p.scopeName = QStringLiteral("mind_map_editor");
  p.logTag = QStringLiteral("[MindMapEditor] ");
  // Its navigator pops it; without one a page that is its own window closes it.
  p.close = [close = services.close](QWidget* page) {
    if (close) close(page);
    else if (page->window() == page) page->close();
  };
  p.toast = services.toast;
  return p;
}

// How the page reads a text it is given: its title, and logic sub-maps built from arrows.
LoadOptions readingOf(const seams::MindMapEditorParams& params) {
  LoadOptions options;
  options.title = params.title;
  options.buildSubMap = buildSubMapFromContent;
  return options;
}

}  // namespace

RavelMindMapEditor::RavelMindMapEditor(seams::MindMapEditorParams params, EditorPageServices services, QWidget* parent)
    : EditorPageFrame(frameParams(services), parent),
      params_(std::move(params)),
      services_(std::move(services)),
      state_(services_.history, nullptr),
      editing_(state_, selection(), readingOf(params_)) {
  setObjectName(QStringLiteral("RavelMindMapEditor"));
  setFocusPolicy(Qt::StrongFocus);
  openContent();
  editing_.setReadOnly(params_.readOnly || openError_.has_value());
  CanvasServices canvasServices = services_.canvas;
  canvasServices.selection = &selection();
  canvas_ = new MindMapCanvas(canvasServices, this);
  canvas_->setObjectName(QStringLiteral("MindMapCanvas"));
  canvas_->setTheme(kit::styleFor(this).colors.dark, document().customThemeColor.value_or(params_.themeColor.rgba()));
  if (layoutAhead_) canvas_->adoptLayoutAhead(std::move(layoutAhead_), layoutAheadUnchanged_);
  canvas_->setDocument(&document(), document().rootNode.id);
  canvas_->setReadOnly(editing_.isReadOnly());
  buildModules();
  buildChrome();
  // The opened text, converted once: a large map's text is tens of megabytes. A map read
  // ahead brings the text its document writes, decoded and with its version, so neither the
  // document is walked nor the text converted or hashed here.
  const bool ahead = !openedText_.isNull();
  const QString opened = ahead ? std::exchange(openedText_, {}) : QString::fromUtf8(state_.currentText());
  openDocumentSession(opened, ahead ? std::exchange(openedTextVersion_, {}) : QString());
  // What the edits say, and the text they copy for the system clipboard.
  connect(&editing_, &MapDocumentEditing::said, this, &RavelMindMapEditor::toast);
  if (services_.copyText) connect(&editing_, &MapDocumentEditing::copied, this, services_.copyText);
  connect(&state_, &EditorDocumentState::documentReplaced, this, &RavelMindMapEditor::documentReplaced);
  finish();
  // A stored map that reads brings back its undo history.
  if (services_.undoHistory && !openError_) {
    const QString scope = services_.accountScope ? services_.accountScope() : QStringLiteral("guest");
    if (std::optional<MindMapHistoryKey> key = MapStoredHistory::keyFor(params_, scope))
      storedHistory_ = std::make_unique<MapStoredHistory>(state_, *services_.undoHistory, std::move(*key), work());
  }
  openEntry_ = std::make_unique<MapOpenDocuments::Entry>(services_.openDocuments, editing_);
}

RavelMindMapEditor::~RavelMindMapEditor() {
  openEntry_.reset();
  // No menu or key runs a command of a page on its way out.
  commands_->close();
  storedHistory_.reset();
  panels_->dispose();
  sessionSide_->storeView();
  closeFrame();
  // The canvas reads the document until it goes: it goes first, and nothing is typed in it
  // once it is going.
  editing_.setFields(nullptr);
  delete std::exchange(canvas_, nullptr);
}

void RavelMindMapEditor::buildModules() {
  auto commands = std::make_unique<MapCommandsModule>(*this, canvas_);
  commands_ = commands.get();
  context_ = std::unique_ptr<MapPageContext>(
      new MapPageContext{state_, editing_, selection(), canvas_, *this, *commands_, params_.themeColor});
  const MapPageContext& page = *context_;
  // A sub-map's page is the window's where a navigator holds this one, else one of this
  // page's own kind laid over it.
  MapSubMapsModule::PageMaker makePage = [services = services_](seams::MindMapEditorParams p, bool laidOver)
      -> std::unique_ptr<editing::EditorPageFrame> {
    if (!laidOver && services.createPage) return services.createPage(std::move(p));
    EditorPageServices s = services;
    if (laidOver) s.close = [](QWidget* w) { w->deleteLater(); };
    return std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s));
  };
  auto subMaps = std::make_unique<MapSubMapsModule>(MapSubMapsModule::Context{page, services_, params_, std::move(makePage)});
  auto style = std::make_unique<MapStyleCommands>(MapStyleCommands::Context{page, services_.prefs});
  auto learning = std::make_unique<MapLearningCommands>(MapLearningCommands::Context{page, services_.speech});
  auto outline = std::make_unique<MapOutlineModule>(MapOutlineModule::Context{page});
  auto panels = std::make_unique<MapPanelsModule>(MapPanelsModule::Context{page, services_});
  auto session = std::make_unique<MapSessionSide>(
      MapSessionSide::Context{page, openError_, params_.focusNodeText, services_.prefs});
  auto files = std::make_unique<MapFileCommands>(MapFileCommands::Context{page, services_, params_, *session});
  auto cards = std::make_unique<MapAnnotationCards>(MapAnnotationCards::Context{page, *subMaps});
  auto menus = std::make_unique<MapMenus>(MapMenus::Context{page, *cards, *panels, services_.prefs, services_.study != nullptr});
  auto edits = std::make_unique<MapEditCommands>(MapEditCommands::Context{page, services_, *menus});
  auto styleSide = std::make_unique<MapStyleSide>(MapStyleSide::Context{page, services_, *edits, *cards, *style});
  auto toolbars = std::make_unique<MapFloatingToolbars>(MapFloatingToolbars::Context{page, *edits, *menus, *outline});
  auto ribbon = std::make_unique<MapRibbonPart>(MapRibbonPart::Context{page, *learning, *style, *cards, *styleSide, *outline});
  auto compact = std::make_unique<MapCompactPart>(MapCompactPart::Context{page, params_, *ribbon, *edits, *styleSide});
  auto frame = std::make_unique<MapFramePart>(MapFramePart::Context{
      page, params_, services_, *files, *compact, *subMaps, *edits, *menus, *ribbon, *outline, *toolbars, *styleSide});
  auto overlays = std::make_unique<MapCanvasOverlays>(MapCanvasOverlays::Context{page, *frame, services_.mindMapPrefs});
  const seams::MapStudyTarget target{QString(), params_.bookTitle.value_or(QString()), params_.chapterTitle.value_or(QString())};
  auto study = std::make_unique<MapStudyCommands>(MapStudyCommands::Context{
      page, services_.study, target, *frame, [this]() -> base::Task<bool> {
        // A map of a note folder whose note is not stored yet (a new map before its first save).
        if (!params_.store || editing_.isReadOnly() || params_.store->holdsDocument()) co_return true;
        base::Task<bool> saving = save(true);
        co_return co_await std::move(saving);
      }});
  auto keys = std::make_unique<MapKeysModule>(
      MapKeysModule::Context{page, *frame, *panels, *styleSide, *cards, *edits, services_.showTour, services_.prefs});
  auto canvas = std::make_unique<MapCanvasModule>(
      MapCanvasModule::Context{page, *edits, *panels, *menus, *cards, *styleSide, *keys});

  subMaps_ = subMaps.get();
  style_ = style.get();
  learning_ = learning.get();
  outline_ = outline.get();
  panels_ = panels.get();
  sessionSide_ = session.get();
  files_ = files.get();
  cards_ = cards.get();
  menus_ = menus.get();
  edits_ = edits.get();
  styleSide_ = styleSide.get();
  toolbars_ = toolbars.get();
  ribbonPart_ = ribbon.get();
  compact_ = compact.get();
  frame_ = frame.get();
  overlays_ = overlays.get();
  study_ = study.get();
  keys_ = keys.get();
  // The canvas first: it turns the core read-only or writable before the rest is shown it.
  // The keys last: they bind the keyboard table once every command is in the scope.
  addModule(std::move(canvas));
  addModule(std::move(commands));
  addModule(std::move(files));
  addModule(std::move(edits));
  addModule(std::move(cards));
  addModule(std::move(panels));
  addModule(std::move(study));
  addModule(std::move(learning));
  addModule(std::move(style));
  addModule(std::move(ribbon));
  addModule(std::move(outline));
  addModule(std::move(menus));
  addModule(std::move(toolbars));
  addModule(std::move(compact));
  addModule(std::move(frame));
  addModule(std::move(subMaps));
  addModule(std::move(session));
  addModule(std::move(styleSide));
  addModule(std::move(overlays));
  addModule(std::move(keys));
}

void RavelMindMapEditor::buildChrome() {
  setSlot(editing::FrameSlot::titleBar, frame_->build());
  // The ribbon holds the style row; the canvas stands between the outline and the property pane.
  setSlot(editing::FrameSlot::toolbar, ribbonPart_->build(styleSide_->buildToolbar()));
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(canvas_, 1);
  outline_->build(row);
  setSlot(editing::FrameSlot::body, body);
  setSlot(editing::FrameSlot::side, styleSide_->buildPane());
  setSlot(editing::FrameSlot::dock, compact_->build());
}

void RavelMindMapEditor::openContent() {
  const QString content = params_.content.value_or(QString());
  bool opened = false;
  if (!content.trimmed().isEmpty()) {
    LoadOptions options = readingOf(params_);
    options.savedState = SavedState::saved;
    // The opener may have read the text already (to learn whether it is a backup).
    std::optional<ReadResult<OpenedDocument>> read;
    QByteArray written;
    std::optional<SharedDocument> recorded;
    if (auto* ahead = dynamic_cast<MapTextReading*>(params_.reading.get())) {
      read = ahead->take(content, EditorDocumentState::openOptions(options));
      if (read) {
        layoutAhead_ = ahead->takeLayout();
        written = ahead->takeWrittenText();
        openedText_ = ahead->takeWrittenString();
        openedTextVersion_ = ahead->takeWrittenVersion();
        recorded = ahead->takeRecord();
      }
    }
    params_.reading.reset();
    const bool fromReading = read.has_value();
    const OpenResult result = read ? state_.loadRead(std::move(*read), options.savedState, std::move(written), std::move(recorded))
                                   : state_.loadFromContent(content, options);
    if (result.ok()) {
      opened = true;
      // The document is the one the reading laid out, as it was laid out.
      layoutAheadUnchanged_ = fromReading;
    } else {
      // A stored map that does not read is shown read-only: a save would put a new map
      // over the one the user still has.
      openError_ = result.error->message();
      base::logLine(QStringLiteral("[MindMapEditor] 导图内容读取失败: ") + *openError_);
    }
  }
  if (!opened) {
    openedText_.clear();
    openedTextVersion_.clear();
    MindMapDocument doc;
    if (!openError_) {
      // A title that is an arrow chain starts as that logic sub-map; any other new map takes
      // the default layout of the preferences.
      LoadOptions options = readingOf(params_);
      if (services_.mindMapPrefs && !params_.title.contains(QStringLiteral("机制推导")))
        options.requestedLayout = services_.mindMapPrefs->defaultLayout();
      doc = documentFromTitle(options);
    } else {
      doc.rootNode = RavelNode(newUniqueKeyId(), params_.title);
      doc.layout = MindMapLayout::treeRight;
    }
    doc.title = params_.title;
    state_.replaceDocument(std::move(doc), SavedState::saved);
  }
  MindMapDocument& doc = state_.document();
  if (doc.title && !doc.title->trimmed().isEmpty()) {
    editing_.setTitle(*doc.title);
  } else if (!editing_.title().isEmpty()) {
    // The title the page was opened with is the document's; recorded as the opening state.
    layoutAheadUnchanged_ = false;
    openedText_.clear();
    openedTextVersion_.clear();
    doc.title = editing_.title();
    state_.replaceDocument(doc, SavedState::saved);
  }
}

editing::DocumentKind RavelMindMapEditor::documentKind() {
  return {QStringLiteral("mind_map"), QStringLiteral("mindmap"), QStringLiteral("导图"), QStringLiteral("MindMap")};
}

void RavelMindMapEditor::openDocumentSession(const QString& openedText, const QString& openedVersion) {
  editing::DocumentSessionParams p;
  p.kind = documentKind();
  p.title = params_.title;
  p.nodeTitle = params_.nodeTitle;
  p.bookTitle = params_.bookTitle;
  p.chapterTitle = params_.chapterTitle;
  p.documentKey = params_.documentKey;
  p.leaseToken = params_.editLeaseToken;
  p.readOnly = editing_.isReadOnly();
  p.isLocalFile = params_.isLocalFile;
  p.isNewGeneratedPreview = params_.isNewGeneratedPreview;
  p.openedWithContent = params_.content && !params_.content->isEmpty();
  p.openedText = openedText;
  p.openedTextVersion = openedVersion;
  p.openedContent = params_.content.value_or(QString());
  p.store = params_.store;
  p.onAfterExit = params_.onAfterExit;
  editing::DocumentSessionServices s;
  s.accountScope = services_.accountScope;
  s.isOnline = services_.isOnline;
  platform::PreferenceStore* prefs = services_.prefs;
  s.autoSaveSeconds = [prefs] {
    const auto& interval = platform::prefs::kMindMapAutoSaveSeconds;
    return static_cast<int>(prefs ? platform::prefValue(*prefs, interval) : interval.fallback);
  };
  s.recovery = services_.recovery;
  s.lease = services_.lease;
  s.startLeaveBackup = services_.startLeaveBackup;
  notes::addDraftQuestion(s, this, documentKind().noun);
  editing_.setSession(&openSession(std::move(p), editing_, std::move(s)));
}

// --- state ------------------------------------------------------------------------------------

bool RavelMindMapEditor::hasUnsavedWork() { return hasSession() ? session().hasUnsavedWork() : state_.isModified(); }

QByteArray RavelMindMapEditor::currentText() {
  editing_.storeTyping();
  return state_.currentText();
}

void RavelMindMapEditor::startEditing(const QString& nodeId, std::optional<int> caret) { edits_->startEditing(nodeId, caret); }

// --- saving and leaving -----------------------------------------------------------------------

base::Task<bool> RavelMindMapEditor::save(bool showToast) {
  const editing::SaveOutcome outcome = co_await session().save(false, showToast);
  co_return outcome == editing::SaveOutcome::Saved;
}

base::Task<> RavelMindMapEditor::emergencyFlush() {
  if (editing_.isReadOnly() || !params_.store || hasLeft()) co_return;
  if (!hasUnsavedWork()) co_return;
  co_await session().save(true, false);
}

base::Task<> RavelMindMapEditor::handleExitAttempt() {
  // Held in a local before it is awaited: no temporary lives across the wait.
  base::Task<editing::LeaveOutcome> flow = handleExit();
  co_await std::move(flow);
}

// --- keys -------------------------------------------------------------------------------------

void RavelMindMapEditor::keyPressEvent(QKeyEvent* event) {
  if (!keys_->handleKey(event, false)) QWidget::keyPressEvent(event);
}

}  // namespace hz::mindmap
