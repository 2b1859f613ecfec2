#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/editor_page/map_canvas_overlays.h"
#include "mindmap/editor_page/map_commands_module.h"
#include "mindmap/editor_page/map_menus.h"
#include "mindmap/editor_page/map_change_batches.h"
#include "mindmap/editor_page/map_compact_part.h"
#include "mindmap/editor_page/map_annotation_cards.h"
#include "mindmap/editor_page/map_edit_commands.h"
#include "mindmap/editor_page/map_file_commands.h"
#include "mindmap/editor_page/map_floating_toolbars.h"
#include "mindmap/editor_page/map_frame_part.h"
#include "mindmap/editor_page/map_keys_module.h"
#include "mindmap/editor_page/map_ribbon_part.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "mindmap/editor_page/map_session_side.h"
#include "mindmap/editor_page/map_style_commands.h"
#include "mindmap/editor_page/map_style_side.h"
#include "mindmap/editor_page/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/map_study_commands.h"
#include "mindmap/editor_page/map_learning_commands.h"
#include "mindmap/editor_page/map_outline_module.h"
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/editor_page/map_panels_module.h"
#include "mindmap/editor_page/map_sub_maps_module.h"
#include "mindmap/editor_page/map_text_history.h"
#include "mindmap/editor_page/map_stored_history.h"
#include "mindmap/settings/mind_map_preferences.h"

#include "base/log.h"
#include "editing/core/editor_leave.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/widget_style.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/panels/find_panel_engine.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "mindmap/model/node_ids.h"
#include "mindmap/submaps/sub_map_builder.h"
#include "editing/ui/session_chrome.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "mindmap/editor_page/map_text_reading.h"
#include "editing/ui/save_status_chip.h"
#include "mindmap/canvas/node_text_editor.h"
#include "scene/ui/zoom_bar.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "richtext/core/markdown_color_text_editing_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace hz::mindmap {

// --- the page ---------------------------------------------------------------------------------

RavelMindMapEditor::RavelMindMapEditor(seams::MindMapEditorParams params, EditorPageServices services,
                                       QWidget* parent)
    : QWidget(parent), params_(std::move(params)), services_(std::move(services)), state_(services_.history, nullptr) {
  setObjectName(QStringLiteral("RavelMindMapEditor"));
  setFocusPolicy(Qt::StrongFocus);
  title_ = params_.title;
  readOnly_ = params_.readOnly;
  buildModules();
  openContent();
  CanvasServices canvasServices = services_.canvas;
  canvasServices.selection = &selection_;
  canvas_ = new MindMapCanvas(canvasServices, this);
  canvas_->setObjectName(QStringLiteral("MindMapCanvas"));
  buildChrome();
  wireCanvas();
  styleSide_->wire();
  // The opened text, converted once: a large map's text is tens of megabytes. A map read
  // ahead brings the text its document writes, decoded and with its version, so neither the
  // document is walked nor the text converted or hashed here.
  const bool ahead = !openedText_.isNull();
  const QString opened = ahead ? std::exchange(openedText_, {}) : QString::fromUtf8(state_.currentText());
  buildDocumentSession(opened, ahead ? std::exchange(openedTextVersion_, {}) : QString());
  sessionSide_->build();
  session_->start();
  // Until the lease is granted the page is read-only.
  readOnly_ = session_->isReadOnly();
  canvas_->setReadOnly(readOnly_);
  commands_->build(*context_,
                   MapCommandsModule::PageSide{[this] { undo(); }, [this] { redo(); },
                                               [this](bool continuous) { styleSide_->toggleFormatPainter(continuous); },
                                               [this] { return styleSide_->isFormatPainterArmed(); },
                                               [this] { return styleSide_->typedCard() != nullptr; },
                                               [this] { styleSide_->togglePropertyPane(); },
                                               [this] { return styleSide_->isPropertyPaneShown(); },
                                               [this](const QString& id) { panels_->editTags(id); }},
                   MapCommandsModule::Modules{*files_, *edits_, *cards_, *study_, *learning_, *style_, *ribbonPart_, *keys_,
                                              *outline_, [this] { menus_->buildCommands(); }, *toolbars_, *compact_,
                                              *frame_, *subMaps_, *panels_, *sessionSide_, styleSide_->styleToolbar()});
  updateChrome();
  // A stored map that reads brings back its undo history.
  if (services_.undoHistory && !openError_) {
    const QString scope = services_.accountScope ? services_.accountScope() : QStringLiteral("guest");
    if (std::optional<MindMapHistoryKey> key = MapStoredHistory::keyFor(params_, scope))
      storedHistory_ = std::make_unique<MapStoredHistory>(state_, *services_.undoHistory, std::move(*key), scope_);
  }
  // A loaded document's sub-maps reach the note store (a new document replaced later too).
  connect(&state_, &EditorDocumentState::documentReplaced, subMaps_.get(), &MapSubMapsModule::adoptLoaded);
  subMaps_->adoptLoaded();
}

