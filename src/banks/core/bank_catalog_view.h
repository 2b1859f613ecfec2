#pragma once

// What a bank's catalog page shows and starts, without widgets: the search over topics, the
// ticked topics and their counts, the figures, and the player requests of each way of
// starting (the ticked topics, one topic, the favourites, the resume point).
#include "banks/core/bank_records.h"
#include "banks/core/bank_service.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace hz::banks {

// The texts of a bank's catalog page.
struct CatalogTexts {
  QString bankTitle;
  // The figures are counted from the catalog as loaded: its chapters, topics and pictures.
  QString figureOneUnit, figureOneLabel, figureTwoLabel, figureTwoUnit;
  QString disclaimer, searchHint, toolbarMiddle, cardMiddle, chipSelectAll, chipClear, noQuestionsMessage,
      singleTopicFallbackTitle;
};
const CatalogTexts& catalogTexts(BankKind kind);

// What a player page is opened with; also its page arguments.
struct PlayerRequest {
  BankKind kind = BankKind::Ecg;
  QString title;
  QStringList questionIds;
  qint64 initialIndex = 0;
  StudyMode initialMode = StudyMode::Browse;
  bool studyOnly = false;
  ProgressScope scope = ProgressScope::BankPosition;
  base::Json toJson() const;
  static PlayerRequest fromJson(const base::Json& json);
  friend bool operator==(const PlayerRequest&, const PlayerRequest&) = default;
};

// Topics whose display name, or failing that raw name, holds the query (as typed); all of
// them when the trimmed query is empty. Systems left without topics are dropped.
std::vector<BankCategory> visibleSystems(const std::vector<BankCategory>& systems, const QString& query);

class CatalogSelection {
 public:
  explicit CatalogSelection(BankKind kind) : kind_(kind) {}
  void setSystems(std::vector<BankCategory> systems) { systems_ = std::move(systems); }
  const std::vector<BankCategory>& systems() const { return systems_; }

  bool isTicked(const QString& topicId) const { return ticked_.contains(topicId); }
  void setTicked(const QString& topicId, bool on);
  void flip(const QString& topicId) { setTicked(topicId, !isTicked(topicId)); }
  // The chip of a card over the topics it shows: all ticked → none; otherwise all.
  void toggleShown(const BankCategory& shown);
  static bool allShownTicked(const BankCategory& shown, const CatalogSelection& s);
  // The toolbar's button: every topic of the catalog, or none.
  bool allTicked() const;
  void toggleAll();

  int tickedCount() const { return int(order_.size()); }
  qint64 tickedQuestionCount() const;  // the declared counts of the ticked topics
  qint64 topicCount() const;
  qint64 totalQuestions() const;
  qint64 figureOne() const;    // chapters (systems)
  qint64 figureTwo() const;    // topics
  qint64 figureThree() const;  // pictures
  QString figureOneText() const;  // "6 大章节"

  // The player over the ticked topics (catalog order); none when they hold no question.
  // `shuffle` reorders the list when given.
  std::optional<PlayerRequest> start(StudyMode mode, const std::function<void(std::vector<QString>&)>& shuffle) const;
  std::optional<PlayerRequest> oneTopic(const BankTopic& topic, StudyMode mode,
                                        const std::function<void(std::vector<QString>&)>& shuffle) const;

 private:
  BankKind kind_;
  std::vector<BankCategory> systems_;
  QSet<QString> ticked_;
  QStringList order_;
};

// The favourites in their order (never shuffled); none when there are none.
std::optional<PlayerRequest> favoritesRequest(BankKind kind, const std::vector<BankQuestion>& favorites, StudyMode mode);
// The resume point; none without one or when none of its questions remains.
std::optional<PlayerRequest> resumeRequest(BankKind kind, const std::optional<BankProgress>& progress,
                                           const std::vector<BankQuestion>& resolved);
// "进度：切片 3 / 30 · 练习模式"
QString resumeProgressText(const BankProgress& progress);

// The bank's toolbox card line, counted from its catalog with the user's own items:
// "6 大章节 · 46 病种 · 92 切片".
QString toolboxLine(BankKind kind, BankService& service);
// What the bank's picture cache holds: "心电图谱 92 张合成心电图的离线副本".
QString cacheLine(BankKind kind, size_t pictures);

}  // namespace hz::banks
