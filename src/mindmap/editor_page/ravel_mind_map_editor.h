#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/document_session.h"
#include "editing/core/edited_document.h"
#include "kit/core/toast_kind.h"
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/edit/edit_common.h"
#include "mindmap/edit/edit_styling.h"
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/export/map_file_read.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/keys/editor_key_table.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/submaps/sub_map_table.h"
#include "seams/ui/map_study_seams.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QAbstractButton;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace hz::kit {
class ContextMenu;
struct ContextMenuItem;
}  // namespace hz::kit

namespace hz::channel { class BinaryMessenger; }
namespace hz::richtext { class MarkdownColorTextEditingController; }
namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class NoteVersionWatch; }
namespace hz::editing { class DraftKeeper; }
namespace hz::kit { class SystemFontManager; }
namespace hz::editing { class SaveStatusChip; }
namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine

namespace hz::mindmap {

class QtTextMeasure;
class MindMapImageService;
class MindMapFindReplacePanel;
class DocumentFindEngine;
class SemanticSearchClient;
class MindMapEditorToolbar;
class MindMapRibbon;
class Pomodoro;
class PomodoroCapsule;
class TopicSpeech;
class MindMapCompactChrome;
class MindMapFloatingTextToolbar;
class AnnotationTextEditor;
class NodePropertyPanel;
class MindMapPreferencesService;
class MindMapEditLease;
class EditorPasswordLock;
class MindMapOutlinePanel;
class MapLearningCommands;
class MapOutlineModule;
class MapPanelsModule;
class MapSubMapsModule;
class MapFileCommands;
class MapFloatingToolbars;
class MapStyleCommands;
class MapCanvasOverlays;
class MapStudyCommands;
class MapCompactPart;
class MapFramePart;
class MapKeysModule;
class MapSessionSide;
struct MapPageContext;
class MindMapSelectionToolbar;
class QuizRunCapsule;
class RavelMindMapEditor;
struct SnapTarget;
struct AddResult;
enum class FindReplaceTab;
enum class PasteFormatMode;
enum class NumberingStyle;

// What the page uses from its window; every entry may be missing.
struct EditorPageServices {
  CanvasServices canvas;
  base::Lane* history = nullptr;  // where the undo stack is made ready for its store; at once without
  platform::PreferenceStore* prefs = nullptr;  // the last view of each map
  channel::BinaryMessenger* messenger = nullptr;  // the host's save panel
  // Toasts; without one they go to the kit's toast of the page.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Picks one file to read: the caption and a name filter; the empty text when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> pickFile;
  // Hands a mailto address to the mail application; false when none can take it.
  std::function<bool(const QUrl& url)> openUrl;
  // Puts text on the system clipboard.
  std::function<void(const QString& text)> copyText;
  // The remembered text colours and the font list of the style controls (defaults without).
  MindMapPreferencesService* mindMapPrefs = nullptr;
  kit::SystemFontManager* fonts = nullptr;
  // The system clipboard's plain text; none when it holds none.
  std::function<std::optional<QString>()> clipboardText;
  // The account the window is signed in to ("guest" when none).
  std::function<QString()> accountScope;
  // The connectivity service's online value (online when absent).
  std::function<bool()> isOnline;
  // Leaves the page (its navigator pops it); without one the page closes its own window.
  std::function<void(QWidget* page)> close;
  // The window's crash-recovery drafts; without it no draft is kept.
  editing::DraftKeeper* recovery = nullptr;
  // The window's edit leases; without it the page asks for none.
  MindMapEditLease* lease = nullptr;
  // Starts the versioned backup of a map left changed. It runs on after the page has gone
  // and must not touch it. None: no backup is written.
  std::function<void(editing::LeaveBackupRequest request)> startLeaveBackup;

  // --- dialogs and panels
  // Node pictures: copies into the picture folder, uploads, deletions; pictures cannot be
  // added without it.
  MindMapImageService* images = nullptr;
  // Uploads a picture of the folder; the image service's upload when empty.
  std::function<base::Task<std::optional<QString>>(QString path)> uploadPicture;
  // Whether a draft, a backup or the stored undo history still refers to a picture; without
  // it a picture the page stopped showing is never deleted.
  std::function<bool(const QString& reference)> pictureKeptElsewhere;
  // The find panel's AI search through the backend's model; the synonym pass alone without.
  SemanticSearchClient* semanticSearch = nullptr;
  // Hands a topic's link or attachment to the desktop once the link rules let it; the
  // desktop's default opener when empty.
  std::function<bool(const QUrl& url)> openLink;
  // The window's commands: the page adds its own while it lives and makes them the ones the
  // menu bar runs while it is shown. Without it the page keeps a registry of its own.
  engine::CommandRegistry* commands = nullptr;

