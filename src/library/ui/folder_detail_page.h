#pragma once

// One folder of the library: its notes in one of five orders (one of them the user's own,
// set by dragging), pinned, renamed, deleted, opened, and new maps made in it.
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "engine/ui/document_types.h"
#include "kit/core/toast_kind.h"
#include "library/core/folder_files.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/export/mind_map_file.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/ui/mind_map_editor_seam.h"

namespace hz::notes {
class NoteDocuments;
class NoteDocumentStore;
}  // namespace hz::notes

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace hz::docimport { class AiParsingTaskManager; }
namespace hz::flashcards { class NoteCardStores; }
namespace hz::kit { class GlassDropdownButton; }
namespace hz::seams {
class CloudSyncSeam;
class MindMapWindowSeam;
}  // namespace hz::seams

namespace hz::library {

class FolderDetailPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    notes::StorageService* store = nullptr;
    // The stores of the notes it opens; without them an opened map is not saved.
    notes::NoteDocuments* documents = nullptr;
    // Where the cards made from an opened map are kept; without them the map keeps none.
    flashcards::NoteCardStores* cards = nullptr;
    seams::MindMapEditorSeam* editors = nullptr;
    seams::MindMapWindowSeam* windows = nullptr;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The new-map dialog with this folder chosen; nothing when cancelled.
    std::function<base::Task<std::optional<mindmap::MindMapCreationConfig>>(QWidget* context, QString folder)> askNewMap;
    // How to make something new here; nothing when the choice was closed.
    std::function<base::Task<std::optional<mindmap::CreateMindMapChoice>>(QWidget* context)> askCreateChoice;
    // One file with one of `extensions` (without the dot), or nothing.
    std::function<std::optional<QString>(QWidget* context, QStringList extensions)> pickFile;
    // Opens a local file in the editor of its kind; false (the user was told) when it could not.
    std::function<base::Task<bool>(QWidget* context, QString path)> openLocalFile;
    // The page of a new map (the mind map's maker); null when none was made (the user was told).
    std::function<base::Task<std::unique_ptr<QWidget>>(engine::ui::NewDocumentRequest request)> makeNewMap;
    // The AI import's settings for a document going into `folder`.
    std::function<void(QWidget* page, QString path, QString name, QString folder)> importDocument;
    // The background imports: a finished one of this folder reloads the list.
    docimport::AiParsingTaskManager* imports = nullptr;
    // Pulled cloud changes reload the list.
    seams::CloudSyncSeam* sync = nullptr;
    // Pushes a named page with its arguments; false when no area has registered it.
    std::function<bool(QString name, base::Json args)> openPage;
    // What a note of another kind than a map opens as, as the areas that own the kinds
    // registered it.
    const engine::ui::DocumentTypeRegistry* types = nullptr;
    // The window's commands: the rows' menu entries are commands of the page's scope.
    engine::CommandRegistry* commands = nullptr;
  };
  // The documents the AI import takes (without the dot).
  static QStringList importExtensions();
  FolderDetailPage(QString folderName, Deps deps, QWidget* parent = nullptr);
  ~FolderDetailPage() override;

  base::Task<> reload();
  void setSortMode(const QString& mode);
  // A drop of the entry at `from` onto position `to` (before the move).
  base::Task<> reorder(int from, int to);
  base::Task<> open(int row);
  base::Task<> togglePin(int row);
  base::Task<> renameFile(int row);
  base::Task<> deleteFile(int row);
  base::Task<> createMap();
  // The plus button: how to make something new, then that flow.
  base::Task<> openCreateOptions();
  // Picks a document and opens the AI import's settings for this folder.
  base::Task<> openImportPicker();
  // Picks a local map file and opens it.
  base::Task<> openLocalMapFile();
  QMenu* rowMenu(int row);
  engine::CommandScope* commands() const { return commands_.get(); }
  // Leaves the page (the back button).
  void goBack();

  const std::vector<FolderFile>& files() const { return files_; }
  QString sortMode() const { return sortMode_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyText() const { return empty_; }
  QPushButton* floatingButton() const { return plus_; }
  QAbstractButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }
  kit::GlassDropdownButton* sortButton() const { return sortBox_; }

 Q_SIGNALS:
  void listed();

 private:
  void rebuild();
  void toast(const QString& text, kit::ToastKind kind);
  QWidget* openEditor(notes::NoteAddress address, std::optional<QString> content, bool pinned);
  std::shared_ptr<notes::NoteDocumentStore> keepInFolder(seams::MindMapEditorParams& p, notes::NoteAddress address,
                                                         bool isNew);
  void onImportsChanged();

  QString folder_;
  Deps deps_;
  std::vector<FolderFile> files_;
  QString sortMode_ = kFolderSortTimeDesc;
  bool loading_ = true;
  kit::GlassDropdownButton* sortBox_ = nullptr;
  QLabel* sortText_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QSet<QString> finishedImports_;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* emptyNew_ = nullptr;
  QPushButton* plus_ = nullptr;
  // The row the open menu is about.
  int menuRow_ = -1;
  std::unique_ptr<engine::CommandScope> commands_;
  base::AsyncScope scope_;
};

}  // namespace hz::library
