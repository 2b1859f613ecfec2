#pragma once

#include "base/async_scope.h"
#include "docimport/core/import_steps.h"

#include <functional>

namespace hz::ai { class MedicalAiParserService; }
namespace hz::notes {
class CloudStorageService;
class StorageService;
}  // namespace hz::notes
namespace hz::notify { class NotificationService; }

namespace hz::docimport {

class LateFieldsHub;

// The import's steps in a window: the AI gateway, the late-field hub, the note store and the
// desktop notices of that window's engine.
class RealImportSteps : public ImportSteps {
 public:
  struct Deps {
    ai::MedicalAiParserService* gateway = nullptr;
    notes::StorageService* store = nullptr;
    notes::CloudStorageService* cloud = nullptr;
    notify::NotificationService* notices = nullptr;  // none: no desktop notice
    std::function<LateFieldsHub*()> lateFields;      // none: the late fields are not available
  };
  explicit RealImportSteps(Deps deps);

  base::Task<QString> uploadAndParse(QString filePath, QString fileName, ai::ImportProgress* progress) override;
  base::Task<QString> classify(QString text) override;
  base::Task<TreeOutcome> buildTree(TreeRequest request) override;
  base::Task<QString> repairJson(QString broken) override;
  base::Task<LateFields> runLateFields(mindmap::RavelNode root, QString bookTitle, QString sourceText,
                                       QString specialty) override;
  base::Task<bool> noteExists(QString book, QString node) override;
  base::Task<bool> createFolder(QString book) override;
  base::Task<> saveNewNote(QString book, QString node, QString mapJson) override;
  base::Task<std::optional<QString>> loadMap(QString book, QString node) override;
  base::Task<> saveMap(QString book, QString node, QString mapJson) override;
  void indexNote(QString book, QString node) override;
  void notify(QString title, QString body) override;

 private:
  Deps deps_;
  base::AsyncScope background_;  // notices and indexing nobody waits for
};

}  // namespace hz::docimport