  // --- logic sub-maps
  // The note store's sub-maps of the signed-in account; without it they live in the document only.
  SubMapStore subMaps;
  // Makes the page of a sub-map opened above this one with the window's services; without
  // it the page makes one with its own.
  std::function<RavelMindMapEditor*(seams::MindMapEditorParams params)> createPage;

  // --- the first-run tour
  // Whether the editor's first-run tour may show (once per user, remembered in prefs).
  bool showTour = false;
  // Asks the window for its dark (true) or light theme; without it the page offers no switch.
  std::function<void(bool dark)> setDarkTheme;

  // --- study tools
  // Questions and cards made from the map, and its question sets; without it those commands
  // say they are not available.
  seams::MapStudySeam* study = nullptr;
  // Reads a topic aloud (语音朗读); without it the page says there is no speech service.
  TopicSpeech* speech = nullptr;
};

// The mind-map editor page: the open document with its history, the canvas, the title bar
// (back, save status, undo and redo, the file menu, zoom) and the editor's keys. It never
// writes a note itself: saving hands the document text to the store its opener named. Its
// document's lifecycle (saving, drafts, the lease, leaving) is the editing frame's session.
class RavelMindMapEditor : public QWidget, public editing::EditedDocument {
  Q_OBJECT
 public:
  RavelMindMapEditor(seams::MindMapEditorParams params, EditorPageServices services, QWidget* parent = nullptr);
  ~RavelMindMapEditor() override;

  // --- state -------------------------------------------------------------------------------
  MindMapDocument& document() { return state_.document(); }
  EditorDocumentState& state() { return state_; }
  // The document's one selection: the canvas, the commands and the panels share it.
  editing::SelectionOwner& selection() { return selection_; }
  editing::DocumentSession& documentSession() { return *session_; }
  editing::EditorSaveSession& saveSession() { return session_->saveSession(); }
  editing::EditorSession& editorSession() { return session_->editorSession(); }
  // How the mind map names itself to the editing frame.
  static editing::DocumentKind documentKind();
  const seams::MindMapEditorParams& params() const { return params_; }
  MindMapCanvas* canvas() const { return canvas_; }
  // The layout a page asks for when its content names none.
  static std::optional<MindMapLayout> initialLayout();
  bool isReadOnly() const { return readOnly_; }
  bool isModified() const override { return state_.isModified(); }
  bool canUndo() const;
  bool canRedo() const;
  // The save chip's label, or "只读" on a read-only page.
  QString saveStatusText() const;
  QString title() const override { return title_; }
  // The document text with the text still being typed.
  QByteArray currentText();
  // The document (with the text being typed) differs from what was last stored.
  bool hasUnsavedWork();
  // Why the content could not be read; the page then shows it read-only.
  std::optional<QString> openError() const { return openError_; }

  // --- study annotations -----------------------------------------------------------------------
  // The topic a command acts on now (a context menu's topic while one of its entries runs).
  QString commandTargetId() const { return commandTarget(); }

  // --- editing -----------------------------------------------------------------------------
  void commit();
  // The same when only these topics' own fields may have changed (see shareDocument).
  void commit(const QSet<QString>* changedTopics);
  // Edits applied in a burst (live study cards): each stays its own undo step, but the map is
  // laid out and the chrome and side panel are refreshed once, when the last batch ends.
  void beginChangeBatch();
  void endChangeBatch();
  void undo();
  void redo();
  // Topics added to the selected (or given) topic, selected and opened for typing.
  void addChild(const QString& nodeId);
  void addSibling(const QString& nodeId);
  void addSiblingOfParent(const QString& nodeId);
  void startEditing(const QString& nodeId, std::optional<int> caret = std::nullopt);
  void finishEditing();
  // Inside a topic being typed: one step of its own text history, or when that is spent the
  // end of the edit and one document step. False when no topic is being edited.
  bool undoInNodeText();
  bool redoInNodeText();
  // The page's selection as the editing commands read it (with the topic being typed).
  EditSelection editSelection() const;
  // Runs one editing command with the page's selection: a change is one undo step, the
  // selection it leaves is shown, its toast shown and its copied text put on the clipboard.
  // Nothing runs on a read-only page.
  EditOutcome applyEdit(const std::function<EditOutcome(MindMapDocument& doc, EditSelection& sel)>& command);

