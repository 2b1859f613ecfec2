#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::ai {

// One saved conversation as the list shows it.
struct ChatSession {
  QString sessionId;
  QString title = QStringLiteral("对话");
  QString timestamp;
  std::optional<QString> subject;
  std::optional<bool> isAllSubjects;
  bool operator==(const ChatSession&) const = default;
};

// The assistant's conversations on the backend. Never throws: failures are logged and give
// an empty list, none or false.
class ChatHistoryService {
 public:
  struct Deps {
    net::HttpTransport* transport = nullptr;
    QString baseUrl;
    std::function<std::optional<QString>()> accessToken;
    // The local time now, as saved (tests fix it).
    std::function<QString()> timestamp;
  };
  explicit ChatHistoryService(Deps deps) : deps_(std::move(deps)) {}

  base::Task<std::vector<ChatSession>> listSessions();
  base::Task<std::optional<base::Json>> loadSession(QString sessionId);
  base::Task<bool> saveSession(QString sessionId, QString title, base::Json messages, std::optional<QString> subject,
                               bool isAllSubjects);
  base::Task<bool> deleteSession(QString sessionId);

  // The save body, members in the order sent.
  static base::Json saveBody(const QString& sessionId, const QString& title, const base::Json& messages,
                             const QString& timestamp, const std::optional<QString>& subject, bool isAllSubjects);
  // Local time without zone: milliseconds, and microseconds when they are not zero.
  static QString localTimestamp();
  // The reply text decoded with the charset its Content-Type names (UTF-8 for JSON without one).
  static QString decodeBody(const net::HttpResponse& response);
  // The list entries; throws on a body that is not an array of objects or a wrong-typed member.
  static std::vector<ChatSession> parseList(const QString& body);

 private:
  net::HeaderList headers() const;
  base::Task<net::HttpResponse> send(QByteArray method, QUrl url, QByteArray body = {});

  Deps deps_;
};

}  // namespace hz::ai
