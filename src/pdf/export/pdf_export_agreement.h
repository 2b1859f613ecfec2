#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace hz::platform { class PreferenceStore; }
namespace hz::notes { class CloudStorageService; }

namespace hz::pdf {

// One account's acknowledgement of the export agreement.
struct PdfExportAgreement {
  QString id;
  QString userId;
  QString signatureUrl;
  QString agreementVersion = QStringLiteral("v1.0");
  QString agreementTitle = QStringLiteral("《衡知册数字知识产权保护与独家研学授权协议》");
  QString agreementHash;
  std::optional<QString> clientIp;
  std::optional<QString> deviceInfo;
  QDateTime signedAt;  // keeps the offset its stored text carries

  base::Json toMap() const;
  QString toJson() const;
  // Every present value by its text form; a missing or unreadable time is the current one.
  static PdfExportAgreement fromMap(const base::Json& map);
  // Throws when the text is not a JSON object.
  static PdfExportAgreement fromJson(const QString& text);
};

// The export agreement: the user number shown in it and in the watermark, its personalised
// text and digest, the acknowledgement kept on the device (and copied to the cloud), and the
// log of each export.
class PdfExportAgreementService {
 public:
  static constexpr const char* kVersion = "KV-IP-1.0";
  static QString agreementTitle() { return QStringLiteral("《衡知册数字知识产权保护与个人研学授权协议》"); }

  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    notes::CloudStorageService* cloud = nullptr;  // no cloud copies when null
    std::function<QDateTime()> now;                // the clock (the system's when empty)
  };
  explicit PdfExportAgreementService(Deps deps);
  ~PdfExportAgreementService();

  // An 8-digit number: the explicit one, else a user id that is one, else derived from the id.
  static QString format8DigitUid(const QString& userId, const std::optional<QString>& explicitUid = std::nullopt);
  // The agreement in Markdown with the number, the version and `signTime` (local time).
  static QString personalizedAgreementText(const QString& userId, const std::optional<QString>& explicitUid,
                                           const QDateTime& signTime);
  QString personalizedAgreementText(const QString& userId, const std::optional<QString>& explicitUid) const {
    return personalizedAgreementText(userId, explicitUid, now());
  }
  // SHA-256 of the text's UTF-8 bytes, lower-case hexadecimal.
  static QString computeAgreementHash(const QString& text);

  static QString signedKey(const QString& userId);
  static QString payloadKey(const QString& userId);

  // Stores a new acknowledgement on the device; throws when the local write fails.
  base::Task<PdfExportAgreement> recordAgreementAck(QString userId);
  // The stored acknowledgement of this version (the device's, else the cloud's, then kept).
  base::Task<std::optional<PdfExportAgreement>> getSignedAgreement(QString userId);

  // The export token: "EXP-" + epoch milliseconds + "-" + the id's first 8 characters upper-cased.
  static QString exportToken(const QDateTime& at, const QString& userId);
  // The title made safe as a file name, with ".pdf"; "衡知册研学讲义.pdf" when nothing is left.
  static QString exportFileName(const QString& title);
  static base::Json exportLogRecord(const QString& agreementId, const QString& documentId, const QString& documentTitle,
                                    const QString& token, const QString& userId, const QDateTime& at);
  // Starts the cloud copy of one export's log; failures are only logged.
  void logExportEvent(const QString& agreementId, const QString& documentId, const QString& documentTitle,
                      const QString& token, const QString& userId);

  QDateTime now() const { return d_.now ? d_.now() : QDateTime::currentDateTime(); }

 private:
  Deps d_;
  base::AsyncScope work_;  // last: cloud copies end first
};

}  // namespace hz::pdf