RavelMindMapEditor::~RavelMindMapEditor() {
  // No menu or key runs a command of a page on its way out.
  commands_->close();
  storedHistory_.reset();
  panels_->dispose();
  sessionSide_->storeView();
  // A page that goes with unsaved work keeps its draft for the next opening.
  if (session_) session_->dispose(!left_ && canvas_ && hasUnsavedWork());
  session_.reset();
  // The canvas reads the document until it goes: it goes first.
  // No key or focus event of the going canvas reaches this page's filter.
  MindMapCanvas* canvas = canvas_;
  canvas_ = nullptr;
  canvas->removeEventFilter(this);
  if (filteredEditor_) filteredEditor_->removeEventFilter(this);
  delete canvas;
}

void RavelMindMapEditor::buildModules() {
  commands_ = std::make_unique<MapCommandsModule>(engine::windowRegistry(services_.commands, "RavelMindMapEditor"),
                                                  selection_, canvas_, *this, left_);
  MapCommandsModule* commands = commands_.get();
  context_ = std::unique_ptr<MapPageContext>(new MapPageContext{
      state_, selection_, canvas_, readOnly_, awaitingPassword_, left_, *this, scope_, commands->scopePointer(),
      commands->menuSlot(), [this](const QString& text, kit::ToastKind kind) { toast(text, kind); },
      [commands](const QString& id, const QString& subject) { return commands->runOn(id, subject); },
      [this] { finishEditing(); },
      // The map's theme colour, else the page's.
      [this] { return QColor::fromRgba(state_.document().customThemeColor.value_or(params_.themeColor.rgba())); },
      [this](const EditCommand& command) {
        return edits_->applyEdit(command);
      },
      [this] { commit(); }, [this] { syncEditingText(); },
      [this] {
        // No undo step: the lock or the table is the user's last choice, whatever the history holds.
        state_.changedOutsideHistory();
        if (session_) {
          session_->recordHistoryStep();
          session_->markDraftDirty();
        }
      },
      [this] { return session_ ? session_->saveSession().lastSavedContent() : QString(); },
      [commands] { return commands->target(); }, [commands] { return commands->typing(); },
      [commands](const QString& id, const QString& subject) { return commands->enabledOn(id, subject); },
      [commands](const QString& id, const QString& subject, const QString& label, const QVariant& argument) {
        return commands->entry(id, subject, label, true, argument);
      },
      [commands] { return commands->argument(); }});
  batches_ = std::make_unique<MapChangeBatches>(
      *context_, MapChangeBatches::PageSide{[this] { styleSide_->refreshPropertyPanel(); }, [this] { updateChrome(); },
                                            [this] { compact_->batchEnded(); }});
  MapEditCommands::PageSide editSide;
  editSide.commit = [this](const QSet<QString>* changed) { commit(changed); };
  editSide.startEditing = [this](const QString& id) { startEditing(id); };
  editSide.recordTextStep = [this] { textHistory_->record(); };
  editSide.canUndo = [this] { return canUndo(); };
  editSide.canRedo = [this] { return canRedo(); };
  editSide.menuSubject = [commands] { return commands->subject(); };
  editSide.clipboardText = services_.clipboardText;
  editSide.copyText = services_.copyText;
  editSide.menuCommand = [commands](const QString& id, const QString& subject, const QString& label, bool also,
                                    const QVariant& argument) { return commands->entry(id, subject, label, also, argument); };
  editSide.pasteModeEntries = [this](const QString& x) { return menus_->pasteModeEntries(x); };
  editSide.numberingEntries = [this](const std::vector<NumberingStyle>& styles,
                                     const std::function<QString(NumberingStyle)>& label) {
    return menus_->numberingEntries(styles, label);
  };
  editSide.modeEntries = [this](const QString& x) { return menus_->modeEntries(x); };
  editSide.colorEntry = [this](const QString& x, QPoint global) { return menus_->colorEntry(x, global); };
  editSide.paragraphEntry = [this](const QString& x, bool many, int n) { return menus_->paragraphEntry(x, many, n); };
  editSide.tagEntries = [this](const QString& x, bool many, const QStringList& targets) {
    return menus_->tagEntries(x, many, targets);
  };
  editSide.aiEntries = [this](const QString& x, bool many, int n, int targets) {
    return menus_->aiEntries(x, many, n, targets);
  };
  edits_ = std::make_unique<MapEditCommands>(*context_, params_.themeColor, std::move(editSide));
  learning_ = std::make_unique<MapLearningCommands>(*context_, services_.speech, params_.themeColor, [this] {
    if (MindMapRibbon* ribbon = ribbonPart_->ribbon()) ribbon->refresh();
  });
  outline_ = std::make_unique<MapOutlineModule>(*context_, params_.themeColor, [this] { toolbars_->place(); });
  panels_ = std::make_unique<MapPanelsModule>(*context_, services_, lastAddedTags_);
  subMaps_ = std::make_unique<MapSubMapsModule>(*context_, services_, params_, subMapPage_);
  MapAnnotationCards::PageSide cardSide;
  cardSide.undo = [this] { undo(); };
  cardSide.redo = [this] { redo(); };
  cardSide.updateChrome = [this] { updateChrome(); };
  cardSide.refreshPropertyPanel = [this] { styleSide_->refreshPropertyPanel(); };
  cardSide.recordTyping = [this] {
    if (session_) session_->recordTyping();
  };
  cardSide.ribbon = [this] { return ribbonPart_ ? ribbonPart_->ribbon() : nullptr; };
  cardSide.typedCard = [this] { return styleSide_->typedCard(); };
  cardSide.cardSelectionChanged = [this] { styleSide_->cardSelectionChanged(); };
  cardSide.hideCardTextToolbar = [this] { styleSide_->hideCardTextToolbar(); };
  cardSide.showCardTextMenu = [this](QPoint global) { showCardTextMenu(global); };
  cardSide.formatCard = [this](const std::function<void(richtext::MarkdownColorTextEditingController&)>& format) {
    return styleSide_->applyCardTextFormat(format);
  };
  cardSide.menuSubject = [commands] { return commands->subject(); };
  cardSide.menuCommand = [commands](const QString& id, const QString& subject, const QString& label) {
    return commands->entry(id, subject, label);
  };
  cards_ = std::make_unique<MapAnnotationCards>(*context_, *subMaps_, std::move(cardSide));
  menus_ = std::make_unique<MapMenus>(
      *context_, MapMenus::Parts{*commands_, *edits_, *cards_, *panels_, lastAddedTags_, params_.themeColor, services_.prefs,
                                  services_.study != nullptr});
  frame_ = std::make_unique<MapFramePart>(
      *context_, params_,
      MapFramePart::PageSide{title_,
                             [this] { return session_.get(); },
                             [this] { return handleExitAttempt(); },
                             [this] { undo(); },
                             [this] { redo(); },
                             [this] { return canUndo(); },
                             [this] { return canRedo(); },
                             [this](QAbstractButton* anchor) { files_->showMenu(anchor); },
                             [this](QAbstractButton* anchor) { compact_->showMoreMenu(anchor); },
                             [this](QHBoxLayout* row) { subMaps_->buildChrome(row); },
                             [this] {
                               study_->updateCapsule();
                               styleSide_->update();
                               overlays_->update();
                               commands_->changed();
                             },
                             services_.setDarkTheme,
                             [this] { return save(true); },
                             [this] {
                               session_->saveSession().keepPreview();
                               updateChrome();
                               session_->leaveFlow().notifyExitAfterSaveIfNeeded();
                               leave();
                             },
                             [this] { leave(); }, [this] { overlays_->update(); },
                             [this](QPoint global, const QString& id) { edits_->showNodeMenu(global, id); },
                             [this](QPoint global) { menus_->showPasteDropdown(global); },
                             [this](QPoint global) { menus_->showDeleteDropdown(global); },
                             [this](const QString& label, QPoint fallback) {
                               MindMapRibbon* ribbon = ribbonPart_->ribbon();
                               kit::RibbonToolbarButton* b = ribbon ? ribbon->button(label) : nullptr;
                               return b && b->isVisible() ? b->mapToGlobal(QPoint(b->width() / 2, b->height()))
                                                          : mapToGlobal(fallback);
                             }});
  compact_ = std::make_unique<MapCompactPart>(
      *context_, params_,
      MapCompactPart::PageSide{batches_->depth(), [this](const QString& id) { return ribbonPart_->caption(id); },
                               [this](const QString& id) { startEditing(id); },
                               [this](Argb argb) { styleSide_->setMapThemeColor(argb); }});
  study_ = std::make_unique<MapStudyCommands>(
      *context_, services_.study,
      seams::MapStudyTarget{QString(), params_.bookTitle.value_or(QString()), params_.chapterTitle.value_or(QString())},
      frame_->zenModeField(), [this] { return title(); },
      [this]() -> base::Task<bool> {
        // A map of a note folder whose note is not stored yet (a new map before its first save).
        if (!params_.store || readOnly_ || params_.store->holdsDocument()) co_return true;
        base::Task<bool> saving = save(true);
        co_return co_await std::move(saving);
      });
  overlays_ = std::make_unique<MapCanvasOverlays>(*context_, frame_->zenModeField(), services_.mindMapPrefs);
  style_ = std::make_unique<MapStyleCommands>(*context_, params_.themeColor, services_.prefs,
                                              [this] { styleSide_->refreshPropertyPanel(); });
  styleSide_ = std::make_unique<MapStyleSide>(
      *context_, services_, *edits_, *cards_, *style_,
      MapStyleSide::PageSide{[this] { return batches_->holdPanel(); }, [this] { textHistory_->recordApart(); },
                             [this] {
                               if (session_) session_->recordTyping();
                             },
                             [this] { updateChrome(); },
                             [this] {
                               // The ribbon on a wide window, the compact chrome on a narrow one.
                               const bool wide = showsDesktopRibbon(window()->width());
                               const bool zen = frame_->isZenMode();
                               if (MindMapRibbon* ribbon = ribbonPart_->ribbon()) ribbon->setVisible(wide && !zen);
                               if (compact_->chrome()) compact_->chrome()->setVisible(!wide && !zen);
                               if (QAbstractButton* more = frame_->compactMoreButton()) more->setVisible(!wide);
                               outline_->update();
                               toolbars_->update();
                             }});
  toolbars_ = std::make_unique<MapFloatingToolbars>(
      *context_, [this](NumberingStyle style) { edits_->applyNumbering(style); },
      [this](QWidget* anchor) { menus_->showMoreNumbering(anchor); });
  files_ = std::make_unique<MapFileCommands>(
      *context_, services_, params_,
      MapFileCommands::PageSide{title_, [this] { return currentText(); },
                                [this](MindMapDocument doc) { replaceDocument(std::move(doc), false); },
                                [this] { return saveCommand(); }, [this] { return sessionSide_->isLocked(); }});
  ribbonPart_ = std::make_unique<MapRibbonPart>(
      *context_, *learning_, *style_,
      MapRibbonPart::PageSide{frame_->zenModeField(), [this](bool on) { frame_->setZenMode(on); },
                              [this]() -> QWidget* { return cards_->tableEditor(); },
                              [this] { cards_->finishEditingAnnotation(); }, [this] { return styleSide_->isPropertyPaneShown(); },
                              [this] { outline_->viewChanged(); }});
  keys_ = std::make_unique<MapKeysModule>(
      *context_,
      MapKeysModule::PageSide{frame_->zenModeField(), [this](bool on) { frame_->setZenMode(on); }, lastAddedTags_,
                              [this] { panels_->applyLastAddedTags(); },
                              [this] { return session_ && session_->isComposing(); }, [this] { return canUndo(); },
                              [this] { return canRedo(); }, [this] { return styleSide_->isFormatPainterArmed(); },
                              [this] { styleSide_->escapeFormatPainter(); }, [this] { cards_->finishEditingAnnotation(); },
                              [this] { return edits_->dropFreshTopic(); },
                              [this](const QStringList& ids) { edits_->deleteNodes(ids); },
                              [this](const AddCommand& add) { edits_->placeNewTopic(add); },
                              [this](const std::function<void(richtext::MarkdownColorTextEditingController&)>& f) {
                                return styleSide_->applyCardTextFormat(f);
                              },
                              [this] {
                                overlays_->keysBound();
                                if (frame_) frame_->showKeyHints();
                              }, [this] { return static_cast<QWidget*>(frame_->undoButton()); },
                              services_.showTour, services_.prefs});
  sessionSide_ = std::make_unique<MapSessionSide>(
      *context_, MapSessionSide::PageSide{awaitingPassword_, openError_, params_.focusNodeText,
                                          [this] { return session_.get(); }, [this] { updateChrome(); },
                                          [this] { leave(); }, [this] { return hasUnsavedWork(); },
                                          services_.prefs, [this] { keys_->showEditorTour(); }});
  // Per keystroke only the undo and redo buttons can change; the rest of the chrome repaints.
  textHistory_ = std::make_unique<MapTextHistory>(
      *context_, MapTextHistory::PageSide{[this] { frame_->updateUndoButtons(); }, [this] { updateChrome(); },
                                          [this] { Q_EMIT historyChanged(); }});
}

