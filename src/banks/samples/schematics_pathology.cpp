/*
 * Paints fourteen synthetic tissue pictures with QPainter and lists them, with their quiz texts,
 * in the table that pathologySchematics() returns. An entry's draw pointer paints the picture onto
 * the painter it is given. A drawing lays its background first and then works from back to front,
 * so later shapes cover earlier ones and the order of steps is part of the picture. Each drawing
 * builds its own Scatter from its own constant, so no random state passes from one picture to the
 * next. Pen and brush stay set in the painter from step to step, so a step that needs another one
 * must set it.
 */
#include "banks/samples/schematics.h"

#include "banks/samples/schematic_paint.h"

#include <QPainterPath>

#include <cmath>

namespace hz::banks::samples {

namespace {

// These size the background and some loops, but many shapes use literal coordinates, such as
// scatter ranges up to 790 by 530. Changing the constants alone would resize the background and
// leave that tissue where it is.
constexpr int kSlideWidth = kSchematicWidth;
constexpr int kSlidePictureHeight = kSchematicPictureHeight;


const QColor kEosin(0xF1, 0xC2, 0xD6);
const QColor kNucleus(0x5A, 0x3A, 0x8E);
const QColor kRbc(0xD9, 0x4C, 0x64);

// Fills the whole picture and turns on antialiasing for everything drawn afterwards. Pen and brush
// are left as the caller had them, so a drawing must set both before its first shape.
void slideBackground(QPainter& p, const QColor& colour = kEosin) {
  p.fillRect(0, 0, kSlideWidth, kSlidePictureHeight, colour);
  p.setRenderHint(QPainter::Antialiasing, true);
}

void fattyChange(QPainter& p) {
  slideBackground(p);
  Scatter s(11);
  p.setPen(QPen(QColor(0xC9, 0x8C, 0xAE), 2));
  // Odd rows start 45 to the right, half a cell, which gives a brick pattern: y = 0 starts at x =
  // 0, y = 70 at x = 45, y = 140 at x = 0 again.
  for (int y = 0; y < kSlidePictureHeight; y += 70)
    for (int x = (y / 70 % 2) * 45; x < kSlideWidth; x += 90) {
      p.setBrush(QColor(0xEC, 0xB0, 0xCA));
      p.drawRect(QRectF(x, y, 90, 70));
      // One draw per cell decides its look. The vacuole spans x + 12 to x + 70 and the displaced
      // nucleus x + 72 to x + 84, so the two stay apart inside the 90 wide cell.
      if (s.uniform() < 0.6) {  // a large clear vacuole, the nucleus pushed to the edge
        p.setBrush(QColor(0xFF, 0xFB, 0xFD));
        p.drawEllipse(QRectF(x + 12, y + 10, 58, 50));
        p.setBrush(kNucleus);
        p.drawEllipse(QRectF(x + 72, y + 28, 12, 9));
      } else {
        p.setBrush(kNucleus);
        p.drawEllipse(QRectF(x + 38, y + 28, 15, 14));
      }
    }
}

void granulationTissue(QPainter& p) {
  slideBackground(p, QColor(0xF6, 0xD9, 0xE4));
  Scatter s(23);
  for (int i = 0; i < 9; ++i) {  // capillary loops standing up toward the surface
    // The loops are evenly spaced, from 60 to 740 for the last one, and only their height varies.
    // With tops between 60 and 140 and a height of 150 they end by 290, above the fibroblasts that
    // start at 300.
    const double x = 60 + i * 85;
    p.setPen(QPen(QColor(0xB8, 0x5C, 0x86), 5));
    p.setBrush(kRbc);
    p.drawEllipse(QRectF(x, s.between(60, 140), 34, 150));
  }
  dots(p, s, 140, QRectF(10, 10, 780, 520), 4, 7, kNucleus);
  p.setPen(QPen(kNucleus, 3));
  for (int i = 0; i < 40; ++i) {  // spindle fibroblasts
    // The length across is fixed at 22 and the rise is at most 4 either way, which keeps the cells
    // lying nearly flat.
    const double x = s.between(20, 780), y = s.between(300, 520);
    p.drawLine(QPointF(x, y), QPointF(x + 22, y + s.between(-4, 4)));
  }
}

void mixedThrombus(QPainter& p) {
  slideBackground(p);
  Scatter s(37);
  for (int band = 0; band < 8; ++band) {  // alternating pale and red layers (lines of Zahn)
    QPainterPath wave;
    // Eight bands of 68 reach from 0 to 544. A band's lower edge is straight and sits on the next
    // band's baseline; the next band is painted later and overlaps it by up to 12 where its wave
    // rises.
    const double y = band * 68.0;
    wave.moveTo(0, y);
    // Adding the band number shifts the phase, so neighbouring edges do not run parallel. The
    // divisor is a double because integer division would turn the curve into steps.
    for (int x = 0; x <= kSlideWidth; x += 40) wave.lineTo(x, y + 12 * std::sin(x / 70.0 + band));
    wave.lineTo(kSlideWidth, y + 68);
    wave.lineTo(0, y + 68);
    wave.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(band % 2 ? kRbc : QColor(0xF4, 0xD3, 0xE0));
    p.drawPath(wave);
  }
  dots(p, s, 80, QRectF(0, 0, 800, 540), 3, 5, kNucleus);
}

// Draws three lobes at x offsets -5.5, 0 and 5.5, the middle one 4 lower. Neighbouring centres are
// about 6.8 apart and the lobes 7.2 wide, so they just touch and read as one segmented nucleus.
// The outline comes from the caller's pen, and the brush stays kNucleus afterwards.
void neutrophil(QPainter& p, QPointF c) {
  p.setBrush(kNucleus);
  for (int lobe = 0; lobe < 3; ++lobe) p.drawEllipse(c + QPointF(lobe * 5.5 - 5.5, (lobe % 2) * 4.0), 3.6, 3.6);
}

void acuteAppendicitis(QPainter& p) {
  slideBackground(p);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0x9E, 0xC0));
  p.drawRect(QRectF(0, 180, kSlideWidth, 200));  // the muscular wall
  Scatter s(41);
  // The cells come after the wall and range over nearly the whole picture, so they lie both on the
  // muscle and on the tissue either side of it.
  for (int i = 0; i < 260; ++i) neutrophil(p, QPointF(s.between(10, 790), s.between(10, 530)));
}

