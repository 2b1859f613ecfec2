#pragma once

// The page's keys: the state the bindings' conditions read, the match of a key to a command
// of the page's scope, the commands only keys start, the keyboard guide and the first-run
// tour. What a key names is one of the page's commands, so a read-only page is refused in one
// place: the commands' own enabled state, which the registry checks before it runs anything.
#include "engine/command_registry.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/keys/editor_key_table.h"

#include <QObject>

#include <functional>

class QEvent;
class QKeyEvent;

namespace hz::platform { class PreferenceStore; }
namespace hz::richtext { class MarkdownColorTextEditingController; }

namespace hz::mindmap {


class MapKeysModule : public QObject {
 public:
  // What of the page the keys use beside the context.
  struct PageSide {
    // Zen mode, the page's own field, and its switch: Escape ends it on any page.
    const bool& zenMode;
    std::function<void(bool on)> setZenMode;
    // The tags the tag dialog added last, and their command.
    const QStringList& lastAddedTags;
    std::function<void()> applyLastAddedTags;
    // An input-method composition is open in the topic being typed.
    std::function<bool()> composing;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<bool()> painterArmed;
    std::function<void()> escapeFormatPainter;
    std::function<void()> finishEditingAnnotation;
    // Escape on a topic just added and still empty takes the add back; false when it did not.
    std::function<bool()> dropFreshTopic;
    std::function<void(const QStringList& ids)> deleteNodes;
    // A topic an add made: selected, one step, opened for typing.
    std::function<void(const AddCommand& add)> placeNewTopic;
    std::function<bool(const std::function<void(richtext::MarkdownColorTextEditingController&)>& format)>
        applyCardTextFormat;
    // The keys are bound: what shows their hints is drawn again.
    std::function<void()> keysBound;
    // Where the tour's steps without a ribbon tab point.
    std::function<QWidget*()> tourAnchor;
    // Whether the first-run tour may show, and where it is remembered.
    bool showTour = false;
    platform::PreferenceStore* prefs = nullptr;
  };
  MapKeysModule(const MapPageContext& page, PageSide side);

  void buildCommands();
  // The keyboard table's rows as key bindings of the page's commands.
  void bindKeys();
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
  keys::KeyState keyState() const;
  // The page's key binding for the key, the states its conditions read taken once.
  engine::KeyMatch matchKey(const QKeyEvent* e) const;
  // Whether the binding names a command of this page that may run now.
  bool keyRuns(const engine::KeyMatch& m) const;
  bool runKeyMatch(const engine::KeyMatch& m);

  const MapPageContext& page_;
  PageSide side_;
  mutable keys::KeyState keyState_;
};

}  // namespace hz::mindmap
