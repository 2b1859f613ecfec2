#pragma once

#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/pathways.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace hz::neurolab::ui {

// The body map: the eight regions of a front-facing figure, the patient's left on the
// viewer's left, each filled with the colours of the sets that hold it.
struct BodyMapInput {
  RegionSet motorRegions;
  RegionSet painTemperatureRegions;
  RegionSet deepSensationRegions;
  RegionSet crudeTouchRegions;
  RegionSet fineTouchRegions;
  bool isDark = false;
  bool operator==(const BodyMapInput&) const = default;
};
namespace body_colors {
inline const QColor kMotor{0xF9, 0x73, 0x16};
inline const QColor kPainTemperature{0x8B, 0x5C, 0xF6};
inline const QColor kDeep{0x02, 0x84, 0xC7};
inline const QColor kCrudeTouch{0x0D, 0x94, 0x88};
inline const QColor kFineTouch{0x3B, 0x82, 0xF6};
}  // namespace body_colors
// The colours a region takes, in the order motor, crude touch, fine touch, pain, deep.
std::vector<QColor> regionColors(const BodyMapInput& in, BodyRegion region);
// Where each region is drawn on a canvas of `size` (the face halves within the head's square).
struct BodyMapGeometry {
  QRectF head;
  QRectF regions[8];
};
BodyMapGeometry bodyMapGeometry(QSizeF size);
void paintBodyMap(QPainter& p, QSizeF size, const BodyMapInput& in);
// Where the figure says which half is the patient's left and which his right.
struct BodyMapSideMark {
  QRectF box;
  QString text;
};
std::vector<BodyMapSideMark> bodyMapSideMarks(QSizeF size);

// The flow diagram of one pathway.
struct FlowInput {
  const NeuroPathway* pathway = nullptr;
  double progress = 0;
  std::optional<int> lesionLevel;
  bool isDark = false;
};
namespace flow_colors {
inline const QColor kUncrossed{0x3B, 0x82, 0xF6};
inline const QColor kCrossed{0xEC, 0x48, 0x99};
inline const QColor kCut{0xF4, 0x43, 0x36};
}  // namespace flow_colors
// Whether the fibres have crossed after each segment (a crossing station flips the state).
std::vector<bool> flowCrossedStates(const NeuroPathway& pathway);
std::vector<QPointF> flowNodePositions(const NeuroPathway& pathway, QSizeF size);
// A segment's label: without a leading number and without its bracketed gloss.
QString flowLabelText(const QString& segmentName);
// The label the diagram shows for a segment (in the binocular visual drawing with its side).
QString flowNodeLabel(const NeuroPathway& pathway, size_t index);
// Where the impulse is (nullopt when hidden by the cut or there is no line to run on).
std::optional<QPointF> flowImpulseCentre(const FlowInput& in, QSizeF size);
// Everything but the impulse is the still layer; the impulse is drawn between its lines and nodes.
void paintFlowLines(QPainter& p, QSizeF size, const FlowInput& in);
void paintFlowImpulse(QPainter& p, QSizeF size, const FlowInput& in);
void paintFlowNodes(QPainter& p, QSizeF size, const FlowInput& in);
void paintPathwayFlow(QPainter& p, QSizeF size, const FlowInput& in);

// The eye seen from the front: for the pupil light reflex, and for the gaze.
struct PupilEyeInput {
  double diameterMm = 3.5;
  bool isLit = false;
  bool hasPtosis = false;
  double ptosisLevel = 0;
  bool isDark = false;
  bool operator==(const PupilEyeInput&) const = default;
};
struct GazeEyeInput {
  double dx = 0;
  double dy = 0;
  bool hasPtosis = false;
  double ptosisLevel = 0;
  bool isDark = false;
  bool operator==(const GazeEyeInput&) const = default;
};
// The pupil's drawn radius: the iris stands for 5.5 mm, and no pupil is drawn under 6.
double pupilRadius(QSizeF size, double diameterMm);
// Where the iris centre of a gazing eye is drawn, in the frame the eyes stand in (the
// patient's own: his left eye and his left on the screen's left).
QPointF gazeIrisCentre(QSizeF size, double dx, double dy);
void paintPupilEye(QPainter& p, QSizeF size, const PupilEyeInput& in);
void paintGazeEye(QPainter& p, QSizeF size, const GazeEyeInput& in);

// One eye's perimetry chart.
void paintEyeField(QPainter& p, QSizeF size, const SingleEyeField& field, bool isLeftEye, bool isDark);

}  // namespace hz::neurolab::ui
