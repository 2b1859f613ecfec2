#pragma once

// Teaching schematics of the imaging and pathology banks: simple drawings of the sign a
// student looks for, each labelled as a schematic, with the question the catalog asks of it.
// Drawn by code; no image is behind them, and no generator could make them truthful, so they
// say they are schematics.
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

namespace hz::banks::samples {

struct SchematicItem {
  QString systemKey, systemName;  // the bank's chapter
  QString folder;                 // the media folder
  QString topicId, topicName;
  QString stem;                   // the picture's file stem
  QString answer;                 // the right option
  QStringList wrong;              // three wrong options
  QString features;               // pathology: the findings the picture shows
  void (*draw)(QPainter&) = nullptr;
  QString imagePath() const { return folder + QLatin1Char('/') + stem + QStringLiteral(".png"); }
};

// The drawing area of every schematic, below its caption strip (the players lay their answer
// chip over the foot of a picture).
inline constexpr int kSchematicWidth = 800;
inline constexpr int kSchematicHeight = 600;
inline constexpr int kSchematicPictureHeight = 540;
inline constexpr int kSchematicCaptionHeight = kSchematicHeight - kSchematicPictureHeight;

const std::vector<SchematicItem>& atlasSchematics();
const std::vector<SchematicItem>& pathologySchematics();
QImage renderSchematic(const SchematicItem& item);
// The label every schematic carries.
QString schematicLabel();

}  // namespace hz::banks::samples
