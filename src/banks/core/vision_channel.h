#pragma once

// Where picture recognition sends a picture: the backend's vision proxy (the default) or an
// OpenAI-compatible endpoint of the user's own, whose key lives in the secret service only.
#include "base/json.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hz::net {
class HttpTransport;
class SecretStore;
struct HttpResponse;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }

namespace hz::banks {

enum class VisionProvider { OfficialOpenAi, AliyunQwen, ZhipuGlm, SiliconFlow, Custom };
QString visionProviderName(VisionProvider provider);  // "aliyunQwen"

struct VisionChannelConfig {
  bool useOfficialAi = true;
  QString apiKey;
  QString baseUrl;
  QString model = QStringLiteral("官方高级模型通道");
  VisionProvider provider = VisionProvider::OfficialOpenAi;

  static VisionChannelConfig preset(VisionProvider provider);
  // Throws std::runtime_error for a value of the wrong type.
  static VisionChannelConfig fromJson(const base::Json& json);
  // Without the key: it is kept in the secret service.
  base::Json toJson() const;

  // The base address trimmed, without trailing slashes.
  QString normalizedBaseUrl() const;
  // Why the endpoint may not be used (an empty text: it may): the key would travel in clear
  // text to any address but https or this computer.
  QString endpointProblem() const;
  // The official channel, or a key and a base address over https (or to this computer).
  bool isValid() const;
  friend bool operator==(const VisionChannelConfig&, const VisionChannelConfig&) = default;
};

// The user's own channel was chosen but cannot be used.
class VisionNotConfigured : public std::runtime_error {
 public:
  VisionNotConfigured();
};

// Settings of one window: read once (the key from the secret service), saved with the key
// in the secret service and the rest in the preference store.
class VisionChannelSettings {
 public:
  static inline const QString kPrefKey = QStringLiteral("atlas_user_custom_ai_config_v2");
  static inline const QString kSecretKey = QStringLiteral("atlas_vision_channel_api_key");
  static constexpr int kTestTimeoutMs = 15000;

  VisionChannelSettings(platform::PreferenceStore& prefs, net::SecretStore& secrets, net::HttpTransport& transport);

  // Never fails: an unreadable record gives the default (the official channel). A key found
  // in the preference store (written by an older version) moves into the secret service
  // and leaves the preferences at once.
  base::Task<VisionChannelConfig> config();
  // Throws when the secret service or the preference store does not take it.
  base::Task<> save(VisionChannelConfig config);
  // The text to show on success; throws std::runtime_error with the message otherwise.
  base::Task<QString> testConnection(VisionChannelConfig config);

 private:
  platform::PreferenceStore& prefs_;
  net::SecretStore& secrets_;
  net::HttpTransport& transport_;
  std::optional<VisionChannelConfig> current_;
};

// What a vision endpoint may answer: the answer, and the body of an error (as the gateway
// reads its errors). A larger one is not read on.
inline constexpr qint64 kLargestVisionAnswer = 4ll << 20;
inline constexpr qint64 kLargestVisionError = 1ll << 20;

// The detail of a failed answer in one short line: error.message when the body carries one,
// else the body's text; "HTTP <status>" when it says nothing or was too large to read.
QString openAiErrorDetail(const net::HttpResponse& response);

}  // namespace hz::banks