std::optional<MindMapLayout> RavelMindMapEditor::initialLayout() { return std::nullopt; }

void RavelMindMapEditor::openContent() {
  const QString content = params_.content.value_or(QString());
  bool opened = false;
  if (!content.trimmed().isEmpty()) {
    LoadOptions options;
    options.title = params_.title;
    options.requestedLayout = initialLayout();
    options.savedState = SavedState::saved;
    options.buildSubMap = buildSubMapFromContent;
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
      readOnly_ = true;
    }
  }
  if (!opened) {
    openedText_.clear();
    openedTextVersion_.clear();
    MindMapDocument doc;
    if (!openError_) {
      // A title that is an arrow chain starts as that logic sub-map; any other new map takes
      // the default layout of the preferences.
      LoadOptions options;
      options.title = params_.title;
      options.requestedLayout = initialLayout();
      if (!options.requestedLayout && services_.mindMapPrefs && !params_.title.contains(QStringLiteral("机制推导")))
        options.requestedLayout = services_.mindMapPrefs->defaultLayout();
      options.buildSubMap = buildSubMapFromContent;
      doc = documentFromTitle(options);
    } else {
      doc.rootNode = RavelNode(newUniqueKeyId(), params_.title);
      doc.layout = initialLayout().value_or(MindMapLayout::treeRight);
    }
    doc.title = params_.title;
    state_.replaceDocument(std::move(doc), SavedState::saved);
  }
  MindMapDocument& doc = state_.document();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  else if (!title_.isEmpty()) {
    // The title the page was opened with is the document's; recorded as the opening state.
    layoutAheadUnchanged_ = false;
    openedText_.clear();
    openedTextVersion_.clear();
    doc.title = title_;
    state_.replaceDocument(doc, SavedState::saved);
  }
}

