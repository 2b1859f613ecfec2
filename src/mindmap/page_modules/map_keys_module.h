#pragma once

// The page's keys: the state the bindings' conditions read, the match of a key to a command
// of the page's scope, the commands only keys start, the keyboard guide and the first-run
// tour. What a key names is one of the page's commands, so a read-only page is refused in one
// place: the commands' own enabled state, which the registry checks before it runs anything.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "engine/command_registry.h"
#include "mindmap/editor/editor_add_commands.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"
#include "mindmap/keys/editor_key_table.h"

#include <QObject>

class QEvent;
class QKeyEvent;

namespace hz::platform { class PreferenceStore; }
namespace hz::richtext { class MarkdownColorTextEditingController; }

namespace hz::mindmap {


class MapAnnotationCards;
class MapEditCommands;
class MapFramePart;
class MapPanelsModule;
class MapStyleSide;

class MapKeysModule : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // Zen mode, which Escape ends on any page, and where the tour's steps without a ribbon
    // tab point.
    MapFramePart& frame;
    // The tags the tag dialog added last, and their command.
    MapPanelsModule& panels;
    // The format painter.
    MapStyleSide& styleSide;
    // The card being typed: its end and its formats.
    MapAnnotationCards& cards;
    // Adding, deleting and taking back a topic just added.
    MapEditCommands& edits;
    // Whether the first-run tour may show, and where it is remembered.
    bool showTour = false;
    platform::PreferenceStore* prefs = nullptr;
  };
  explicit MapKeysModule(Context context);

  // The commands only keys start, then the keyboard table's rows as key bindings of the
  // page's commands (every module's commands are in the scope by then: this one comes last).
  void addCommands(engine::CommandScope& scope) override;
  // The first-run tour, once the map is shown.
  base::Task<> firstShown() override;
  // A key of the canvas or the topic field; true when a command of the page ran.
  bool handleKey(QKeyEvent* e, bool inEditor);
  // The keys of the card field being typed: its commands run first, the keys it leaves to the
  // field reach the field before any window shortcut.
  bool cardFieldKey(QObject* watched, QEvent* event);
  // The key is one the page acts on now (it wins over window shortcuts with the same keys).
  bool keyIsMine(QKeyEvent* e) const;
  // The keyboard guide over the page's window, drawn from the editor's keyboard table.
  void showShortcutGuide();
  void showEditorTour();

 private:
  // The keyboard table's rows as key bindings of the page's commands.
  void bindKeys();
  keys::KeyState keyState() const;
  // The page's key binding for the key, the states its conditions read taken once.
  engine::KeyMatch matchKey(const QKeyEvent* e) const;
  // Whether the binding names a command of this page that may run now.
  bool keyRuns(const engine::KeyMatch& m) const;
  bool runKeyMatch(const engine::KeyMatch& m);

  const MapPageContext& page_;
  Context context_;
  mutable keys::KeyState keyState_;
};

}  // namespace hz::mindmap
