#pragma once

// The text the studio's prompts take: the selected sources of a notebook in one labelled
// document, condensed part by part by the AI when it is longer than one request may be.
#include "assistant/notebooks/notebook.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace hz::assistant {

class NotebookStore;

struct StudioPrepared {
  bool condensed = false;
  qsizetype originalChars = 0;
  QString text;
};

struct StudioContentDeps {
  NotebookStore* store = nullptr;
  // The account's AI data consent as stored (no dialog).
  std::function<bool()> consentAllowed;
  // A document's text through the parse route; throws with the user's message.
  std::function<base::Task<QString>(QString path, QString name)> parseDocument;
  // The AI's answer to a prompt with a system prompt (MedicalAiParserService::callAi); throws.
  std::function<base::Task<QString>(QString prompt, QString systemPrompt)> textAiCaller;
  int condenseTimeoutMs = 150000;
};

class StudioContent {
 public:
  static constexpr qsizetype kMaxChars = 35000;
  static constexpr qsizetype kPartChars = 24000;
  static constexpr int kParallel = 3;

  explicit StudioContent(StudioContentDeps deps) : deps_(std::move(deps)) {}

  // "=== 资料：<title> ===" and the text of each selected source (all when none is), cut
  // to `maxLength`. Only files of the notebook's own folder are read or uploaded.
  base::Task<QString> extractNotebookContent(Notebook notebook, qsizetype maxLength);
  // Parts of at most kPartChars, cut at line breaks where a line allows it.
  static QStringList splitForCondense(const QString& text);
  // The document, condensed when over kMaxChars; `progress` (done, total) only then. Throws
  // the consent error before reading anything when the account has not agreed.
  base::Task<StudioPrepared> prepareStudioContent(Notebook notebook, std::function<void(int, int)> progress);

  static QString condensePrompt(int k, int n, qsizetype budget, const QString& part);
  static QString condenseSystemPrompt() { return QStringLiteral("你负责把长篇学习资料压缩成不丢知识点的要点笔记。"); }

 private:
  StudioContentDeps deps_;
};

}  // namespace hz::assistant
