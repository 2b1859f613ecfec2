/*
 * Serves one bank of sound questions, heart or lung: the catalogue from the installed pack, the
 * learner's answers, favourites and positions from the preference store, and the audio of an item.
 * loadCatalog() fills the id index that the lookups for wrong, favourite and resumed questions
 * depend on; before it has succeeded they find nothing. Preferences are read once, on the first
 * load or write, and then kept in memory and written back on change. Audio is looked for in the
 * cache, then in the pack, and is downloaded last.
 */
#include "trainers/core/sound_bank_service.h"

#include "trainers/core/strict_json.h"

#include "base/describe_exception.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/log.h"
#include "package/package_archive.h"
#include "platform/preference_store.h"
#include "trainers/core/answer_map.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace hz::trainers {

using base::Json;

namespace {

// How many question lists keep their own position; the one saved longest ago goes first.
constexpr int kKeptListPositions = 30;

SoundBankSpec makeSpec(bool heart) {
  SoundBankSpec s;
  s.heart = heart;
  s.tag = heart ? QStringLiteral("[HeartSoundService]") : QStringLiteral("[LungSoundService]");
  s.packId = heart ? QStringLiteral("official.plugin.heart_sound") : QStringLiteral("official.plugin.lung_sound");
  // The prefix names the data file, the audio folder, the preference keys and the media
  // collection. Changing it would cut users off from their stored answers and cached audio.
  s.prefix = heart ? QStringLiteral("heart_sound") : QStringLiteral("lung_sound");
  s.dataFile = s.prefix + QStringLiteral("_quiz_data.json");
  s.audioFolder = s.prefix + QStringLiteral("_audios");
  s.missingLine = heart ? QStringLiteral("[HeartSoundService] 心音插件未从官网扩展中心下载安装")
                        : QStringLiteral("[LungSoundService] 呼吸音插件未从官网扩展中心下载安装");
  s.errorLine = s.tag + QStringLiteral(" 题库加载异常: ");
  s.downloadStartLine = heart ? QStringLiteral("[HeartSoundService] 正在从 OSS 流式下载心音音频: ")
                              : QStringLiteral("[LungSoundService] 正在从 OSS 流式下载肺音音频: ");
  s.downloadStoredLine = heart ? QStringLiteral("[HeartSoundService] 心音音频持久化固化成功: ")
                               : QStringLiteral("[LungSoundService] 肺音音频持久化固化成功: ");
  s.downloadFailedLine = s.tag + QStringLiteral(" OSS 音频下载异常: ");
  return s;
}

// Keeps the order of the questions, which listKeyOf() depends on.
QStringList idsOf(const std::vector<AuscultationQuestion>& items) {
  QStringList ids;
  ids.reserve(static_cast<int>(items.size()));
  for (const auto& q : items) ids << q.id;
  return ids;
}

}  // namespace

const SoundBankSpec& SoundBankSpec::heartSounds() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static const SoundBankSpec spec = makeSpec(true);
  return spec;
}

const SoundBankSpec& SoundBankSpec::lungSounds() {
  static const SoundBankSpec spec = makeSpec(false);
  return spec;
}

// Gives the name used both as a path below the cache or pack folder and as the media key. A name
// that cleaning would alter is refused instead of being corrected.
std::optional<QString> safeAudioName(const AuscultationQuestion& item) {
  const QString name = item.audioFileName.isEmpty() ? item.id + QStringLiteral(".wav") : item.audioFileName;
  if (name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) return std::nullopt;
  const auto clean = package::cleanEntryName(name);
  if (!clean || *clean != name) return std::nullopt;  // the media key must be the name itself
  return clean;
}

bool isAcceptedAudioUrl(const QString& text, bool allowLoopbackHttp) {
  const QUrl url(text, QUrl::StrictMode);
  // Strict parsing rejects malformed text instead of repairing it; addresses without a host or
  // with a user name or password are refused as well.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http") || !allowLoopbackHttp) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  // A host name that is not a literal IP address gives a null address here and is refused, so only
  // localhost and loopback addresses pass over plain http.
  const QHostAddress host(url.host());
  return !host.isNull() && host.isLoopback();
}

// The key depends on the ids and their order, so the same questions in another order have a
// separate position. The line break keeps "ab","c" apart from "a","bc".
QString listKeyOf(const QStringList& ids) { return base::fnv1a64Hex(ids.join(QLatin1Char('\n')).toUtf8()); }

