#pragma once

#include "ai/core/ai_gateway.h"
#include "base/json.h"
#include "base/task.h"
#include "mindmap/model/ravel_node.h"
#include "mindmap/qelt_ai/qelt_live_source.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <optional>
#include <utility>
#include <vector>

namespace hz::engine {
class Engine;
}

namespace hz::base { class Lane; }

namespace hz::docimport {

// The outcome of one study-field pass over a map.
struct LateFieldsResult {
  // The map the pass ran for: the id of its root node.
  QString mapId;
  // Node id → the final study fields (vok, vok_link, vok_link_title, tesk, tesk_source,
  // tesk_more, kivrel, ravel, ravel_summary).
  base::Json fields = base::Json::object();
  // Node id → texts shown live that the final result no longer holds: {vok?, ravel_summary?,
  // tesk_list?}; merging withdraws the auto-generated annotations with these texts.
  base::Json retract = base::Json::object();
  int nodeCount() const { return static_cast<int>(fields.size()); }
};

// The progress of one map's pass, as an editor's chip shows it.
using LateFieldsStatus = mindmap::QeltLiveStatus;

// One partial or final result for a map (its root node's id).
struct LateFieldsUpdate {
  QString mapId;
  base::Json result = base::Json::object();
  base::Json retract = base::Json::object();
  bool isFinal = false;
};

// Runs the late study-field pass of freshly imported maps (one hub per engine) and carries
// its results to wherever the map lives: editors showing the map connect to `updated` and
// then ask `catchUp`; the stored map receives the final result through applyFinalToJson.
class LateFieldsHub : public QObject {
  Q_OBJECT
 public:
  // The streamed call (the gateway's generateQeltForTreeLive, or a stand-in in tests).
  using Stream = std::function<base::Task<base::Json>(base::Json tree, QString bookTitle, ai::QeltPartialFn,
                                                      ai::QeltStageFn, ai::QeltStartFn, QString sourceText,
                                                      QString specialty)>;

  explicit LateFieldsHub(ai::MedicalAiParserService& gateway, QObject* parent = nullptr);
  explicit LateFieldsHub(Stream stream, QObject* parent = nullptr);

  // The pass for the map rooted at `root`; throws what the stream throws, after recording
  // it in the map's status.
  base::Task<LateFieldsResult> run(mindmap::RavelNode root, QString bookTitle, QString sourceText, QString specialty);

  // The stored map (a document JSON text with `rootNode`) with the result merged in: the
  // nodes, titles and annotations the user changed since stay as they are now; fields of
  // nodes deleted meanwhile are dropped. Generated logic sub-maps go into the document's
  // `subMaps`. Never fails: text it cannot merge into comes back unchanged.
  static QString applyFinalToJson(const QString& storedMapJson, const LateFieldsResult& result);
  // The same on a worker, for large maps: the event loop does not wait for the merge.
  static base::Task<QString> applyFinalInBackground(base::Lane& lane, QString storedMapJson, LateFieldsResult result);

  // "关联 <a>、要点 <b>、推理 <c>": nodes with a vok text, with a tesk text, with a ravel.
  static QString summary(const LateFieldsResult& result);
  static QString summary(const base::Json& fields);

  // The tree as the pass receives it: {id, title, content (when not blank), children (when any)}.
  static base::Json simplifyNode(const mindmap::RavelNode& node);

  // Adds the annotations `fields` gives to a tree; generated sub-maps are appended to
  // `subMaps` (id → JSON text). The number of annotations added.
  static int mergeIntoTree(mindmap::RavelNode& node, const base::Json& fields,
                            std::vector<std::pair<QString, QString>>& subMaps);
  // Removes the auto-generated annotations named by `retract`; the number removed.
  static int retractFromTree(mindmap::RavelNode& node, const base::Json& retract);

  // The status of a map's pass, if one is shown.
  std::optional<LateFieldsStatus> status(const QString& mapId) const;
  // What an editor that opens now has missed: the final update, or what was shown so far.
  std::optional<LateFieldsUpdate> catchUp(const QString& mapId) const;

  // How long a finished status stays; tests shorten it.
  void setHideDelayMs(int ms) { hideDelayMs_ = ms; }

 Q_SIGNALS:
  // Every partial result and the final one, in arrival order.
  void updated(const hz::docimport::LateFieldsUpdate& update);
  void statusChanged(const QString& mapId);

 private:
  void setStatus(const QString& mapId, const std::optional<LateFieldsStatus>& status);
  void hideLater(const QString& mapId);
  // What a run has shown so far: per node the fields as first seen, with `tesk_seen`.
  struct Shown {
    std::vector<std::string> order;
    std::unordered_map<std::string, base::Json> entries;
    // Entries with a vok text, a tesk text, a ravel: the summary, kept as fields arrive.
    int vok = 0, tesk = 0, ravel = 0;
    QString summary() const;
    base::Json toJson() const;
  };
  void showPartial(const QString& mapId, const base::Json& partial, int done, int total);
  static base::Json diffRetract(const Shown& shown, const base::Json& final);

  Stream stream_;
  int hideDelayMs_ = 8000;
  QHash<QString, LateFieldsStatus> statuses_;
  std::map<QString, Shown> shown_;
  std::map<QString, LateFieldsResult> final_;
};

// The hub as open editor pages hear it.
class LateFieldsLiveSource : public mindmap::QeltLiveSource {
 public:
  explicit LateFieldsLiveSource(LateFieldsHub& hub) : hub_(hub) {}
  std::shared_ptr<void> subscribe(std::function<void(const mindmap::QeltLiveUpdate&)> listener) override;
  std::optional<mindmap::QeltLiveUpdate> catchUp(const QString& mapId) const override;
  std::optional<mindmap::QeltLiveStatus> status(const QString& mapId) const override { return hub_.status(mapId); }
  std::shared_ptr<void> subscribeStatus(std::function<void(const QString& mapId)> listener) override;

 private:
  LateFieldsHub& hub_;
};

// Provides the engine's hub, and the hub as the editor pages' live source.
void registerLateFieldsHub(engine::Engine& engine);

}  // namespace hz::docimport
