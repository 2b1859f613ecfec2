#pragma once

#include <QString>
#include <QStringList>

namespace hz::neurolab {

// Declaration order is the index the rules use; left and right are the patient's sides, and
// every simulated pathology lies on the patient's left.
enum class LightSourceState { none, leftEye, rightEye };
enum class PupilPathologyMode { normal, leftAfferentDefect, leftRAPD, leftEfferentDefect, leftHorner, argyllRobertson };
enum class GazeDirection { center, up, down, left, right, upLeft, upRight, downLeft, downRight };
enum class OcularPalsyMode { normal, leftCN6Palsy, leftCN3Palsy, leftCN4Palsy };

struct PupilEyeState {
  double diameterMm = 0;
  bool isConstricted = false;
  bool hasPtosis = false;
  double ptosisLevel = 0;
  bool operator==(const PupilEyeState&) const = default;
};

struct PupilReflexEvaluation {
  PupilEyeState leftEye;
  PupilEyeState rightEye;
  QString title;
  QString directReflex;
  QString consensualReflex;
  QString afferentPath;
  QString efferentPath;
  QString mechanism;
  QString clinicalNote;
  bool operator==(const PupilReflexEvaluation&) const = default;
};

// Iris position on the unit gaze square: dx > 0 towards the patient's LEFT, dy > 0 down.
struct EyeGazeOffset {
  double dx = 0;
  double dy = 0;
  bool hasPtosis = false;
  double ptosisLevel = 0;
  bool operator==(const EyeGazeOffset&) const = default;
};

struct OcularMotilityEvaluation {
  EyeGazeOffset leftEye;
  EyeGazeOffset rightEye;
  bool hasDiplopia = false;
  QString diplopiaText;
  QString headPosture;
  QString affectedMuscle;
  QString mechanism;
};

PupilReflexEvaluation evaluatePupilReflex(LightSourceState light, PupilPathologyMode mode);
OcularMotilityEvaluation evaluateOcularMotility(OcularPalsyMode palsy, GazeDirection gaze);

}  // namespace hz::neurolab