SoundBankService::SoundBankService(const SoundBankSpec& spec, platform::PreferenceStore& prefs, Options options)
    : spec_(spec), prefs_(prefs), options_(std::move(options)) {
  // Filled in when the caller gave no clock, so later calls need no check.
  if (!options_.nowMillis) options_.nowMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString SoundBankService::dataFilePath() const {
  return QDir(options_.packs.extensionsRoot).filePath(spec_.packId + QLatin1Char('/') + spec_.dataFile);
}

QString SoundBankService::audioFolder() const { return QDir(options_.appSupportDir).filePath(spec_.audioFolder); }

std::vector<AuscultationSystem> SoundBankService::loadCatalog() {
  // Without a revision source this stays 0, and a catalogue once loaded is then kept for the life
  // of the service.
  const int revision = options_.packs.installRevision ? options_.packs.installRevision() : 0;
  if (catalog_ && loadedRevision_ == revision) return *catalog_;
  const QFileInfo info(dataFilePath());
  if (!info.isFile() || info.size() < kMinPackDataBytes) {
    base::logLine(spec_.missingLine);
    // The pack is gone: its items must not stay in the mistake book.
    catalog_.reset();
    index_.reset();
    // Forgets the revision along with the catalogue.
    loadedRevision_ = -1;
    return {};
  }
  try {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const Json doc = readPackJson(file.readAll());
    if (!doc.is_object()) throw FormatError("the data file is not a JSON object");
    // The catalogue and index are built in locals and moved into the members after parsing, so an
    // unreadable file leaves the previous ones in place and the next call tries again.
    std::vector<AuscultationSystem> systems;
    for (const Json* s : objectList(doc, "systems")) systems.push_back(AuscultationSystem::fromJson(*s));
    QHash<QString, AuscultationQuestion> index;
    for (const auto& s : systems)
      for (const auto& t : s.topics)
        for (const auto& q : t.questions) index.insert(q.id, q);
    // The index above copies questions out of systems, so this move has to come after it. If an id
    // occurs twice, the later question wins in the index.
    catalog_ = std::move(systems);
    loadedRevision_ = revision;
    index_ = std::move(index);
    initUserPreferences();
    return *catalog_;
  } catch (...) {
    base::logLine(spec_.errorLine + base::describeException(std::current_exception()));
    return {};
  }
}

// Every method that writes calls this first; otherwise a write before the first load would replace
// the stored values with nearly empty ones.
void SoundBankService::initUserPreferences() {
  if (favorites_ && answers_) return;
  favorites_ = prefs_.getStringList(spec_.prefix + QStringLiteral("_favorites")).value_or(QStringList{});
  favorites_->removeDuplicates();
  // Created even when nothing is stored, so recordAnswer() can dereference it.
  answers_.emplace();
  if (const auto text = prefs_.getString(spec_.prefix + QStringLiteral("_answers_map"))) {
    const auto json = base::parseJson(*text);
    bool ok = json && json->is_object();
    std::vector<std::pair<QString, bool>> read;
    if (ok) {
      for (const auto& [key, value] : json->items()) {
        // The map is taken whole or not at all: one value that is not a boolean, as in
        // {"a":true,"b":1}, leaves the answers empty.
        if (!value.is_boolean()) {
          ok = false;
          break;
        }
        read.emplace_back(base::toQt(key), value.get<bool>());
      }
    }
    if (ok) *answers_ = std::move(read);
  }
  if (const auto text = prefs_.getString(spec_.prefix + QStringLiteral("_last_progress"))) {
    try {
      const auto json = base::parseJson(*text);
      if (!json || !json->is_object()) throw FormatError("not an object");
      lastProgress_ = AuscultationProgress::fromJson(*json);
    } catch (...) {
      // Unreadable progress counts as none, so resume() offers nothing and the rest still loads.
      lastProgress_.reset();
    }
  }
  if (const auto text = prefs_.getString(spec_.prefix + QStringLiteral("_list_positions"))) {
    const auto json = base::parseJson(*text);
    if (json && json->is_object()) {
      for (const auto& [key, value] : json->items()) {
        // Unlike the answers, bad entries are skipped one by one and the others kept.
        if (!value.is_object()) continue;
        const auto index = value.find("currentIndex");
        const auto stamp = value.find("timestamp");
        if (index == value.end() || !index->is_number_integer()) continue;
        listPositions_.insert(base::toQt(key), index->get<int>());
        // A missing time becomes 0, which makes the entry the first to be dropped when the limit
        // is reached.
        listStamps_.insert(base::toQt(key), stamp != value.end() && stamp->is_number_integer() ? stamp->get<qint64>() : 0);
      }
    }
  }
}

// Turns a refused write into an exception, so callers cannot mistake it for success.
void SoundBankService::writeString(const QString& key, const QString& value) {
  if (!prefs_.setString(key, value)) throw std::runtime_error(QString(QStringLiteral("cannot write ") + key).toStdString());
}

// Follows the order of the answer list. Answers to questions that are not in the loaded pack stay
// stored but are left out here.
std::vector<AuscultationQuestion> SoundBankService::getWrongQuestions() const {
  std::vector<AuscultationQuestion> out;
  if (!answers_ || !index_) return out;
  for (const auto& [id, correct] : *answers_) {
    if (correct) continue;
    const auto it = index_->constFind(id);
    if (it != index_->constEnd()) out.push_back(*it);
  }
  return out;
}

std::vector<AuscultationQuestion> SoundBankService::getFavoriteQuestions() const {
  std::vector<AuscultationQuestion> out;
  if (!favorites_ || !index_) return out;
  for (const QString& id : *favorites_) {
    const auto it = index_->constFind(id);
    if (it != index_->constEnd()) out.push_back(*it);
  }
  return out;
}

// Keeps the order of the ids and silently skips unknown ones, so the result can be shorter than
// the request.
std::vector<AuscultationQuestion> SoundBankService::getQuestionsByIds(const QStringList& ids) const {
  std::vector<AuscultationQuestion> out;
  if (!index_) return out;
  for (const QString& id : ids) {
    const auto it = index_->constFind(id);
    if (it != index_->constEnd()) out.push_back(*it);
  }
  return out;
}

void SoundBankService::recordAnswer(const QString& id, bool correct) {
  initUserPreferences();
  writeString(spec_.prefix + QStringLiteral("_answers_map"), recordAnswerIn(*answers_, id, correct));
}

bool SoundBankService::toggleFavorite(const QString& id) {
  initUserPreferences();
  // Decided before the list changes; it is also the return value, true when the item has just
  // become a favourite.
  const bool now = !favorites_->contains(id);
  if (now) favorites_->append(id);
  else favorites_->removeAll(id);
  if (!prefs_.setStringList(spec_.prefix + QStringLiteral("_favorites"), *favorites_))
    throw std::runtime_error("cannot write the favourites");
  return now;
}

bool SoundBankService::isFavorite(const QString& id) const { return favorites_ && favorites_->contains(id); }

// No value means not answered, or not loaded yet; false means answered wrongly.
std::optional<bool> SoundBankService::answerOf(const QString& id) const {
  if (!answers_) return std::nullopt;
  for (const auto& [key, value] : *answers_)
    if (key == id) return value;
  return std::nullopt;
}

// Stores the position twice: as the last session, for resume(), and under the key of its list, for
// resumeIndexFor().
void SoundBankService::saveProgress(int currentIndex, const QString& mode, const std::vector<AuscultationQuestion>& questions,
                                    const QString& title) {
  initUserPreferences();
  AuscultationProgress p;
  p.title = title;
  p.questionIds = idsOf(questions);
  p.currentIndex = currentIndex;
  p.mode = mode;
  p.timestamp = options_.nowMillis();
  lastProgress_ = p;
  const QString key = listKeyOf(p.questionIds);
  listPositions_.insert(key, currentIndex);
  listStamps_.insert(key, p.timestamp);
  // Both hashes hold the same keys and must shrink together. Saving a 31st list removes the one
  // with the smallest time.
  while (listPositions_.size() > kKeptListPositions) {
    auto oldest = std::min_element(listStamps_.begin(), listStamps_.end());
    // The key is read through the iterator, so this has to come before the erase.
    listPositions_.remove(oldest.key());
    listStamps_.erase(oldest);
  }
  writeString(spec_.prefix + QStringLiteral("_last_progress"), base::dumpJsonText(p.toJson()));
  QStringList keys = listPositions_.keys();
  // A hash returns its keys in no fixed order; here they are put from oldest to newest.
  std::sort(keys.begin(), keys.end(), [this](const QString& a, const QString& b) { return listStamps_.value(a) < listStamps_.value(b); });
  Json positions = Json::object();
  for (const QString& k : keys)
    positions[base::toStd(k)] = Json{{"currentIndex", listPositions_.value(k)}, {"timestamp", listStamps_.value(k)}};
  writeString(spec_.prefix + QStringLiteral("_list_positions"), base::dumpJsonText(positions));
}

int SoundBankService::resumeIndexFor(const std::vector<AuscultationQuestion>& questions) const {
  if (questions.empty()) return 0;
  const auto it = listPositions_.constFind(listKeyOf(idsOf(questions)));
  if (it == listPositions_.constEnd()) return 0;
  // Guards against a stored value outside the list: 12 in a list of 10 gives 9, and a negative one
  // gives 0.
  return std::clamp(*it, 0, static_cast<int>(questions.size()) - 1);
}

std::optional<SoundBankService::Resume> SoundBankService::resume() const {
  if (!lastProgress_) return std::nullopt;
  Resume r;
  r.title = lastProgress_->title;
  r.mode = lastProgress_->mode;
  r.questions = getQuestionsByIds(lastProgress_->questionIds);
  if (r.questions.empty()) return std::nullopt;
  const int stored = lastProgress_->currentIndex;
  if (stored >= 0 && stored < lastProgress_->questionIds.size()) {
    // Questions gone from the pack shift the positions, so the item is found by id. With a, b, c
    // stored at index 2 and a removed, c is now at index 1.
    const QString shown = lastProgress_->questionIds.at(stored);
    for (size_t i = 0; i < r.questions.size(); ++i)
      if (r.questions[i].id == shown) {
        r.index = static_cast<int>(i);
        return r;
      }
  }
  // The shown item itself is gone, so the nearest valid position is used: with c removed instead,
  // index 2 becomes 1.
  r.index = std::clamp(stored, 0, static_cast<int>(r.questions.size()) - 1);
  return r;
}

// Returns a local path, or nothing when no usable audio was found or the download failed. The item
// is taken by value, so the coroutine keeps its own copy while suspended.
base::Task<std::optional<QString>> SoundBankService::getOrFetchAudio(AuscultationQuestion item, ByteProgress progress) {
  const auto name = safeAudioName(item);
  if (!name) {
    base::logLine(spec_.tag + QStringLiteral(" 音频文件名无效，已忽略: ") + item.id);
    co_return std::nullopt;
  }
  const QString folder = audioFolder();
  QDir().mkpath(folder);
  const QString target = QDir(folder).filePath(*name);
  // A cached file below the minimum size does not count and is fetched again.
  if (QFileInfo(target).isFile() && QFileInfo(target).size() >= kMinAudioBytes) co_return target;
  // The installed pack carries its recordings: they are played from where it was unpacked.
  const QString packed = QDir(options_.packs.extensionsRoot).filePath(spec_.packId + QLatin1Char('/') + *name);
  // An empty root would make QDir look in the current directory, hence the first check.
  if (!options_.packs.extensionsRoot.isEmpty() && QFileInfo(packed).isFile() && QFileInfo(packed).size() >= kMinAudioBytes)
    co_return packed;
  if (!options_.media.signedUrl || !options_.media.download) co_return std::nullopt;
  const QString collection = spec_.prefix;
  const QString key = *name;
  auto signing = options_.media.signedUrl(collection, key);
  std::optional<QString> url = co_await signing;
  // The item's own address is fetched into the cache like signed media, never streamed as is.
  if (!url && isAcceptedAudioUrl(item.audioUrl, options_.allowLoopbackHttp)) url = item.audioUrl;
  if (!url) {
    base::logLine(spec_.tag + QStringLiteral(" 未获取到音频签名地址: ") + *name);
    co_return std::nullopt;
  }
  // The download goes to a side file and is renamed only when complete, so a broken transfer
  // cannot pass for a cached recording.
  const QString part = target + QStringLiteral(".download");
  try {
    // The name may contain folders, which have to exist below the cache folder before the download
    // writes there.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFileInfo::exists(part)) QFile::remove(part);
    base::logLine(spec_.downloadStartLine + *name);
    // The wrapper is always callable, so the downloader gets a valid function even when the caller
    // passed no progress callback.
    const ByteProgress report = [progress](qint64 received, qint64 total) {
      if (progress) progress(received, total);
    };
    const QString address = *url;
    auto fetching = options_.media.download(address, part, report);
    co_await fetching;
    const QFileInfo got(part);
    if (got.isFile()) {
      if (got.size() >= kMinAudioBytes) {
        // QFile::rename does not overwrite, so a leftover file that was too small has to go first.
        QFile::remove(target);
        if (!QFile::rename(part, target)) throw std::runtime_error("cannot move the audio into the cache");
        base::logLine(spec_.downloadStoredLine + target);
        co_return target;
      }
      // Too short to be a recording: it is thrown away and the call ends without a result.
      QFile::remove(part);
    }
  } catch (...) {
    // Download and rename errors end here as a log line, so the caller sees only a missing result.
    base::logLine(spec_.downloadFailedLine + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace hz::trainers
