#pragma once

// One folder of the library: its notes in one of five orders (one of them the user's own,
// set by dragging), pinned, renamed, deleted, opened, and new maps made in it.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "library/core/folder_files.h"
#include "mindmap/export/mind_map_file.h"
#include "seams/ui/editor_seams.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace hz::seams { class MindMapWindowSeam; }

namespace hz::library {

class FolderDetailPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    notes::StorageService* store = nullptr;
    seams::MindMapEditorSeam* editors = nullptr;
    seams::MindMapWindowSeam* windows = nullptr;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The card review page for its parameters; null when it is not available.
    std::function<QWidget*(const base::Json& args)> reviewPage;
    // The new-map dialog with this folder chosen; nothing when cancelled.
    std::function<base::Task<std::optional<mindmap::MindMapCreationConfig>>(QWidget* context, QString folder)> askNewMap;
  };
  FolderDetailPage(QString folderName, Deps deps, QWidget* parent = nullptr);

  base::Task<> reload();
  void setSortMode(const QString& mode);
  // A drop of the entry at `from` onto position `to` (before the move).
  base::Task<> reorder(int from, int to);
  base::Task<> open(int row);
  base::Task<> togglePin(int row);
  base::Task<> renameFile(int row);
  base::Task<> deleteFile(int row);
  base::Task<> createMap();
  QMenu* rowMenu(int row);

  const std::vector<FolderFile>& files() const { return files_; }
  QString sortMode() const { return sortMode_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyText() const { return empty_; }
  QPushButton* floatingButton() const { return plus_; }

 Q_SIGNALS:
  void listed();

 private:
  void rebuild();
  void toast(const QString& text, kit::ToastKind kind);
  QWidget* openEditor(notes::NoteAddress address, std::optional<QString> content, bool pinned);
  void keepInFolder(seams::MindMapEditorParams& p, notes::StorageService* store,
                    std::shared_ptr<notes::NoteAddress> at, bool isNew);

  QString folder_;
  Deps deps_;
  std::vector<FolderFile> files_;
  QString sortMode_ = kFolderSortTimeDesc;
  bool loading_ = true;
  QComboBox* sortBox_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* emptyNew_ = nullptr;
  QPushButton* plus_ = nullptr;
  base::AsyncScope scope_;
};

}  // namespace hz::library
