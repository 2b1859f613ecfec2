/*
 * Serves one bank's questions together with what the user did with them. loadCatalog reads the
 * data file, merges the user's own items, indexes the questions by id and then reads the saved
 * favourites, answers and last position. The question lists are resolved through that index, so
 * they stay empty until a catalog has loaded. Changes update memory and are written to the
 * preference store at once, under keys that start with the bank's word. Two free functions read a
 * shipped catalog directly and regroup the atlas systems.
 */
#include "banks/core/bank_service.h"

#include "banks/core/bank_user_items.h"
#include "base/log.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QFile>

#include <array>

// Outside every namespace: the resource's initialiser is a global function.
static void initBankAssets() { Q_INIT_RESOURCE(banks_assets); }

namespace hz::banks {

using base::Json;

namespace {

// Saved user data is found by these keys, so changing a word or suffix would cut users off from
// what they have stored.
QString key(BankKind kind, const char* suffix) { return traitsOf(kind).word + QLatin1String(suffix); }

bool nameHasAny(const QString& name, std::initializer_list<const char16_t*> keywords) {
  for (const char16_t* k : keywords) {
    if (name.contains(QString::fromUtf16(k))) return true;
  }
  return false;
}

}  // namespace

// Gives the catalog as shipped, without the user's items and without the atlas regrouping that
// BankService applies. A missing resource throws.
std::vector<BankCategory> shippedCatalog(BankKind kind) {
  // Resources linked in from a static library have to be registered before QFile can find them.
  initBankAssets();
  QFile file(traitsOf(kind).dataResource);
  if (!file.open(QIODevice::ReadOnly)) throw BankReadError("the shipped catalog is missing");
  return readCatalogJson(kind, file.readAll());
}

qint64 BankCatalog::totalQuestions() const {
  qint64 sum = 0;
  for (const BankCategory& c : systems) sum += c.totalQuestions();
  return sum;
}

// Sorts the categories by keywords in their display names and returns them in a fixed order. The
// first matching test decides: a name with both 心 and 肺 counts as circulatory. A slot keeps the
// last category that matched it, and a name without a keyword is left out.
std::vector<BankCategory> consolidateAtlasSystems(const std::vector<BankCategory>& categories) {
  enum Slot { Neuro, HeadNeck, Circulatory, Urogenital, Digestive, SlotCount };
  // Pointers into `categories`; the braces start them as null, which later means that no such
  // system was found.
  std::array<const BankCategory*, SlotCount> slots{};
  std::vector<BankTopic> respiratory;
  std::vector<BankTopic> musculoskeletal;
  for (const BankCategory& c : categories) {
    const QString& n = c.systemDisplayName;
    if (nameHasAny(n, {u"神经", u"中枢"})) slots[Neuro] = &c;
    else if (nameHasAny(n, {u"头颈"})) slots[HeadNeck] = &c;
    else if (nameHasAny(n, {u"循环", u"心"})) slots[Circulatory] = &c;
    else if (nameHasAny(n, {u"泌尿", u"生殖"})) slots[Urogenital] = &c;
    else if (nameHasAny(n, {u"消化"})) slots[Digestive] = &c;
    else if (nameHasAny(n, {u"肺", u"呼吸"})) respiratory.insert(respiratory.end(), c.topics.begin(), c.topics.end());
    else if (nameHasAny(n, {u"骨", u"肌"})) musculoskeletal.insert(musculoskeletal.end(), c.topics.begin(), c.topics.end());
  }
  auto made = [](const char* key, const QString& name, std::vector<BankTopic> topics) {
    BankCategory c;
    c.kind = BankKind::Atlas;
    c.systemKey = QLatin1String(key);
    c.systemDisplayName = name;
    c.topics = std::move(topics);
    return c;
  };
  std::vector<BankCategory> out;
  if (slots[Neuro]) out.push_back(*slots[Neuro]);
  if (slots[HeadNeck]) out.push_back(*slots[HeadNeck]);
  // Respiratory and musculoskeletal topics are pooled from all their matches, and these two
  // systems appear even when no topic was found.
  out.push_back(made("respiratory_system", QStringLiteral("呼吸系统"), std::move(respiratory)));
  if (slots[Circulatory]) out.push_back(*slots[Circulatory]);
  if (slots[Digestive]) out.push_back(*slots[Digestive]);
  if (slots[Urogenital]) out.push_back(*slots[Urogenital]);
  out.push_back(made("musculoskeletal_system", QStringLiteral("骨骼肌肉系统"), std::move(musculoskeletal)));
  return out;
}

BankService::BankService(BankKind kind, platform::PreferenceStore& prefs, UserItemStore& userItems, Options options)
    : kind_(kind), prefs_(prefs), userItems_(userItems), options_(std::move(options)) {
  initBankAssets();
  if (options_.dataFile.isEmpty()) options_.dataFile = traitsOf(kind).dataResource;
  if (!options_.now) options_.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

BankService::BankService(BankKind kind, platform::PreferenceStore& prefs, UserItemStore& userItems)
    : BankService(kind, prefs, userItems, Options{}) {}

std::vector<BankCategory> BankService::readSystems() {
  // Counts attempts, so a read that fails below is included.
  ++dataReads_;
  QFile file(options_.dataFile);
  if (!file.open(QIODevice::ReadOnly)) throw BankReadError(QString(QStringLiteral("cannot read ") + options_.dataFile).toStdString());
  std::vector<BankCategory> systems = readCatalogJson(kind_, file.readAll());
  if (kind_ == BankKind::Atlas) systems = consolidateAtlasSystems(systems);
  return systems;
}

// Returns the cached catalog or builds one. It does not throw for a std::exception while building:
// that is logged and an empty catalog returned. A caller that keeps the shared pointer keeps its
// catalog through invalidateCache.
std::shared_ptr<const BankCatalog> BankService::loadCatalog() {
  if (catalog_) return catalog_;
  const BankTraits& t = traitsOf(kind_);
  try {
    auto built = std::make_shared<BankCatalog>();
    // readSystems has already regrouped an atlas, so the user's items are merged into the final
    // systems.
    built->systems = mergeUserItems(kind_, readSystems(), userItems_.loadItems());
    // Room made from the questions read, not the counts the file declares.
    qsizetype questions = 0;
    for (const BankCategory& c : built->systems)
      for (const BankTopic& topic : c.topics) questions += qsizetype(topic.questions.size());
    built->index.reserve(questions);
    // The index stores addresses of questions inside `systems`, so it is filled only after the
    // merge; later changes to those vectors would leave it dangling.
    for (const BankCategory& c : built->systems)
      for (const BankTopic& topic : c.topics)
        for (const BankQuestion& q : topic.questions) built->index.insert(q.id, &q);
    // Assigned only once the build is complete, so after a failure `catalog_` stays empty and the
    // next call tries again.
    catalog_ = std::move(built);
  } catch (const std::exception& e) {
    base::logLine(t.serviceTag + QLatin1Char(' ') + t.loadErrorText + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    static const auto empty = std::make_shared<const BankCatalog>();
    return empty;
  }
  readUserState();
  return catalog_;
}

// Drops only the catalog. The user state stays in memory and is not read again on the next load.
void BankService::invalidateCache() { catalog_.reset(); }

void BankService::readUserState() {
  // Reads once for the life of the service; a second pass after invalidateCache would append every
  // saved answer to `answers_` again.
  if (userStateRead_) return;
  userStateRead_ = true;
  favorites_ = prefs_.getStringList(key(kind_, "_favorites")).value_or(QStringList());
  favorites_.removeDuplicates();
  favoriteSet_ = QSet<QString>(favorites_.begin(), favorites_.end());

  const QString answers = prefs_.getString(key(kind_, "_answers_map")).value_or(QString());
  if (auto map = base::parseJsonObject(answers)) {
    for (auto it = map->begin(); it != map->end(); ++it) {
      // The current size is the index the next element will get, so this has to come before
      // emplace_back.
      answerAt_.insert(base::toQt(it.key()), answers_.size());
      // A stored value that is not a boolean counts as a wrong answer.
      answers_.emplace_back(base::toQt(it.key()), it.value().is_boolean() && it.value().get<bool>());
    }
  }

  const QString progress = prefs_.getString(key(kind_, "_last_progress")).value_or(QString());
  if (!progress.isEmpty()) {
    try {
      auto json = base::parseJson(progress);
      // Thrown so that text that does not parse and JSON of the wrong shape end in the same
      // handler, which leaves no last position.
      if (!json) throw BankReadError("not JSON");
      lastProgress_ = BankProgress::fromJson(*json);
    } catch (const std::exception&) {
      lastProgress_.reset();
    }
  }
}

// Follows the order of `answers_`, whereas wrongGroups follows the catalog. An id the catalog
// lacks is skipped, but its answer stays stored.
std::vector<BankQuestion> BankService::wrongQuestions() const {
  std::vector<BankQuestion> out;
  if (!catalog_) return out;
  for (const auto& [id, right] : answers_) {
    if (right) continue;
    if (const BankQuestion* q = catalog_->find(id)) out.push_back(*q);
  }
  return out;
}

std::vector<BankQuestion> BankService::favoriteQuestions() const { return resolveQuestions(favorites_); }

// Keeps the order of `ids` and skips unknown ones, so the result can be shorter than the list and
// positions need not line up.
std::vector<BankQuestion> BankService::resolveQuestions(const QStringList& ids) const {
  std::vector<BankQuestion> out;
  if (!catalog_) return out;
  out.reserve(size_t(ids.size()));
  for (const QString& id : ids) {
    if (const BankQuestion* q = catalog_->find(id)) out.push_back(*q);
  }
  return out;
}

std::vector<WrongGroup> BankService::wrongGroups() const {
  std::vector<WrongGroup> groups;
  if (!catalog_) return groups;
  QSet<QString> wrong;
  for (const auto& [id, right] : answers_)
    if (!right) wrong.insert(id);
  // Ids already put in a group, so that each wrong question is listed once across all topics.
  QSet<QString> placed;
  for (const BankCategory& c : catalog_->systems) {
    for (const BankTopic& t : c.topics) {
      WrongGroup g{c.systemDisplayName + QStringLiteral(" · ") + t.displayName, {}};
      for (const BankQuestion& q : t.questions) {
        // The question the index holds for an id, once.
        if (wrong.contains(q.id) && catalog_->find(q.id) == &q && !placed.contains(q.id)) {
          g.questionIds << q.id;
          placed.insert(q.id);
        }
      }
      if (!g.questionIds.isEmpty()) groups.push_back(std::move(g));
    }
  }
  return groups;
}

bool BankService::isFavorite(const QString& id) const { return favoriteSet_.contains(id); }

bool BankService::toggleFavorite(const QString& id) {
  // Without the saved list in memory, the write below would replace it with this one id.
  readUserState();
  const bool adding = !favoriteSet_.contains(id);
  if (adding) {
    favorites_ << id;
    favoriteSet_.insert(id);
  } else {
    favorites_.removeAll(id);
    favoriteSet_.remove(id);
  }
  prefs_.setStringList(key(kind_, "_favorites"), favorites_);
  // True when the id is now a favourite, false when it was removed.
  return adding;
}

void BankService::writeAnswers() {
  Json map = Json::object();
  for (const auto& [id, right] : answers_) map[base::toStd(id)] = right;
  prefs_.setString(key(kind_, "_answers_map"), base::dumpJsonText(map));
}

void BankService::recordAnswer(const QString& id, bool correct) {
  readUserState();
  auto it = answerAt_.find(id);
  if (it == answerAt_.end()) {
    // Stores an index, not a pointer, because the vector may move its elements as it grows.
    answerAt_.insert(id, answers_.size());
    answers_.emplace_back(id, correct);
  } else {
    // A repeated answer replaces the result in place, so the question keeps its position.
    answers_[*it].second = correct;
  }
  writeAnswers();
}

void BankService::saveProgress(qint64 currentIndex, const QString& mode, const std::vector<BankQuestion>& questions,
                               const QString& title, ProgressScope scope) {
  // An empty list or another scope leaves the earlier saved position untouched.
  if (questions.empty() || scope != ProgressScope::BankPosition) return;
  readUserState();
  BankProgress p;
  p.title = title;
  // Only the ids are kept, so the questions have to be looked up in the catalog when the user
  // resumes.
  for (const BankQuestion& q : questions) p.questionIds << q.id;
  p.currentIndex = currentIndex;
  p.mode = mode;
  p.timestamp = options_.now();
  lastProgress_ = p;
  prefs_.setString(key(kind_, "_last_progress"), base::dumpJsonText(p.toJson()));
}

}  // namespace hz::banks