  // --- editing commands (ravel_mind_map_editor_edit.cpp) ------------------------------------
  // The selected topics (the root excepted) removed with what lies inside them; one step.
  void deleteSelection();
  void deleteNodes(const QStringList& nodeIds);
  void deleteParentTheme(const QString& nodeId);
  void cutSelection();
  void copySelection();
  // The page's node clipboard (or the system clipboard's text) onto the current topic.
  void paste(PasteFormatMode mode);
  // The node clipboard as floating topics at a scene point.
  void pasteAt(QPointF scene);
  void addSummary();
  void applyNumbering(NumberingStyle style);
  void selectAll();
  // The paste of Ctrl+V under a topic (the current one when none is named): the copied
  // topics, else the system clipboard's text.
  void pasteOnto(const QString& nodeId);
  // A new parent above the topic, or above the selected branches when it is one of them.
  void addParent(const QString& nodeId);
  void addFloatingTopic(QPointF scene);
  // Dragged topics dropped on a target: one undo step.
  void dropNodes(const QStringList& nodeIds, const SnapTarget& target);
  // The node and canvas menus at a global position.
  void showNodeMenu(QPoint global, const QString& nodeId);
  void showCanvasMenu(QPoint global, QPointF scene);
  NodeClipboard& nodeClipboard() { return clipboard_; }
  // The menu opened last while it is shown, for tests.
  kit::ContextMenu* openMenu() const;

  // --- styling (ravel_mind_map_editor_style.cpp) -----------------------------------------------
  void toggleFormatPainter(bool continuous);
  bool isFormatPainterArmed() const;
  const FormatPainter& formatPainter() const { return painter_; }
  // The property pane at the right of the canvas (shown at start on a wide, writable page).
  void setPropertyPaneShown(bool shown);
  bool isPropertyPaneShown() const;
  MindMapEditorToolbar* styleToolbar() const { return styleBar_; }

  // --- the ribbon (ravel_mind_map_editor_ribbon.cpp) ---------------------------------------------
  // Shown on a wide window outside zen mode; the style row is the lead of its home tab.
  MindMapRibbon* ribbon() const { return ribbon_; }

  QAbstractButton* compactMoreButton() const { return moreButton_; }
  // Zen mode: no title bar and no ribbon; Escape ends it.
  void setZenMode(bool on);
  bool isZenMode() const { return zenMode_; }
  void showCanvasColorMenu();
  MindMapFloatingTextToolbar* floatingTextToolbar() const;
  NodePropertyPanel* propertyPanel() const { return propertyPanel_; }
  QWidget* propertyPane() const { return propertyPane_; }

  // --- dialogs and panels: the page's menus and keys reach the panels module through these.
  void editTags(const QString& nodeId);
  void editParagraph(const QString& nodeId);
  void applyLastAddedTags();

  // --- menus of the ribbon and the toolbars (ravel_mind_map_editor_menus.cpp) -----------------
  // The delete and paste drop-downs at a global point (the bottom centre of their button);
  // the delete one opens only for a selected topic other than the root.
  void showDeleteDropdownMenu(QPoint global);
  void showPasteDropdownMenu(QPoint global);
  // The numbering styles beyond the toolbar's four, below the anchor.
  void showMoreNumberingMenu(QWidget* anchor);
  // The whole text of a topic in one colour, chosen in the colour drop-down at the point.
  void showTopicTextColor(QPoint global, const QString& nodeId);

