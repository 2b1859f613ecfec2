#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "docimport/core/import_steps.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace hz::ai { class ImportProgress; }

namespace hz::docimport {

enum class AiParsingStatus { pending, extracting, classifying, generatingTree, completed, failed };

// One background document import.
struct AiParsingTask {
  QString id;
  QString fileName;  // with its extension; also the note's node title
  QString filePath;
  QString text;
  QString modelId;
  QString customPrompt;
  std::optional<QString> folderName;  // none: started from the workspace
  QString logicMode;                  // "ppt" or "textbook"
  QString specialty;
  AiParsingStatus status = AiParsingStatus::pending;
  QString message = QStringLiteral("准备开始...");
  double progress = 0.0;
  ai::ImportProgress* importProgress = nullptr;  // owned by the manager
  std::optional<QString> resultJson;             // {rootNode, layout: "treeRight"}
  QString rootTitle;
  std::optional<QString> error;
  std::optional<QString> warning;
  bool isViewed = false;
  // The book the note was stored under; the node title may carry a number when a note of
  // the same name was already there.
  std::optional<QString> bookTitle;
  QString noteTitle;
  std::optional<QString> jobId;

  bool isActive() const { return status != AiParsingStatus::completed && status != AiParsingStatus::failed; }
  // The book a task's note goes to: its folder, else its specialty, else "默认科目".
  QString subject() const;
  // The node title its note is stored under (the file name until it was saved).
  QString noteNodeTitle() const { return noteTitle.isEmpty() ? fileName : noteTitle; }
};

// The window's background document imports, newest first. Each task runs on its own from the
// moment it is started: text, subject, knowledge tree (three tries), map, note, and the late
// study fields. Tasks live in memory only. One per engine.
class AiParsingTaskManager : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTreeTries = 3;
  explicit AiParsingTaskManager(std::shared_ptr<ImportSteps> steps, QObject* parent = nullptr);
  ~AiParsingTaskManager() override;

  const AiParsingTask& startParsingTask(QString modelId, QString specialty, QString customPrompt, QString fileName,
                                        QString filePath, QString logicMode, QString text,
                                        std::optional<QString> folderName);

  // New lists in the manager's order.
  std::vector<AiParsingTask> tasks() const;
  std::vector<AiParsingTask> activeTasks() const;
  std::vector<AiParsingTask> unviewedCompletedTasks() const;
  std::vector<AiParsingTask> unviewedFailedTasks() const;
  std::optional<AiParsingTask> task(const QString& taskId) const;

  void markTaskViewed(const QString& taskId);
  // The map the user saved from the editor replaces the generated one.
  void setResultJson(const QString& taskId, const QString& json);
  // Saves a finished task's map as edited in the editor: the final study fields merged in when
  // they have arrived, the note's map replaced (its other parts stay), then the task's cloud
  // folder asked for without waiting. Answers the error text to show, or nothing.
  base::Task<std::optional<QString>> saveEditedMap(QString taskId, QString json);
  // Asks the backend to index a finished task's note (after the editor was left).
  void indexNote(const QString& taskId);

  // The import dialogs' own upload, through the same step as a task's.
  base::Task<QString> uploadAndParse(QString filePath, QString fileName, ai::ImportProgress* progress) {
    return steps_->uploadAndParse(std::move(filePath), std::move(fileName), progress);
  }

  // The node title of a finished import's note when `fileName` is taken in `book`: the
  // name with " (2)", " (3)", … before its extension.
  static QString numberedTitle(const QString& fileName, int number);

 Q_SIGNALS:
  void changed();

 private:
  AiParsingTask* find(const QString& id);
  base::Task<> runTask(QString id);
  base::Task<> runLateFields(QString id, mindmap::RavelNode root);
  base::Task<QString> freeNoteTitle(QString book, QString fileName);
  // `notStored`: the map was made but its note could not be written.
  void fail(const QString& id, const QString& error, bool notStored);

  std::shared_ptr<ImportSteps> steps_;
  // A list keeps every task where it is while tasks are added at the front.
  std::list<AiParsingTask> tasks_;
  QSet<QString> reserved_;
  // Per task: how its final study fields go into a map.
  QHash<QString, std::function<QString(const QString&)>> lateApply_;  // book + U+001F + node of notes being stored
  base::AsyncScope work_;  // last: the runs end before the tasks they change
};

}  // namespace hz::docimport
