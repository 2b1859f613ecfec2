/*
 * Runs document imports as background coroutines and keeps a list of their states for observers. A
 * run extracts the text, finds the subject, builds and converts a tree with retries, then stores
 * it as a note under a free title. Only after the note is stored does a second coroutine generate
 * the late fields and merge them into it. Both coroutines and the editing methods share the task
 * list, the title reservations and the stored merge functions, and they announce state changes
 * through changed().
 */
#include "docimport/core/ai_parsing_task_manager.h"

#include "ai/core/import_progress.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "docimport/core/tree_conversion.h"

#include <QFileInfo>
#include <QUuid>

#include <chrono>
#include <stdexcept>

namespace hz::docimport {

using namespace std::chrono_literals;

namespace {

const QString kTag = QStringLiteral("AiParsingTaskManager");

// Failures of the run's own rules (not of a step).
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The note could not be stored: the map exists only in memory.
class NoteSaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only the "ppt" mode rewords the progress label; other modes show it as it came.
QString shownLabel(const QString& label, const QString& logicMode) {
  if (logicMode != QLatin1String("ppt")) return label;
  QString s = label;
  return s.replace(QStringLiteral("课本骨架"), QStringLiteral("PPT结构"));
}

// For example {2, 5} becomes "2、5".
QString chunkList(const QList<int>& chunks) {
  QStringList parts;
  for (int c : chunks) parts << QString::number(c);
  return parts.join(QStringLiteral("、"));
}

// Returns copies in list order, which is newest first because new tasks are pushed to the front.
// Later changes to a task's own fields do not reach a list already handed out.
template <class Pred>
std::vector<AiParsingTask> filtered(const std::list<AiParsingTask>& tasks, Pred pred) {
  std::vector<AiParsingTask> out;
  for (const AiParsingTask& t : tasks) {
    if (pred(t)) out.push_back(t);
  }
  return out;
}

}  // namespace

// A folder name that is set wins over the specialty, and the default applies only when there is
// neither. The result can change during a run, as classification fills in the specialty.
QString AiParsingTask::subject() const {
  if (folderName) return *folderName;
  if (!specialty.isEmpty()) return specialty;
  return QStringLiteral("默认科目");
}

AiParsingTaskManager::AiParsingTaskManager(std::shared_ptr<ImportSteps> steps, QObject* parent)
    : QObject(parent),
      steps_(std::move(steps)),
      work_([](std::exception_ptr e) {
        base::logLine(kTag, QStringLiteral("任务失败: ") + base::describeException(e));
      }) {}

// Closes the background work while the task list, the reservations and the steps its coroutines
// use still exist; members are destroyed only after this body.
AiParsingTaskManager::~AiParsingTaskManager() { work_.close(); }

// Puts the number before the last suffix: "report.pdf" with 2 gives "report (2).pdf". When the
// suffix is the whole name after a leading dot, as in ".gitignore", the number goes at the end:
// ".gitignore (2)".
QString AiParsingTaskManager::numberedTitle(const QString& fileName, int number) {
  const QString suffix = QFileInfo(fileName).suffix();
  const QString mark = QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
  if (suffix.isEmpty() || suffix.size() + 1 >= fileName.size()) return fileName + mark;
  return fileName.left(fileName.size() - suffix.size() - 1) + mark + QLatin1Char('.') + suffix;
}

// The pointer stays valid while other tasks are added, because a std::list does not move its
// elements. The coroutines rely on this and hold it across co_await, so erasing a task in mid-run
// would leave them with a dangling pointer.
AiParsingTask* AiParsingTaskManager::find(const QString& id) {
  for (AiParsingTask& t : tasks_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const AiParsingTask& AiParsingTaskManager::startParsingTask(QString modelId, QString specialty, QString customPrompt,
                                                            QString fileName, QString filePath, QString logicMode,
                                                            QString text, std::optional<QString> folderName) {
  AiParsingTask task;
  task.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  task.fileName = std::move(fileName);
  task.filePath = std::move(filePath);
  task.text = std::move(text);
  task.modelId = std::move(modelId);
  task.customPrompt = std::move(customPrompt);
  task.folderName = std::move(folderName);
  task.logicMode = std::move(logicMode);
  task.specialty = std::move(specialty);
  task.importProgress = new ai::ImportProgress(false, this);
  tasks_.push_front(std::move(task));
  AiParsingTask& added = tasks_.front();
  const QString id = added.id;
  // Captures the id and looks the task up each time. Progress reported after the task has ended is
  // ignored, so it cannot overwrite the final message.
  connect(added.importProgress, &ai::ImportProgress::changed, this, [this, id] {
    AiParsingTask* t = find(id);
    if (!t || !t->isActive()) return;
    t->progress = t->importProgress->value();
    t->message = shownLabel(t->importProgress->label(), t->logicMode);
    Q_EMIT changed();
  });
  Q_EMIT changed();
  work_.spawn(runTask(id));
  return *find(id);
}

std::vector<AiParsingTask> AiParsingTaskManager::tasks() const {
  return filtered(tasks_, [](const AiParsingTask&) { return true; });
}

std::vector<AiParsingTask> AiParsingTaskManager::activeTasks() const {
  return filtered(tasks_, [](const AiParsingTask& t) { return t.isActive(); });
}

std::vector<AiParsingTask> AiParsingTaskManager::unviewedCompletedTasks() const {
  return filtered(tasks_, [](const AiParsingTask& t) { return t.status == AiParsingStatus::completed && !t.isViewed; });
}

std::vector<AiParsingTask> AiParsingTaskManager::unviewedFailedTasks() const {
  return filtered(tasks_, [](const AiParsingTask& t) { return t.status == AiParsingStatus::failed && !t.isViewed; });
}

std::optional<AiParsingTask> AiParsingTaskManager::task(const QString& taskId) const {
  for (const AiParsingTask& t : tasks_) {
    if (t.id == taskId) return t;
  }
  return std::nullopt;
}

// A viewed task drops out of both unviewed lists. An unknown id changes nothing and emits nothing.
void AiParsingTaskManager::markTaskViewed(const QString& taskId) {
  AiParsingTask* t = find(taskId);
  if (!t) return;
  t->isViewed = true;
  Q_EMIT changed();
}

void AiParsingTaskManager::setResultJson(const QString& taskId, const QString& json) {
  AiParsingTask* t = find(taskId);
  if (!t) return;
  t->resultJson = json;
  Q_EMIT changed();
}

// Returns nothing on success and the reason as text on failure. Title and folder are copied before
// the first suspension, so the note addressed stays the same throughout the save.
base::Task<std::optional<QString>> AiParsingTaskManager::saveEditedMap(QString taskId, QString json) {
  const AiParsingTask* t = find(taskId);
  if (!t) co_return QStringLiteral("任务不存在");
  const QString book = t->bookTitle.value_or(t->subject());
  const QString node = t->noteNodeTitle();
  std::exception_ptr failure;
  try {
    // The editor may hold text from before the late fields were merged in. Applying the kept merge
    // function again stops such a save from wiping them out of the note.
    const auto late = lateApply_.constFind(taskId);
    const QString merged = late != lateApply_.constEnd() ? (*late)(json) : json;
    co_await steps_->saveMap(book, node, merged);
    // Reached only when the save did not throw, so the task's copy never runs ahead of the stored
    // note.
    setResultJson(taskId, merged);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The cloud folder is asked for after the note is stored, and nobody waits for it: a slow
    // answer (the import's other calls ahead of it) once held the accepted map on screen for
    // many seconds. The note is already in its folder here; the upload takes it there too.
    work_.spawn([](std::shared_ptr<ImportSteps> steps, QString folder) -> base::Task<> {
      // The lambda takes its values as parameters because those are copied into the coroutine
      // frame. Captures would live in the temporary lambda, which is gone once the spawning
      // statement ends.
      co_await steps->createFolder(std::move(folder));
    }(steps_, book));
    co_return std::nullopt;
  }
  const QString why = base::describeException(failure);
  base::logLine(QStringLiteral("保存失败: ") + why);
  // The editor shows the reason after its own "保存失败: ".
  co_return why;
}

void AiParsingTaskManager::indexNote(const QString& taskId) {
  const AiParsingTask* t = find(taskId);
  if (!t) return;
  steps_->indexNote(t->bookTitle.value_or(t->subject()), t->noteNodeTitle());
}

// The returned title stays reserved, and the caller must remove its key when the save is over.
// With "a.pdf" already stored and "a (2).pdf" reserved by another run, the result is "a (3).pdf".
base::Task<QString> AiParsingTaskManager::freeNoteTitle(QString book, QString fileName) {
  // A second import of the same file never replaces the note of the first: it gets the
  // next free number. Titles picked by running tasks count as taken until they are stored.
  for (int n = 1;; ++n) {
    const QString title = n == 1 ? fileName : numberedTitle(fileName, n);
    // The control character keeps the two parts apart: without it, book "a" with title "bc" and
    // book "ab" with title "c" would share a key.
    const QString key = book + QChar(0x1f) + title;
    if (reserved_.contains(key)) continue;
    if (co_await steps_->noteExists(book, title)) continue;
    if (reserved_.contains(key)) continue;  // taken by another task while we asked
    // Nothing suspends between the last check and this insert, so no other coroutine on the same
    // thread can take the title in between.
    reserved_.insert(key);
    co_return title;
  }
}

// Every failure ends in one of the two handlers at the bottom, which differ only in whether the
// map had been built but could not be stored. The steps depend on their order: the subject feeds
// the tree request and also names the folder.
base::Task<> AiParsingTaskManager::runTask(QString id) {
  AiParsingTask* t = find(id);
  try {
    // Text.
    if (t->text.trimmed().isEmpty()) {
      // Text supplied by the caller skips this step; text of only whitespace counts as none.
      t->status = AiParsingStatus::extracting;
      Q_EMIT changed();
      const QString text = co_await steps_->uploadAndParse(t->filePath, t->fileName, t->importProgress);
      t->text = text;
      if (t->text.trimmed().isEmpty()) throw RunError("文档提取内容为空，无法继续解析");
    }

    // Subject.
    t->status = AiParsingStatus::classifying;
    t->importProgress->enter(ai::ImportPhase::Classify, 4s, QStringLiteral("正在识别学科…"));
    if (t->specialty.isEmpty()) {
      if (t->folderName && !t->folderName->isEmpty()) {
        // A given folder name doubles as the specialty, which saves the classification request.
        t->specialty = *t->folderName;
      } else {
        // The subject is judged from the first 500 characters, not the whole document.
        t->specialty = co_await steps_->classify(t->text.left(500));
      }
    }
    t->status = AiParsingStatus::generatingTree;
    Q_EMIT changed();

    // Tree, up to three tries; each try submits a build of its own.
    std::optional<mindmap::RavelNode> root;
    // Ends when a tree has been converted, or by the rethrow below once the tries are used up.
    for (int attempt = 1; !root; ++attempt) {
      std::exception_ptr failure;
      try {
        TreeRequest request;
        request.text = t->text;
        request.specialty = t->specialty;
        request.fileName = t->fileName;
        request.logicMode = t->logicMode;
        request.modelId = t->modelId;
        request.customPrompt = t->customPrompt;
        // Looks the task up by id, so the callback does not depend on a pointer kept by whoever
        // stores it.
        request.onJobId = [this, id](const QString& jobId) {
          if (AiParsingTask* task = find(id)) task->jobId = jobId;
        };
        request.progress = t->importProgress;
        request.jobId = t->jobId.value_or(QString());
        TreeOutcome tree = co_await steps_->buildTree(std::move(request));
        // The warning belongs to the build whose tree is used.
        t->warning.reset();
        if (!tree.incompleteChunks.isEmpty()) {
          t->warning = QStringLiteral("第 ") + chunkList(tree.incompleteChunks) +
                       QStringLiteral(" 段内容解析失败，这份导图不完整，建议重新导入。");
          base::logLine(kTag, *t->warning);
        }
        // Conversion is inside the same try, so a tree text that cannot be converted also costs an
        // attempt and leads to a new build.
        t->importProgress->enter(ai::ImportPhase::Convert, 2s, QStringLiteral("正在转换为思维导图…"));
        auto repair = [steps = steps_](QString broken) { return steps->repairJson(std::move(broken)); };
        root = co_await convertTreeText(tree.treeJson, t->fileName, repair);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        base::logLine(kTag, QStringLiteral("重试 ") + QString::number(attempt) + QStringLiteral("/3: ") +
                                base::describeException(failure));
        if (attempt >= kTreeTries) std::rethrow_exception(failure);
        // Without this the next request would carry the id of the failed build instead of asking
        // for a new one.
        t->jobId.reset();
      }
    }

    // Result.
    t->rootTitle = root->text;
    base::Json doc = base::Json::object();
    doc["rootNode"] = root->toJson();
    doc["layout"] = "treeRight";
    // Set before saving, so the map is still available from the task if the note cannot be stored.
    t->resultJson = base::dumpJsonText(doc);

    // Save: a note that is not stored is a failed import, not a finished one.
    const QString book = t->subject();
    // Fixes the folder for the rest of the task's life: later edits, indexing and the late fields
    // read this value and so reach the same note.
    t->bookTitle = book;
    t->noteTitle = co_await freeNoteTitle(book, t->fileName);
    // Must be built exactly as in freeNoteTitle, or the reservation would never be released.
    const QString reservedKey = book + QChar(0x1f) + t->noteTitle;
    std::exception_ptr saveFailure;
    try {
      // A refused or throwing folder request is only logged. The save that follows decides whether
      // the import succeeds.
      if (!co_await steps_->createFolder(book)) {
        base::logLine(kTag, QStringLiteral("自动落库警报: 云端文件夹「") + book + QStringLiteral("」创建失败，笔记先存于本机"));
      }
    } catch (...) {
      base::logLine(kTag, QStringLiteral("自动落库警报: ") + base::describeException(std::current_exception()));
    }
    try {
      co_await steps_->saveNewNote(book, t->noteTitle, *t->resultJson);
    } catch (...) {
      saveFailure = std::current_exception();
    }
    // Released on success and failure alike. After a failed save the title is free for the next
    // import.
    reserved_.remove(reservedKey);
    if (saveFailure) {
      const QString why = base::describeException(saveFailure);
      base::logLine(kTag, QStringLiteral("自动落库警报: ") + why);
      // The separate type carries the failure past the general handler, so the user is told that
      // saving failed rather than parsing.
      throw NoteSaveError(QString(QStringLiteral("导图保存失败：") + why).toStdString());
    }

    // Done.
    t->status = AiParsingStatus::completed;
    // The status is already completed here, so a change signal from finish() does not replace the
    // message set next.
    t->importProgress->finish(QStringLiteral("思维导图已就绪"));
    t->message = QStringLiteral("导图已就绪，点击查看（智能学习后台生成中）");
    t->progress = 1.0;
    Q_EMIT changed();
    steps_->notify(QStringLiteral("思维导图生成完毕"),
                   QStringLiteral("「") + t->fileName + QStringLiteral("」知识树与思维导图已就绪，点击即可查看。"));
    // Runs on its own after completion, so a failure there cannot turn the finished import into a
    // failed one. The tree is moved, as nothing below needs it.
    work_.spawn(runLateFields(id, std::move(*root)));
  } catch (const NoteSaveError& e) {
    fail(id, QString::fromUtf8(e.what()), true);
  } catch (...) {
    fail(id, base::describeException(std::current_exception()), false);
  }
}

// Records the failure on the task, then notifies; the flag only selects the wording. The status
// changes before the progress is stopped, so a late progress signal cannot replace the error
// message.
void AiParsingTaskManager::fail(const QString& id, const QString& error, bool notStored) {
  base::logLine(kTag, QStringLiteral("任务失败: ") + error + QLatin1Char('\n') +
                          base::lastThrowStackTrace().join(QLatin1Char('\n')));
  AiParsingTask* t = find(id);
  if (!t) return;
  t->status = AiParsingStatus::failed;
  t->importProgress->stop();
  t->message = QStringLiteral("解析失败：") + error;
  t->error = error;
  Q_EMIT changed();
  if (notStored) {
    steps_->notify(QStringLiteral("导图保存失败"),
                   QStringLiteral("「") + t->fileName + QStringLiteral("」的思维导图未能保存，请重试。"));
  } else {
    steps_->notify(QStringLiteral("导图生成失败"),
                   QStringLiteral("「") + t->fileName + QStringLiteral("」解析失败，请检查文件或重试。"));
  }
}

// Extends a note that is already stored. Success and failure both leave the task's status alone
// and change only its message.
base::Task<> AiParsingTaskManager::runLateFields(QString id, mindmap::RavelNode root) {
  AiParsingTask* t = find(id);
  std::exception_ptr failure;
  try {
    LateFields fields = co_await steps_->runLateFields(root, root.text, t->text, t->specialty);
    const QString book = t->bookTitle.value_or(t->subject());
    const QString node = t->noteNodeTitle();
    const std::optional<QString> stored = co_await steps_->loadMap(book, node);
    // A note deleted while the fields were generated stays deleted: the late result is dropped.
    if (!stored && !co_await steps_->noteExists(book, node)) {
      base::logLine(kTag, QStringLiteral("笔记已删除，智能学习结果已丢弃: ") + book + QLatin1Char('/') + node);
      t->message = QStringLiteral("导图已删除，智能学习未补入");
      Q_EMIT changed();
      // Leaves before the shared signal at the end, which is why this branch emits its own.
      co_return;
    }
    // Merges into the note as it is stored now, so edits saved during generation are kept. The
    // task's own copy is used only when the note exists but no map could be loaded.
    const QString merged = fields.applyTo(stored.value_or(t->resultJson.value_or(QString())));
    co_await steps_->saveMap(book, node, merged);
    t->resultJson = merged;
    // Kept only after the merged map is stored; saveEditedMap uses it to put the fields back into
    // later edits.
    lateApply_.insert(id, fields.applyTo);
    t->message = QStringLiteral("已解析完成，智能学习已补上（") + fields.summary + QStringLiteral("）");
    steps_->notify(QStringLiteral("智能学习生成完毕"), QStringLiteral("「") + t->fileName +
                                                           QStringLiteral("」智能学习内容已生成完毕并自动补入导图（") +
                                                           fields.summary + QStringLiteral("）。"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    base::logLine(kTag, QStringLiteral("智能学习后台生成失败（导图不受影响）: ") + base::describeException(failure));
    t->message = QStringLiteral("导图已就绪；智能学习生成失败");
  }
  Q_EMIT changed();
}

}  // namespace hz::docimport
