/*
 * Declares the lab's four tab widgets, each keeping its selection or session as plain members
 * beside raw pointers to the widgets that show it. The lesion simulator and the pathway lab store
 * ids or an index next to the results belonging to them, while the localizer and the clinical
 * simulator work on a session object and a guarded pointer to the service. The methods that change
 * state return nothing, so a caller reads the outcome through the const getters. Widget pointers
 * start as null and the getters hand them out unchecked.
 */
#pragma once

#include "neurolab/core/clinical.h"
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/localizer.h"
#include "neurolab/core/pathways.h"
#include "neurolab/ui/views.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace hz::neurolab {
// A forward declaration is enough for the pointers here, but a source that stores a service in the
// QPointer needs the full class, because QPointer has to see that it is a QObject.
class NeuroLabService;
}

namespace hz::neurolab::ui {

class BinocularFieldView;
class BodyMapView;
class ChoiceChip;
class PathwayFlowView;
class SectionBox;

// One lesion preset of the simulator.
struct LesionPreset {
  QString id;
  QString title;
  QString subtitle;
  QString category;
  bool isBilateral = false;
};
// The list is handed out by const reference, so callers share it and cannot change it.
const std::vector<LesionPreset>& lesionPresets();
struct LesionCategory {
  QString id;
  QString label;
};
const std::vector<LesionCategory>& lesionCategories();

// The lesion simulator: a preset and a side in, the body map and the details out.
class LesionSimulatorTab : public QWidget {
  Q_OBJECT
 public:
  explicit LesionSimulatorTab(QWidget* parent = nullptr);
  void selectCategory(const QString& id);
  void selectPreset(const QString& id);
  void selectSide(const QString& side);
  // These getters refer to the tab's own members, so a caller that wants to compare before and
  // after a selection must take a copy first.
  const QString& selectedSiteId() const { return siteId_; }
  const QString& selectedSide() const { return side_; }
  const QString& selectedCategory() const { return category_; }
  const LesionSimulationResult& result() const { return result_; }
  BodyMapView* bodyMap() const { return body_; }
  // The preset chips shown now, in order, and the titles of the detail sections.
  QStringList shownPresetIds() const;
  QStringList sectionTitles() const;
  QString badgeText() const;
  bool bilateralNoteShown() const;
  bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void recalculate();
  void rebuildChips();
  void rebuildDetails();
  void placeCards();
  // The starting selection is a bare string that the compiler cannot check against the presets, so
  // renaming that preset's id means changing it here too.
  QString siteId_ = QStringLiteral("medulla_lateral_wallenberg");
  QString side_ = QStringLiteral("left");
  QString category_ = QStringLiteral("all");
  LesionSimulationResult result_;
  QBoxLayout* categoryRow_ = nullptr;
  QBoxLayout* presetRow_ = nullptr;
  // These vectors own nothing. When clearLayout empties a row, its chips are deleted soon after,
  // so the matching vector has to be cleared along with it or it keeps dangling pointers.
  std::vector<ChoiceChip*> categoryChips_;
  std::vector<ChoiceChip*> presetChips_;
  ChoiceChip* leftSide_ = nullptr;
  ChoiceChip* rightSide_ = nullptr;
  QLabel* bilateralNote_ = nullptr;
  QLabel* badge_ = nullptr;
  BodyMapView* body_ = nullptr;
  QWidget* bodyCard_ = nullptr;
  QWidget* detailsCard_ = nullptr;
  QVBoxLayout* details_ = nullptr;
  // Held as QBoxLayout, which can switch between row and column in place without moving the cards
  // to a new layout.
  QBoxLayout* cards_ = nullptr;
  bool sideBySide_ = false;
};

// The pathway lab: a pathway's flow with its impulse; cutting a segment shows where
// conduction stops, the signs of the lesion and, for the visual pathway, the fields.
class PathwayLabTab : public QWidget {
  Q_OBJECT
 public:
  explicit PathwayLabTab(QWidget* parent = nullptr);
  void selectCategory(const QString& id);
  void switchPathway(int index);
  void toggleLesion(int level);
  void restore();
  int selectedPathway() const { return pathway_; }
  const QString& selectedCategory() const { return category_; }
  // An empty optional stands for no lesion, which leaves 0 free to be an ordinary level.
  std::optional<int> lesionLevel() const { return lesion_; }
  const std::optional<LesionSimulationResult>& lesionResult() const { return lesionResult_; }
  const std::optional<VisualFieldDefectResult>& visualResult() const { return visual_; }
  PathwayFlowView* flow() const { return flow_; }
  BinocularFieldView* fields() const { return fields_; }
  QString resultText() const;
  QStringList shownPathwayIds() const;
  static bool matchesCategory(const NeuroPathway& p, const QString& categoryId);
  bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  QBoxLayout* sections_ = nullptr;
  bool sideBySide_ = false;
  // This is an index, whereas shownPathwayIds() reports ids; the two must not be mixed.
  int pathway_ = 0;
  QString category_ = QStringLiteral("all");
  std::optional<int> lesion_;
  std::optional<LesionSimulationResult> lesionResult_;
  std::optional<VisualFieldDefectResult> visual_;
  std::vector<ChoiceChip*> categoryChips_;
  std::vector<ChoiceChip*> pathwayChips_;
  QLabel* flowTitle_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* restore_ = nullptr;
  PathwayFlowView* flow_ = nullptr;
  BinocularFieldView* fields_ = nullptr;
  QVBoxLayout* segments_ = nullptr;
  QLabel* result_ = nullptr;
};

// The localizer: the built-in cases and those of the pack, a four-step decision tree, the
// verdict and its reasoning.
class LocalizerTab : public QWidget {
  Q_OBJECT
 public:
  explicit LocalizerTab(NeuroLabService* service, QWidget* parent = nullptr);
  // Writing through this reference runs no code of the tab by itself, so the widgets go on showing
  // the earlier state until something refreshes them.
  LocalizerSession& session() { return session_; }
  void choose(int step, const QString& value);
  void submit();
  void reset();
  void goBack();
  void goForward();
  QString headerText() const;
  QString verdictText() const;
  bool fieldsShown() const;
  bool submitEnabled() const;
  BinocularFieldView* fields() const { return fields_; }