  // --- command modules ------------------------------------------------------------------------
  // Recitation, the pomodoro and reading aloud.
  MapLearningCommands& learning() const { return *learning_; }
  // The outline panel at the left of the canvas (hidden at start) and the narrow window's sheet.
  MapOutlineModule& outline() const { return *outline_; }
  // Tags, find and replace, links, notes, formulas, attachments and pictures.
  MapPanelsModule& panels() const { return *panels_; }
  // Logic sub-maps opened above the page, saved back into it and deleted.
  MapSubMapsModule& subMaps() const { return *subMaps_; }
  // New, open, import, e-mail, save-as, export and the file menu.
  MapFileCommands& files() const { return *files_; }
  // Over the canvas: the selected relationship line's toolbar, and the multi-selection's.
  MapFloatingToolbars& toolbars() const { return *toolbars_; }
  // Colours with their scope, shapes, connectors, presets and layouts of the selected topics.
  MapStyleCommands& style() const { return *style_; }
  // The action pill at the selected topic and zen mode's exit button over the canvas.
  MapCanvasOverlays& overlays() const { return *overlays_; }
  // The study tools over the whole map: AI questions, review cards, the map's question sets.
  MapStudyCommands& study() const { return *study_; }
  // The compact chrome of a narrow window, its more menu and the bookmark.
  MapCompactPart& compact() const { return *compact_; }
  // The title bar's theme switch, save button and an AI preview's two buttons.
  MapFramePart& frame() const { return *frame_; }
  // The keys, the commands only keys start, the keyboard guide and the first-run tour.
  MapKeysModule& keys() const { return *keys_; }
  // The access password, the first frame and the input method's compositions.
  MapSessionSide& sessionSide() const { return *sessionSide_; }

  // --- study annotation cards (ravel_mind_map_editor_annotations.cpp) ----------------------
  // A card of the kind on the topic: its card of that kind, else a new one (one step), opened
  // for editing; a logic card asks for its sub-map instead.
  void addAnnotation(const QString& nodeId, QeltType type, bool asTable = false);
  // The topic's table opened for editing, else the size picker: a picked size adds a table of
  // that many rows and columns (one step), the AI choice asks the AI to write one.
  base::Task<> insertOrEditTable(QString nodeId);
  // Opens a card for editing (ending a topic's or another card's editing first).
  // A table opens on the given cell (row none: the header row), else on its first body cell.
  void startEditingAnnotation(const QString& nodeId, const QString& annotationId,
                              std::optional<int> focusRow = std::nullopt, std::optional<int> focusCol = std::nullopt);
  // A click on a table card at a scene point: the table opens on the cell there.
  void startEditingTableAt(const QString& nodeId, const QString& annotationId, QPointF scenePoint);
  // Ends the card's editing: a changed text is one step; a card left empty goes (no step of
  // its own) unless `keepEmpty`.
  void finishEditingAnnotation(bool keepEmpty = false);
  void removeAnnotation(const QString& nodeId, const QString& annotationId);
  // The table editor over the card being edited: placed on the card, or shown the stored
  // table again after an undo or redo.
  void placeTableEditor();
  void reloadTableEditor();
  // Puts the table being edited into the document, without a step, so that a save or a
  // draft holds what is typed in its cells.
  void syncEditingAnnotation();
  void clearAnnotations(const QString& nodeId);
  // One step for all of them; `toast` says what went.
  void clearAnnotations(const QStringList& nodeIds, const QString& toast);
  // A card moved to another topic by a drop; one step and a toast.
  void moveAnnotation(const QString& fromNodeId, const QString& toNodeId, const QString& annotationId);
  // A double click on a handle of the topic's card box: the sizes it sets follow the cards
  // again (one step, and the handle's toast).
  void resetAnnotationBoxSize(const QString& nodeId, boxresize::Handle handle);
  // Inside a card being typed: one step of its own text history; past its start the editing
  // ends (one step when the text changed) and one document step follows. False when no card
  // is being typed.
  bool undoInAnnotationText();
  bool redoInAnnotationText();
  // Inside a table being edited: what was typed since the last step, then the steps made
  // while it is edited; past them the editing ends and one document step follows. False
  // when no table is being edited (redo: nothing of the table's to redo).
  bool undoInTable();
  bool redoInTable();
  void showAnnotationMenu(QPoint global, const QString& nodeId, const QString& annotationId);
  QString editingAnnotationId() const;
  // Formats the selection of the card being typed (its whole text when nothing is selected,
  // the caret kept) and keeps the result in the card; false when no card is typed.
  bool applyCardTextFormat(const std::function<void(richtext::MarkdownColorTextEditingController&)>& format);
  // The card the property panel formats for a topic: the card being typed, else the card last
  // clicked on that topic; empty when none.
  QString focusedAnnotationId(const QString& nodeId) const;
  // The map's theme colour: no undo step, but the document is changed.
  void setMapThemeColor(Argb argb);
  static QToolButton* barButton(const QString& text, const QString& tip, QWidget* parent);

