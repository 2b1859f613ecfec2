/*
 * Wires the trainers into a window's engine: it registers factories for the sound, blood-gas and
 * symptom services and two operations that list sound questions as JSON. The services get their
 * surroundings as small functions (pack revision, media address, download, cloud and note
 * storage), so they do not depend on the engine themselves. These functions capture plain pointers
 * or references to the engine and its services, which must therefore outlive the trainers. The
 * toolbox and cache lines are counted from a bank's catalog each time they are asked for.
 */
#include "trainers/area/trainers_area.h"

#include "base/lanes.h"
#include "base/time.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/official_catalogue.h"
#include "net/backend_client.h"
#include "net/http_stream.h"
#include "net/http_transport.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/content_cloud_service.h"
#include "notes/core/storage_service.h"
#include "platform/app_paths.h"
#include "seams/core/extension_seam.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/symptom_knowledge_service.h"

#include <QDir>
#include <QHostAddress>
#include <QSet>
#include <QUrl>
#include <QFile>

#include <stdexcept>

namespace hz::trainers {

namespace {

// The revision is a function, asked anew on each use, so a later install can be noticed. The root
// is read once, when the view is made.
PackView packView(engine::Engine& e) {
  auto* installer = &e.get<extensions::ContentPackInstaller>();
  return PackView{[installer] { return installer->installRevision(); }, installer->root()};
}

// Both ports look at long-lived objects: the content service by pointer, the engine by reference.
MediaPorts mediaPorts(engine::Engine& e) {
  MediaPorts m;
  auto* content = &e.get<notes::ContentCloudService>();
  m.signedUrl = [content](QString collection, QString key) { return content->mediaUrl(collection, key); };
  m.download = [&e](QString url, QString file, ByteProgress progress) -> base::Task<> {
    auto streaming = streamUrlToFile(e, url, file, progress);
    const int status = co_await streaming;
    // streamUrlToFile returns the HTTP status without judging it. Here anything outside 200 to 299
    // becomes an exception: 206 passes, 304 and 404 throw.
    if (status < 200 || status >= 300) throw std::runtime_error("HTTP " + std::to_string(status));
  };
  return m;
}

// One builder for both banks; the class only gives each bank its own service type, while the spec
// makes it a heart or a lung bank.
template <class Bank>
std::unique_ptr<Bank> makeBank(engine::Engine& e, const SoundBankSpec& spec) {
  SoundBankService::Options o;
  o.packs = packView(e);
  o.media = mediaPorts(e);
  o.appSupportDir = e.folders().dataDir();
  const QHostAddress host(QUrl(e.get<net::BackendClient>().config().baseUrl).host());
  o.allowLoopbackHttp = !host.isNull() && host.isLoopback();
  return std::make_unique<Bank>(spec, e.preferences(), o);
}

// A missing, non-text or unknown bank throws OperationError rather than falling back to one of the
// banks. The match is exact, so "Heart" is refused.
SoundBankService* soundBankNamed(engine::Engine& e, const base::Json& a) {
  if (!a.is_object() || !a.contains("bank") || !a.at("bank").is_string())
    throw engine::OperationError("the argument bank is not a text");
  const std::string name = a.at("bank").get<std::string>();
  if (name == "heart") return &e.get<HeartSoundService>();
  if (name == "lung") return &e.get<LungSoundService>();
  throw engine::OperationError("the argument bank names no sound bank");
}

// The three optional fields are written as empty text when absent, so each item has the same keys,
// but a reader cannot tell absent from empty.
base::Json soundItem(const AuscultationQuestion& q) {
  base::Json j{{"id", base::toStd(q.id)},
               {"title", base::toStd(q.title)},
               {"correctAnswerText", base::toStd(q.correctAnswerText)},
               {"locationName", base::toStd(q.locationName)},
               {"features", base::toStd(q.features)}};
  j["timing"] = base::toStd(q.timing.value_or(QString()));
  j["phase"] = base::toStd(q.phase.value_or(QString()));
  j["quality"] = base::toStd(q.quality.value_or(QString()));
  return j;
}

// The sound banks' questions and wrong ones for automations (argument bank: "heart" or
// "lung"); a bank whose content pack is not installed has none.
void registerSoundOperations(engine::Engine& engine) {
  // The handlers look the bank up on every call, so registering them needs only the operation
  // registry, not the banks. They read e through their own closure, not the coroutine's frame, so
  // the registry must keep a handler alive while its task runs.
  engine::Engine* e = &engine;
  auto& ops = engine.get<engine::OperationRegistry>();
  ops.add({QStringLiteral("trainers.soundPool"), QStringLiteral("every question of a sound bank in catalog order"),
           [e](base::Json a) -> base::Task<base::Json> {
             SoundBankService* bank = soundBankNamed(*e, a);
             base::Json items = base::Json::array();
             for (const AuscultationSystem& system : bank->loadCatalog())
               for (const AuscultationTopic& topic : system.topics)
                 for (const AuscultationQuestion& q : topic.questions) items.push_back(soundItem(q));
             co_return base::Json{{"items", std::move(items)}};
           }});
  ops.add({QStringLiteral("trainers.soundWrongItems"), QStringLiteral("the questions of a sound bank last answered wrong"),
           [e](base::Json a) -> base::Task<base::Json> {
             SoundBankService* bank = soundBankNamed(*e, a);
             // The returned catalog is dropped; the call comes first so that the catalog has been
             // read before the wrong questions are asked for.
             bank->loadCatalog();
             base::Json items = base::Json::array();
             for (const AuscultationQuestion& q : bank->getWrongQuestions()) items.push_back(soundItem(q));
             co_return base::Json{{"items", std::move(items)}};
           }});
}

}  // namespace

// Takes its arguments by value because they must survive in the coroutine's frame until the
// transfer ends. A transport without a stream manager throws, which the caller sees when awaiting
// the task.
base::Task<int> streamUrlToFile(engine::Engine& engine, QString url, QString file, ByteProgress progress) {
  QNetworkAccessManager* nam = engine.get<net::HttpTransport>().streamManager();
  if (!nam) throw std::runtime_error("this transport cannot stream");
  auto streaming = net::streamUrlToFile(*nam, url, file, progress);
  co_return co_await streaming;
}

namespace {

struct SoundCounts {
  qsizetype points = 0;
  qsizetype items = 0;
  qsizetype recordings = 0;
};

// Counts every question, but locations and recordings only once each through sets. Two questions
// at one location sharing a recording add 2 items, 1 point and 1 recording. A question for which
// safeAudioName gives no name still counts as an item.
SoundCounts countCatalog(const std::vector<AuscultationSystem>& catalog) {
  QSet<QString> points, recordings;
  SoundCounts n;
  for (const AuscultationSystem& system : catalog)
    for (const AuscultationTopic& topic : system.topics)
      for (const AuscultationQuestion& q : topic.questions) {
        ++n.items;
        points.insert(q.locationCode);
        if (const auto name = safeAudioName(q)) recordings.insert(*name);
      }
  n.points = points.size();
  n.recordings = recordings.size();
  return n;
}

}  // namespace

// The count of questions decides whether there is a line at all. The arg calls fill the lowest
// marker left, so their order must follow the markers: points, area, questions, topic.
QString soundToolboxLine(SoundBankService& bank) {
  const SoundCounts n = countCatalog(bank.loadCatalog());
  if (n.items == 0) return {};
  const bool heart = bank.spec().heart;
  return QStringLiteral("%1 %2 · %3 道听诊题 · %4")
      .arg(n.points)
      .arg(heart ? QStringLiteral("大瓣膜区") : QStringLiteral("大胸壁听诊点"))
      .arg(n.items)
      .arg(heart ? QStringLiteral("杂音时相") : QStringLiteral("干湿啰音"));
}

QString soundCacheLine(SoundBankService& bank) {
  const bool heart = bank.spec().heart;
  const QString what = heart ? QStringLiteral("心音") : QStringLiteral("呼吸音");
  const SoundCounts n = countCatalog(bank.loadCatalog());
  // Uses distinct recordings, not questions, since questions sharing a recording need one file.
  // The text below is reached only with an empty catalog and drops its bracket when the pack's
  // contents have no description.
  if (n.items > 0) return QStringLiteral("%1 %2 段合成音频的离线副本").arg(what).arg(n.recordings);
  const QString pack = heart ? QStringLiteral("official.plugin.heart_sound") : QStringLiteral("official.plugin.lung_sound");
  const QString held = extensions::packContentsText(extensions::officialPackContents(pack));
  return what + QStringLiteral("扩展未安装") + (held.isEmpty() ? QString() : QStringLiteral("（扩展含 ") + held + QStringLiteral("）"));
}

// Failures pass through to whoever awaits the task; progress may be left empty.
base::Task<> installContentPack(engine::Engine& engine, QString packId, std::function<void(double)> progress) {
  auto installing = engine.get<seams::ExtensionSeam>().installOfficialPlugin(std::move(packId), std::move(progress));
  co_await installing;
}

// Only factories are stored for the services, so the other services they need are looked up when a
// factory runs, not here. That is also why the sound operations can be registered before the
// banks.
void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  registerSoundOperations(engine);
  services.provide<HeartSoundService>([](engine::Engine& e) { return makeBank<HeartSoundService>(e, SoundBankSpec::heartSounds()); });
  services.provide<LungSoundService>([](engine::Engine& e) { return makeBank<LungSoundService>(e, SoundBankSpec::lungSounds()); });
  services.provide<AbgTrainingService>([](engine::Engine& e) {
    AbgTrainingService::Options o;
    o.packs = packView(e);
    engine::Engine* owner = &e;
    o.installPack = [owner](QString id) { return installContentPack(*owner, std::move(id)); };
    return std::make_unique<AbgTrainingService>(e.preferences(), o);
  });
  services.provide<SymptomKnowledgeService>([](engine::Engine& e) {
    SymptomKnowledgeService::Options o;
    o.dataFile = shippedSymptomDataFile();
    auto* store = &e.get<notes::StorageService>();
    auto* cloud = &e.get<notes::CloudStorageService>();
    // Asked on each call, so a change of account is seen without rebuilding the service.
    o.accountScope = [store] { return store->currentScope(); };
    // Saving and loading must name the same place and key; change them together, or saved
    // customizations are no longer found.
    o.saveCloud = [cloud](base::Json record) {
      return cloud->saveContent(QStringLiteral("__system_data__"), QString(), QStringLiteral("symptom_customizations"), std::move(record));
    };
    o.loadCloud = [cloud]() {
      return cloud->loadContent(QStringLiteral("__system_data__"), QString(), QStringLiteral("symptom_customizations"));
    };
    // Existence is tested by loading the note and dropping its content. The book and chapter must
    // match those in saveMapNote, or an existing map would go unnoticed.
    o.mapNoteExists = [store](QString title) -> base::Task<bool> {
      auto looking = store->loadContent(kSymptomMapBook, kSymptomMapChapter, title);
      const std::optional<base::Json> found = co_await looking;
      co_return found.has_value();
    };
    // Fills only the map text, its flag and the local time; the other fields of the note content
    // keep their defaults. The content is complete before it is moved into the save.
    o.saveMapNote = [store](QString title, QString text) -> base::Task<> {
      notes::NoteContent content;
      content.ravel = base::toStd(text);
      content.hasRavel = true;
      content.updatedAt = base::Timestamp::now().toLocalIso8601();
      auto saving = store->saveContent(kSymptomMapBook, kSymptomMapChapter, title, std::move(content));
      co_await saving;
    };
    auto service = std::make_unique<SymptomKnowledgeService>(e.preferences(), o);
    return service;
  });
}

}  // namespace hz::trainers