void tuberculousGranuloma(QPainter& p) {
  slideBackground(p);
  Scatter s(53);
  const QPointF c(400, 270);
  // The dots fill the whole box; the pale ellipse painted next hides those in the middle, and what
  // remains outside it forms the cuff.
  dots(p, s, 500, QRectF(40, 20, 720, 500), 3, 4.5, QColor(0x3E, 0x22, 0x6E));  // lymphocyte cuff
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF3, 0xBF, 0xD4));
  p.drawEllipse(c, 250, 200);
  // Epithelioid cells: pale elongated nuclei around the centre.
  p.setBrush(QColor(0x8A, 0x70, 0xB8));
  for (int i = 0; i < 90; ++i) {
    // The factor 0.8 flattens the ring to the shape of the 250 by 200 ellipse: r = 230 reaches 230
    // across but 184 up or down, still inside it.
    const double a = s.between(0, 6.283), r = s.between(130, 230);
    // Translate and rotate add to the current transform, so without save and restore each cell
    // would be placed relative to the one before.
    p.save();
    p.translate(c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.8));
    // rotate() takes degrees, hence the factor 57.3. The extra 90 lays the long axis along the
    // ring: at a = 0, right of the centre, the cell stands upright.
    p.rotate(a * 57.3 + 90);
    p.drawEllipse(QPointF(0, 0), 10, 3.5);
    p.restore();
  }
  // Caseous necrosis: structureless, finely granular pink.
  p.setBrush(QColor(0xF8, 0xDD, 0xE8));
  // Painted after the epithelioid cells, with radii just inside their smallest ring of 130 by 104,
  // so it does not swallow them.
  p.drawEllipse(c, 115, 90);
  dots(p, s, 120, QRectF(310, 200, 180, 140), 1, 2, QColor(0xD8, 0xA5, 0xC0));
  // A Langhans giant cell: nuclei in a horseshoe at its edge.
  const QPointF g(620, 200);
  p.setBrush(QColor(0xE6, 0x9C, 0xBE));
  p.drawEllipse(g, 45, 38);
  p.setBrush(kNucleus);
  for (int i = 0; i < 11; ++i) {
    // The angles run from 3.4 to 6.2 radians. Because y grows downwards, this is the upper half of
    // the cell and the horseshoe opens at the bottom.
    const double a = 3.4 + i * 0.28;
    p.drawEllipse(g + QPointF(std::cos(a) * 34, std::sin(a) * 28), 5, 4);
  }
}

