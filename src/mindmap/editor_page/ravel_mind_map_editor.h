#pragma once

#include "base/task.h"
#include "editing/core/document_session.h"
#include "editing/ui/editor_page_frame.h"
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/editor/map_document_editing.h"
#include "mindmap/editor/map_open_documents.h"
#include "mindmap/page_modules/editor_page_services.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace hz::mindmap {

class LayoutAhead;
class MindMapCanvas;
class MapAnnotationCards;
class MapCanvasModule;
class MapCanvasOverlays;
class MapChangeBatches;
class MapCommandsModule;
class MapCompactPart;
class MapEditCommands;
class MapFileCommands;
class MapFloatingToolbars;
class MapFramePart;
class MapKeysModule;
class MapLearningCommands;
class MapMenus;
class MapOutlineModule;
class MapPanelsModule;
class MapRibbonPart;
class MapSessionSide;
class MapStoredHistory;
class MapStudyCommands;
class MapStyleCommands;
class MapStyleSide;
class MapSubMapsModule;
class MapTextHistory;
struct MapPageContext;

// The mind-map editor page, on the editor-page frame: the open document with its edits (the
// mind map's core), the canvas, and the modules that make the page (the title bar, the
// ribbon, the compact chrome, the panels, the menus, the cards, the keys). It never writes a
// note itself: saving hands the document text to the store its opener named.
class RavelMindMapEditor : public editing::EditorPageFrame {
  Q_OBJECT
 public:
  RavelMindMapEditor(seams::MindMapEditorParams params, EditorPageServices services, QWidget* parent = nullptr);
  ~RavelMindMapEditor() override;

  // --- state -------------------------------------------------------------------------------
  MindMapDocument& document() { return state_.document(); }
  EditorDocumentState& state() { return state_; }
  // The open map's edits: the one entry of every change, the history, the typing.
  MapDocumentEditing& editing() { return editing_; }
  editing::EditorSaveSession& saveSession() { return session().saveSession(); }
  editing::EditorSession& editorSession() { return session().editorSession(); }
  // How the mind map names itself to the editing frame.
  static editing::DocumentKind documentKind();
  const seams::MindMapEditorParams& params() const { return params_; }
  MindMapCanvas* canvas() const { return canvas_; }
  bool isModified() const { return state_.isModified(); }
  bool canUndo() const { return editing_.canUndo(); }
  bool canRedo() const { return editing_.canRedo(); }
  QString title() const { return editing_.title(); }
  // The document text with the text still being typed.
  QByteArray currentText();
  // The document (with the text being typed) differs from what was last stored.
  bool hasUnsavedWork();
  // Why the content could not be read; the page then shows it read-only.
  std::optional<QString> openError() const { return openError_; }
  // A locked map waits for its password: nothing of it is shown or changed until then.
  bool isAwaitingPassword() const { return editing_.isAwaitingPassword(); }

  // --- editing -----------------------------------------------------------------------------
  // One undo step of the document as it stands (only these topics' own fields may have changed).
  void commit(const QSet<QString>* changedTopics = nullptr) { editing_.commit(changedTopics); }
  // Edits applied in a burst (live study cards): each stays its own undo step, but the map is
  // laid out and the chrome and side panel are refreshed once, when the last batch ends.
  MapChangeBatches& batches() { return editing_.batches(); }
  void undo() { editing_.undo(); }
  void redo() { editing_.redo(); }
  void startEditing(const QString& nodeId, std::optional<int> caret = std::nullopt);
  void finishEditing() { editing_.finishEditing(); }
  // The text history of the topic being typed, walked by undo and redo before the document's.
  MapTextHistory& textHistory() { return editing_.textHistory(); }

  // --- modules -----------------------------------------------------------------------------
  // The page's scope of the window's commands, what a menu entry running now names, the menu
  // open now: what the menu bar's events, the keys and the context menus run.
  MapCommandsModule& commandsModule() const { return *commands_; }
  // The ribbon's delete and paste drop-downs, the numbering overflow, the text menus and the
  // topic menu's entries.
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
  // The access password, the first frame with the map's kept view.
  MapSessionSide& sessionSide() const { return *sessionSide_; }
  // The ribbon under the title bar and the commands only it starts.
  MapRibbonPart& ribbonPart() const { return *ribbonPart_; }
  // The style row, the format painter, the property pane and the floating text toolbar.
  MapStyleSide& styleSide() const { return *styleSide_; }

  // --- saving and leaving -------------------------------------------------------------------
  // Hands the document to its store; true when it was stored.
  base::Task<bool> save(bool showToast = true);
  // The back button: asks about unsaved changes, then leaves.
  base::Task<> handleExitAttempt();
  // Stores the text being typed and saves a changed writable document (quitting, crashes).
  base::Task<> emergencyFlush();

 Q_SIGNALS:
  // A whole other document is shown (a load, a replacement, an undo or a redo), after the
  // canvas and the cards follow it.
  void documentReplaced();

 protected:
  // A key that reached the page itself: the page's keys, as the canvas's.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openContent();
  // The page's modules, made in the order they reach each other, added to the frame in the
  // order their commands go into the scope.
  void buildModules();
  // The frame's slots: title bar, ribbon, the canvas with the outline on its left, the
  // property pane, the compact dock.
  void buildChrome();
  // `openedVersion`: the text's draft version when already taken (empty: the session takes it).
  void openDocumentSession(const QString& openedText, const QString& openedVersion);

  seams::MindMapEditorParams params_;
  EditorPageServices services_;
  EditorDocumentState state_;
  MapDocumentEditing editing_;
  std::optional<QString> openError_;
  // Text sizes the opener measured while reading, for the canvas's first layout.
  std::unique_ptr<LayoutAhead> layoutAhead_;
  bool layoutAheadUnchanged_ = false;
  // What the document read ahead writes, decoded, and its draft version, until the session
  // has them; null when not known.
  QString openedText_;
  QString openedTextVersion_;

  MindMapCanvas* canvas_ = nullptr;
  // What the modules share; the modules themselves are the frame's.
  std::unique_ptr<MapPageContext> context_;
  MapCommandsModule* commands_ = nullptr;
  MapSubMapsModule* subMaps_ = nullptr;
  MapStyleCommands* style_ = nullptr;
  MapLearningCommands* learning_ = nullptr;
  MapOutlineModule* outline_ = nullptr;
  MapPanelsModule* panels_ = nullptr;
  MapSessionSide* sessionSide_ = nullptr;
  MapFileCommands* files_ = nullptr;
  MapAnnotationCards* cards_ = nullptr;
  MapMenus* menus_ = nullptr;
  MapEditCommands* edits_ = nullptr;
  MapStyleSide* styleSide_ = nullptr;
  MapFloatingToolbars* toolbars_ = nullptr;
  MapRibbonPart* ribbonPart_ = nullptr;
  MapCompactPart* compact_ = nullptr;
  MapFramePart* frame_ = nullptr;
  MapCanvasOverlays* overlays_ = nullptr;
  MapStudyCommands* study_ = nullptr;
  MapKeysModule* keys_ = nullptr;
  // The undo stack across openings; it goes first, while the history it writes is whole.
  std::unique_ptr<MapStoredHistory> storedHistory_;
  // The map among the window's open ones, for the map's operations.
  std::unique_ptr<MapOpenDocuments::Entry> openEntry_;
};

}  // namespace hz::mindmap
