#pragma once

#include "base/task.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace hz::net { class HttpTransport; }
namespace hz::notes { class StorageService; }
namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

// The guide map every account receives once on each computer, as a pinned note. Its text
// comes from this computer's cached download, else from a download, else from the copy built
// into the program. One per window engine.
class StarterMindMapService {
 public:
  static constexpr const char* kNoteTitle = "🌟 衡知册·全景研学指南与软件架构逻辑";
  static constexpr const char* kCacheKey = "qelt_cached_starter_mind_map_json_v1";
  // A downloaded map is far below this; anything larger is not a guide map.
  static constexpr qint64 kMaxDownloadBytes = 512 * 1024;
  static constexpr int kTimeoutMs = 10000;  // 4 s to connect plus 6 s to receive

  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    notes::StorageService* notes = nullptr;
    std::function<QString()> currentScope;
    net::HttpTransport* http = nullptr;  // null: no download
    QUrl downloadUrl;                    // empty: no download
  };
  explicit StarterMindMapService(Deps deps) : d_(std::move(deps)) {}

  // Gives the current account the guide note unless it has it already. `force` gives it
  // again, but never over a guide note the user has changed. Never throws.
  base::Task<> ensureStarterMindMapInjected(bool force = false);

  // The built-in map text (compact JSON of a .qmind wrapper).
  static QString buildStarterMindMapJson();
  // Whether a text reads as a guide map: within the size cap, a .qmind wrapper whose map the
  // strict document reader accepts. `why` says what is wrong otherwise.
  static bool isValidStarterMapText(const QString& text, QString* why = nullptr);
  // "qelt_starter_gift_injected_v2_<scope>".
  static QString scopedFlagKey(const QString& scope);

  // The download address of the build (a setting), overridden by HZ_STARTER_MAP_URL.
  static QUrl configuredDownloadUrl();

 private:
  base::Task<QString> mapText();
  base::Task<std::optional<QString>> download();
  // Whether a stored guide note's map is one this program wrote (and so may be written again).
  bool isUntouchedGuide(const QString& ravel) const;

  Deps d_;
  QSet<QString> injectedScopes_;
};

}  // namespace hz::mindmap