void keratinPearl(QPainter& p) {
  slideBackground(p, QColor(0xF4, 0xD6, 0xE2));
  Scatter s(61);
  const QPointF nests[] = {{220, 180}, {560, 300}, {300, 420}};
  for (const QPointF& n : nests) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x9B, 0xC2));
    p.drawEllipse(n, 150, 110);
    dots(p, s, 70, QRectF(n.x() - 130, n.y() - 90, 260, 180), 5, 9, kNucleus);
    // The pearl: concentric layers of bright pink keratin.
    for (int ring = 5; ring > 0; --ring) {
      // The rings go from largest to smallest, 55 by 45 down to 11 by 9; the other way round the
      // last ring would hide the rest. Odd rings take the stronger pink, so both the rim and the
      // core are bright.
      p.setBrush(ring % 2 ? QColor(0xF0, 0x5E, 0x96) : QColor(0xF8, 0x9C, 0xC0));
      p.drawEllipse(n, ring * 11.0, ring * 9.0);
    }
  }
}

void redHepatization(QPainter& p) {
  slideBackground(p, QColor(0xF7, 0xE1, 0xEA));
  Scatter s(71);
  for (int y = 60; y < kSlidePictureHeight; y += 130)
    for (int x = 70; x < kSlideWidth; x += 140) {
      const QPointF c(x + s.between(-10, 10), y + s.between(-10, 10));
      // Set again for each alveolus, because the fibrin strands of the previous one leave a
      // thinner pen behind.
      p.setPen(QPen(QColor(0xC7, 0x6E, 0x9A), 6));  // the alveolar wall
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(c, 62, 56);
      // The box reaches 40 by 36 from the centre. Its corner gives (40/62)² + (36/56)², about
      // 0.83, which is below 1, so the whole box lies within the wall.
      dots(p, s, 45, QRectF(c.x() - 40, c.y() - 36, 80, 72), 4, 5, kRbc);  // red cells filling it
      p.setPen(QPen(QColor(0xE6, 0x7F, 0xAE), 2));  // fibrin strands
      for (int k = 0; k < 3; ++k) p.drawLine(c + QPointF(-40, s.between(-30, 30)), c + QPointF(40, s.between(-30, 30)));
    }
}


void coagulativeNecrosis(QPainter& p) {
  slideBackground(p, QColor(0xF0, 0xB8, 0xCE));
  Scatter s(83);
  // Fibres keep their outline but have lost their nuclei and stain a deeper pink; a band of
  // living muscle with nuclei at the edge.
  for (int row = 0; row < 9; ++row) {
    const double y = 25 + row * 58;
    p.setPen(QPen(QColor(0xD7, 0x8A, 0xAE), 3));
    // Rows 0 to 5 are the dead fibres and rows 6 to 8 the living ones. The same split at row 6
    // decides below which rows get nuclei, so both tests must change together.
    p.setBrush(row < 6 ? QColor(0xE9, 0x8F, 0xB6) : QColor(0xF3, 0xC6, 0xD8));
    p.drawRoundedRect(QRectF(20, y, 760, 44), 18, 18);
    if (row >= 6) dots(p, s, 14, QRectF(40, y + 14, 720, 16), 4, 6, kNucleus);
  }
  // Row 5, the last dead fibre, spans y = 315 to 359, so this strip puts the cells on the edge of
  // the necrosis.
  dots(p, s, 40, QRectF(20, 320, 760, 40), 3, 4, kNucleus);  // a few neutrophils at the border
}

