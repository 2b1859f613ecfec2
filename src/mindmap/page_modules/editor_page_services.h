#pragma once

// What the map page uses from its window, apart from the page itself, so that the page's
// modules can take the services without the page.
#include "mindmap/editor/map_open_documents.h"
#include "base/task.h"
#include "editing/core/editor_leave.h"
#include "kit/core/toast_kind.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/submaps/sub_map_table.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace hz::base { class Lane; }
namespace hz::channel { class BinaryMessenger; }
namespace hz::platform { class PreferenceStore; }
namespace hz::editing { class DraftKeeper; }
namespace hz::kit { class SystemFontManager; }
namespace hz::engine { class CommandRegistry; }
namespace hz::seams { class MapStudySeam; }
namespace hz::editing { class EditorPageFrame; }

namespace hz::mindmap {

class MindMapPreferencesService;
class MindMapEditLease;
class MindMapImageService;
class MindMapHistoryStore;
class SemanticSearchClient;
class TopicSpeech;

// What the page uses from its window; every entry may be missing.
struct EditorPageServices {
  CanvasServices canvas;
  base::Lane* history = nullptr;  // where the undo stack is made ready for its store; at once without
  base::Lane* io = nullptr;       // files read and written, searches run; on the page's thread without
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
  // Where each map's undo stack is kept across openings and restarts; without it the
  // history lives as long as the page.
  MindMapHistoryStore* undoHistory = nullptr;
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
  // The maps open in the window, for the map's operations; without it the page is in none.
  MapOpenDocuments* openDocuments = nullptr;

  // --- logic sub-maps
  // The note store's sub-maps of the signed-in account; without it they live in the document only.
  SubMapStore subMaps;
  // Makes the page of a sub-map opened above this one with the window's services; without
  // it the page makes one with its own.
  std::function<std::unique_ptr<editing::EditorPageFrame>(seams::MindMapEditorParams params)> createPage;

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

}  // namespace hz::mindmap
