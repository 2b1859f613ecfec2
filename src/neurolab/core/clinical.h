#pragma once

#include <QString>

#include <vector>

namespace hz::neurolab {

enum class NeuroExamCategory {
  motorPower, muscleTone, deepReflexes, pathologicalReflex, painAndTemperature, proprioception, cranialNerves, cerebellarCoordination
};

struct NeuroExamItem {
  QString id;
  QString name;
  NeuroExamCategory category = NeuroExamCategory::motorPower;
  QString iconName;
  QString normalFinding;
};

struct CaseExamFinding {
  QString examId;
  QString name;
  QString finding;
  bool abnormal = false;
  bool keyClue = false;
  QString reasoning;
};

struct ClinicalCase {
  QString id;
  QString title;
  QString patientInfo;
  QString chiefComplaint;
  QString presentHistory;
  std::vector<CaseExamFinding> findings;  // insertion order; an exam without one is normal
  QString localization;
  QString diagnosis;
  QString explanation;

  const CaseExamFinding* findingFor(const QString& examId) const;
};

// The eight examinations in chip order.
const std::vector<NeuroExamItem>& examItems();
const NeuroExamItem* findExamItem(const QString& id);
const std::vector<ClinicalCase>& clinicalCases();

// The clinical simulator's state without its widgets.
class ClinicalSession {
 public:
  explicit ClinicalSession(const ClinicalCase& c) : case_(&c) {}
  const ClinicalCase& currentCase() const { return *case_; }

  // Adds the exam when not done yet; true when it was new.
  bool reveal(const QString& examId);
  const std::vector<QString>& revealed() const { return revealed_; }
  bool isRevealed(const QString& examId) const;
  // "已查体: n/8".
  QString counterText() const;

  bool canSubmit() const { return !submitted_ && !revealed_.empty(); }
  // True when this call submitted the case.
  bool submit();
  bool submitted() const { return submitted_; }
  void reset();

  // Whether a done exam shows as abnormal (red) rather than normal (green).
  bool showsAbnormal(const QString& examId) const;

 private:
  const ClinicalCase* case_;
  std::vector<QString> revealed_;
  bool submitted_ = false;
};

}  // namespace hz::neurolab
