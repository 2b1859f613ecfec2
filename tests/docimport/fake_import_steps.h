/*
 * Answers the ImportSteps calls from fields that a test sets and records what was asked. Builds
 * and repairs take their answers from queues, one per call, while the note check, the load and
 * both saves share one map. Build, late-fields and folder calls record themselves first and then
 * wait at a gate, so a test can see a call arrive, hold it there and still change its outcome
 * before opening the gate.
 */
#pragma once

#include "base/await.h"
#include "docimport/core/import_steps.h"

#include <chrono>

#include <deque>
#include <map>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace hz::docimport::test {

// Holds a step while closed.
struct Gate {
  bool closed = false;
  // Polls every 5 ms, so a held step goes on shortly after closed is cleared; an open gate adds no
  // wait. The Gate must outlive its waiters, which keep reading closed.
  base::Task<> pass() {
    while (closed) co_await base::sleepFor(std::chrono::milliseconds(5));
  }
};

// The import's steps without a backend: scripted answers, a note store in memory, and the
// notices it was asked to show.
class FakeImportSteps : public ImportSteps {
 public:
  using Build = std::variant<TreeOutcome, QString>;  // a tree, or the error it throws

  QString uploadText = QStringLiteral("上传后的文本");
  int uploads = 0;
  // From the latest upload and not owned here; null until there is one.
  ai::ImportProgress* uploadProgress = nullptr;
  QString classifyAnswer = QStringLiteral("内科学");
  std::vector<QString> classified;
  std::deque<Build> builds;
  std::vector<TreeRequest> buildRequests;
  std::deque<QString> repairs;  // answers; none left: the repair call fails
  int repairCalls = 0;
  std::optional<QString> lateError;
  QString lateSummary = QStringLiteral("3 个节点");
  int lateRuns = 0;
  std::map<std::pair<QString, QString>, QString> notes;  // (book, node) → map
  std::vector<QString> folders;
  bool folderRefused = false;
  bool saveFails = false;
  std::vector<std::pair<QString, QString>> notices;
  std::vector<std::pair<QString, QString>> indexed;
  Gate buildGate;
  Gate lateGate;
  Gate folderGate;  // a backend slow to answer the folder call

  base::Task<QString> uploadAndParse(QString, QString, ai::ImportProgress* progress) override {
    ++uploads;
    uploadProgress = progress;
    co_return uploadText;
  }
  base::Task<QString> classify(QString text) override {
    classified.push_back(text);
    co_return classifyAnswer;
  }
  base::Task<TreeOutcome> buildTree(TreeRequest request) override {
    // Counts the requests stored so far, so the first call reports job-1. The request is stored
    // before the gate, which lets a test wait on buildRequests.size() while the build is held.
    const int n = static_cast<int>(buildRequests.size()) + 1;
    if (request.onJobId) request.onJobId(QStringLiteral("job-") + QString::number(n));
    buildRequests.push_back(request);
    co_await buildGate.pass();
    if (builds.empty()) throw std::runtime_error("no build scripted");
    Build b = builds.front();
    // Popped before the variant is examined, so a scripted error is used up just as a tree is.
    builds.pop_front();
    if (auto* error = std::get_if<QString>(&b)) throw std::runtime_error(error->toStdString());
    co_return std::get<TreeOutcome>(b);
  }
  base::Task<QString> repairJson(QString) override {
    ++repairCalls;
    if (repairs.empty()) throw std::runtime_error("repair failed");
    QString answer = repairs.front();
    repairs.pop_front();
    co_return answer;
  }
  base::Task<LateFields> runLateFields(mindmap::RavelNode, QString, QString, QString) override {
    ++lateRuns;
    co_await lateGate.pass();
    // Read after the gate, so an error set while the run is held still takes effect.
    if (lateError) throw std::runtime_error(lateError->toStdString());
    LateFields f;
    f.applyTo = [](const QString& stored) -> QString { return stored + QStringLiteral("+late"); };
    f.summary = lateSummary;
    co_return f;
  }
  base::Task<bool> noteExists(QString book, QString node) override { co_return notes.count({book, node}) > 0; }
  base::Task<bool> createFolder(QString book) override {
    folders.push_back(book);
    co_await folderGate.pass();
    co_return !folderRefused;
  }
  base::Task<> saveNewNote(QString book, QString node, QString map) override {
    // Thrown before the write, so a failed save leaves the stored map as it was.
    if (saveFails) throw std::runtime_error("本地笔记保存失败");
    notes[{book, node}] = map;
    co_return;
  }
  base::Task<std::optional<QString>> loadMap(QString book, QString node) override {
    auto it = notes.find({book, node});
    // nullopt means no such note; a note saved with an empty map still yields a string.
    if (it == notes.end()) co_return std::nullopt;
    co_return it->second;
  }
  base::Task<> saveMap(QString book, QString node, QString map) override {
    if (saveFails) throw std::runtime_error("本地笔记保存失败");
    notes[{book, node}] = map;
    co_return;
  }
  void indexNote(QString book, QString node) override { indexed.emplace_back(book, node); }
  void notify(QString title, QString body) override { notices.emplace_back(title, body); }
};

inline TreeOutcome tree(QString json, QList<int> incomplete = {}) { return TreeOutcome{std::move(json), incomplete}; }

}  // namespace hz::docimport::test