  // --- saving and leaving -------------------------------------------------------------------
  // Hands the document to its store; true when it was stored.
  base::Task<bool> save(bool showToast = true);
  // The back button: asks about unsaved changes, then leaves.
  base::Task<> handleExitAttempt();
  // Stores the text being typed and saves a changed writable document (quitting, crashes).
  base::Task<> emergencyFlush();

  // Runs the page's own command of an id as the window's menu bar does while the page is
  // shown (open_file, save_file, undo, insert_child_node, …); an id the page has no command
  // for does nothing.
  void handleMenuEvent(const QString& name);
  // The page's commands (ravel_mind_map_editor_commands.cpp): what its menu events, keys and
  // context menus run.
  engine::CommandScope& commands() const { return *commands_; }
  // The view saved for this map under "map_scale_" / "map_dx_" / "map_dy_" + root id.
  void storeView();
  bool restoreView();

  // --- session side -------------------------------------------------------------------------
  // A locked map waits for its password: nothing of it is shown or changed until then.
  bool isAwaitingPassword() const { return awaitingPassword_; }
  // The watcher of newer cloud versions of the open note; null when the page watches none.
  // The watch of a note-backed map for newer cloud versions; null for other stores.
  notes::NoteVersionWatch* cloudFreshness() const;
  // An input-method composition is open (or just closed) in the topic being typed.
  bool isImeComposing() const { return session_->isComposing(); }

  // --- chrome, for tests ---------------------------------------------------------------------
  QAbstractButton* backButton() const { return back_; }
  QAbstractButton* undoButton() const { return undoButton_; }
  QAbstractButton* redoButton() const { return redoButton_; }
  QAbstractButton* fileButton() const { return fileButton_; }
  editing::SaveStatusChip* statusChip() const { return chip_; }
  QLabel* readOnlyChip() const { return readOnlyChip_; }
  QLabel* titleLabel() const { return titleLabel_; }
  bool hasLeft() const { return left_; }

  // --- logic sub-maps
  // The sub-map page opened last, while it is open.
  RavelMindMapEditor* subMapPage() const { return subMapPage_.data(); }

 Q_SIGNALS:
  void historyChanged();
  void documentReplaced();
  void left();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The title and the save status in the bar, or in the row under it in a narrow window.
  void updateTitleRows();
  void changeEvent(QEvent* event) override;

 private:
  void buildChrome();
  // The context and the command modules, before anything that registers or shows them.
  void buildModules();
  // The canvas and the title bar in the window's light or dark theme (the page is made
  // before it is placed in a window, and the theme may switch while it is open).
  void applyTheme();
  // Styling (ravel_mind_map_editor_style.cpp).
  void buildStyleChrome(QVBoxLayout* column);
  void wireStyle();
  void updateStyleChrome();
  // The armed painter takes a tapped topic; true when it did (the topic is not selected).
  bool paintTappedNode(const QString& nodeId);
  // Escape ends an armed painter; false when none was armed.
  bool escapeFormatPainter();
  void refreshPropertyPanel();
  // Finds a topic of this page's document by id; nothing once the page is gone.
  std::function<RavelNode*(const QString&)> topicLookup();
  void textSelectionChanged();
  void placeTextToolbar();
  void syncTextToolbar();
  void textToolbarChanged();
  void hideTextToolbar();
  // The floating text toolbar over a selection in the card being typed.
  void cardSelectionChanged();
  void cardTextFormatted();
  void setCardTextAlign(const QString& word);
  AnnotationTextEditor* typedCard() const;
  // The text menu over the card being typed; its formats are steps of the card's history.
  void showCardTextMenu(QPoint global);
  void wireCanvas();
  void openContent();
  // Commands (ravel_mind_map_editor_commands.cpp).
  void buildCommands();
  // One command of the page, into the page's scope of the registry.
  void addPageCommand(QString id, QString label, std::function<bool()> enabled, std::function<void()> run,
                      std::function<bool()> checked = {}, QList<QKeySequence> keys = {});
  // The topic a command acts on: the context menu's topic while one of its entries runs,
  // else the topic being typed, else the current one.
  QString commandTarget() const;
  // A topic is being typed and no context menu names another one.
  bool commandTyping() const;
  // Runs a command, or asks whether it may run, for the topic a context menu was opened on;
  // what else the entry names (a tag, a point, a style) is the command's argument.
  bool runCommandOn(const QString& id, const QString& subject, const QVariant& argument = {});
  bool commandEnabledOn(const QString& id, const QString& subject, const QVariant& argument = {});
  // Tells the menus that what the commands answer may have changed.
  void commandsChanged();
  // The ribbon's own commands (ravel_mind_map_editor_ribbon.cpp).
  void buildRibbonCommands();
  void buildRibbon(QVBoxLayout* column);
  // A chrome button's caption that follows the map (the grid, the canvas colour, the pane).
  QString chromeCaption(const QString& id);
  // Study annotation cards (ravel_mind_map_editor_annotations.cpp).
  void wireAnnotations();
  void buildAnnotationCommands();
  // The editing commands' canvas hooks (ravel_mind_map_editor_edit.cpp).
  void wireEditHooks(CanvasHooks& hooks);
  void afterReplaced();
  // Replaces the whole document: a fresh history of one step.
  void replaceDocument(MindMapDocument doc, bool savedIntoNote);
  void placeNewTopic(const AddResult& result);
  // `openedVersion`: the text's draft version when already taken (empty: the session takes it).
  void buildDocumentSession(const QString& openedText, const QString& openedVersion = QString());
  // The document as the editing frame sees it.
  QString recordedText() override;
  QString liveText() override;
  void markSaved(const QString& savedText) override;
  void flushPendingText(bool finish) override;
  bool isEditingText() const override;
  // A crash draft as unsaved work (what was last stored stays the saved version), or a
  // version the note now holds.
  void loadText(const QString& text, editing::LoadedAs as) override;
  void setTitle(const QString& title) override;
  QString displayName() const override;
  QString identity() const override;
  void updateChip();
  void syncEditingText();
  void updateChrome();
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  void leave();
  base::Task<> saveCommand();
  void recordTextStep();

