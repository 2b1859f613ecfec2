#pragma once

#include <QString>
#include <QStringList>

#include <set>

namespace hz::neurolab {

// The body map's regions; Left and Right are the patient's sides. The face stands for the head.
enum class BodyRegion { faceLeft, faceRight, upperLimbLeft, upperLimbRight, trunkLeft, trunkRight, lowerLimbLeft, lowerLimbRight };
using RegionSet = std::set<BodyRegion>;

struct LesionSimulationResult {
  QString structureName;
  QString sideLabel;
  QStringList affectedPathways;
  QStringList motorDeficits;
  QStringList sensoryDeficits;
  QStringList cranialNerveDeficits;
  QStringList autonomicDeficits;
  RegionSet motorRegions;
  RegionSet painTemperatureRegions;
  RegionSet deepSensationRegions;
  QStringList syndromes;
  QString mechanism;  // lines, each ended by a line feed
};

// "左侧" for the side "left", "右侧" for anything else.
QString sideLabelOf(const QString& side);

// The deficits of a lesion of `side` ("left"; anything else counts as right) at `siteId`: one of
// the built-in sites, else a description of that structure, else of the precentral gyrus.
LesionSimulationResult simulateLesion(const QString& side, const QString& siteId);

// The ids of the built-in lesion sites, in table order.
QStringList lesionSiteIds();

}  // namespace hz::neurolab
