#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hz::neurolab {

enum class LocalizerDifficulty { basic, intermediate, advanced };

struct NeuroLocalizerQuestion {
  QString id;
  QString title;
  LocalizerDifficulty difficulty = LocalizerDifficulty::basic;
  QString history;
  QStringList keySigns;
  QStringList negativeFindings;
  QString expectedSystem;
  QString expectedLevel;
  QString answerSide;
  QString answerSiteId;
  QString answerSiteName;
  QString explanation;
  QStringList principles;
};

// The six built-in cases in display order.
const std::vector<NeuroLocalizerQuestion>& localizerCases();

// Right when the side matches by substring either way and the site id is the answer's. An empty
// side (or a case without a side) matches nothing: a blank answer is never right.
bool validateQuizAnswer(const NeuroLocalizerQuestion& question, const QString& side, const QString& siteId);

// Whether the case shows the patient's visual fields.
bool caseShowsVisualFields(const NeuroLocalizerQuestion& question);

// The decision tree: four steps, each a header, a sub-header and buttons (label, stored value).
struct LocalizerChoice {
  QString label;
  QString value;
};
struct LocalizerStep {
  QString header;
  QString subHeader;
  std::vector<LocalizerChoice> choices;
};
const std::vector<LocalizerStep>& localizerSteps();
// The tree for these cases: the fourth step offers, after its own structures, every other site
// one of the cases answers with (in the simulator's order).
std::vector<LocalizerStep> localizerStepsFor(const std::vector<NeuroLocalizerQuestion>& cases);

// The localizer tab's state without its widgets, over the built-in cases or a longer list.
class LocalizerSession {
 public:
  explicit LocalizerSession(std::vector<NeuroLocalizerQuestion> cases = localizerCases());
  const std::vector<NeuroLocalizerQuestion>& cases() const { return cases_; }
  int caseIndex() const { return index_; }
  int caseCount() const { return static_cast<int>(cases_.size()); }
  const NeuroLocalizerQuestion& currentCase() const { return cases_[static_cast<size_t>(index_)]; }
  QString headerText() const;

  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < caseCount(); }
  void goBack();
  void goForward();

  // Stores a step's value (0-based step); ignored once submitted.
  void choose(int step, const QString& value);
  std::optional<QString> choice(int step) const;
  bool canSubmit() const;
  // Grades the answer and locks the tree; the verdict, or nothing when not all steps are chosen
  // or the case is already submitted.
  std::optional<bool> submit();
  bool submitted() const { return submitted_; }
  bool lastResultRight() const { return lastRight_; }
  void reset();
  // "标准定位结论：" + side + " " + site name.
  QString conclusionText() const;

 private:
  std::vector<NeuroLocalizerQuestion> cases_;
  int index_ = 0;
  std::optional<QString> choices_[4];
  bool submitted_ = false;
  bool lastRight_ = false;
};

}  // namespace hz::neurolab
