#pragma once

#include "base/task.h"
#include "editing/core/editor_leave.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace hz::engine { class Engine; }
namespace hz::notes { class StorageService; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::mindmap {

class RavelMindMapEditor;
struct SubMapStore;

// The note store's sub-map keys of the signed-in account, as the editor pages use them.
SubMapStore subMapStoreOf(notes::StorageService& store);
struct QeltAiServices;
struct StudyAiServices;

// The window's mind-map editor pages: makes them for every opener (the shell, the file-open
// service, the mind-map windows, the note list) with the window's services, and keeps the
// open ones so that quitting stores what they hold.
class MindMapEditorPages : public seams::MindMapEditorSeam {
 public:
  MindMapEditorPages(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}
  std::unique_ptr<QWidget> createEditor(seams::MindMapEditorParams params) override;
  // Read the way a page opened with `title` reads its content.
  Reader reader(const QString& title) override;
  // The text being typed into each open page, then a save of each changed one.
  base::Task<> flushAll();
  QList<RavelMindMapEditor*> openPages() const;
  // The page the user sees (the last opened of the visible ones), or none.
  RavelMindMapEditor* shownPage() const;

 private:
  // The note store's services a cloud note's page watches (each may be missing).
  // What a page's AI annotations use of the window (each may be missing).
  QeltAiServices qeltAiServices();
  StudyAiServices studyAiServices(QWidget* page);
  // Starts a backup that the window's engine owns past the page; none without a backup store.
  std::function<void(editing::LeaveBackupRequest)> leaveBackupStarter();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QList<QPointer<RavelMindMapEditor>> pages_;
};

}  // namespace hz::mindmap
