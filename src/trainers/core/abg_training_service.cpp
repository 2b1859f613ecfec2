/*
 * Reads the case bank from the installed pack's data file and keeps it parsed until the install
 * counter moves or the cache is dropped. The learner's answers, favourites and positions are read
 * from the preference store once, then served from memory and written back on each change. Methods
 * that change this data load it first, while the const readers work on what is in memory, so
 * before that first load they report no answer, no favourite and position 0. A pack install drops
 * the parsed bank, which makes the next load read the new file.
 */
#include "trainers/core/abg_training_service.h"

#include "base/describe_exception.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"
#include "trainers/core/answer_map.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/core/strict_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace hz::trainers {

using base::Json;

namespace {

// These keys locate what learners have already stored, so renaming one makes their saved data
// unreachable.
const QString kAbgFavoritesKey = QStringLiteral("abg_favorites");
const QString kAbgAnswersKey = QStringLiteral("abg_answers_map");
const QString kAbgLastIndexKey = QStringLiteral("abg_last_index");
const QString kAbgLastModeKey = QStringLiteral("abg_last_mode");
const QString kAbgPositionsKey = QStringLiteral("abg_list_positions");
// Upper bound on the entries of positions_; the whole bank's position is stored apart and does not
// count.
constexpr int kAbgKeptPositions = 30;

}  // namespace

AbgTrainingService::AbgTrainingService(platform::PreferenceStore& prefs, Options options)
    : prefs_(prefs), options_(std::move(options)) {}

QString AbgTrainingService::dataFilePath() const {
  return QDir(options_.packs.extensionsRoot).filePath(kAbgPackId + QLatin1Char('/') + kAbgDataFile);
}

// A file smaller than kMinPackDataBytes counts as no data, the same as a missing one.
bool AbgTrainingService::hasLocalData() const {
  const QFileInfo info(dataFilePath());
  return info.isFile() && info.size() >= kMinPackDataBytes;
}

// Gives the caller a copy, so changing the result does not touch the cache. Every failure inside
// the try block is logged and becomes an empty list.
std::vector<AbgQuestion> AbgTrainingService::loadQuestions(bool forceRefresh) {
  if (forceRefresh) invalidateCache();
  // Without a counter the revision is 0, which still differs from the initial loadedRevision_ of
  // -1.
  const int revision = options_.packs.installRevision ? options_.packs.installRevision() : 0;
  // An empty bank is not served from the cache, so a pack that parsed to no cases is read again on
  // each call.
  if (cases_ && !cases_->empty() && loadedRevision_ == revision) return *cases_;
  if (!hasLocalData()) {
    base::logLine(QStringLiteral("[AbgTrainingService] 插件未安装或本地数据不存在"));
    return {};
  }
  try {
    QFile file(dataFilePath());
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const Json doc = readPackJson(file.readAll());
    if (!doc.is_object()) throw FormatError("the data file is not a JSON object");
    std::vector<AbgQuestion> cases;
    for (const Json* c : objectList(doc, "questions")) cases.push_back(AbgQuestion::fromJson(*c));
    // Reached only after every record has parsed, so one bad record cannot leave a half-filled
    // bank in the cache.
    cases_ = std::move(cases);
    loadedRevision_ = revision;
    initUserPreferences();
    return *cases_;
  } catch (...) {
    base::logLine(QStringLiteral("[AbgTrainingService] 题目载入异常: ") + base::describeException(std::current_exception()));
    return {};
  }
}

// favorites_ doubles as the "already loaded" mark: once it is set, later calls return at once and
// cannot overwrite newer values in memory with stored ones.
void AbgTrainingService::initUserPreferences() {
  if (favorites_) return;
  favorites_ = prefs_.getStringList(kAbgFavoritesKey).value_or(QStringList{});
  favorites_->removeDuplicates();
  answers_.emplace();
  const QString text = prefs_.getString(kAbgAnswersKey).value_or(QString());
  if (!text.isEmpty()) {
    // Text that does not parse to an object leaves the answers empty. A member that is not a
    // boolean is kept as a wrong answer.
    const auto json = base::parseJson(text);
    if (json && json->is_object())
      for (const auto& [key, value] : json->items())
        answers_->emplace_back(base::toQt(key), value.is_boolean() && value.get<bool>());
  }
  lastIndex_ = static_cast<int>(prefs_.getInt(kAbgLastIndexKey).value_or(0));
  if (const auto positions = prefs_.getString(kAbgPositionsKey)) {
    const auto json = base::parseJson(*positions);
    if (json && json->is_object())
      for (const auto& [key, value] : json->items())
        if (value.is_number_integer()) positions_.insert(base::toQt(key), value.get<int>());
  }
}

