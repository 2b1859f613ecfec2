#pragma once

#include <QString>

#include <vector>

namespace hz::neurolab {

// Declaration order is used by the pathway lab's category filter.
enum class PathwayType { motorDescending, sensoryAscending, cranialReflex, visualPathway };

struct PathwaySegment {
  QString id;
  QString name;
  QString structureId;
  int level = 0;
  QString side;  // "left", "right" or "crossing"
  bool crossed = false;
  QString role;
  QString description;
};

struct NeuroPathway {
  QString id;
  QString name;
  QString englishName;
  PathwayType type = PathwayType::motorDescending;
  QString functionText;
  QString origin;
  QString termination;
  QString crossingNote;
  QString clinicalSignificance;
  std::vector<PathwaySegment> segments;
};

// The nine pathways in selection order.
const std::vector<NeuroPathway>& pathways();

// The lesion side a cut segment stands for: "right" for a right station, "left" otherwise.
QString lesionSideOfSegment(const PathwaySegment& segment);

// The blind areas of one eye's field as drawn for the viewer: left of the vertical meridian is
// the left eye's temporal half and the right eye's nasal half.
struct SingleEyeField {
  bool upperLeftBlind = false;
  bool upperRightBlind = false;
  bool lowerLeftBlind = false;
  bool lowerRightBlind = false;
  bool centralBlind = false;
  bool macularSparing = false;
  bool operator==(const SingleEyeField&) const = default;
  bool isNormal() const { return *this == SingleEyeField{}; }
};

struct VisualFieldDefectResult {
  QString id;
  QString site;
  QString defectName;
  QString causes;
  SingleEyeField leftEye;
  SingleEyeField rightEye;
  QString mechanism;
  QString keyPoint;
};

// The eight defects keyed by visual segment id, in key order.
const std::vector<VisualFieldDefectResult>& visualDefects();

// The defect of a cut visual segment or of a visual structure id; monocular blindness when
// nothing matches.
const VisualFieldDefectResult& simulateVisualDefect(const QString& segmentId);

// The defect table describes left-side lesions; the visual chain's stations behind the chiasm
// lie on the right. The defect of cutting one station: its row, mirrored to the right side
// (masks, eyes and the side words of its texts) when the station lies on the right.
VisualFieldDefectResult visualDefectOfSegment(const PathwaySegment& segment);

}  // namespace hz::neurolab
