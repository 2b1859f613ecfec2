/*
 * Carries out the steps of an import by handing each one to a service held in deps_ and turning
 * the answer into the import's own types. Awaited steps go to the gateway, the late-field hub or
 * the storage services, and their exceptions reach the caller. Indexing and desktop notices are
 * spawned on background_ instead, where a failure is only logged. The services are raw pointers
 * that this class does not own, so they must outlive the work started here.
 */
#include "docimport/core/real_import_steps.h"

#include "ai/core/ai_gateway.h"
#include "ai/core/tree_build_request.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "notes/core/storage_service.h"
#include "docimport/core/late_fields_hub.h"
#include "notify/core/notification_service.h"

#include <stdexcept>

namespace hz::docimport {

namespace {

// The one chapter argument of every store call here. Loading, saving, merging and indexing must
// agree on it, or a note written by one step would not be found by the next.
const char* const kChapter = "";

// Returns the exception instead of throwing it, so the throw stays visible at the call; "智能学习生成"
// gives "智能学习生成暂不可用".
std::runtime_error notAvailable(const char* what) {
  return std::runtime_error(std::string(what) + "暂不可用");
}

}  // namespace

RealImportSteps::RealImportSteps(Deps deps)
    : deps_(std::move(deps)), background_([](std::exception_ptr e) {
        base::logLine(QStringLiteral("AiParsingTaskManager"), base::describeException(e));
      }) {}

base::Task<QString> RealImportSteps::uploadAndParse(QString filePath, QString fileName, ai::ImportProgress* progress) {
  co_return co_await deps_.gateway->uploadAndParseDocument(std::move(filePath), std::move(fileName), progress);
}

base::Task<QString> RealImportSteps::classify(QString text) {
  co_return co_await deps_.gateway->classifyMedicalContent(std::move(text));
}

base::Task<TreeOutcome> RealImportSteps::buildTree(TreeRequest request) {
  ai::TreeBuildRequest r;
  r.text = std::move(request.text);
  r.specialty = std::move(request.specialty);
  r.fileName = std::move(request.fileName);
  r.logicMode = std::move(request.logicMode);
  r.modelId = std::move(request.modelId);
  r.customPrompt = std::move(request.customPrompt);
  r.onJobId = std::move(request.onJobId);
  r.progress = request.progress;
  r.jobId = std::move(request.jobId);
  ai::TreeBuildResult built = co_await deps_.gateway->buildKnowledgeTree(std::move(r));
  co_return TreeOutcome{std::move(built.treeJson), std::move(built.incompleteChunks)};
}

base::Task<QString> RealImportSteps::repairJson(QString broken) {
  co_return co_await deps_.gateway->fixJsonFormat(std::move(broken));
}

base::Task<LateFields> RealImportSteps::runLateFields(mindmap::RavelNode root, QString bookTitle, QString sourceText,
                                                      QString specialty) {
  // Asked for anew on each call; an empty function and a null hub both count as not available.
  LateFieldsHub* hub = deps_.lateFields ? deps_.lateFields() : nullptr;
  if (!hub) throw notAvailable("智能学习生成");
  // Shared, because applyTo has to be copyable for std::function and is used after this
  // coroutine's frame is gone. The copies all read this one result.
  auto result = std::make_shared<LateFieldsResult>(
      co_await hub->run(std::move(root), std::move(bookTitle), std::move(sourceText), std::move(specialty)));
  LateFields fields;
  fields.applyTo = [result](const QString& stored) { return LateFieldsHub::applyFinalToJson(stored, *result); };
  fields.summary = LateFieldsHub::summary(*result);
  co_return fields;
}

base::Task<bool> RealImportSteps::noteExists(QString book, QString node) {
  // Any stored record counts, even one without a map, for which loadMap returns nothing.
  co_return (co_await deps_.store->loadContent(std::move(book), QString::fromLatin1(kChapter), std::move(node))).has_value();
}

base::Task<bool> RealImportSteps::createFolder(QString book) {
  if (!deps_.cloud) co_return false;
  co_return co_await deps_.cloud->createFolder(std::move(book));
}

base::Task<> RealImportSteps::saveNewNote(QString book, QString node, QString mapJson) {
  notes::NoteContent content;
  content.ravel = base::toStd(mapJson);
  content.hasRavel = true;
  // This save asks for no vectorization; indexNote requests it as a separate background step.
  content.triggerVectorization = false;
  co_await deps_.store->saveContent(std::move(book), QString::fromLatin1(kChapter), std::move(node), std::move(content));
}

base::Task<std::optional<QString>> RealImportSteps::loadMap(QString book, QString node) {
  const std::optional<base::Json> record =
      co_await deps_.store->loadContent(std::move(book), QString::fromLatin1(kChapter), std::move(node));
  if (!record || !record->is_object()) co_return std::nullopt;
  const auto ravel = record->find("ravel");
  if (ravel == record->end()) co_return std::nullopt;
  // The map may be stored as JSON text, returned as it is, or as a nested object, which is written
  // out as text first. An array, number or null counts as no map.
  if (ravel->is_string()) co_return base::toQt(ravel->get<std::string>());
  if (ravel->is_object()) co_return base::dumpJsonText(*ravel);
  co_return std::nullopt;
}

base::Task<> RealImportSteps::saveMap(QString book, QString node, QString mapJson) {
  // Merged as a patch that sets the map alone, where saveNewNote hands over a whole note content.
  notes::NotePatch patch;
  patch.ravel = base::toStd(mapJson);
  patch.hasRavel = true;
  co_await deps_.store->mergeSaveContent(std::move(book), QString::fromLatin1(kChapter), std::move(node), std::move(patch));
}

void RealImportSteps::indexNote(QString book, QString node) {
  // The lambda captures nothing on purpose: it is a temporary that dies at the end of this
  // statement, while its coroutine may still be suspended. Parameters are kept in the coroutine
  // frame, captures are not.
  background_.spawn([](notes::StorageService* store, QString b, QString n) -> base::Task<> {
    co_await store->triggerVectorization(std::move(b), QString::fromLatin1(kChapter), std::move(n));
  }(deps_.store, std::move(book), std::move(node)));
}

void RealImportSteps::notify(QString title, QString body) {
  if (!deps_.notices) return;
  background_.spawn([](notify::NotificationService* n, QString t, QString b) -> base::Task<> {
    co_await n->showNotification(std::move(b), notify::NotificationCategory::AiTask, std::move(t));
  }(deps_.notices, std::move(title), std::move(body)));
}

}  // namespace hz::docimport