void scarTissue(QPainter& p) {
  slideBackground(p, QColor(0xF7, 0xD4, 0xE3));
  Scatter s(89);
  // Thick, parallel, pale collagen bundles with few flattened fibrocyte nuclei; no vessels.
  for (int i = 0; i < 18; ++i) {
    const double y = 15 + i * 29;
    QPainterPath band;
    band.moveTo(0, y);
    for (int x = 0; x <= kSlideWidth; x += 50) band.lineTo(x, y + 6 * std::sin(x / 90.0 + i));
    p.setPen(QPen(QColor(0xE8, 0x9A, 0xBF), 14, Qt::SolidLine, Qt::RoundCap));
    // The bundle is an open path meant to be stroked only. drawPath() would otherwise fill the
    // area between the wave and the line joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(band);
  }
  p.setPen(QPen(kNucleus, 3));
  for (int i = 0; i < 30; ++i) {
    const double x = s.between(20, 760), y = s.between(20, 520);
    // A run of 18 with a drop of 1 keeps the nuclei parallel to the collagen.
    p.drawLine(QPointF(x, y), QPointF(x + 18, y + 1));
  }
}

void nutmegLiver(QPainter& p) {
  slideBackground(p, QColor(0xF5, 0xCC, 0xDC));
  Scatter s(97);
  // Around each central vein the sinusoids are packed with red cells and the hepatocytes lost;
  // the portal areas keep pale, fatty cells: red centres on a pale net.
  const QPointF veins[] = {{170, 150}, {470, 120}, {690, 300}, {300, 390}, {560, 460}};
  for (const QPointF& v : veins) {
    p.setPen(Qt::NoPen);
    // The alpha of 200 lets some of the pink background show through the congested area.
    p.setBrush(QColor(0xC9, 0x3A, 0x55, 200));
    p.drawEllipse(v, 110, 90);
    dots(p, s, 80, QRectF(v.x() - 95, v.y() - 75, 190, 150), 4, 5, kRbc);
    // The vein comes after the red cells so that its lumen stays clear of them.
    p.setBrush(QColor(0xFF, 0xF2, 0xF6));
    p.drawEllipse(v, 18, 15);  // the central vein
  }
  p.setBrush(QColor(0xFF, 0xFB, 0xFD));
  for (int i = 0; i < 60; ++i) p.drawEllipse(QPointF(s.between(10, 790), s.between(10, 530)), 9, 8);  // fat droplets at the periphery
}

void abscess(QPainter& p) {
  slideBackground(p);
  Scatter s(101);
  const QPointF c(400, 270);
  // A wall of fibrous tissue and vessels, then a dense rim of neutrophils, and a centre of pus
  // where the tissue is liquefied.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE3, 0x98, 0xBB));
  p.drawEllipse(c, 290, 230);
  p.setBrush(QColor(0xF6, 0xDB, 0xE6));
  p.drawEllipse(c, 215, 165);
  for (int i = 0; i < 320; ++i) {
    // The radii 120 to 210 fill the ring between the pus and the fibrous wall. The factor 0.77
    // matches the 215 by 165 ellipse: r = 210 gives about 162 vertically.
    const double a = s.between(0, 6.283), r = s.between(120, 210);
    neutrophil(p, c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.77));
  }
  // neutrophil() left its own brush set, so the pus needs a new one. Painted last, this disc trims
  // any lobes that reach inside its edge.
  p.setBrush(QColor(0xFB, 0xEC, 0xF2));
  p.drawEllipse(c, 120, 90);
  dots(p, s, 90, QRectF(300, 200, 200, 140), 1.5, 3, QColor(0xB0, 0x8C, 0xC4));  // nuclear debris
}

