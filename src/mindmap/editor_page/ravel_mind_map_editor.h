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
#include "mindmap/editor_page/editor_page_services.h"
#include "mindmap/export/map_file_read.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/keys/editor_key_table.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/submaps/sub_map_table.h"
#include "seams/ui/map_study_seams.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QByteArray>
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
class QVBoxLayout;

namespace hz::kit {
class ContextMenu;
struct ContextMenuItem;
}  // namespace hz::kit

namespace hz::channel { class BinaryMessenger; }
namespace hz::richtext { class MarkdownColorTextEditingController; }
namespace hz::platform { class PreferenceStore; }
namespace hz::editing { class DraftKeeper; }
namespace hz::kit { class SystemFontManager; }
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
class MapAnnotationCards;
class MapEditCommands;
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
class MapRibbonPart;
class MapStyleSide;
class MapCommandsModule;
class MapMenus;
class MapTextHistory;
class MapStoredHistory;
class MapChangeBatches;
struct MapPageContext;
class MindMapSelectionToolbar;
class QuizRunCapsule;
class RavelMindMapEditor;
struct SnapTarget;
struct AddResult;
enum class FindReplaceTab;
enum class PasteFormatMode;
enum class NumberingStyle;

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
  QString title() const override { return title_; }
  // The document text with the text still being typed.
  QByteArray currentText();
  // The document (with the text being typed) differs from what was last stored.
  bool hasUnsavedWork();
  // Why the content could not be read; the page then shows it read-only.
  std::optional<QString> openError() const { return openError_; }

  // --- editing -----------------------------------------------------------------------------
  void commit();
  // The same when only these topics' own fields may have changed (see shareDocument).
  void commit(const QSet<QString>* changedTopics);
  // Edits applied in a burst (live study cards): each stays its own undo step, but the map is
  // laid out and the chrome and side panel are refreshed once, when the last batch ends.
  MapChangeBatches& batches() const { return *batches_; }
  void undo();
  void redo();
  void startEditing(const QString& nodeId, std::optional<int> caret = std::nullopt);
  void finishEditing();
  // The text history of the topic being typed, walked by undo and redo before the document's.
  MapTextHistory& textHistory() const { return *textHistory_; }


  // --- command modules ------------------------------------------------------------------------
  // The page's scope of the window's commands, what a menu entry running now names, the menu
  // open now: what the menu bar's events, the keys and the context menus run.
  MapCommandsModule& commandsModule() const { return *commands_; }
  // The ribbon's delete and paste drop-downs, the numbering overflow, the topic text colour
  // and the topic menu's entries.
  MapMenus& menus() const { return *menus_; }
  // The study annotation cards: adding, editing, removing and moving them, tables, the card menu.
  MapAnnotationCards& cards() const { return *cards_; }
  // Adding, deleting, the clipboard, summaries, numbering, dropping, the topic and canvas menus.
  MapEditCommands& edits() const { return *edits_; }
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
  // The title bar with its buttons and chips, the narrow window's title row and zen mode.
  MapFramePart& frame() const { return *frame_; }
  // The keys, the commands only keys start, the keyboard guide and the first-run tour.
  MapKeysModule& keys() const { return *keys_; }
  // The access password, the first frame with the map's kept view, the input method's compositions.
  MapSessionSide& sessionSide() const { return *sessionSide_; }
  // The ribbon under the title bar and the commands only it starts.
  MapRibbonPart& ribbonPart() const { return *ribbonPart_; }
  // The style row, the format painter, the property pane, the floating text toolbar and the
  // formats of the card being typed.
  MapStyleSide& styleSide() const { return *styleSide_; }

  // --- saving and leaving -------------------------------------------------------------------
  // Hands the document to its store; true when it was stored.
  base::Task<bool> save(bool showToast = true);
  // The back button: asks about unsaved changes, then leaves.
  base::Task<> handleExitAttempt();
  // Stores the text being typed and saves a changed writable document (quitting, crashes).
  base::Task<> emergencyFlush();


  // --- session side -------------------------------------------------------------------------
  // A locked map waits for its password: nothing of it is shown or changed until then.
  bool isAwaitingPassword() const { return awaitingPassword_; }
  bool hasLeft() const { return left_; }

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
  void changeEvent(QEvent* event) override;

 private:
  void buildChrome();
  // The context and the command modules, before anything that registers or shows them.
  void buildModules();
  // The text menu over the card being typed; its formats are steps of the card's history.
  void showCardTextMenu(QPoint global);
  void wireCanvas();
  void openContent();
  void afterReplaced();
  // Replaces the whole document: a fresh history of one step.
  void replaceDocument(MindMapDocument doc, bool savedIntoNote);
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
  void syncEditingText();
  void updateChrome();
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  void leave();
  base::Task<> saveCommand();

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
  bool layoutAheadUnchanged_ = false;
  // What the document read ahead writes, decoded, and its draft version, until the session
  // has them; null when not known.
  QString openedText_;
  QString openedTextVersion_;
  bool left_ = false;
  bool viewRestored_ = false;

  MindMapCanvas* canvas_ = nullptr;
  QPointer<QObject> filteredEditor_;
  // Session side.
  bool awaitingPassword_ = false;

  // The tags the tag dialog added last (the panels' and the topic menu's).
  QStringList lastAddedTags_;

  // Logic sub-maps: the page above this one leaves when its sub-map is deleted.
  friend class MapSubMapsModule;
  QPointer<RavelMindMapEditor> subMapPage_;
  // The page's commands: the context and every module reach them; they go after them.
  std::unique_ptr<MapCommandsModule> commands_;
  // The command modules and what they work against; they go before the page's fields.
  std::unique_ptr<MapPageContext> context_;
  std::unique_ptr<MapChangeBatches> batches_;
  // Before the modules it calls: it goes after them.
  std::unique_ptr<MapRibbonPart> ribbonPart_;
  std::unique_ptr<MapEditCommands> edits_;
  std::unique_ptr<MapMenus> menus_;
  std::unique_ptr<MapAnnotationCards> cards_;
  std::unique_ptr<MapLearningCommands> learning_;
  std::unique_ptr<MapOutlineModule> outline_;
  std::unique_ptr<MapPanelsModule> panels_;
  std::unique_ptr<MapSubMapsModule> subMaps_;
  std::unique_ptr<MapFileCommands> files_;
  std::unique_ptr<MapFloatingToolbars> toolbars_;
  std::unique_ptr<MapStyleCommands> style_;
  // After the modules it calls: it goes before them.
  std::unique_ptr<MapStyleSide> styleSide_;
  std::unique_ptr<MapCanvasOverlays> overlays_;
  std::unique_ptr<MapStudyCommands> study_;
  std::unique_ptr<MapCompactPart> compact_;
  std::unique_ptr<MapFramePart> frame_;
  std::unique_ptr<MapKeysModule> keys_;
  std::unique_ptr<MapSessionSide> sessionSide_;
  std::unique_ptr<MapTextHistory> textHistory_;
  // The undo stack across openings; it goes first, while the history it writes is whole.
  std::unique_ptr<MapStoredHistory> storedHistory_;
  // Last: work under way ends first when the page goes.
  base::AsyncScope scope_;
};

}  // namespace hz::mindmap