std::vector<AbgQuestion> AbgTrainingService::getWrongQuestions() {
  const auto cases = loadQuestions();
  initUserPreferences();
  std::vector<AbgQuestion> out;
  // An unanswered case yields nullopt, and nullopt == false is false, so only cases answered
  // wrongly are collected.
  for (const auto& c : cases)
    if (getAnswerResult(c.id) == false) out.push_back(c);
  return out;
}

void AbgTrainingService::recordAnswer(const QString& id, bool correct) {
  initUserPreferences();
  if (!prefs_.setString(kAbgAnswersKey, recordAnswerIn(*answers_, id, correct))) throw std::runtime_error("cannot write the answers");
}

std::optional<bool> AbgTrainingService::getAnswerResult(const QString& id) const {
  if (!answers_) return std::nullopt;
  for (const auto& [key, value] : *answers_)
    if (key == id) return value;
  return std::nullopt;
}

bool AbgTrainingService::toggleFavorite(const QString& id) {
  initUserPreferences();
  const bool now = !favorites_->contains(id);
  if (now) favorites_->append(id);
  else favorites_->removeAll(id);
  if (!prefs_.setStringList(kAbgFavoritesKey, *favorites_)) throw std::runtime_error("cannot write the favourites");
  return now;
}

bool AbgTrainingService::isFavorite(const QString& id) const { return favorites_ && favorites_->contains(id); }

// The hash covers the ids in their order, so the same cases in another order get another key. For
// ids a and b under category x of the whole bank, the key is "bank:x:" plus the hash of "a\nb".
QString AbgTrainingService::listKeyOf(const QString& category, const QStringList& caseIds, bool wholeBank) {
  if (wholeBank && category == QLatin1String("all")) return bankListKey();
  return (wholeBank ? QStringLiteral("bank:") : QStringLiteral("list:")) + category + QLatin1Char(':') +
         base::fnv1a64Hex(caseIds.join(QLatin1Char('\n')).toUtf8());
}

void AbgTrainingService::saveProgress(const QString& listKey, int index, const QString& mode) {
  initUserPreferences();
  if (listKey == bankListKey()) {
    lastIndex_ = index;
    if (!prefs_.setInt(kAbgLastIndexKey, index)) throw std::runtime_error("cannot write the position");
  } else {
    // Removing the key first means saving a known list again never pushes out another one. With 30
    // lists stored, a new key drops one entry to reach 29 and then brings the map back to 30; the
    // entry dropped follows hash order, not age.
    positions_.remove(listKey);
    while (positions_.size() >= kAbgKeptPositions) positions_.erase(positions_.begin());
    positions_.insert(listKey, index);
    Json all = Json::object();
    for (auto it = positions_.constBegin(); it != positions_.constEnd(); ++it) all[base::toStd(it.key())] = it.value();
    if (!prefs_.setString(kAbgPositionsKey, base::dumpJsonText(all))) throw std::runtime_error("cannot write the position");
  }
  if (!prefs_.setString(kAbgLastModeKey, mode)) throw std::runtime_error("cannot write the mode");
}

int AbgTrainingService::positionOf(const QString& listKey) const {
  if (listKey == bankListKey()) return lastIndex_;
  return positions_.value(listKey, 0);
}

// lastInstallError_ is cleared at the start and set only when something throws. An install that
// finishes without usable data therefore returns false with an empty error text.
base::Task<bool> AbgTrainingService::pullFromCloud() {
  base::logLine(QStringLiteral("[AbgTrainingService] 调用 ExtensionManager 执行官网 .pext 真实下载与解压..."));
  lastInstallError_.clear();
  try {
    if (!options_.installPack) throw std::runtime_error("暂时无法获取内容，请检查网络后重试");
    auto installing = options_.installPack(kAbgPackId);
    co_await installing;
    // Dropped before the result is returned, so the next loadQuestions parses the new file even if
    // no install counter is supplied.
    invalidateCache();
    co_return hasLocalData();
  } catch (...) {
    lastInstallError_ = base::describeException(std::current_exception());
    base::logLine(QStringLiteral("[AbgTrainingService] 拉取血气分析插件失败: ") + lastInstallError_);
  }
  co_return false;
}

}  // namespace hz::trainers
