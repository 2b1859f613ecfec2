#pragma once

// The anatomy explorer's schematic sections, drawn by us as teaching schematics: the spinal
// cord and the medulla (scaled to the area), the brain's horizontal section and the ventral
// brainstem with its cranial nerve trunks (inner parts at fixed offsets for a box about
// 320 px high). Each lights the parts keyed to the selected structure id and labels some.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace hz::neurolab::ui {

enum class SectionKind { spinalCord, brainstem, brain, cranialNerves };

struct SectionInput {
  std::optional<QString> selectedStructureId;
  bool isDark = false;
  bool operator==(const SectionInput&) const = default;
};
// A painter draws anew only when the id or the theme changed.
inline bool sectionShouldRepaint(const SectionInput& before, const SectionInput& now) { return !(before == now); }

// The centre and the scale lengths of the spinal cord and medulla drawings.
struct SectionFrame {
  QPointF centre;
  double a = 0;  // horizontal
  double b = 0;  // vertical
};
SectionFrame spinalFrame(QSizeF size);
SectionFrame brainstemFrame(QSizeF size);

inline const QColor kSectionAmber{0xFF, 0xC1, 0x07};

// What a selected id lights in each drawing.
struct SpinalHighlights {
  bool dorsalColumns = false;
  bool corticospinal = false;
  bool spinothalamic = false;
  bool anteriorHorns = false;
  bool commissure = false;
  bool operator==(const SpinalHighlights&) const = default;
};
SpinalHighlights spinalHighlights(const std::optional<QString>& id);
struct BrainstemHighlights {
  bool pyramids = false;
  bool dejerine = false;
  bool wallenberg = false;
  bool hypoglossal = false;
  bool operator==(const BrainstemHighlights&) const = default;
};
BrainstemHighlights brainstemHighlights(const std::optional<QString>& id);
struct BrainHighlights {
  bool caudate = false;
  bool thalamus = false;
  bool lentiform = false;
  bool genu = false;
  bool posteriorLimb = false;
  bool radiation = false;
  bool visualCortex = false;
  bool operator==(const BrainHighlights&) const = default;
};
BrainHighlights brainHighlights(const std::optional<QString>& id);
// The key of the nerve pair the id lights, or none.
std::optional<QString> cranialHighlight(const std::optional<QString>& id);

// A labelled callout: the anchor on the part, the bend of its leader, the side of its label.
struct SectionCallout {
  QPointF anchor;
  QPointF elbow;
  QColor color;
  bool labelLeft = true;
  QString title;
  QString subtitle;
};
std::optional<SectionCallout> sectionCallout(SectionKind kind, QSizeF size, const SectionInput& in);

// Where the cranial nerve trunks start and end, in px from the drawing's centre (left copy).
struct NerveTrunk {
  const char* key;
  QPointF root;
  QPointF outer;
  QColor color;
  double width;
};
const NerveTrunk (&cranialTrunks())[7];
QPointF cranialCentre(QSizeF size);

void paintSpinalCordSection(QPainter& p, QSizeF size, const SectionInput& in);
// Where the cross-section says which side is left (or right), and where a callout's box of
// `box` size goes when its line ends at `atY`: clear of that mark.
QRectF spinalSideMark(QSizeF size, bool left);
QRectF spinalCalloutBox(QSizeF size, bool labelLeft, double atY, QSizeF box);
void paintBrainstemSection(QPainter& p, QSizeF size, const SectionInput& in);
void paintBrainSection(QPainter& p, QSizeF size, const SectionInput& in);
void paintCranialNervesOverview(QPainter& p, QSizeF size, const SectionInput& in);
void paintSection(QPainter& p, QSizeF size, SectionKind kind, const SectionInput& in);

}  // namespace hz::neurolab::ui
