/*
 * Holds the settings of the vision channel: converts them to and from JSON, decides whether an
 * endpoint may receive the key, and loads, saves and tests them. A record is split over two
 * stores, the key in the secret service and the rest as JSON in the preferences; config joins the
 * halves and save writes them apart. The joined result is cached by config and replaced by save,
 * so later reads touch neither store. testConnection works on the settings passed to it and leaves
 * the stored ones alone.
 */
#include "banks/core/vision_channel.h"

#include "base/log.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "platform/preference_store.h"

#include <QHostAddress>
#include <QUrl>

namespace hz::banks {

using base::Json;

namespace {

// Indexed by the enum's value in both directions, so the order must match VisionProvider. The
// names are written into saved records: after renaming one, older records no longer match it.
const char* const kProviderNames[] = {"officialOpenAi", "aliyunQwen", "zhipuGlm", "siliconFlow", "custom"};
const QString kQwenBase = QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1");
const QString kLogTag = QStringLiteral("[AtlasCustomAiConfigService]");

QString textOr(const Json& json, const char* key, const QString& fallback) {
  auto it = json.find(key);
  // An absent or null member takes the fallback, while an empty text is kept as it is.
  if (it == json.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not a text");
  return base::toQt(it->get<std::string>());
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

QString visionProviderName(VisionProvider provider) { return QLatin1String(kProviderNames[int(provider)]); }

VisionChannelConfig VisionChannelConfig::preset(VisionProvider provider) {
  VisionChannelConfig c;
  c.provider = provider;
  switch (provider) {
    case VisionProvider::OfficialOpenAi:
      break;
    case VisionProvider::AliyunQwen:
      c.useOfficialAi = false;
      c.baseUrl = kQwenBase;
      c.model = QStringLiteral("qwen-vl-max");
      break;
    case VisionProvider::ZhipuGlm:
      c.useOfficialAi = false;
      c.baseUrl = QStringLiteral("https://open.bigmodel.cn/api/paas/v4");
      c.model = QStringLiteral("glm-4v-plus");
      break;
    case VisionProvider::SiliconFlow:
      c.useOfficialAi = false;
      c.baseUrl = QStringLiteral("https://api.siliconflow.cn/v1");
      c.model = QStringLiteral("Pro/Qwen/Qwen2-VL-72B-Instruct");
      break;
    case VisionProvider::Custom:
      c.useOfficialAi = false;
      // Drops the struct's default model text, so a custom channel starts with both address and
      // model empty.
      c.model.clear();
      break;
  }
  return c;
}

VisionChannelConfig VisionChannelConfig::fromJson(const Json& json) {
  if (!json.is_object()) throw std::runtime_error("the settings are not an object");
  VisionChannelConfig c;
  auto official = json.find("useOfficialAi");
  if (official != json.end() && !official->is_null()) {
    if (!official->is_boolean()) throw std::runtime_error("useOfficialAi is not a truth value");
    c.useOfficialAi = official->get<bool>();
  }
  c.apiKey = textOr(json, "apiKey", {});
  // These fallbacks differ from the struct's own defaults: an empty JSON object gives the official
  // channel, but with the Qwen address and model filled in.
  c.baseUrl = textOr(json, "baseUrl", kQwenBase);
  c.model = textOr(json, "model", QStringLiteral("qwen-vl-max"));
  const QString provider = textOr(json, "provider", {});
  // Stays in force for a missing or unknown provider name, which is therefore no error.
  c.provider = VisionProvider::OfficialOpenAi;
  if (provider == QLatin1String("openAi")) c.provider = VisionProvider::Custom;  // an older name
  for (int i = 0; i < 5; ++i)
    if (provider == QLatin1String(kProviderNames[i])) c.provider = VisionProvider(i);
  return c;
}

Json VisionChannelConfig::toJson() const {
  return Json{{"useOfficialAi", useOfficialAi},
              {"baseUrl", base::toStd(baseUrl)},
              {"model", base::toStd(model)},
              {"provider", base::toStd(visionProviderName(provider))}};
}

QString VisionChannelConfig::normalizedBaseUrl() const {
  // Turns " host/v1// " into "host/v1", so that appending "/chat/completions" leaves exactly one
  // slash between them.
  QString url = baseUrl.trimmed();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString VisionChannelConfig::endpointProblem() const {
  // Strict mode rejects a malformed address instead of repairing it. An address typed without a
  // scheme has no host and is refused on the next line.
  const QUrl url(normalizedBaseUrl(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("接口地址无效，请填写完整的 https:// 地址");
  if (url.scheme() == QLatin1String("https")) return {};
  // Plain http is accepted for this computer only, where the key does not cross a network.
  if (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())) return {};
  return QStringLiteral("接口地址必须以 https:// 开头（本机地址除外），以免 API Key 明文传输");
}

bool VisionChannelConfig::isValid() const {
  // Decided first, so a half-filled custom endpoint does not make the official channel invalid.
  if (useOfficialAi) return true;
  return !apiKey.trimmed().isEmpty() && !baseUrl.trimmed().isEmpty() && endpointProblem().isEmpty();
}

VisionNotConfigured::VisionNotConfigured()
    : std::runtime_error("请先配置您自选的 API Key 与接口地址，或切换回「官方高级模型通道」。") {}

QString openAiErrorDetail(const net::HttpResponse& response) {
  const QString http = QStringLiteral("HTTP %1").arg(response.status);
  if (response.tooLarge) return http + QStringLiteral("，应答过大，未读取");
  const QString text = net::readableErrorText(response.body);
  return text.isEmpty() ? http : text;
}

VisionChannelSettings::VisionChannelSettings(platform::PreferenceStore& prefs, net::SecretStore& secrets,
                                             net::HttpTransport& transport)
    : prefs_(prefs), secrets_(secrets), transport_(transport) {}

base::Task<VisionChannelConfig> VisionChannelSettings::config() {
  if (current_) co_return *current_;
  VisionChannelConfig config;
  const QString text = prefs_.getString(kPrefKey).value_or(QString());
  const auto json = base::parseJson(text);
  // Stays false for an absent or unreadable record; then the secret service is not asked and the
  // default settings are returned.
  bool read = false;
  if (!text.isEmpty() && json) {
    try {
      config = VisionChannelConfig::fromJson(*json);
      read = true;
    } catch (const std::exception&) {
      config = VisionChannelConfig{};
    }
  }
  if (read) {
    const QString legacyKey = config.apiKey;
    // Emptied before the secret service is read, so a key found here afterwards can only have come
    // from there.
    config.apiKey.clear();
    try {
      auto stored = secrets_.read(kSecretKey);
      const std::optional<QByteArray> secret = co_await std::move(stored);
      if (secret) config.apiKey = QString::fromUtf8(*secret);
    } catch (const std::exception& e) {
      // A failing secret service costs only the key; the other settings still load.
      base::logLine(kLogTag + QStringLiteral(" 无法读取系统密钥服务: ") + QString::fromUtf8(e.what()));
    }
    if (!legacyKey.isEmpty()) {
      // An older version kept the key in the preferences: move it into the secret service.
      if (config.apiKey.isEmpty()) config.apiKey = legacyKey;
      try {
        auto moving = secrets_.write(kSecretKey, config.apiKey.toUtf8());
        co_await std::move(moving);
        // toJson leaves the key out, so this rewrite is what removes it from the preferences. It
        // comes after the secret has been written: if that write throws, the old record keeps the
        // key and a later load can try again.
        prefs_.setString(kPrefKey, base::dumpJsonText(config.toJson()));
      } catch (const std::exception&) {
        base::logLine(kLogTag + QStringLiteral(" 密钥暂未能移入系统密钥服务，下次再试"));
      }
    }
  }
  // Defaults and a missing key are cached as well, so this object does not read the stores again.
  current_ = config;
  co_return config;
}

base::Task<> VisionChannelSettings::save(VisionChannelConfig config) {
  // Saving an empty key deletes the stored one instead of leaving it in place.
  if (config.apiKey.isEmpty()) {
    auto removing = secrets_.remove(kSecretKey);
    co_await std::move(removing);
  } else {
    auto writing = secrets_.write(kSecretKey, config.apiKey.toUtf8());
    co_await std::move(writing);
  }
  if (!prefs_.setString(kPrefKey, base::dumpJsonText(config.toJson()))) throw std::runtime_error("无法保存识图通道设置");
  // Set last, so a store that throws leaves the cached settings as they were.
  current_ = config;
}

base::Task<QString> VisionChannelSettings::testConnection(VisionChannelConfig config) {
  // Answered without a request; the checks below concern the user's own endpoint only.
  if (config.useOfficialAi) co_return QStringLiteral("官方高级模型通道状态正常（免配置·开箱即用）。");
  if (config.apiKey.trimmed().isEmpty()) throw std::runtime_error("请先输入 API Key");
  if (config.baseUrl.trimmed().isEmpty()) throw std::runtime_error("请先输入 Base URL 接口地址");
  // Must come before the request is built, because the Authorization header below carries the key
  // to this address.
  if (const QString problem = config.endpointProblem(); !problem.isEmpty()) throw std::runtime_error(problem.toStdString());
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config.normalizedBaseUrl() + QStringLiteral("/chat/completions"));
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + config.apiKey.trimmed().toUtf8()}};
  // A minimal chat of one short message, with the answer capped at 10 tokens.
  request.body = base::dumpJson(Json{{"model", base::toStd(config.model.trimmed())},
                                     {"messages", Json::array({Json{{"role", "user"}, {"content", "Hello, ping test."}}})},
                                     {"max_tokens", 10}});
  request.timeoutMs = kTestTimeoutMs;
  request.maxBodyBytes = kLargestVisionAnswer;
  request.maxErrorBodyBytes = kLargestVisionError;
  auto sending = transport_.send(std::move(request));
  const net::HttpResponse response = co_await std::move(sending);
  // The status is what the test asks for: an answer too large to read still has one.
  if (response.status == 200) co_return QStringLiteral("连接成功！自选 API Key 校验通过（模型: %1）。").arg(config.model);
  // An oversized answer is let past this line so that its HTTP status is reported instead of the
  // transport's error text.
  if (response.networkError && !response.tooLarge) throw std::runtime_error(response.errorText.toStdString());
  // The oversized case is worded here because openAiErrorDetail would start with "HTTP 500" again,
  // although the message below already names the status.
  const QString detail = response.tooLarge ? QStringLiteral("应答过大，未读取") : openAiErrorDetail(response);
  throw std::runtime_error(QStringLiteral("API 响应失败 (%1): %2").arg(response.status).arg(detail).toStdString());
}

}  // namespace hz::banks
