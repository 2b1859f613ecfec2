#include "docimport/core/late_fields_hub.h"

#include "base/await.h"
#include "base/json_depth.h"
#include "base/json_members.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "mindmap/qelt_ai/qelt_late_merge.h"

#include <QMetaMethod>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace hz::docimport {

using base::Json;
using mindmap::RavelNode;

namespace {


// The same as optionalText, without leaving UTF-8: for comparing many values.
std::optional<std::string> optionalUtf8(const Json& obj, const char* key) {
  const Json* v = base::jsonMember(obj, key);
  if (!v || v->is_null()) return std::nullopt;
  return v->is_string() ? v->get<std::string>() : v->dump();
}

// Node id → its entry: an ordered JSON object finds keys one by one, too slow for whole maps.
using Index = std::unordered_map<std::string, const Json*>;

Index indexOf(const Json& byNode) {
  Index index;
  if (!byNode.is_object()) return index;
  index.reserve(byNode.size());
  for (const auto& [id, value] : byNode.items()) index.emplace(id, &value);
  return index;
}

// Adds a key known to be new without the object's one-by-one search for it.
void appendNew(Json& object, const std::string& key, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
}

// A value's text, trimmed, in UTF-8. Most texts have nothing to trim and never leave UTF-8;
// the others are trimmed the way QString does (every Unicode space).
std::string trimmedUtf8(const Json* v) {
  if (!v || v->is_null()) return {};
  std::string s = v->is_string() ? v->get<std::string>() : v->dump();
  // Printable ASCII and CJK characters (lead bytes E4-E9, U+4000-U+9FFF) are never spaces.
  const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F; };
  const auto cjkLead = [](char c) { return static_cast<unsigned char>(c) >= 0xE4 && static_cast<unsigned char>(c) <= 0xE9; };
  const size_t n = s.size();
  if (n > 0 && (plain(s[0]) || cjkLead(s[0])) && (plain(s[n - 1]) || (n >= 3 && cjkLead(s[n - 3])))) return s;
  return base::toStd(base::toQt(s).trimmed());
}

// Whether a value's text, trimmed, is empty (as trimmedUtf8(v).empty()), mostly without
// copying or converting it.
bool blankUtf8(const Json* v) {
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;  // a dumped value is never blank
  const std::string& s = v->get_ref<const std::string&>();
  if (s.empty()) return true;
  const auto c = static_cast<unsigned char>(s[0]);
  if ((c > 0x20 && c < 0x7F) || (c >= 0xE4 && c <= 0xE9)) return false;
  return base::toQt(s).trimmed().isEmpty();
}

// The tesk texts a field set carries: its own, its items', and those seen live.
std::vector<std::string> teskTexts(const Json& m) {
  std::vector<std::string> out;
  const auto add = [&](const Json* v) {
    std::string s = trimmedUtf8(v);
    if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  };
  add(base::jsonMember(m, "tesk"));
  if (const Json* more = base::jsonMember(m, "tesk_more"); more && more->is_array())
    for (const Json& item : *more)
      if (item.is_object()) add(base::jsonMember(item, "tesk"));
  if (const Json* seen = base::jsonMember(m, "tesk_seen"); seen && seen->is_array())
    for (const Json& item : *seen) add(&item);
  return out;
}

}  // namespace

LateFieldsHub::LateFieldsHub(ai::MedicalAiParserService& gateway, QObject* parent)
    : LateFieldsHub(
          [&gateway](Json tree, QString bookTitle, ai::QeltPartialFn partial, ai::QeltStageFn stage,
                     ai::QeltStartFn start, QString sourceText, QString specialty) {
            return gateway.generateQeltForTreeLive(std::move(tree), std::move(bookTitle), std::move(partial),
                                                   std::move(stage), std::move(start), std::move(sourceText),
                                                   std::move(specialty));
          },
          parent) {}

LateFieldsHub::LateFieldsHub(Stream stream, QObject* parent) : QObject(parent), stream_(std::move(stream)) {}

Json LateFieldsHub::simplifyNode(const RavelNode& node) {
  Json out = Json::object();
  out["id"] = base::toStd(node.id);
  out["title"] = base::toStd(node.text);
  if (!node.content.trimmed().isEmpty()) out["content"] = base::toStd(node.content);
  if (!node.children.empty()) {
    Json children = Json::array();
    for (const RavelNode& child : node.children) children.push_back(simplifyNode(child));
    out["children"] = std::move(children);
  }
  return out;
}