void RavelMindMapEditor::buildChrome() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  frame_->build(column);
  // The ribbon holds the style row; the canvas stands between the property pane and the outline.
  ribbonPart_->build(column, styleSide_->buildToolbar());
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(canvas_, 1);
  styleSide_->buildPane(body);
  outline_->build(body);
  toolbars_->build();
  column->addLayout(body, 1);
  compact_->build(column);
  overlays_->build();
}

void RavelMindMapEditor::wireCanvas() {
  canvas_->setTheme(kit::styleFor(this).colors.dark, document().customThemeColor.value_or(params_.themeColor.rgba()));
  if (layoutAhead_) canvas_->adoptLayoutAhead(std::move(layoutAhead_), layoutAheadUnchanged_);
  canvas_->setDocument(&document(), document().rootNode.id);
  canvas_->setReadOnly(readOnly_);
  canvas_->installEventFilter(this);
  CanvasHooks hooks;
  hooks.commit = [this] { commit(); };
  // The topic editor's own keys (Tab, Shift+Tab, Shift+Backspace while typing) run the
  // page's commands on the topic it was editing.
  hooks.addChild = [this](const QString& id) { commands_->runOn(QStringLiteral("insert_child_node"), id); };
  hooks.addSiblingOfParent = [this](const QString& id) {
    commands_->runOn(QStringLiteral("insert_sibling_before_node"), id);
  };
  edits_->wireHooks(hooks);
  panels_->wireHooks(hooks);
  hooks.showNodeTextMenu = [this](QPoint global, const QString& id) { menus_->showTopicTextMenu(global, id); };
  cards_->wire();
  hooks.paintNode = [this](const QString& id) { return styleSide_->paintTappedNode(id); };
  canvas_->setHooks(std::move(hooks));
  connect(canvas_, &MindMapCanvas::nodeTextEdited, this, [this](const QString& id) {
    if (id == textHistory_->nodeId()) textHistory_->record();
    if (session_) session_->recordTyping();
  });
  connect(canvas_, &MindMapCanvas::documentModified, this, [this] {
    if (session_) session_->recordTyping();
  });
  connect(&state_, &EditorDocumentState::documentReplaced, this, &RavelMindMapEditor::afterReplaced);
  connect(&state_, &EditorDocumentState::historyChanged, this, [this] {
    // A burst of steps refreshes the chrome once, when it ends.
    batches_->chromeChanged();
    Q_EMIT historyChanged();
  });
  connect(&state_, &EditorDocumentState::modifiedChanged, frame_.get(), &MapFramePart::updateChip);
  connect(&state_, &EditorDocumentState::committed, this, [this] {
    if (session_) session_->recordHistoryStep();
  });
  connect(canvas_, &MindMapCanvas::editingChanged, this, [this] {
    if (!canvas_) return;
    if (NodeTextEditor* editor = canvas_->editor()) {
      editor->removeEventFilter(this);
      editor->installEventFilter(this);
      filteredEditor_ = editor;
    }
    textHistory_->editingChanged();
  });
  // Selected with the document, before its first layout: only the focus is left to give.
  if (selection_.primaryId() != document().rootNode.id) canvas_->selectSingleNode(document().rootNode.id);
  else canvas_->setFocus(Qt::OtherFocusReason);
}

void RavelMindMapEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) frame_->applyTheme();
}

void RavelMindMapEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window's toasts rise above the zoom bar instead of covering it.
  if (canvas_ && canvas_->zoomBar()) kit::ToastHost::of(this)->keepClearOf(canvas_->zoomBar());
  frame_->applyTheme();
  commands_->activate();
  if (viewRestored_) return;
  viewRestored_ = true;
  sessionSide_->startFirstFrame();
}

void RavelMindMapEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  commands_->deactivate();
}

// --- state ------------------------------------------------------------------------------------

bool RavelMindMapEditor::canUndo() const { return !readOnly_ && (state_.canUndo() || textHistory_->canUndo()); }

bool RavelMindMapEditor::canRedo() const { return !readOnly_ && (state_.canRedo() || textHistory_->canRedo()); }

void RavelMindMapEditor::syncEditingText() {
  if (!selection_.editingId().isEmpty()) {
    if (RavelNode* n = document().findNode(selection_.editingId())) n->text = canvas_->textController().markdownText();
  }
  cards_->syncEditingAnnotation();
}

bool RavelMindMapEditor::hasUnsavedWork() { return session_ ? session_->hasUnsavedWork() : state_.isModified(); }

QByteArray RavelMindMapEditor::currentText() {
  syncEditingText();
  return state_.currentText();
}