  seams::MindMapEditorParams params_;
  EditorPageServices services_;
  EditorDocumentState state_;
  editing::SelectionOwner selection_;
  std::unique_ptr<editing::DocumentSession> session_;
  QString title_;
  bool readOnly_ = false;
  std::optional<QString> openError_;
  // Text sizes the opener measured while reading, for the canvas's first layout.
  std::unique_ptr<LayoutAhead> layoutAhead_;
  // What the document read ahead writes, decoded, and its draft version, until the session
  // has them; null when not known.
  QString openedText_;
  QString openedTextVersion_;
  bool left_ = false;
  bool viewRestored_ = false;
  NodeClipboard clipboard_;
  QPointer<kit::ContextMenu> menu_;

  // The text history of the topic being typed: its text at each step, newest last.
  struct TextStep {
    QString markup;
    int caret = 0;
  };
  QString textNodeId_;
  QString textAtStart_;
  std::vector<TextStep> textUndo_;
  std::vector<TextStep> textRedo_;
  QElapsedTimer lastTextStep_;
  bool applyingTextStep_ = false;

  MindMapCanvas* canvas_ = nullptr;
  QPointer<QObject> filteredEditor_;
  QWidget* bar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  editing::SaveStatusChip* chip_ = nullptr;
  QLabel* readOnlyChip_ = nullptr;
  // Under a window narrower than 600: the row under the bar with the title and the save status.
  QWidget* narrowRow_ = nullptr;
  QLabel* narrowTitle_ = nullptr;
  editing::SaveStatusChip* narrowChip_ = nullptr;
  QAbstractButton* undoButton_ = nullptr;
  QAbstractButton* redoButton_ = nullptr;
  QAbstractButton* fileButton_ = nullptr;
  QAbstractButton* moreButton_ = nullptr;
  // Session side.
  bool awaitingPassword_ = false;

  // The tags the tag dialog added last (the panels' and the topic menu's).
  QStringList lastAddedTags_;

