#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::ai {

struct AiChatOptions {
  bool isAllSubjects = false;
  std::optional<QString> notebookId;
  std::optional<QStringList> selectedSourceTitles;
  std::optional<QString> subject;
};

// One turn of the assistant's chat endpoint. Never throws: failures come back as the
// answer's `content` (and `error` "ai_not_authorized" for a refused consent).
class AiService {
 public:
  struct Deps {
    net::HttpTransport* transport = nullptr;
    QString baseUrl;
    std::function<bool()> consentAllowed;
    // The session's access token and user id; none when signed out.
    std::function<std::optional<QString>()> accessToken;
    std::function<QString()> userId;
  };
  // Asks the user for consent with the action's description; none when the calling screen
  // is no longer shown (then no dialog can be asked).
  using ConsentAsker = std::function<base::Task<bool>(QString action)>;

  using Options = AiChatOptions;
  explicit AiService(Deps deps) : deps_(std::move(deps)) {}

  static QString goneConsentText() {
    return QStringLiteral("系统提示：尚未开启 AI 数据授权。将问题发送至云端大模型前需要您的明确同意。请在「设置」-「隐私与安全」中开启。");
  }
  static QString refusedConsentText() {
    return QStringLiteral("系统提示：尚未开启 AI 数据授权。将问题发送至云端大模型前需要您的明确同意。您可前往「设置」-「隐私与安全」开启「AI 数据授权」。");
  }
  static QString notSignedInText() { return QStringLiteral("系统提示：您尚未登录，无法使用 AI 服务。"); }

  // The request body (key order as sent).
  static base::Json requestBody(const base::Json& messages, const QString& modelId, bool useKnowledgeBase,
                                const QString& userId, const Options& options);

  base::Task<base::Json> sendMessage(ConsentAsker askConsent, base::Json messages, QString modelId,
                                     bool useKnowledgeBase, Options options = {});

 private:
  Deps deps_;
};

}  // namespace hz::ai
