#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "net/http_transport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::ai {

// One chat model the user may choose.
struct AiModelOption {
  QString id;
  QString name;
  bool supportsVision = false;

  static AiModelOption fromJson(const base::Json& json);
  base::Json toJson() const;
  bool operator==(const AiModelOption&) const = default;
};

// The window's knowledge of the backend's models: the default model of every gateway call
// (the mind-map model), the allowed ids and the chat-model catalogue. Built-in defaults,
// then the cached configuration, then the backend's answer.
class AiModels {
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    net::HttpTransport* transport = nullptr;
    QString baseUrl;
    // The JSON headers of the signed-in session; none when signed out.
    std::function<std::optional<net::HeaderList>()> jsonHeaders;
    int timeoutMs = 10000;
  };
  explicit AiModels(Deps deps);

  static inline const QString kKeyMindmapModel = QStringLiteral("ai_mindmap_model");
  static inline const QString kKeyAvailable = QStringLiteral("ai_available_models");
  static inline const QString kKeyCatalog = QStringLiteral("ai_tovik_catalog_v2");

  // Cache, then the backend (only when signed in); never throws.
  base::Task<> load();
  // Applies one decoded /api/models reply; throws when `models` or `tovik_models` is not a list.
  void applyServerConfig(const base::Json& reply);

  QString mindmapModel() const { return mindmapModel_; }
  QStringList available() const { return available_; }
  std::vector<AiModelOption> catalog() const { return catalog_; }
  QString displayName(const QString& modelId) const;
  static QStringList shortNames(const QString& displayName);

 private:
  void restoreCache();
  void writeCache();

  Deps deps_;
  QString mindmapModel_ = QStringLiteral("qwen-plus");
  QStringList available_{QStringLiteral("qwen-plus")};
  std::vector<AiModelOption> catalog_{AiModelOption{QStringLiteral("qwen-plus"), QStringLiteral("Qwen-Plus"), false}};
};

}  // namespace hz::ai