void adenocarcinoma(QPainter& p) {
  slideBackground(p, QColor(0xF3, 0xCF, 0xDF));
  Scatter s(103);
  // Crowded, irregular glands back to back, lined by tall cells with large dark nuclei.
  for (int gy = 0; gy < 4; ++gy)
    for (int gx = 0; gx < 5; ++gx) {
      const QPointF g(90 + gx * 155 + s.between(-20, 20), 75 + gy * 130 + s.between(-15, 15));
      // The lumen is painted over a larger ellipse, leaving a lining 16 thick, and the nuclei sit
      // in its middle at + 8. At the largest rx of 65 a gland is 162 wide on a grid of 155, so
      // neighbours can overlap and the later one covers the earlier.
      const double rx = s.between(45, 65), ry = s.between(35, 52);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xC8, 0x7C, 0xB0));
      p.drawEllipse(g, rx + 16, ry + 16);
      p.setBrush(QColor(0xFF, 0xF5, 0xF9));
      p.drawEllipse(g, rx, ry);  // the lumen
      p.setBrush(QColor(0x3E, 0x22, 0x70));
      for (int k = 0; k < 14; ++k) {
        // Fourteen nuclei are about 0.45 radians apart. The shift of at most 0.1 makes the spacing
        // uneven without letting two nuclei change places.
        const double a = k * 6.283 / 14 + s.between(-0.1, 0.1);
        p.drawEllipse(g + QPointF(std::cos(a) * (rx + 8), std::sin(a) * (ry + 8)), s.between(4, 8), s.between(5, 9));
      }
    }
}

void emphysema(QPainter& p) {
  slideBackground(p, QColor(0xFD, 0xF3, 0xF7));
  Scatter s(107);
  // Airspaces far larger than alveoli, their walls thin and broken, free ends floating.
  const QPointF spaces[] = {{150, 140}, {420, 120}, {660, 170}, {250, 380}, {530, 390}, {720, 440}};
  p.setBrush(Qt::NoBrush);
  for (const QPointF& c : spaces) {
    p.setPen(QPen(QColor(0xD2, 0x7E, 0xA8), 5, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts arc angles in sixteenths of a degree, hence the factors of 16. The arcs
    // start at 10, 82, 154, 226 and 298 degrees and span 50 each, so every gap is 22 degrees
    // before the round caps narrow it.
    const double r = s.between(110, 150);
    // A wall with gaps: drawn as arcs.
    for (int k = 0; k < 5; ++k) p.drawArc(QRectF(c.x() - r, c.y() - r * 0.85, 2 * r, 1.7 * r), (k * 72 + 10) * 16, 50 * 16);
  }
  p.setPen(QPen(QColor(0xD2, 0x7E, 0xA8), 4, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 12; ++i) {  // broken septa
    const double x = s.between(60, 740), y = s.between(60, 480);
    p.drawLine(QPointF(x, y), QPointF(x + s.between(-30, 30), y + s.between(15, 40)));
  }
}

void typhoidNodule(QPainter& p) {
  slideBackground(p, QColor(0xF5, 0xD2, 0xE0));
  Scatter s(109);
  dots(p, s, 350, QRectF(20, 20, 760, 500), 3, 4.5, QColor(0x3E, 0x22, 0x6E));  // the lymphoid tissue
  // A cluster of large macrophages with pale cytoplasm, some holding red cells and debris.
  const QPointF c(400, 270);
  for (int i = 0; i < 26; ++i) {
    // Starting the radius at 0 rather than at a ring's inner edge fills the middle as well. Cells
    // overlap freely, and a later one covers the earlier.
    const double a = s.between(0, 6.283), r = s.between(0, 130);
    const QPointF m = c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.75);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF8, 0xE4, 0xEC));
    p.drawEllipse(m, 28, 22);
    p.setBrush(kNucleus);
    p.drawEllipse(m + QPointF(-12, 0), 7, 9);
    // Every third cell, i = 0, 3 up to 24, holds red cells, nine of the 26. They sit right of the
    // centre while the nucleus sits left, so the two do not collide.
    if (i % 3 == 0) {
      p.setBrush(kRbc);
      p.drawEllipse(m + QPointF(8, -4), 6, 6);
      p.drawEllipse(m + QPointF(10, 8), 5, 5);
    }
  }
}

}  // namespace

