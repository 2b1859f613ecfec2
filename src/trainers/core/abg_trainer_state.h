#pragma once

// The blood-gas trainer page's state without its widgets: the cases shown, the category tab,
// the position, answering and the reveal rule, the two modes, the report's display
// settings and the AI mentor's conversations. The shown list, the position, the pick, the
// reveal and the graded answers are the practice frame's run, with the bank as its records.
// The page draws it and forwards taps.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "practice/core/practice_run.h"
#include "trainers/core/abg_records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::trainers {

class AbgTrainingService;

struct AbgCategory {
  QString id;
  QString label;
  QString color;  // #RRGGBB; empty for "all"
};
const std::vector<AbgCategory>& abgCategories();
// The category a case is labelled and coloured as ("acid_base" for unknown ids).
const AbgCategory& abgCategoryOf(const QString& categoryId);

struct MentorMessage {
  QString role;  // "user" or "assistant"
  QString content;
};

class AbgTrainerState {
 public:
  // `givenCases` empty: the whole bank.
  AbgTrainerState(AbgTrainingService& service, std::vector<AbgQuestion> givenCases, AbgStudyMode mode);
  ~AbgTrainerState();

  // Loads the cases and shows the saved position of the list. An empty bank is not installed
  // without asking: the state then offers the install (installOffered).
  void load();
  // The learner asked for the pack: installs it and loads again.
  base::Task<> installAndLoad();

  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorMessage() const { return error_; }
  bool installOffered() const { return installOffered_; }

  const std::vector<AbgQuestion>& allCases() const { return all_; }
  const std::vector<AbgQuestion>& visibleCases() const { return visible_; }
  int currentIndex() const { return run_.index(); }
  const AbgQuestion* currentCase() const;
  AbgStudyMode mode() const { return mode_; }
  bool isRevealed() const;
  std::optional<QString> selectedLabel() const;
  const QString& selectedCategory() const { return category_; }
  int countOf(const QString& categoryId) const;

  bool canGoBack() const { return currentIndex() > 0; }
  bool canGoForward() const { return currentIndex() < static_cast<int>(visible_.size()) - 1; }
  // The frame's run under it: the shown list's ids, picks, reveal, graded results.
  const practice::PracticeRun& practice() const { return run_; }
  void goTo(int position);
  void selectCategory(const QString& categoryId);
  // True when the tap answered the case (a recorded answer).
  bool selectOption(const QString& label);
  void setMode(AbgStudyMode mode);
  bool toggleFavorite();
  // Saves the position of the list shown; called after each move, mode tap and at closing.
  void persistProgress();
  QString currentListKey() const;

  bool showReferenceRanges = true;
  bool showAbnormalFlags = true;

  // The AI mentor: one conversation per case; a case waits while any request of it runs, so
  // the send stays disabled until the last reply.
  const std::vector<MentorMessage>& mentorHistory(const QString& caseId) const;
  bool mentorWaiting(const QString& caseId) const { return pending_.value(caseId) > 0; }
  QString& mentorDraft(const QString& caseId) { return drafts_[caseId]; }
  // Adds the question and counts the request; returns the prompt to send.
  QString beginMentorRequest(const AbgQuestion& c, const QString& question);
  // Adds the reply (none: "暂无解答结果") and ends one request.
  void endMentorRequest(const QString& caseId, const std::optional<QString>& reply);
  void failMentorRequest(const QString& caseId, const QString& error);
  static QString mentorPrompt(const AbgQuestion& c, const QString& question);

  static inline const QString kNoBankMessage = QStringLiteral("未找到血气分析题库，请检查网络后重新获取");

 private:
  void applyFilter();
  void applyRevealRule();
  void setRevealed(bool revealed);
  void finishLoad(std::vector<AbgQuestion> cases);
  int savedPositionOfCurrentList() const;

  AbgTrainingService& service_;
  std::vector<AbgQuestion> given_;
  std::vector<AbgQuestion> all_;
  std::vector<AbgQuestion> visible_;
  bool loading_ = true;
  std::optional<QString> error_;
  bool installOffered_ = false;
  AbgStudyMode mode_;
  // Revealed while no case is shown (the run reveals only a shown one).
  bool revealedWithoutCase_ = false;
  std::unique_ptr<practice::PracticeRecords> records_;
  practice::PracticeRun run_;
  base::AsyncScope scope_;
  QString category_ = QStringLiteral("all");
  QHash<QString, std::vector<MentorMessage>> histories_;
  QHash<QString, int> pending_;
  QHash<QString, QString> drafts_;
};

}  // namespace hz::trainers
