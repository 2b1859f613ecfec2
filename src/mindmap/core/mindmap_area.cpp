/*
 * Wires the mind-map core into one engine: factories for its services, adapters that let other
 * code reach them through seams, and a start-up step. The backup seam is an adapter that borrows
 * the backup service, and both are resolved through the engine.
 */
#include "mindmap/core/mindmap_area.h"

#include "base/await.h"
#include "engine/engine.h"
#include "mindmap/core/mind_map_backup_service.h"
#include "mindmap/core/mind_map_edit_lease.h"
#include "mindmap/core/mind_map_file.h"
#include "mindmap/core/mind_map_preferences.h"
#include "seams/core/shell_seams.h"
#include "seams/core/study_seams.h"

namespace hz::mindmap {

namespace {

class QmindTemplates : public seams::QmindTemplateSeam {
 public:
  QString createInitialQmindString(const QString& title) override {
    return MindMapExportService::createInitialQmindString(title);
  }
};

// Backups are written as soon as they are asked for, in order on the service's worker; a
// flush waits until that queue has drained (before an update installs, on leaving).
class BackupFlush : public seams::MindMapBackupSeam {
 public:
  // Holds only a reference, so the backup service must outlive this adapter.
  explicit BackupFlush(MindMapBackupService& backups) : backups_(backups) {}
  // Turns the service's future into a task, so the caller resumes once that future has finished.
  base::Task<> flushPending() override { co_await base::waitFor(backups_.flushPending()); }

 private:
  MindMapBackupService& backups_;
};

}  // namespace

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<MindMapPreferencesService>(
      [](engine::Engine& e) { return std::make_unique<MindMapPreferencesService>(e.preferences()); });
  services.provide<MindMapEditLease>(
      [](engine::Engine& e) { return std::make_unique<MindMapEditLease>(e.messenger()); });
  services.provide<MindMapBackupService>([](engine::Engine& e) {
    return std::make_unique<MindMapBackupService>(MindMapBackupService::defaultRoot(), e.preferences());
  });
  services.provide<BackupFlush>(
      [](engine::Engine& e) { return std::make_unique<BackupFlush>(e.get<MindMapBackupService>()); });
  // The seam type resolves to the adapter registered above, so a caller needs to know only the
  // seam.
  services.provideAs<seams::MindMapBackupSeam, BackupFlush>();
  services.provide<seams::QmindTemplateSeam>([](engine::Engine&) { return std::make_unique<QmindTemplates>(); });

  // Loading belongs to the start-up step, not to the factory: creating the service does not call
  // init() on it.
  engine.startup().set(engine::StartupStep::MindMapPreferencesInit, [](engine::Engine& e) -> base::Task<> {
    e.get<MindMapPreferencesService>().init();
    co_return;
  });
}

}  // namespace hz::mindmap
