#pragma once

#include "base/task.h"
#include "mindmap/model/ravel_node.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace hz::ai { class ImportProgress; }

namespace hz::docimport {

// What one knowledge-tree build needs.
struct TreeRequest {
  QString text;
  QString specialty;
  QString fileName;
  QString logicMode;
  QString modelId;
  QString customPrompt;
  std::function<void(const QString& jobId)> onJobId;
  ai::ImportProgress* progress = nullptr;
  QString jobId;
};

// A built tree with the chunks of this very build that failed (local build only).
struct TreeOutcome {
  QString treeJson;
  QList<int> incompleteChunks;
};

// The final study fields of a map: how they go into a stored map (keeping what the user
// added meanwhile), and their summary line.
struct LateFields {
  std::function<QString(const QString& storedMapJson)> applyTo;
  QString summary;
};

// Everything a background import does outside its own bookkeeping: the gateway's calls, the
// note store and the desktop notices. Every call throws its failure.
class ImportSteps {
 public:
  virtual ~ImportSteps() = default;

  virtual base::Task<QString> uploadAndParse(QString filePath, QString fileName, ai::ImportProgress* progress) = 0;
  virtual base::Task<QString> classify(QString text) = 0;
  virtual base::Task<TreeOutcome> buildTree(TreeRequest request) = 0;
  // The cloud repair of a broken tree text.
  virtual base::Task<QString> repairJson(QString broken) = 0;
  virtual base::Task<LateFields> runLateFields(mindmap::RavelNode root, QString bookTitle, QString sourceText,
                                               QString specialty) = 0;

  // Note store, chapter always empty. Whether a live (not deleted) note is stored there.
  virtual base::Task<bool> noteExists(QString book, QString node) = 0;
  // False when the cloud did not take the folder (the note is still kept here).
  virtual base::Task<bool> createFolder(QString book) = 0;
  // Stores a new note holding only the map.
  virtual base::Task<> saveNewNote(QString book, QString node, QString mapJson) = 0;
  // The stored map of a note; none when the note or its map is missing.
  virtual base::Task<std::optional<QString>> loadMap(QString book, QString node) = 0;
  // Replaces only the map of a note: its cards, questions, pins and favourites stay.
  virtual base::Task<> saveMap(QString book, QString node, QString mapJson) = 0;

  // Asks the backend to index a note for search; never throws.
  virtual void indexNote(QString book, QString node) = 0;

  // A desktop notice of the AI-task kind; never throws.
  virtual void notify(QString title, QString body) = 0;
};

}  // namespace hz::docimport
