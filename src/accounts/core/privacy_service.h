#pragma once

#include <QString>
#include <QStringList>

namespace hz::net { class BackendClient; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

// The AI data consent, kept per account: nothing a user wrote goes to a cloud AI model
// until that account agreed. The guest has a consent of its own.
class PrivacyService {
 public:
  PrivacyService(platform::PreferenceStore& prefs, const net::BackendClient* client) : prefs_(prefs), client_(client) {}

  static QString keyPrefix() { return QStringLiteral("ai_data_upload_permission_v2_"); }
  // The raw user id, or "guest".
  static QString keyFor(const QString& userId);
  // A non-empty given id wins; else the signed-in user's; else the guest's.
  QString resolveStorageKey(const QString& userId = {}) const;

  // The stored consent; a missing or unreadable value is no consent.
  bool isAiDataUploadAllowed(const QString& userId = {}) const;
  // Stores the consent of the signed-in user (or of the guest).
  void setAiDataUploadAllowed(bool allowed);

  static QString disclosureText();
  static QStringList providers();
  static QString leadText() { return QStringLiteral("为保护您的隐私与数据安全，将数据发送至第三方云端 AI 模型处理前需要获得您的明确同意："); }

 private:
  platform::PreferenceStore& prefs_;
  const net::BackendClient* client_;
};

}  // namespace hz::accounts