// Builds the table on the first call and returns the same vector afterwards, so the reference
// stays good until the program's static objects are destroyed. The drawings are local to this
// namespace block, and this table is how outside code reaches them.
const std::vector<SchematicItem>& pathologySchematics() {
  // Turns UTF-8 literals into QStrings and fixes the order of the fields for all rows. Most
  // parameters are plain strings, so two swapped arguments still compile. A drawing must have
  // exactly the signature void(QPainter&) to fit the pointer.
  auto item = [](const char* key, const char* system, const char* folder, const char* topic, const char* name, const char* stem,
                 const char* answer, QStringList wrong, const char* features, void (*draw)(QPainter&)) {
    return SchematicItem{QString::fromUtf8(key), QString::fromUtf8(system), QString::fromUtf8(folder), QString::fromUtf8(topic),
                         QString::fromUtf8(name), QString::fromUtf8(stem), QString::fromUtf8(answer), std::move(wrong), QString::fromUtf8(features),
                         draw};
  };
  // In each row the three wrong choices differ from the answer, and topic and stem are unique in
  // the table. The features text describes what its drawing shows, so a change to one calls for a
  // look at the other.
  static const std::vector<SchematicItem> items = {
      item("01_细胞和组织的适应与损伤", "细胞和组织的适应与损伤", "injury", "path_fatty", "肝细胞脂肪变", "fatty_change_liver", "肝脂肪变",
           {QStringLiteral("肝细胞水肿"), QStringLiteral("肝细胞玻璃样变"), QStringLiteral("肝硬化")},
           "肝细胞胞质内大小不等的圆形空泡，大者将细胞核挤向一侧。", fattyChange),
      item("01_细胞和组织的适应与损伤", "细胞和组织的适应与损伤", "injury", "path_coagulative", "凝固性坏死", "coagulative_necrosis", "凝固性坏死（心肌梗死）",
           {QStringLiteral("液化性坏死"), QStringLiteral("干酪样坏死"), QStringLiteral("心肌萎缩")},
           "心肌纤维轮廓尚存而细胞核消失、胞质深红染，边缘存活心肌与坏死区之间有少量炎细胞。", coagulativeNecrosis),
      item("02_损伤的修复", "损伤的修复与肉芽组织", "repair", "path_granulation", "肉芽组织", "granulation_tissue", "肉芽组织",
           {QStringLiteral("肉芽肿"), QStringLiteral("瘢痕组织"), QStringLiteral("纤维瘤")},
           "大量垂直于创面生长的新生毛细血管，伴成纤维细胞及炎细胞浸润。", granulationTissue),
      item("02_损伤的修复", "损伤的修复与肉芽组织", "repair", "path_scar", "瘢痕组织", "scar_tissue", "瘢痕组织",
           {QStringLiteral("肉芽组织"), QStringLiteral("平滑肌瘤"), QStringLiteral("正常真皮")},
           "粗大、平行排列的胶原纤维束，细胞与血管稀少，纤维细胞核细长。", scarTissue),
      item("03_局部血液循环障碍", "局部血液循环障碍与梗死", "circulation", "path_thrombus", "混合血栓", "mixed_thrombus", "混合血栓",
           {QStringLiteral("白色血栓"), QStringLiteral("红色血栓"), QStringLiteral("透明血栓")},
           "灰白色血小板小梁与红色血凝块交替排列，呈层状（Zahn线）。", mixedThrombus),
      item("03_局部血液循环障碍", "局部血液循环障碍与梗死", "circulation", "path_nutmeg", "慢性肝淤血", "nutmeg_liver", "慢性肝淤血（槟榔肝）",
           {QStringLiteral("肝脂肪变"), QStringLiteral("肝出血性梗死"), QStringLiteral("肝硬化")},
           "小叶中央静脉及其周围肝窦高度扩张淤血、肝细胞萎缩消失，小叶周边肝细胞脂肪变，红黄相间。", nutmegLiver),
      item("04_炎症", "炎症类型与炎性病灶", "inflammation", "path_appendicitis", "急性阑尾炎", "acute_appendicitis", "急性蜂窝织炎性阑尾炎",
           {QStringLiteral("慢性阑尾炎"), QStringLiteral("阑尾类癌"), QStringLiteral("正常阑尾")}, "阑尾壁各层弥漫大量中性粒细胞浸润。",
           acuteAppendicitis),
      item("04_炎症", "炎症类型与炎性病灶", "inflammation", "path_abscess", "脓肿", "abscess", "脓肿",
           {QStringLiteral("结核结节"), QStringLiteral("蜂窝织炎"), QStringLiteral("囊肿")},
           "中央组织液化坏死形成脓液，周围密集的中性粒细胞带，外层为纤维组织与新生血管构成的脓肿膜。", abscess),
      item("06_肿瘤", "肿瘤学总论与常见肿瘤", "tumor", "path_scc", "高分化鳞状细胞癌", "keratin_pearl", "高分化鳞状细胞癌",
           {QStringLiteral("腺癌"), QStringLiteral("基底细胞癌"), QStringLiteral("乳头状瘤")}, "癌巢中央见同心圆层状排列的红染角化物，即角化珠。",
           keratinPearl),
      item("06_肿瘤", "肿瘤学总论与常见肿瘤", "tumor", "path_adenocarcinoma", "腺癌", "adenocarcinoma", "中分化腺癌",
           {QStringLiteral("腺瘤"), QStringLiteral("鳞状细胞癌"), QStringLiteral("正常腺体")},
           "大小不一、形状不规则的腺管背靠背排列，腺上皮细胞核大深染、排列紊乱，失去极性。", adenocarcinoma),
      item("10_呼吸系统疾病", "呼吸系统疾病病理", "respiratory", "path_lobar", "大叶性肺炎", "red_hepatization", "大叶性肺炎红色肝样变期",
           {QStringLiteral("小叶性肺炎"), QStringLiteral("间质性肺炎"), QStringLiteral("肺水肿")}, "肺泡腔内充满红细胞及纤维素，肺泡壁毛细血管扩张充血。",
           redHepatization),
      item("10_呼吸系统疾病", "呼吸系统疾病病理", "respiratory", "path_emphysema", "肺气肿", "emphysema", "肺气肿",
           {QStringLiteral("肺不张"), QStringLiteral("支气管扩张症"), QStringLiteral("正常肺组织")},
           "肺泡腔显著扩大，肺泡间隔变薄、断裂，相邻肺泡融合成大囊腔，断端游离。", emphysema),
      item("18_传染病", "常见传染病与寄生虫病", "infection", "path_tb", "结核结节", "tuberculous_granuloma", "结核结节",
           {QStringLiteral("异物肉芽肿"), QStringLiteral("伤寒小结"), QStringLiteral("风湿小体")},
           "中央干酪样坏死，周围上皮样细胞及朗汉斯巨细胞，外围淋巴细胞。", tuberculousGranuloma),
      item("18_传染病", "常见传染病与寄生虫病", "infection", "path_typhoid", "伤寒小结", "typhoid_nodule", "伤寒小结（伤寒肉芽肿）",
           {QStringLiteral("结核结节"), QStringLiteral("风湿小体"), QStringLiteral("淋巴滤泡增生")},
           "增生的巨噬细胞聚集成团，胞质丰富淡染，部分吞噬红细胞、淋巴细胞及细胞碎片（伤寒细胞）。", typhoidNodule),
  };
  return items;
}

}  // namespace hz::banks::samples
