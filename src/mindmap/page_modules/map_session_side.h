#pragma once

// The page's session side: the access password (its menu entry and the question before a
// locked map is shown), and the topic or the stored view brought back on the first frame.
#include "base/task.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>

#include <memory>
#include <optional>

namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class NoteVersionWatch; }

namespace hz::mindmap {

class EditorPasswordLock;

class MapSessionSide : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // Why the content could not be read; none when it was (the page is then read-only).
    const std::optional<QString>& openError;
    // The topic the opener asked to bring into view.
    const std::optional<QString>& focusNodeText;
    // Where the view of each map is kept; none: nothing is kept.
    platform::PreferenceStore* prefs = nullptr;
  };
  // The lock of the opened document: a locked one is hidden until its password is given.
  explicit MapSessionSide(Context context);
  ~MapSessionSide() override;

  void addCommands(engine::CommandScope& scope) override;
  // The first frame: the open error said, the password asked (a wrong one leaves the page),
  // else the focus topic or the stored view.
  base::Task<> firstShown() override;
  // The map has an access password.
  bool isLocked() const;
  // Sets the map's access password, or offers to remove it (the 文件 menu's entry).
  base::Task<> encrypt();
  // The topic that best matches `text` expanded into view, selected and centred; false
  // when nothing resembles it.
  bool focusNodeByText(const QString& text);
  // An input-method composition is open (or just closed) in the topic being typed.
  bool isComposing() const;
  // The watch of a note-backed map for newer cloud versions; null for other stores.
  notes::NoteVersionWatch* cloudFreshness() const;
  // The view kept for this map under "map_scale_" / "map_dx_" / "map_dy_" + root id.
  void storeView();
  // The view kept for this map on the canvas; false when none was kept.
  bool restoreView();

 private:
  bool hasUnsavedWork() const;
  // The focus topic, else the stored view, else the root centred.
  void placeFirstView();

  const MapPageContext& page_;
  Context context_;
  std::unique_ptr<EditorPasswordLock> lock_;
};

}  // namespace hz::mindmap
