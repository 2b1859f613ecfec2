#pragma once

// The page's session side: the access password (its menu entry and the question before a
// locked map is shown), the topic or the stored view to bring back on the first frame, and
// the input method's compositions handed to the document session.
#include "base/task.h"
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QEvent;

namespace hz::editing { class DocumentSession; }
namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class NoteVersionWatch; }

namespace hz::mindmap {

class EditorPasswordLock;

class MapSessionSide : public QObject {
 public:
  // What of the page the session side uses beside the context.
  struct PageSide {
    // The page's own field, which the context reads as well: set while a locked map waits.
    bool& awaitingPassword;
    // Why the content could not be read; none when it was.
    const std::optional<QString>& openError;
    // The topic the opener asked to bring into view.
    const std::optional<QString>& focusNodeText;
    // The document's session; null before it is made and once the page is going.
    std::function<editing::DocumentSession*()> session;
    std::function<void()> updateChrome;
    std::function<void()> leave;
    std::function<bool()> hasUnsavedWork;
    // Where the view of each map is kept; none: nothing is kept.
    platform::PreferenceStore* prefs = nullptr;
    std::function<void()> showTour;
  };
  MapSessionSide(const MapPageContext& page, PageSide side);
  ~MapSessionSide() override;

  // The lock of the opened document; a locked one is hidden until its password is given.
  void build();
  // The map has an access password.
  bool isLocked() const;
  // Sets the map's access password, or offers to remove it (the 文件 menu's entry).
  base::Task<> encrypt();
  // The first frame: the password asked, else the focus topic or the stored view, the tour
  // and the draft left by a run that ended without saving.
  void startFirstFrame();
  // The topic that best matches `text` expanded into view, selected and centred; false
  // when nothing resembles it.
  bool focusNodeByText(const QString& text);
  // An input-method event of the topic field.
  void trackComposition(QEvent* event);
  // An input-method composition is open (or just closed) in the topic being typed.
  bool isComposing() const;
  // The watch of a note-backed map for newer cloud versions; null for other stores.
  notes::NoteVersionWatch* cloudFreshness() const;
  // The view kept for this map under "map_scale_" / "map_dx_" / "map_dy_" + root id.
  void storeView();
  // The view kept for this map on the canvas; false when none was kept.
  bool restoreView();

 private:
  void runFirstFrame();
  base::Task<> askPasswordOnOpen();

  const MapPageContext& page_;
  PageSide side_;
  std::unique_ptr<EditorPasswordLock> lock_;
};

}  // namespace hz::mindmap
