#pragma once

#include "ai/core/tree_build_request.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::base { class Lane; }
namespace hz::platform { class PreferenceStore; }

namespace hz::ai {

class AiModels;
class TreeBuilder;
class ImportProgress;

// The backend refused to serve (HTTP 429); `error` is its own text or a fixed notice.
class AiQuotaException : public std::runtime_error {
 public:
  explicit AiQuotaException(const QString& error) : std::runtime_error(error.toStdString()), error_(error) {}
  const QString& error() const { return error_; }
  static QString fixedNotice() { return QStringLiteral("AI 调用额度已用完，请稍后再试"); }

 private:
  QString error_;
};

// The account has not allowed AI data uploads.
class AiPrivacyNotAllowedException : public std::runtime_error {
 public:
  explicit AiPrivacyNotAllowedException(const QString& message = defaultText())
      : std::runtime_error(message.toStdString()) {}
  static QString defaultText() {
    return QStringLiteral("AI 数据授权未开启，已终止云端请求。请在「设置 > 隐私与安全」中开启 AI 数据授权。");
  }
};

// Time limits and retries of the gateway; tests shorten them.
struct AiGatewayLimits {
  int llmAttempts = 2;
  int llmTimeoutMs = 360000;
  // The pause before attempt n + 1 is n times this.
  int retryPauseMs = 2000;
  // The cloud JSON repair, which must not hang a generator forever.
  int repairTimeoutMs = 120000;
  TreeBuildLimits tree;
  // Until the parse route's status line and headers; reading its body has no limit.
  int uploadHeadTimeoutMs = 180000;
  // The backend's upload limit: larger files are read or slimmed here first.
  qint64 uploadCapBytes = 52428800;
  // The study-field stream: until the reply's head, and the longest silence between pieces.
  int qeltHeadMs = 60000;
  int qeltIdleMs = 60000;
  // The node rewrite route: the whole exchange, reply included.
  int rewriteTimeoutMs = 200000;
};

struct AiGatewayDeps {
  net::HttpTransport* transport = nullptr;
  QString baseUrl;
  // The account's AI data consent; may throw when it cannot be read.
  std::function<bool()> consentAllowed;
  // The JSON headers of the signed-in session (with the client headers); none when signed out.
  std::function<std::optional<net::HeaderList>()> jsonHeaders;
  // The session's access token; none when signed out.
  std::function<std::optional<QString>()> accessToken;
  AiModels* models = nullptr;
  // Read at the moment of use: the tree build's server switch, the subjects' prompts and the
  // study-field levels (none: every level is "medium").
  platform::PreferenceStore* prefs = nullptr;
  AiGatewayLimits limits;
  // Where slimmed copies of large office files live during their upload; empty: the system's.
  QString tempDir;
  // Where large documents are read and slimmed and long stream lines parsed; this thread without.
  base::Lane* lane = nullptr;
};

// Callbacks of the study-field stream, each called in line order before the next line is read.
using QeltPartialFn = std::function<void(const base::Json& partial, int done, int total)>;
using QeltStageFn = std::function<void(int done, int total, const QString& label)>;
using QeltStartFn = std::function<void(int total)>;

struct AiCallOptions {
  bool jsonMode = false;
  std::optional<int> maxTokens;
  // None or empty: the mind-map model.
  std::optional<QString> model;
  double temperature = 0.3;
};

// Progress of the exam generator: batch (from 1), number of batches, label.
using ExamProgress = std::function<void(int batch, int batches, const QString& label)>;

// The window's single door to the backend's model proxy, with the JSON repair path and the
// content generators built on it. Every call checks the AI data consent and the session
// before anything leaves the machine; its tasks belong to the caller's scope, so a closed
// page drops its calls.
class MedicalAiParserService {
 public:
  explicit MedicalAiParserService(AiGatewayDeps deps) : deps_(std::move(deps)) {}

  static QString defaultSystemPrompt() { return QStringLiteral("你是一个专业的医学知识结构化助手。"); }
  static QString consentMissingText() {
    return QStringLiteral("AI 数据授权未开启，已终止云端请求。请在“设置 > 隐私与安全”中开启 AI 数据授权。");
  }
  static QString notSignedInText() { return QStringLiteral("未登录：请先登录后再使用 AI 功能"); }

