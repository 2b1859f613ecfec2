/*
 * Turns a loaded catalog and the user's ticks into what a catalog page shows and into the
 * PlayerRequest that opens a player. setSystems supplies the systems that the counts and start()
 * walk; ticks are held apart from them, as topic ids, so filtering with visibleSystems changes
 * neither. Each way of starting gathers question ids, gives up with nullopt when there are none,
 * then fills in title, mode and progress scope. toJson and fromJson carry a request through page
 * arguments.
 */
#include "banks/core/bank_catalog_view.h"

namespace hz::banks {

using base::Json;

namespace {

CatalogTexts ecgTexts() {
  CatalogTexts t;
  t.bankTitle = QStringLiteral("心电图谱");
  // The leading space belongs to the unit: figureOneText appends it straight to the number, so 6
  // becomes "6 大章节".
  t.figureOneUnit = QStringLiteral(" 大章节");
  t.figureOneLabel = QStringLiteral("心电大类");
  t.figureTwoLabel = QStringLiteral("心电专题");
  t.figureTwoUnit = QStringLiteral(" 门病变");
  t.disclaimer = QStringLiteral("免责声明：本图谱心电图病例及解析仅供医学专业教学与心电自测训练，不可作为临床诊断依据。");
  t.searchHint = QStringLiteral("搜索心电疾病、波形特征或分类 (如: 心房颤动、心肌梗死)...");
  t.toolbarMiddle = QStringLiteral(" 门专题 · 共 ");
  t.cardMiddle = QStringLiteral(" 门病变 · 共 ");
  t.chipSelectAll = QStringLiteral("全选本类");
  t.chipClear = QStringLiteral("取消本类");
  t.noQuestionsMessage = QStringLiteral("请至少勾选一个心电专题进行学习");
  t.singleTopicFallbackTitle = QStringLiteral("心电图精选");
  return t;
}

CatalogTexts atlasTexts() {
  CatalogTexts t;
  t.bankTitle = QStringLiteral("影像图谱");
  t.figureOneUnit = QStringLiteral(" 大系统");
  t.figureOneLabel = QStringLiteral("系统大类");
  t.figureTwoLabel = QStringLiteral("疾病专题");
  t.figureTwoUnit = QStringLiteral(" 门病变");
  t.disclaimer = QStringLiteral("免责声明：本图集影像病例及解析仅供医学专业教学与阅片自测训练，不可作为临床诊断依据。");
  t.searchHint = QStringLiteral("搜索疾病、征象或病理分类 (如: 肺炎、胶质瘤)...");
  t.toolbarMiddle = QStringLiteral(" 门疾病 · 共 ");
  t.cardMiddle = QStringLiteral(" 门疾病 · 共 ");
  t.chipSelectAll = QStringLiteral("全选本类");
  t.chipClear = QStringLiteral("取消本类");
  t.noQuestionsMessage = QStringLiteral("请至少勾选一个疾病专题进行学习");
  t.singleTopicFallbackTitle = QStringLiteral("医学影像精选");
  return t;
}

CatalogTexts pathologyTexts() {
  CatalogTexts t;
  t.bankTitle = QStringLiteral("病理图谱");
  t.figureOneUnit = QStringLiteral(" 大篇章");
  t.figureOneLabel = QStringLiteral("病理篇章");
  t.figureTwoLabel = QStringLiteral("疾病专题");
  t.figureTwoUnit = QStringLiteral(" 门病理");
  t.disclaimer =
      QStringLiteral("免责声明：本图谱镜下切片与标本及解析仅供医学专业教学与病理自测训练，不可作为临床病理诊断依据。");
  t.searchHint = QStringLiteral("搜索疾病、镜下征象或分类 (如: 腺癌、肉芽肿、结核)...");
  t.toolbarMiddle = QStringLiteral(" 门专题 · 共 ");
  t.cardMiddle = QStringLiteral(" 门专题 · 共 ");
  t.chipSelectAll = QStringLiteral("全选本篇");
  t.chipClear = QStringLiteral("取消本篇");
  t.noQuestionsMessage = QStringLiteral("请至少勾选一个病理专题进行学习");
  t.singleTopicFallbackTitle = QStringLiteral("病理切片精选");
  return t;
}

QStringList idsOf(const std::vector<QString>& ids) { return QStringList(ids.begin(), ids.end()); }

// fromJson takes every word but "quiz" as Browse, so a word renamed here must change there too.
const char* modeName(StudyMode m) { return m == StudyMode::Quiz ? "quiz" : "browse"; }

}  // namespace

// The tables are function statics, built on the first call and alive until the program ends, so
// callers may keep the reference. A kind that is neither Ecg nor Atlas gets the pathology texts.
const CatalogTexts& catalogTexts(BankKind kind) {
  static const CatalogTexts ecg = ecgTexts();
  static const CatalogTexts atlas = atlasTexts();
  static const CatalogTexts pathology = pathologyTexts();
  return kind == BankKind::Ecg ? ecg : kind == BankKind::Atlas ? atlas : pathology;
}

Json PlayerRequest::toJson() const {
  Json ids = Json::array();
  for (const QString& id : questionIds) ids.push_back(base::toStd(id));
  return Json{{"bank", base::toStd(traitsOf(kind).word)},
              {"title", base::toStd(title)},
              {"questionIds", std::move(ids)},
              {"initialIndex", initialIndex},
              {"initialMode", modeName(initialMode)},
              {"studyOnly", studyOnly},
              {"keepsBankPosition", scope == ProgressScope::BankPosition}};
}

// An unknown bank word leaves the default Ecg, and a missing or non-array questionIds leaves the
// list empty.
PlayerRequest PlayerRequest::fromJson(const Json& json) {
  PlayerRequest r;
  const QString bank = base::jsonString(json, "bank");
  for (BankKind k : kAllBanks)
    if (traitsOf(k).word == bank) r.kind = k;
  r.title = base::jsonString(json, "title");
  if (auto it = json.find("questionIds"); it != json.end() && it->is_array())
    for (const Json& id : *it) r.questionIds << base::jsonValueText(id);
  r.initialIndex = base::jsonInt(json, "initialIndex");
  r.initialMode = base::jsonString(json, "initialMode") == QLatin1String("quiz") ? StudyMode::Quiz : StudyMode::Browse;
  r.studyOnly = base::jsonBool(json, "studyOnly");
  r.scope = base::jsonBool(json, "keepsBankPosition") ? ProgressScope::BankPosition : ProgressScope::ThisListOnly;
  return r;
}

std::vector<BankCategory> visibleSystems(const std::vector<BankCategory>& systems, const QString& query) {
  std::vector<BankCategory> out;
  // Trimming only decides whether there is a query; matching below uses the text as typed. Two
  // blanks show everything, while "肺炎 " finds only names that hold the trailing space.
  const bool all = query.trimmed().isEmpty();
  for (const BankCategory& s : systems) {
    if (all) {
      if (!s.topics.empty()) out.push_back(s);
      continue;
    }
    // A filtered system is a new object with the matching topics alone, so toggleShown, given it,
    // acts only on what is shown.
    BankCategory shown;
    shown.kind = s.kind;
    shown.systemKey = s.systemKey;
    shown.systemDisplayName = s.systemDisplayName;
    for (const BankTopic& t : s.topics)
      if (t.displayName.contains(query) || t.rawName.contains(query)) shown.topics.push_back(t);
    if (!shown.topics.empty()) out.push_back(std::move(shown));
  }
  return out;
}

void CatalogSelection::setTicked(const QString& topicId, bool on) {
  // ticked_ answers membership and order_ keeps the ids in the order they were ticked; both must
  // hold the same ids. Leaving early on no change keeps a second tick from adding the id to order_
  // twice, which would inflate tickedCount and survive a single removeOne.
  if (on == ticked_.contains(topicId)) return;
  if (on) {
    ticked_.insert(topicId);
    order_ << topicId;
  } else {
    ticked_.remove(topicId);
    order_.removeOne(topicId);
  }
}

bool CatalogSelection::allShownTicked(const BankCategory& shown, const CatalogSelection& s) {
  for (const BankTopic& t : shown.topics)
    if (!s.isTicked(t.topicId)) return false;
  // A card without topics counts as not all ticked, although the loop found nothing against it.
  return !shown.topics.empty();
}

void CatalogSelection::toggleShown(const BankCategory& shown) {
  // Decided once before the loop, since setTicked changes the very state allShownTicked reads.
  // With three topics shown and two ticked, clear is false and the third joins; the next press
  // finds all three ticked and removes them. Ticked topics hidden by a search keep their ticks.
  const bool clear = allShownTicked(shown, *this);
  for (const BankTopic& t : shown.topics) setTicked(t.topicId, !clear);
}

qint64 CatalogSelection::topicCount() const {
  qint64 n = 0;
  for (const BankCategory& s : systems_) n += qint64(s.topics.size());
  return n;
}

// Compares counts and not ids, so it relies on ticked ids being topics of the current systems and
// on ids being distinct across the catalog. The first test keeps an empty catalog from counting as
// fully ticked, since 0 equals 0.
bool CatalogSelection::allTicked() const { return topicCount() > 0 && tickedCount() == topicCount(); }

void CatalogSelection::toggleAll() {
  if (allTicked()) {
    ticked_.clear();
    order_.clear();
    return;
  }
  for (const BankCategory& s : systems_)
    for (const BankTopic& t : s.topics) setTicked(t.topicId, true);
}

qint64 CatalogSelection::tickedQuestionCount() const {
  qint64 n = 0;
  for (const BankCategory& s : systems_)
    for (const BankTopic& t : s.topics)
      if (isTicked(t.topicId)) n += t.questionCount;
  return n;
}

qint64 CatalogSelection::totalQuestions() const {
  qint64 n = 0;
  for (const BankCategory& s : systems_) n += s.totalQuestions();
  return n;
}

qint64 CatalogSelection::figureOne() const { return qint64(systems_.size()); }

QString CatalogSelection::figureOneText() const { return QString::number(figureOne()) + catalogTexts(kind_).figureOneUnit; }

qint64 CatalogSelection::figureTwo() const {
  return topicCount();
}

qint64 CatalogSelection::figureThree() const { return totalQuestions(); }

std::optional<PlayerRequest> CatalogSelection::start(StudyMode mode,
                                                     const std::function<void(std::vector<QString>&)>& shuffle) const {
  std::vector<QString> ids;
  // Walks the catalog and not order_, so before any shuffle the questions stand in catalog order,
  // whatever order the topics were ticked in.
  for (const BankCategory& s : systems_)
    for (const BankTopic& t : s.topics)
      if (isTicked(t.topicId))
        for (const BankQuestion& q : t.questions) ids.push_back(q.id);
  if (shuffle) shuffle(ids);
  if (ids.empty()) return std::nullopt;
  PlayerRequest r;
  r.kind = kind_;
  // With one tick, order_.front() is that topic's id; the found flag keeps the first match of the
  // nested loops.
  if (tickedCount() == 1) {
    r.title = catalogTexts(kind_).singleTopicFallbackTitle;
    bool found = false;
    for (const BankCategory& s : systems_)
      for (const BankTopic& t : s.topics)
        if (!found && t.topicId == order_.front()) {
          r.title = t.displayName;
          found = true;
        }
  } else {
    // Two ECG topics with five questions between them give "心电图谱 (2专题·5切片)"; the second number
    // counts the ids gathered, not the declared questionCount.
    r.title = QStringLiteral("%1 (%2专题·%3切片)").arg(catalogTexts(kind_).bankTitle).arg(tickedCount()).arg(ids.size());
  }
  r.questionIds = idsOf(ids);
  r.initialMode = mode;
  r.studyOnly = mode == StudyMode::Browse;
  r.scope = ProgressScope::BankPosition;
  return r;
}

// Starts from the topic passed in and ignores the ticks. Its scope is ThisListOnly, where start()
// asks for BankPosition.
std::optional<PlayerRequest> CatalogSelection::oneTopic(const BankTopic& topic, StudyMode mode,
                                                        const std::function<void(std::vector<QString>&)>& shuffle) const {
  std::vector<QString> ids;
  for (const BankQuestion& q : topic.questions) ids.push_back(q.id);
  if (shuffle) shuffle(ids);
  if (ids.empty()) return std::nullopt;
  PlayerRequest r;
  r.kind = kind_;
  r.title = topic.displayName;
  r.questionIds = idsOf(ids);
  r.initialMode = mode;
  r.studyOnly = mode == StudyMode::Browse;
  r.scope = ProgressScope::ThisListOnly;
  return r;
}

std::optional<PlayerRequest> favoritesRequest(BankKind kind, const std::vector<BankQuestion>& favorites, StudyMode mode) {
  if (favorites.empty()) return std::nullopt;
  PlayerRequest r;
  r.kind = kind;
  r.title = traitsOf(kind).favoritesTitle;
  for (const BankQuestion& q : favorites) r.questionIds << q.id;
  r.initialMode = mode;
  r.studyOnly = mode == StudyMode::Browse;
  r.scope = ProgressScope::ThisListOnly;
  return r;
}

std::optional<PlayerRequest> resumeRequest(BankKind kind, const std::optional<BankProgress>& progress,
                                           const std::vector<BankQuestion>& resolved) {
  if (!progress || resolved.empty()) return std::nullopt;
  PlayerRequest r;
  r.kind = kind;
  r.title = progress->title;
  for (const BankQuestion& q : resolved) r.questionIds << q.id;
  r.initialIndex = progress->currentIndex;
  // Saved modes fall three ways: "quiz" gives Quiz, "study" gives Browse with studyOnly set, and
  // any other text gives Browse with studyOnly off.
  r.initialMode = progress->mode == QLatin1String("quiz") ? StudyMode::Quiz : StudyMode::Browse;
  r.studyOnly = progress->mode == QLatin1String("study");
  r.scope = ProgressScope::BankPosition;
  return r;
}

// currentIndex counts from zero, hence the + 1: index 2 of 30 ids shows as 3 / 30. The total is
// that of the saved list, not of the questions that can still be resolved.
QString resumeProgressText(const BankProgress& progress) {
  return QStringLiteral("进度：切片 %1 / %2 · %3")
      .arg(progress.currentIndex + 1)
      .arg(progress.questionIds.size())
      .arg(progress.mode == QLatin1String("study") ? QStringLiteral("学习模式") : QStringLiteral("练习模式"));
}

// A throwaway selection with no ticks does the counting. When no catalog loads, its systems stay
// empty and the line shows zeros.
QString toolboxLine(BankKind kind, BankService& service) {
  CatalogSelection counted(kind);
  if (const auto catalog = service.loadCatalog()) counted.setSystems(catalog->systems);
  return counted.figureOneText() + QStringLiteral(" · %1 病种 · %2 切片").arg(counted.figureTwo()).arg(counted.figureThree());
}

QString cacheLine(BankKind kind, size_t pictures) {
  switch (kind) {
    case BankKind::Ecg: return QStringLiteral("心电图谱 %1 张合成心电图的离线副本").arg(pictures);
    case BankKind::Atlas: return QStringLiteral("影像图谱 %1 张教学示意图的离线副本").arg(pictures);
    case BankKind::Pathology: return QStringLiteral("病理图谱 %1 张教学示意图的离线副本").arg(pictures);
  }
  return {};
}

}  // namespace hz::banks
