#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace hz::mindmap {

// Every backup version of the signed-in account, newest first: a tap previews one read-only,
// "恢复副本" stores it as a new note beside the original.
class MindMapBackupsPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    MindMapBackupService* backups = nullptr;
    std::function<QString()> currentScope;
    // Stores the copy as a new note; empty while the note store is not there.
    std::function<base::Task<>(MindMapBackupCopy copy)> saveCopy;
    // The mind-map editor page; empty while the editor is not there.
    std::function<std::unique_ptr<QWidget>(seams::MindMapEditorParams params)> createEditor;
    // Shows a page above this one.
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, bool success)> toast;
    std::function<qint64()> nowMicros;
  };
  enum class State { loading, failed, empty, listed };

  MindMapBackupsPage(Deps deps, QWidget* parent = nullptr);

  State state() const { return state_; }
  const std::vector<MindMapBackupEntry>& entries() const { return entries_; }
  QList<QAbstractButton*> rows() const { return rows_; }
  QList<QAbstractButton*> restoreButtons() const { return restoreButtons_; }
  bool isBusy() const { return busy_; }
  QString stateText() const;

  // Lists again (after a restore's editor closed, or on request).
  void reload();
  base::Task<> restore(int index);
  base::Task<> preview(int index);

  static QString timeText(const MindMapBackupEntry& entry);
  static QString subtitleText(const MindMapBackupEntry& entry);

 Q_SIGNALS:
  void listed();

 protected:
  // The page is made before it has a window: its colours follow the window's theme once shown.
  void showEvent(QShowEvent* e) override;

 private:
  base::Task<> load(bool thenMaintain);
  void showState(State state);
  void rebuildRows();

  Deps deps_;
  QString scope_;
  State state_ = State::loading;
  bool busy_ = false;
  int generation_ = 0;
  std::vector<MindMapBackupEntry> entries_;
  QStackedLayout* stack_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* explain_ = nullptr;
  QWidget* spinner_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QList<QAbstractButton*> rows_;
  QList<QAbstractButton*> restoreButtons_;
  base::AsyncScope scope_work_;
};

}  // namespace hz::mindmap