editing::DocumentKind RavelMindMapEditor::documentKind() {
  return {QStringLiteral("mind_map"), QStringLiteral("mindmap"), QStringLiteral("导图"), QStringLiteral("MindMap")};
}

void RavelMindMapEditor::buildDocumentSession(const QString& openedText, const QString& openedVersion) {
  editing::DocumentSessionParams p;
  p.kind = documentKind();
  p.title = params_.title;
  p.nodeTitle = params_.nodeTitle;
  p.bookTitle = params_.bookTitle;
  p.chapterTitle = params_.chapterTitle;
  p.documentKey = params_.documentKey;
  p.leaseToken = params_.editLeaseToken;
  p.readOnly = readOnly_;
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
  s.toast = [this](const QString& text, kit::ToastKind kind) { toast(text, kind); };
  s.recovery = services_.recovery;
  s.lease = services_.lease;
  s.startLeaveBackup = services_.startLeaveBackup;
  editing::addLeaveDialog(s, this);
  notes::addDraftQuestion(s, this, documentKind().noun);
  session_ = std::make_unique<editing::DocumentSession>(std::move(p), *this, std::move(s));
  connect(session_.get(), &editing::DocumentSession::statusChanged, frame_.get(), &MapFramePart::updateChip);
  connect(session_.get(), &editing::DocumentSession::readOnlyChanged, this, [this](bool readOnly) {
    if (readOnly && !readOnly_) cards_->finishEditingAnnotation();
    readOnly_ = readOnly;
    if (canvas_) canvas_->setReadOnly(readOnly_);
    updateChrome();
    subMaps_->adoptLoaded();
  });
  connect(session_.get(), &editing::DocumentSession::closeRequested, this, &RavelMindMapEditor::leave);
}

void RavelMindMapEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  styleSide_->update();
  frame_->updateTitleRows();
  // A sub-map page laid over this one (no navigator holds them) covers it.
  if (subMapPage_ && subMapPage_->parentWidget() == this) subMapPage_->setGeometry(rect());
}

void RavelMindMapEditor::updateChrome() {
  if (!frame_->statusChip()) return;
  subMaps_->updateChrome();
  styleSide_->update();
  frame_->update();
  commands_->changed();
}

void RavelMindMapEditor::toast(const QString& text, kit::ToastKind kind) {
  if (services_.toast) services_.toast(text, kind);
  else kit::AppToast::show(this, text, kind);
}

// --- the document as the editing frame sees it -----------------------------------------------

QString RavelMindMapEditor::recordedText() { return QString::fromUtf8(state_.currentText()); }

QString RavelMindMapEditor::liveText() { return QString::fromUtf8(currentText()); }

void RavelMindMapEditor::markSaved(const QString& savedText) {
  const QByteArray text = savedText.toUtf8();
  if (text == state_.currentText()) state_.markSaved();
  else state_.markSaved(std::make_shared<const DocumentSnapshot>(text));
}

void RavelMindMapEditor::flushPendingText(bool finish) {
  if (finish) {
    finishEditing();
    cards_->finishEditingAnnotation();
  } else {
    syncEditingText();
  }
}

bool RavelMindMapEditor::isEditingText() const {
  return canvas_ && (!selection_.editingId().isEmpty() || !canvas_->editingAnnotationId().isEmpty());
}

void RavelMindMapEditor::loadText(const QString& text, editing::LoadedAs as) {
  const bool stored = as == editing::LoadedAs::StoredVersion;
  if (stored && canvas_ && !selection_.editingId().isEmpty()) canvas_->finishEditing();
  LoadOptions options;
  options.title = params_.title;
  if (stored) options.fallbackTitle = params_.title;
  options.requestedLayout = initialLayout();
  options.savedState = stored ? SavedState::saved : SavedState::unsaved;
  options.buildSubMap = buildSubMapFromContent;
  const OpenResult result = state_.loadFromContent(text, options);
  if (!result.ok()) throw std::runtime_error(result.error->message().toStdString());
  const MindMapDocument& doc = document();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  if (stored && canvas_) canvas_->fitViewToCenter();
  updateChrome();
}

void RavelMindMapEditor::setTitle(const QString& title) {
  title_ = title;
  updateChrome();
}

QString RavelMindMapEditor::displayName() const {
  return title_.trimmed().isEmpty() ? state_.document().rootNode.text : title_;
}

QString RavelMindMapEditor::identity() const { return state_.document().rootNode.id; }

// --- editing ----------------------------------------------------------------------------------

void RavelMindMapEditor::commit() { commit(nullptr); }

void RavelMindMapEditor::commit(const QSet<QString>* changedTopics) {
  if (readOnly_) return;
  // Another step stands over the add of a fresh topic.
  if (edits_) edits_->forgetFreshTopic();
  state_.commit(changedTopics);
  batches_->chromeChanged();
}

void RavelMindMapEditor::afterReplaced() {
  if (!canvas_) return;
  const QString selected = selection_.primaryId();
  // A card being typed belongs to the document that went. A table being edited stays open
  // when its topic still holds it: the undo and redo entries show it the restored table.
  cards_->documentReplaced();
  canvas_->documentReplaced();
  canvas_->selectSingleNode(document().findNode(selected) ? selected : document().rootNode.id);
  updateChrome();
  Q_EMIT documentReplaced();
}

