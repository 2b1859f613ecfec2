#pragma once

// What a knowledge-tree build is asked and answers, with its limits and messages: below the
// gateway, whose build (knowledge_tree.cpp) runs it.
#include "platform/pref_keys.h"

#include <QList>
#include <QString>

#include <functional>

namespace hz::ai {

class ImportProgress;

// What a knowledge-tree build needs: the document, how to build it and whom to tell.
struct TreeBuildRequest {
  QString text, specialty, fileName, logicMode, modelId, customPrompt;
  // Receives the server job's id once it was submitted, so an import can wait for it again.
  std::function<void(const QString&)> onJobId;
  ImportProgress* progress = nullptr;
  // An already submitted job to wait for instead of submitting a new one.
  QString jobId;
};

struct TreeBuildResult {
  // Knowledge-tree JSON text: {root_title, nodes: [{title, content, children}]}.
  QString treeJson;
  // Numbers (from 1, sorted) of this build's chunks that failed; the tree lacks their content.
  QList<int> incompleteChunks;
};

// Time limits and sizes of both builds; tests shorten them.
struct TreeBuildLimits {
  int pollIntervalMs = 2000;
  int pollTimeoutMs = 30000;
  int submitAttempts = 2;
  int submitTimeoutMs = 60000;
  // Consecutive failed polls after which the server build gives up.
  int pollFailureLimit = 150;
  // A job still not done this long after it was submitted is given up: a stuck job must
  // not keep its import running forever.
  qint64 jobLifetimeMs = 45ll * 60 * 1000;
  int promptTimeoutMs = 10000;
  int planTimeoutMs = 45000;
  int enforceTimeoutMs = 480000;
  int progressPollMs = 2000;
  int progressTimeoutMs = 5000;
  // Chunk calls of one local build in flight at once: each is a long model call.
  int chunkConcurrency = 4;
  int chunkChars = 12000;
};

namespace tree {
inline const QString kServerBuildKey = platform::prefs::kServerTreeBuild.key();
inline QString jobGoneText() { return QStringLiteral("建树任务已失效（服务器可能重启过），请重新导入"); }
inline QString jobTooLongText() {
  return QStringLiteral("服务端建树长时间没有完成，已停止等待，请重新导入");
}
inline QString allChunksFailedText() { return QStringLiteral("所有文本块均解析失败，无法生成知识树。"); }
}  // namespace tree

}  // namespace hz::ai