QString LateFieldsHub::summary(const Json& fields) {
  int a = 0, b = 0, c = 0;
  for (const auto& [id, f] : fields.items()) {
    if (!f.is_object()) continue;
    if (!trimmedUtf8(base::jsonMember(f, "vok")).empty()) ++a;
    if (!trimmedUtf8(base::jsonMember(f, "tesk")).empty()) ++b;
    if (const Json* r = base::jsonMember(f, "ravel"); r && !r->is_null()) ++c;
  }
  return QStringLiteral("关联 %1、要点 %2、推理 %3").arg(a).arg(b).arg(c);
}

QString LateFieldsHub::summary(const LateFieldsResult& result) { return summary(result.fields); }

int LateFieldsHub::mergeIntoTree(RavelNode& node, const Json& fields,
                                 std::vector<std::pair<QString, QString>>& subMaps) {
  return mindmap::qeltMergeIntoTree(node, fields, subMaps);
}

int LateFieldsHub::retractFromTree(RavelNode& node, const Json& retract) {
  return mindmap::qeltRetractFromTree(node, retract);
}

namespace {

// A value's compact text, as the whole document's dump writes it.
void appendDump(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The document's compact text with its root written from the tree: the document is not
// rebuilt as JSON values only to be dumped, which for a large map costs more than the merge.
// One text is written, in room made for it at once: each copy or regrowth of megabytes also
// touches fresh pages.
std::string documentText(const Json& doc, const RavelNode& tree, size_t room) {
  std::string out;
  out.reserve(room);
  out += '{';
  bool first = true;
  for (const auto& [key, value] : doc.get_ref<const Json::object_t&>()) {
    if (!first) out += ',';
    first = false;
    appendDump(out, Json(key));
    out += ':';
    if (key == "rootNode") tree.appendJsonText(out);
    else appendDump(out, value);
  }
  out += '}';
  return out;
}

}  // namespace

QString LateFieldsHub::applyFinalToJson(const QString& storedMapJson, const LateFieldsResult& result) {
  try {
    const QByteArray storedUtf8 = storedMapJson.toUtf8();
    std::optional<Json> doc = base::parseDocumentJson(storedUtf8);
    if (!doc || !doc->is_object()) return storedMapJson;
    const auto root = doc->find("rootNode");
    if (root == doc->end() || !root->is_object()) return storedMapJson;
    RavelNode tree = RavelNode::fromJson(*root);
    // A result of another map (its root was replaced meanwhile) has nothing to give here.
    if (!result.mapId.isEmpty() && tree.id != result.mapId) return storedMapJson;
    const int removed = result.retract.empty() ? 0 : retractFromTree(tree, result.retract);
    std::vector<std::pair<QString, QString>> subMaps;
    const int added = mergeIntoTree(tree, result.fields, subMaps);
    if (removed == 0 && added == 0) return storedMapJson;
    // The old root's values are of no more use; the text is written from the tree.
    *root = Json::object();
    if (!subMaps.empty()) {
      Json& maps = (*doc)["subMaps"];
      if (!maps.is_object()) maps = Json::object();
      // Keys are found through an index: the object's own search is one by one. Room for
      // every new entry is made first, so that the index's pointers stay valid.
      Json::object_t& entries = maps.get_ref<Json::object_t&>();
      entries.reserve(entries.size() + subMaps.size());
      std::unordered_map<std::string, Json*> known;
      known.reserve(entries.size() + subMaps.size());
      for (auto& [id, value] : entries) known.emplace(id, &value);
      for (const auto& [id, mapText] : subMaps) {
        std::string key = base::toStd(id);
        if (const auto it = known.find(key); it != known.end()) {
          *it->second = base::toStd(mapText);
        } else {
          entries.emplace_back(key, base::toStd(mapText));
          known.emplace(std::move(key), &entries.back().second);
        }
      }
    }
    // Room for the stored text and what was added: a generous guess costs only address
    // space, the pages are touched as they are written.
    size_t room = static_cast<size_t>(storedUtf8.size()) + 1024 * static_cast<size_t>(added) + 4096;
    for (const auto& [id, mapText] : subMaps) room += 3 * static_cast<size_t>(mapText.size()) + 64;
    const std::string text = documentText(*doc, tree, room);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  } catch (...) {
    // The stored map stays as it is rather than losing it to a merge that went wrong.
    return storedMapJson;
  }
}

namespace {

QFuture<QString> mergeOnWorker(base::Lane& lane, QString storedMapJson, LateFieldsResult result) {
  return lane.run(
      [stored = std::move(storedMapJson), r = std::move(result)] { return LateFieldsHub::applyFinalToJson(stored, r); });
}

}  // namespace

base::Task<QString> LateFieldsHub::applyFinalInBackground(base::Lane& lane, QString storedMapJson,
                                                         LateFieldsResult result) {
  // Started here, in a plain function: the worker owns its copies before the frame waits.
  QFuture<QString> merging = mergeOnWorker(lane, std::move(storedMapJson), std::move(result));
  co_return co_await base::waitFor(std::move(merging));
}

std::optional<LateFieldsStatus> LateFieldsHub::status(const QString& mapId) const {
  const auto it = statuses_.constFind(mapId);
  if (it == statuses_.constEnd()) return std::nullopt;
  return *it;
}

void LateFieldsHub::setStatus(const QString& mapId, const std::optional<LateFieldsStatus>& status) {
  if (status) statuses_.insert(mapId, *status);
  else statuses_.remove(mapId);
  Q_EMIT statusChanged(mapId);
}

void LateFieldsHub::hideLater(const QString& mapId) {
  QTimer::singleShot(hideDelayMs_, this, [this, mapId] {
    const auto s = status(mapId);
    if (s && s->finished) setStatus(mapId, std::nullopt);
  });
}

QString LateFieldsHub::Shown::summary() const {
  return QStringLiteral("关联 %1、要点 %2、推理 %3").arg(vok).arg(tesk).arg(ravel);
}

Json LateFieldsHub::Shown::toJson() const {
  Json out = Json::object();
  for (const std::string& id : order) appendNew(out, id, entries.at(id));
  return out;
}

void LateFieldsHub::showPartial(const QString& mapId, const Json& partial, int done, int total) {
  Shown& shown = shown_[mapId];
  for (const auto& [nodeId, value] : partial.items()) {
    const auto [at, added] = shown.entries.try_emplace(nodeId, Json::object());
    if (added) shown.order.push_back(nodeId);
    Json& entry = at->second;
    if (!value.is_object()) continue;
    // What was shown first stays: the retract at the end compares against it. The texts
    // are weighed in UTF-8: a whole map's partial lines are not converted to QString.
    for (const auto& [key, v] : value.items()) {
      if (entry.contains(key)) continue;
      entry[key] = v;
      if (key == "vok" && !blankUtf8(&v)) ++shown.vok;
      if (key == "tesk" && !blankUtf8(&v)) ++shown.tesk;
      if (key == "ravel" && !v.is_null()) ++shown.ravel;
    }
    Json seen = Json::array();
    if (Json* was = entry.contains("tesk_seen") ? &entry["tesk_seen"] : nullptr; was && was->is_array())
      seen = std::move(*was);
    const auto see = [&seen](const Json* t) {
      if (blankUtf8(t)) return;
      std::string s = t->is_string() ? t->get<std::string>() : t->dump();
      if (std::find(seen.begin(), seen.end(), Json(s)) == seen.end()) seen.push_back(std::move(s));
    };
    see(base::jsonMember(value, "tesk"));
    if (const Json* more = base::jsonMember(value, "tesk_more"); more && more->is_array())
      for (const Json& item : *more)
        if (item.is_object()) see(base::jsonMember(item, "tesk"));
    entry["tesk_seen"] = std::move(seen);
  }
  const auto current = status(mapId);
  LateFieldsStatus s;
  s.done = current ? current->done : done;
  s.total = current ? current->total : total;
  s.label = current ? current->label : QString();
  s.summary = shown.summary();
  setStatus(mapId, s);
  // Each partial result is copied for listeners only when there are some.
  if (isSignalConnected(QMetaMethod::fromSignal(&LateFieldsHub::updated)))
    Q_EMIT updated(LateFieldsUpdate{mapId, partial, Json::object(), false});
}

Json LateFieldsHub::diffRetract(const Shown& shown, const Json& final) {
  Json retract = Json::object();
  const Index finalIndex = indexOf(final);
  for (const std::string& nodeId : shown.order) {
    const Json& e = shown.entries.at(nodeId);
    if (!e.is_object()) continue;
    const auto it = finalIndex.find(nodeId);
    static const Json none = Json::object();
    const Json& g = it != finalIndex.end() && it->second->is_object() ? *it->second : none;
    Json x = Json::object();
    const std::optional<std::string> vok = optionalUtf8(e, "vok");
    if (vok && !vok->empty() && optionalUtf8(g, "vok") != vok) x["vok"] = *vok;
    const Json* ravel = base::jsonMember(e, "ravel");
    const std::optional<std::string> summaryText = optionalUtf8(e, "ravel_summary");
    if (ravel && !ravel->is_null() && summaryText && optionalUtf8(g, "ravel_summary") != summaryText)
      x["ravel_summary"] = *summaryText;
    const std::vector<std::string> kept = teskTexts(g);
    Json gone = Json::array();
    for (std::string& t : teskTexts(e))
      if (std::find(kept.begin(), kept.end(), t) == kept.end()) gone.push_back(std::move(t));
    if (!gone.empty()) x["tesk_list"] = std::move(gone);
    if (!x.empty()) appendNew(retract, nodeId, std::move(x));
  }
  return retract;
}

std::optional<LateFieldsUpdate> LateFieldsHub::catchUp(const QString& mapId) const {
  if (const auto it = final_.find(mapId); it != final_.end())
    return LateFieldsUpdate{mapId, it->second.fields, it->second.retract, true};
  if (const auto it = shown_.find(mapId); it != shown_.end() && !it->second.order.empty())
    return LateFieldsUpdate{mapId, it->second.toJson(), Json::object(), false};
  return std::nullopt;
}

base::Task<LateFieldsResult> LateFieldsHub::run(RavelNode root, QString bookTitle, QString sourceText,
                                                QString specialty) {
  const QString mapId = root.id;
  shown_[mapId] = Shown{};
  final_.erase(mapId);
  setStatus(mapId, LateFieldsStatus{});
  // The callbacks are locals, not temporaries of the awaited call: the frame keeps them.
  const ai::QeltPartialFn onPartial = [this, mapId](const Json& partial, int done, int total) {
    showPartial(mapId, partial, done, total);
  };
  const ai::QeltStageFn onStage = [this, mapId](int done, int total, const QString& label) {
    LateFieldsStatus s;
    s.done = done;
    s.total = total;
    s.summary = shown_[mapId].summary();
    s.label = label;
    setStatus(mapId, s);
  };
  const ai::QeltStartFn onStart = [this, mapId](int total) {
    LateFieldsStatus s;
    s.total = total;
    setStatus(mapId, s);
  };
  Json fields;
  try {
    base::Task<Json> streaming = stream_(simplifyNode(root), bookTitle, onPartial, onStage, onStart, sourceText, specialty);
    fields = co_await std::move(streaming);
  } catch (const std::exception& e) {
    LateFieldsStatus s;
    s.finished = true;
    s.error = QString::fromUtf8(e.what());
    setStatus(mapId, s);
    hideLater(mapId);
    throw;
  }
  LateFieldsResult result;
  result.mapId = mapId;
  result.fields = std::move(fields);
  result.retract = diffRetract(shown_[mapId], result.fields);
  // A whole map's retract and keeping its result are two turns of the event loop, not one.
  co_await base::sleepFor(std::chrono::milliseconds(0));
  final_[mapId] = result;
  const auto current = status(mapId);
  LateFieldsStatus s;
  s.done = s.total = current ? current->total : 0;
  s.finished = true;
  s.summary = summary(result);
  setStatus(mapId, s);
  // A whole map's result is copied for listeners only when there are some.
  if (isSignalConnected(QMetaMethod::fromSignal(&LateFieldsHub::updated)))
    Q_EMIT updated(LateFieldsUpdate{mapId, result.fields, result.retract, true});
  hideLater(mapId);
  co_return result;
}

namespace {

mindmap::QeltLiveUpdate liveUpdate(const LateFieldsUpdate& u) { return {u.mapId, u.result, u.retract, u.isFinal}; }

}  // namespace

std::shared_ptr<void> LateFieldsLiveSource::subscribe(std::function<void(const mindmap::QeltLiveUpdate&)> listener) {
  // Released with the handle: deleting the context ends the connection.
  auto context = std::make_shared<QObject>();
  QObject::connect(&hub_, &LateFieldsHub::updated, context.get(),
                   [listener = std::move(listener)](const LateFieldsUpdate& u) { listener(liveUpdate(u)); });
  return context;
}

std::optional<mindmap::QeltLiveUpdate> LateFieldsLiveSource::catchUp(const QString& mapId) const {
  const std::optional<LateFieldsUpdate> u = hub_.catchUp(mapId);
  if (!u) return std::nullopt;
  return liveUpdate(*u);
}

std::shared_ptr<void> LateFieldsLiveSource::subscribeStatus(std::function<void(const QString& mapId)> listener) {
  auto context = std::make_shared<QObject>();
  QObject::connect(&hub_, &LateFieldsHub::statusChanged, context.get(), std::move(listener));
  return context;
}

void registerLateFieldsHub(engine::Engine& engine) {
  engine.services().provide<LateFieldsHub>(
      [](engine::Engine& e) { return std::make_unique<LateFieldsHub>(e.get<ai::MedicalAiParserService>()); });
  engine.services().provide<mindmap::QeltLiveSource>(
      [](engine::Engine& e) { return std::make_unique<LateFieldsLiveSource>(e.get<LateFieldsHub>()); });
}

}  // namespace hz::docimport

#include "moc_late_fields_hub.cpp"