void RavelMindMapEditor::undo() {
  if (readOnly_) return;
  if (cards_->undoInTable()) return;
  if (cards_->undoInAnnotationText()) return;
  if (textHistory_->undo()) return;
  state_.undo();
  cards_->reloadTableEditor();
}

void RavelMindMapEditor::redo() {
  if (readOnly_) return;
  if (cards_->redoInTable()) return;
  if (cards_->redoInAnnotationText()) return;
  if (textHistory_->redo()) return;
  state_.redo();
  cards_->reloadTableEditor();
}

void RavelMindMapEditor::startEditing(const QString& nodeId, std::optional<int> caret) {
  if (readOnly_) return;
  RavelNode* node = document().findNode(nodeId);
  if (!node) return;
  // A bold topic is edited as a text marked bold as a whole.
  if (node->isBold && !node->text.isEmpty() && !node->text.contains(QStringLiteral("**"))) {
    node->text = QStringLiteral("**") + node->text + QStringLiteral("**");
    node->isBold = false;
  }
  canvas_->selectSingleNode(nodeId);
  canvas_->startEditing(nodeId, caret, false);
  canvas_->ensureNodeVisible(nodeId);
}

void RavelMindMapEditor::finishEditing() { canvas_->finishEditing(); }

base::Task<> RavelMindMapEditor::saveCommand() { co_await save(true); }

// --- saving -----------------------------------------------------------------------------------

base::Task<bool> RavelMindMapEditor::save(bool showToast) {
  const editing::SaveOutcome outcome = co_await session_->save(false, showToast);
  co_return outcome == editing::SaveOutcome::Saved;
}

base::Task<> RavelMindMapEditor::emergencyFlush() {
  if (readOnly_ || !params_.store || left_) co_return;
  if (!hasUnsavedWork()) co_return;
  co_await session_->save(true, false);
}

base::Task<> RavelMindMapEditor::handleExitAttempt() {
  // Held in a local before it is awaited: no temporary lives across the wait.
  base::Task<editing::LeaveOutcome> flow = session_->handleExitAttempt();
  co_await std::move(flow);
}

void RavelMindMapEditor::leave() {
  if (left_) return;
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  left_ = true;
  session_->leave();
  Q_EMIT left();
  if (services_.close) services_.close(this);
  else if (window() == this) close();
}

// --- replacing the document -------------------------------------------------------------------

void RavelMindMapEditor::replaceDocument(MindMapDocument doc, bool savedIntoNote) {
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  else doc.title = title_;
  // An opened file or an import is not in the note yet: it stays modified until saved.
  state_.replaceDocument(std::move(doc), savedIntoNote ? SavedState::saved : SavedState::unsaved);
  canvas_->selectSingleNode(document().rootNode.id);
  canvas_->fitViewToCenter();
  updateChrome();
}

// --- keys -------------------------------------------------------------------------------------

void RavelMindMapEditor::keyPressEvent(QKeyEvent* event) {
  if (!keys_->handleKey(event, false)) QWidget::keyPressEvent(event);
}

bool RavelMindMapEditor::eventFilter(QObject* watched, QEvent* event) {
  if (!canvas_) return QWidget::eventFilter(watched, event);
  const bool inEditor = filteredEditor_ && watched == filteredEditor_.data();
  if (cards_->typingKey(watched, event)) return true;
  if (keys_->cardFieldKey(watched, event)) return true;
  if (inEditor && event->type() == QEvent::InputMethod) sessionSide_->trackComposition(event);
  if ((watched == canvas_ || inEditor) && event->type() == QEvent::ShortcutOverride) {
    // The page's own commands (and Escape) win over window shortcuts with the same keys.
    auto* e = static_cast<QKeyEvent*>(event);
    if (keys_->keyIsMine(e)) {
      e->accept();
      return true;
    }
  }
  // The page that takes the keys is the one whose commands the menus run.
  if (watched == canvas_ && event->type() == QEvent::FocusIn) commands_->activate();
  if (watched == canvas_ && event->type() == QEvent::Resize) panels_->placeFindPanel();
  if ((watched == canvas_ || inEditor) && event->type() == QEvent::KeyPress) {
    if (keys_->handleKey(static_cast<QKeyEvent*>(event), inEditor && !selection_.editingId().isEmpty())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace hz::mindmap
