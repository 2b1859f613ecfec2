#pragma once

// A help-and-feedback report: its attachments with their limits, the request body, the local
// copy kept on the device, and the send to the backend.
#include "base/json.h"
#include "base/task.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace hz::net {
class HttpTransport;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }

namespace hz::personal {

inline constexpr int kMaxFeedbackAttachments = 3;
inline constexpr qint64 kMaxFeedbackAttachmentBytes = 15 * 1024 * 1024;
inline constexpr int kMaxLocalReports = 50;
inline const QString kSupportEmail = QStringLiteral("support@hengzhice.example");

struct FeedbackAttachment {
  QString filename;  // without its folder
  QByteArray bytes;
  QString base64;
  // A picture the page can show (HEIC is not among them).
  bool isImage() const;
  base::Json toPayloadJson() const;
  static FeedbackAttachment of(QString filename, QByteArray bytes);
};

// A file the user chose: its bytes when the picker gave them, else its path.
struct PickedFile {
  QString name;
  std::optional<QByteArray> bytes;
  QString path;
};

struct AttachmentIntake {
  std::vector<FeedbackAttachment> list;
  bool overCount = false;  // some files were skipped for the number limit
  bool tooLarge = false;   // some files were over 15 MiB
};
// `current` with the picked files added in order, within the limits; unreadable files are
// skipped without a word.
AttachmentIntake takeAttachments(const std::vector<FeedbackAttachment>& current, const std::vector<PickedFile>& picked);
// The warning after an intake, or "" (the number limit wins over the size).
QString intakeWarning(const AttachmentIntake& intake);

// Who sends: the session's account, as far as there is one.
struct FeedbackSender {
  QString userId;
  QString displayUid;
  QString email;
  QString phone;
};

inline const QStringList& feedbackTypes() {
  static const QStringList types = {QStringLiteral("功能异常 / 报错"), QStringLiteral("内容意见"), QStringLiteral("界面与操作体验"),
                                    QStringLiteral("账号与会员订阅"), QStringLiteral("其他建议")};
  return types;
}

// The request body, keys in the backend's order; `platform` is "Linux".
base::Json feedbackBody(const FeedbackSender& sender, const QString& contact, const QString& type, const QString& description,
                        const std::vector<FeedbackAttachment>& attachments, const QString& clientVersion);
// The body without the file contents, as the device keeps it.
base::Json localCopy(const base::Json& body);
// Appends a copy to `local_issue_reports`, keeping the newest 50; failures are ignored.
void keepLocalReport(platform::PreferenceStore& prefs, const base::Json& copy);
inline const QString kLocalReportsKey = QStringLiteral("local_issue_reports");

struct FeedbackEndpoint {
  QString baseUrl;
  QString anonKey;
  // The session's access token; none when signed out. Sent so the backend knows who reports
  // (it trusts no user field of the body).
  std::optional<QString> accessToken;
  int timeoutMs = 15000;
};
// POSTs the body to /api/feedback; true for a status of 200 to 299, else throws with the
// reason ("服务端返回状态码: <n>" or the network's error).
base::Task<bool> sendFeedback(net::HttpTransport& http, FeedbackEndpoint endpoint, base::Json body);

}  // namespace hz::personal