 private:
  void rebuild();
  // Not owned. The pointer turns null by itself when the service is destroyed, so test it before
  // use.
  QPointer<NeuroLabService> service_;
  LocalizerSession session_;
  std::vector<LocalizerStep> steps_;
  StepHead head_;
  QLabel* caseTitle_ = nullptr;
  QLabel* history_ = nullptr;
  QLabel* signs_ = nullptr;
  BinocularFieldView* fields_ = nullptr;
  std::vector<std::vector<ChoiceChip*>> stepChips_;
  QPushButton* submit_ = nullptr;
  QWidget* verdict_ = nullptr;
  QLabel* verdictTitle_ = nullptr;
  QLabel* verdictBody_ = nullptr;
};

// The clinical simulator: the built-in case and those of the pack, one at a time; examinations
// revealed one by one, then the review.
class ClinicalSimulatorTab : public QWidget {
  Q_OBJECT
 public:
  explicit ClinicalSimulatorTab(NeuroLabService* service, QWidget* parent = nullptr);
  ClinicalSession& session() { return session_; }
  void reveal(const QString& examId);
  void submit();
  void reset();
  // Another case, with nothing examined yet.
  void goBack();
  void goForward();
  int caseCount() const { return static_cast<int>(cases_.size()); }
  QString headerText() const;
  QString counterText() const;
  QStringList recordTexts() const;
  bool reviewShown() const;
  bool submitEnabled() const;

 private:
  void rebuild();
  void showCase(int index);
  QPointer<NeuroLabService> service_;
  std::vector<ClinicalCase> cases_;
  // A position in cases_, valid from 0 to caseCount() - 1; with no cases even 0 is out of range.
  int index_ = 0;
  ClinicalSession session_;
  StepHead head_;
  QLabel* title_ = nullptr;
  QLabel* patient_ = nullptr;
  QLabel* complaint_ = nullptr;
  QLabel* history_ = nullptr;
  QLabel* counter_ = nullptr;
  std::vector<ChoiceChip*> examChips_;
  QWidget* recordsHead_ = nullptr;
  QVBoxLayout* records_ = nullptr;
  QPushButton* submit_ = nullptr;
  SectionBox* review_ = nullptr;
};

}  // namespace hz::neurolab::ui
