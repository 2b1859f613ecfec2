#pragma once

// The canvas in the page's body: its hooks into the page's modules, the fields where a topic
// or a card is typed (as the editing core reaches them), and the keys and input-method events
// of the canvas and its fields, which the page's commands take first.
#include "editing/ui/editor_module.h"
#include "mindmap/editor/map_document_editing.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPointer>

namespace hz::mindmap {

struct EditorPageServices;
class MapAnnotationCards;
class MapEditCommands;
class MapKeysModule;
class MapMenus;
class MapPanelsModule;
class MapStyleSide;

class MapCanvasModule : public QObject, public editing::EditorModule, public MapTypedFields {
 public:
  struct Context {
    const MapPageContext& page;
    // The canvas's drops, adds, menus, pictures, tags and links.
    MapEditCommands& edits;
    MapPanelsModule& panels;
    MapMenus& menus;
    // The cards on the canvas and the card being typed.
    MapAnnotationCards& cards;
    // The format painter takes a tapped topic.
    MapStyleSide& styleSide;
    // The keys of the canvas and its fields.
    MapKeysModule& keys;
  };
  // Wires the canvas and becomes the editing core's typed fields.
  explicit MapCanvasModule(Context context);
  ~MapCanvasModule() override;

  // The page turned read-only or writable: the core first (this module comes first), then the
  // canvas; the chrome follows.
  void readOnlyChanged(bool readOnly) override;
  // The page leaves: a topic being typed is kept.
  void leaving() override;

  // --- the fields being typed
  richtext::MarkdownColorTextEditingController& topicText() override;
  void finishTopic() override;
  void finishCard() override;
  bool editingCard() const override;
  void storeCard() override;
  bool undoInCard() override;
  bool redoInCard() override;
  void cardStepped() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A whole other document is shown: the cards and the canvas follow, the selection is kept
  // where its topic still is.
  void afterReplaced();

  const MapPageContext& page_;
  Context context_;
  QPointer<QObject> filteredEditor_;
};

}  // namespace hz::mindmap