  // Styling.
  FormatPainter painter_;
  bool paneWanted_ = true;
  bool textToolbarShown_ = false;
  bool textToolbarCollapsed_ = false;
  bool refreshingPanel_ = false;
  // Open change batches, and what their end refreshes.
  int changeBatches_ = 0;
  bool chromePending_ = false;
  bool panelPending_ = false;
  QString textToolbarNodeId_;  // the topic whose text the toolbar serves
  QString textToolbarCardId_;  // or the card's, while a card is typed
  bool formattingCard_ = false;
  MindMapEditorToolbar* styleBar_ = nullptr;
  MindMapRibbon* ribbon_ = nullptr;
  bool zenMode_ = false;
  QPointer<MindMapFloatingTextToolbar> textToolbar_;  // a child of the canvas
  QWidget* propertyPane_ = nullptr;
  NodePropertyPanel* propertyPanel_ = nullptr;
  QLabel* paneHint_ = nullptr;
  // The pickers handed to the property panel, which leaves them unowned when it goes.
  struct PanePickers {
    QPointer<QWidget> colors;
    QPointer<QWidget> layouts;
    ~PanePickers() {
      delete colors.data();
      delete layouts.data();
    }
  } pane_;
  // The page's registry when the window lends none, then the page's scope in it (removed
  // first when the page goes).
  std::unique_ptr<engine::CommandRegistry> ownCommands_;
  std::unique_ptr<engine::CommandScope> commands_;
  QString menuSubject_;
  QVariant menuArgument_;
  // Menus: their commands and the node menu's parts. Every entry is a command of the page.
  void buildMenuCommands();
  kit::ContextMenuItem menuCommand(const QString& id, const QString& subject, const QString& label = {},
                                   bool also = true, const QVariant& argument = {});
  QList<kit::ContextMenuItem> pasteModeEntries(const QString& x);
  QList<kit::ContextMenuItem> numberingEntries(const std::vector<NumberingStyle>& styles,
                                               const std::function<QString(NumberingStyle)>& label);
  QList<kit::ContextMenuItem> nodeMenuModeEntries(const QString& x);
  kit::ContextMenuItem nodeMenuColorEntry(const QString& x, QPoint global);
  kit::ContextMenuItem nodeMenuParagraphEntry(const QString& x, bool many, int n);
  QList<kit::ContextMenuItem> nodeMenuTagEntries(const QString& x, bool many, const QStringList& targets);
  QList<kit::ContextMenuItem> nodeMenuAiEntries(const QString& x, bool many, int n, int targets);
  base::Task<> addTagsToTopics(QStringList targets);
  // Logic sub-maps: the page above this one leaves when its sub-map is deleted.
  friend class MapSubMapsModule;
  QPointer<RavelMindMapEditor> subMapPage_;
  // Study annotation cards: the text of the card being typed when its editing began, the
  // card last clicked (and its topic), and the card a card menu's entries act on.
  QString annotationStartText_;
  // The edited table as last committed (a step is measured against it).
  QString tableCommitted_;
  // The topic an add just made and opened for typing, and the topic selected before it.
  QString freshTopic_;
  QString freshTopicFrom_;
  // Escape on that topic while it is still empty: the add is taken back (its step undone).
  bool dropFreshTopic();
  // The steps made while the table is edited and not undone, and those undone since.
  int tableSteps_ = 0;
  int tableRedoSteps_ = 0;
  // Ends the table's editor and the table tab: with `write`, what it holds becomes a step.
  void dropTableEditor(bool write);
  QString focusedAnnotationId_;
  QString focusedAnnotationNodeId_;
  QString menuAnnotation_;
  QPointer<QWidget> tableEditor_;
  AnnotationPlainText plainAnnotationText_;
  // The format keys of the card being typed, in a scope of their own below the page's (a
  // sibling of an edited table's, which takes the same keys for its cells).
  std::unique_ptr<engine::CommandScope> cardCommands_;
  bool cardTypingKey(QObject* watched, QEvent* event);
  // The command modules and what they work against; they go before the page's fields.
  std::unique_ptr<MapPageContext> context_;
  std::unique_ptr<MapLearningCommands> learning_;
  std::unique_ptr<MapOutlineModule> outline_;
  std::unique_ptr<MapPanelsModule> panels_;
  std::unique_ptr<MapSubMapsModule> subMaps_;
  std::unique_ptr<MapFileCommands> files_;
  std::unique_ptr<MapFloatingToolbars> toolbars_;
  std::unique_ptr<MapStyleCommands> style_;
  std::unique_ptr<MapCanvasOverlays> overlays_;
  std::unique_ptr<MapStudyCommands> study_;
  std::unique_ptr<MapCompactPart> compact_;
  std::unique_ptr<MapFramePart> frame_;
  std::unique_ptr<MapKeysModule> keys_;
  std::unique_ptr<MapSessionSide> sessionSide_;
  // Last: work under way ends first when the page goes.
  base::AsyncScope scope_;
};

}  // namespace hz::mindmap