  // The model's reply text; throws every failure.
  base::Task<QString> callAi(QString prompt, std::optional<QString> systemPrompt, AiCallOptions options = {});

  // POSTs `body` with retries on thrown errors only; any status is an answer. With
  // `retryTimeouts` false a timed-out attempt is not repeated (the server may be working on it).
  base::Task<net::HttpResponse> postWithRetry(QString path, QByteArray body, net::HeaderList headers, int attempts,
                                              int timeoutMs, bool retryTimeouts = true);

  // Whether the account allows AI data uploads now (false when it cannot be read).
  bool aiUploadAllowed() const;
  // One POST of JSON with the signed-in session's headers, not repeated; any status is an
  // answer. Throws the sign-in text without a session and the consent error without consent.
  base::Task<net::HttpResponse> postSignedJson(QString path, QByteArray body, int timeoutMs);

  // Repairs broken JSON: the cloud patch first, then the model. Answers the input unchanged
  // when the cloud's repair does not parse either.
  base::Task<QString> fixJsonFormat(QString broken);

  // Single-choice questions for one topic.
  base::Task<std::vector<base::Json>> generateQuizQuestions(QString nodeTitle, QString content, int count = 5,
                                                            std::optional<QString> customPrompt = std::nullopt);
  // Flashcards for a whole map outline: JSON text that parses.
  base::Task<QString> generateFlashcards(QString requirements, QString mapContent);
  // A licensing-exam paper in batches of ten.
  base::Task<std::vector<base::Json>> generateMedicalExamPaper(int count, ExamProgress progress, QString subject);
  // One of the 59 subjects, or "综合医学".
  base::Task<QString> classifyMedicalContent(QString text);

  // The document's knowledge tree: a polled server job, or, with the server build switched
  // off, chunked model calls on this device (knowledge_tree.cpp).
  base::Task<TreeBuildResult> buildKnowledgeTree(TreeBuildRequest request);
  // The text of a document: uploaded to the parse route, or for a PDF over the upload cap
  // read here. Office files over the cap go up without their pictures. Reports the upload
  // phase to `progress` when given (the caller stops it on failure). Throws with the user's
  // message; nothing is uploaded without the AI data consent.
  base::Task<QString> uploadAndParseDocument(QString filePath, QString fileName, ImportProgress* progress = nullptr);
  // "812KB", "63.4MB".
  static QString formatSize(qint64 bytes);
  // The late study fields of a whole map, read from the backend's NDJSON stream: the final
  // result (node id → fields). `tree` is the simplified tree ({id, title, content?,
  // children?}). The consent is asked again here: it may have been withdrawn during the build.
  base::Task<base::Json> generateQeltForTreeLive(base::Json tree, QString bookTitle, QeltPartialFn onPartial,
                                                 QeltStageFn onStage, QeltStartFn onStart, QString sourceText,
                                                 QString specialty);
  // A final result as a map: an object is taken as it is, a text holding an object is parsed;
  // anything else is empty. Text that is not JSON throws.
  static base::Json decodeQeltResult(const base::Json& value);
  static QString qeltNoFinalText() { return QStringLiteral("智能学习连接中断，没有收到定稿"); }

  QString mindmapModel() const;
  const AiGatewayLimits& limits() const { return deps_.limits; }

 private:
  friend class TreeBuilder;
  QString url(const QString& path) const { return deps_.baseUrl + path; }
  // The generators' ladder: local tools, then the repair call, then the failure text.
  base::Task<QString> parseWithRepair(QString reply, bool wantArray, QString firstFailureLine, QString failureText);

  AiGatewayDeps deps_;
};

// The quiz, flashcard and exam prompts (shared with tests and with the stand-in's checks).
QString quizPrompt(const QString& nodeTitle, const QString& content, int count, const std::optional<QString>& custom);
QString flashcardPrompt(const QString& requirements, const QString& mapContent);
QString examPrompt(const QString& subject, int count);
QString classifyPrompt(const QString& text);

}  // namespace hz::ai
