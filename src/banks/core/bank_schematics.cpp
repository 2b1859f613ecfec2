/*
 * Paints fixed 800 by 600 teaching pictures with QPainter and turns them into PNG bytes or files.
 * A table pairs a bank and a name with a drawing function; renderSchematic looks the pair up, lets
 * the function paint the upper 540 rows and adds the label strip itself. renderSampleMedia takes
 * the name from the stem of a media path and sends the ECG bank to the strip renderer instead, and
 * writeSampleMedia runs the shipped catalogs through it. The drawings share no mutable state:
 * their irregular parts come from a Scatter seeded with a constant, so the shapes stay the same
 * from run to run.
 */
#include "banks/core/bank_schematics.h"

#include "banks/core/bank_paths.h"
#include "banks/core/bank_service.h"
#include "banks/core/ecg_strip.h"

#include <QDir>
#include <QFile>

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace hz::banks {

namespace {

// The drawings place their shapes by literal coordinates on an 800 by 540 area, so changing these
// sizes would stretch the backgrounds and leave the shapes where they are.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPictureHeight = 540;  // the caption strip below

// A linear congruential generator. Each draw advances the state, so adding or removing one draw in
// a picture changes the place of everything scattered after it.
class Scatter {
 public:
  explicit Scatter(std::uint32_t seed) : state_(seed) {}
  double next() {
    // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus; a signed type
    // would overflow with undefined behaviour.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones with such a modulus, and scales the other 24 to
    // 0 up to but not including 1: a state of 0x80000000 gives 8388608 / 16777216 = 0.5.
    return double(state_ >> 8) / double(1u << 24);
  }
  double in(double lo, double hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint32_t state_;
};

using Drawing = std::function<void(QPainter&)>;

// Takes 0 to 255; QColor treats a component outside that range as an invalid colour.
QColor grey(int v) { return QColor(v, v, v); }

// ---- Imaging -------------------------------------------------------------------------

void headCt(QPainter& p) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(235));
  p.drawEllipse(QRectF(210, 40, 380, 460));  // skull
  p.setBrush(grey(112));
  // Inset by 16 on every side of the ellipse before it, so a bright ring 16 wide remains as bone.
  p.drawEllipse(QRectF(226, 56, 348, 428));  // brain
  p.setBrush(grey(40));
  p.drawEllipse(QRectF(355, 220, 38, 90));   // ventricles
  p.drawEllipse(QRectF(405, 220, 38, 90));
}

void epiduralHematoma(QPainter& p) {
  headCt(p);
  // A biconvex, sharply bounded high density against the inner table, pressing the brain.
  QPainterPath lens;
  // Both curves join the same two end points. A quadratic curve passes halfway to its control
  // point, so at y = 270 the edges lie at x = 585 and x = 515.
  lens.moveTo(560, 150);
  lens.quadTo(610, 270, 560, 390);
  lens.quadTo(470, 270, 560, 150);
  // The pen is still NoPen from headCt, so the lens is filled without an outline.
  p.setBrush(grey(205));
  p.drawPath(lens);
  p.setPen(QPen(grey(150), 2, Qt::DashLine));
  // The skull's centre is at x = 400, so this line runs 8 to 16 to the left of it, away from the
  // lens.
  p.drawLine(QPointF(392, 70), QPointF(384, 470));  // the midline, shifted
}

// The common base of the four chest pictures, which paint their sign over it. Passing false leaves
// out the lung markings on both sides, so that pneumothorax can put back one side alone.
void chestFilm(QPainter& p, bool drawMarkings = true) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(95));
  p.drawRoundedRect(QRectF(140, 40, 520, 480), 120, 80);  // chest wall and soft tissue
  p.setBrush(grey(28));
  p.drawRoundedRect(QRectF(180, 80, 190, 400), 90, 60);   // the right lung (viewer's left)
  p.drawRoundedRect(QRectF(430, 80, 190, 400), 90, 60);
  if (drawMarkings) {
    p.setPen(QPen(grey(70), 2));
    for (int i = 0; i < 8; ++i) {
      // The two lines mirror each other about x = 400: for i = 0 they end at x = 230 and x = 570.
      // The heart is painted later and hides the parts that run behind it.
      p.drawLine(QPointF(360, 250), QPointF(230 + i * 12, 120 + i * 40));
      p.drawLine(QPointF(440, 250), QPointF(570 - i * 12, 120 + i * 40));
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(grey(200));
  QPainterPath heart;
  heart.moveTo(370, 80);
  heart.lineTo(430, 80);
  heart.lineTo(440, 260);
  heart.cubicTo(540, 300, 530, 470, 420, 470);
  heart.lineTo(350, 470);
  heart.cubicTo(320, 420, 330, 300, 365, 260);
  heart.closeSubpath();
  p.drawPath(heart);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(grey(150), 6));
  for (int i = 0; i < 6; ++i) {  // ribs
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // arc spans 20 to 160 degrees, the upper arch of its rectangle.
    p.drawArc(QRectF(170, 90 + i * 58, 220, 90), 20 * 16, 140 * 16);
    p.drawArc(QRectF(410, 90 + i * 58, 220, 90), 20 * 16, 140 * 16);
  }
  p.setPen(QPen(grey(190), 10));
  p.drawLine(QPointF(200, 70), QPointF(370, 95));  // clavicles
  p.drawLine(QPointF(600, 70), QPointF(430, 95));
}

void lobarPneumonia(QPainter& p) {
  chestFilm(p);
  // Right lower lobe consolidation bounded above by the fissure, with air bronchograms.
  p.setPen(Qt::NoPen);
  // The alpha of 220 out of 255 lets the ribs and markings from chestFilm show faintly through the
  // patch.
  p.setBrush(QColor(215, 215, 215, 220));
  QPainterPath patch;
  patch.moveTo(185, 300);
  patch.lineTo(365, 285);
  patch.lineTo(365, 470);
  patch.quadTo(190, 480, 185, 300);
  p.drawPath(patch);
  p.setPen(QPen(grey(60), 4));
  p.drawLine(QPointF(350, 300), QPointF(270, 440));
  p.drawLine(QPointF(310, 370), QPointF(230, 420));
}

void pneumothorax(QPainter& p) {
  // Markings are switched off and the loop below repeats chestFilm's formula for the viewer's left
  // side only; a change to the markings there has to be made here too.
  chestFilm(p, false);
  p.setPen(QPen(grey(70), 2));
  for (int i = 0; i < 8; ++i) p.drawLine(QPointF(360, 250), QPointF(230 + i * 12, 120 + i * 40));
  // The left lung has fallen away from the wall: a thin pleural line, no markings beyond it.
  p.setPen(QPen(grey(225), 3));
  // Slightly lighter than the 28 of the lung field, so the shrunken lung stands out from the air
  // around it.
  p.setBrush(grey(45));
  p.drawRoundedRect(QRectF(440, 170, 95, 250), 45, 60);
  p.setPen(QPen(grey(70), 2));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(445, 260), QPointF(470 + i * 15, 200 + i * 50));
}

void pleuralEffusion(QPainter& p) {
  chestFilm(p);
  // A dense base with a meniscus climbing the lateral wall; the costophrenic angle is gone.
  QPainterPath fluid;
  // The upper edge starts at y = 330 by the outer wall and sinks to 410 near the heart, which
  // makes the meniscus; the base at 480 is the lower edge of the lung field.
  fluid.moveTo(182, 330);
  fluid.quadTo(250, 420, 368, 410);
  fluid.lineTo(368, 480);
  fluid.lineTo(182, 480);
  fluid.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(grey(205));
  p.drawPath(fluid);
}

void cardiomegaly(QPainter& p) {
  chestFilm(p);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(200));
  p.drawEllipse(QRectF(270, 250, 320, 225));  // the heart wider than half the chest
  p.setPen(QPen(QColor(90, 200, 255), 3, Qt::DashLine));
  // The dashed lines compare widths: the upper one matches the ellipse, 270 to 590 = 320, the
  // lower one spans 480 for the chest, a ratio of about 0.67.
  p.drawLine(QPointF(270, 500), QPointF(590, 500));
  p.drawLine(QPointF(160, 520), QPointF(640, 520));
}

void bowelObstruction(QPainter& p) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(110));
  p.drawRoundedRect(QRectF(120, 30, 560, 490), 90, 90);
  // Dilated loops with air over fluid: flat levels in a stepladder.
  const QPointF loops[] = {{230, 120}, {360, 170}, {490, 130}, {280, 270}, {430, 310}, {330, 410}, {500, 420}};
  for (const QPointF& c : loops) {
    p.setBrush(grey(25));
    // Two half ellipses share the flat chord through the centre: 0 to 180 degrees is the air
    // above, 180 to 360 the fluid below.
    p.drawChord(QRectF(c.x() - 55, c.y() - 40, 110, 80), 0, 180 * 16);
    p.setBrush(grey(150));
    p.drawChord(QRectF(c.x() - 55, c.y() - 40, 110, 80), 180 * 16, 180 * 16);
    p.setPen(QPen(grey(230), 2));
    p.drawLine(QPointF(c.x() - 55, c.y()), QPointF(c.x() + 55, c.y()));
    // Without this reset the chords of the next loop would be outlined with the bright level pen.
    p.setPen(Qt::NoPen);
  }
}

void kidneyStone(QPainter& p) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(100));
  p.drawRoundedRect(QRectF(120, 30, 560, 490), 80, 80);
  p.setBrush(grey(175));
  p.drawRect(QRectF(380, 30, 40, 490));  // the spine
  p.setBrush(grey(125));
  p.drawEllipse(QRectF(230, 120, 110, 190));
  p.drawEllipse(QRectF(460, 130, 110, 190));
  p.setBrush(grey(250));
  // A path fills by the odd-even rule by default, which would leave an overlap unfilled; these
  // ellipses stay apart, one ending at y = 196 and the other starting at 200.
  QPainterPath stone;  // a dense branching calculus in the renal pelvis
  stone.addEllipse(QRectF(300, 200, 34, 26));
  stone.addEllipse(QRectF(285, 180, 18, 16));
  p.drawPath(stone);
}

void boneFracture(QPainter& p) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(90));
  p.drawRoundedRect(QRectF(300, 10, 200, 520), 80, 40);  // the limb
  p.setBrush(grey(220));
  p.drawRoundedRect(QRectF(360, 10, 80, 255), 20, 20);   // upper fragment
  // Starts 10 below the end of the upper fragment and 12 to its right. The canal rectangles carry
  // the same shift, each inset 15 from its fragment's left edge.
  p.drawRoundedRect(QRectF(372, 275, 80, 255), 20, 20);  // lower fragment, shifted
  p.setBrush(grey(150));
  p.drawRect(QRectF(375, 10, 50, 250));  // medullary canal
  p.drawRect(QRectF(387, 280, 50, 250));
}

void sinusitis(QPainter& p) {
  p.fillRect(0, 0, kWidth, kPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(150));
  p.drawEllipse(QRectF(180, 30, 440, 490));
  p.setBrush(grey(30));
  p.drawEllipse(QRectF(260, 140, 100, 80));   // orbits
  p.drawEllipse(QRectF(440, 140, 100, 80));
  p.drawRoundedRect(QRectF(250, 250, 120, 130), 30, 30);  // maxillary sinuses
  p.drawRoundedRect(QRectF(430, 250, 120, 130), 30, 30);
  p.setBrush(grey(175));
  // Shares its bottom, y = 380, with the sinus above it in the list, so the fluid fills the lower
  // 60 of 130 and air stays on top.
  p.drawRoundedRect(QRectF(430, 320, 120, 60), 20, 20);  // fluid with a level on one side
  p.setPen(QPen(grey(230), 2));
  p.drawLine(QPointF(433, 320), QPointF(547, 320));
}

// ---- Pathology (stained section colours) ---------------------------------------------

const QColor kEosin(0xF1, 0xC2, 0xD6);
const QColor kNucleus(0x5A, 0x3A, 0x8E);
const QColor kRbc(0xD9, 0x4C, 0x64);

void slideBackground(QPainter& p, const QColor& colour = kEosin) {
  p.fillRect(0, 0, kWidth, kPictureHeight, colour);
  p.setRenderHint(QPainter::Antialiasing, true);
}

// Scatters `count` flattened ellipses whose centres lie in `area`; a dot can stick out by its
// radius. The Scatter comes by reference so that the caller's sequence moves on. The painter is
// left with NoPen and brush `c`, so a caller that draws lines next has to set its pen again.
void dots(QPainter& p, Scatter& s, int count, QRectF area, double rMin, double rMax, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int i = 0; i < count; ++i) {
    const double r = s.in(rMin, rMax);
    p.drawEllipse(QPointF(s.in(area.left(), area.right()), s.in(area.top(), area.bottom())), r, r * s.in(0.7, 1.0));
  }
}

void fattyChange(QPainter& p) {
  slideBackground(p);
  Scatter s(11);
  p.setPen(QPen(QColor(0xC9, 0x8C, 0xAE), 2));
  // Odd rows start 45 further right, half a cell, like brickwork: y = 70 gives 70 / 70 % 2 = 1, so
  // x starts at 45.
  for (int y = 0; y < kPictureHeight; y += 70)
    for (int x = (y / 70 % 2) * 45; x < kWidth; x += 90) {
      p.setBrush(QColor(0xEC, 0xB0, 0xCA));
      p.drawRect(QRectF(x, y, 90, 70));
      // One draw for each cell, so about 60 in 100 get a vacuole. The border pen set before the
      // loop outlines vacuoles and nuclei as well.
      if (s.next() < 0.6) {  // a large clear vacuole, the nucleus pushed to the edge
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
    const double x = 60 + i * 85;
    p.setPen(QPen(QColor(0xB8, 0x5C, 0x86), 5));
    p.setBrush(kRbc);
    p.drawEllipse(QRectF(x, s.in(60, 140), 34, 150));
  }
  dots(p, s, 140, QRectF(10, 10, 780, 520), 4, 7, kNucleus);
  // dots has left the painter without a pen, and lines drawn so would be invisible.
  p.setPen(QPen(kNucleus, 3));
  for (int i = 0; i < 40; ++i) {  // spindle fibroblasts
    const double x = s.in(20, 780), y = s.in(300, 520);
    p.drawLine(QPointF(x, y), QPointF(x + 22, y + s.in(-4, 4)));
  }
}

void mixedThrombus(QPainter& p) {
  slideBackground(p);
  Scatter s(37);
  for (int band = 0; band < 8; ++band) {  // alternating pale and red layers (lines of Zahn)
    QPainterPath wave;
    const double y = band * 68.0;
    wave.moveTo(0, y);
    // Adding `band` to the angle shifts each wave by one radian, so neighbouring edges do not run
    // parallel. The edge swings by up to 12, and where it rises it covers the foot of the band
    // above, painted earlier.
    for (int x = 0; x <= kWidth; x += 40) wave.lineTo(x, y + 12 * std::sin(x / 70.0 + band));
    wave.lineTo(kWidth, y + 68);
    wave.lineTo(0, y + 68);
    wave.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(band % 2 ? kRbc : QColor(0xF4, 0xD3, 0xE0));
    p.drawPath(wave);
  }
  dots(p, s, 80, QRectF(0, 0, 800, 540), 3, 5, kNucleus);
}

// Three lobes of radius 3.6 with centres about 6.8 apart, so neighbours just overlap and read as
// one nucleus. It sets the brush but not the pen; the caller has to have cleared that.
void neutrophil(QPainter& p, QPointF c) {
  p.setBrush(kNucleus);
  for (int lobe = 0; lobe < 3; ++lobe) p.drawEllipse(c + QPointF(lobe * 5.5 - 5.5, (lobe % 2) * 4.0), 3.6, 3.6);
}

void acuteAppendicitis(QPainter& p) {
  slideBackground(p);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0x9E, 0xC0));
  p.drawRect(QRectF(0, 180, kWidth, 200));  // the muscular wall
  Scatter s(41);
  // Scattered after the wall is painted, so the cells lie within the muscle as well as on both
  // sides of it.
  for (int i = 0; i < 260; ++i) neutrophil(p, QPointF(s.in(10, 790), s.in(10, 530)));
}

// Painted from back to front: each later layer covers the middle of the one before and leaves a
// ring of it visible. The order of the steps therefore makes the zones.
void tuberculousGranuloma(QPainter& p) {
  slideBackground(p);
  Scatter s(53);
  const QPointF c(400, 270);
  dots(p, s, 500, QRectF(40, 20, 720, 500), 3, 4.5, QColor(0x3E, 0x22, 0x6E));  // lymphocyte cuff
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF3, 0xBF, 0xD4));
  // This overload takes radii, so the ellipse is 500 by 400 across and hides the cuff dots already
  // painted there.
  p.drawEllipse(c, 250, 200);
  // Epithelioid cells: pale elongated nuclei around the centre.
  p.setBrush(QColor(0x8A, 0x70, 0xB8));
  for (int i = 0; i < 90; ++i) {
    // A random angle over the full circle and a distance from the centre. The factor 0.8 below
    // matches the 200 to 250 ellipse, so the farthest nuclei, at 230 and 184, stay inside it.
    const double a = s.in(0, 6.283), r = s.in(130, 230);
    p.save();
    p.translate(c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.8));
    // 57.3 turns radians into degrees, and the extra 90 lays the long axis along the ring: at
    // angle 0, to the right of the centre, the nucleus stands upright. Save and restore keep the
    // moves from adding up.
    p.rotate(a * 57.3 + 90);
    p.drawEllipse(QPointF(0, 0), 10, 3.5);
    p.restore();
  }
  // Caseous necrosis: structureless, finely granular pink.
  p.setBrush(QColor(0xF8, 0xDD, 0xE8));
  p.drawEllipse(c, 115, 90);
  dots(p, s, 120, QRectF(310, 200, 180, 140), 1, 2, QColor(0xD8, 0xA5, 0xC0));
  // A Langhans giant cell: nuclei in a horseshoe at its edge.
  const QPointF g(620, 200);
  p.setBrush(QColor(0xE6, 0x9C, 0xBE));
  p.drawEllipse(g, 45, 38);
  p.setBrush(kNucleus);
  for (int i = 0; i < 11; ++i) {
    // Runs from 3.4 to 6.2 radians, where the sine is negative; y grows downward, so the nuclei
    // form an arch open at the bottom.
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
      // The loop goes from the largest ring, 55 by 45, down to 11 by 9, since each one is painted
      // over the last; in the other order only the largest would show. Odd rings take the stronger
      // pink.
      p.setBrush(ring % 2 ? QColor(0xF0, 0x5E, 0x96) : QColor(0xF8, 0x9C, 0xC0));
      p.drawEllipse(n, ring * 11.0, ring * 9.0);
    }
  }
}

void redHepatization(QPainter& p) {
  slideBackground(p, QColor(0xF7, 0xE1, 0xEA));
  Scatter s(71);
  for (int y = 60; y < kPictureHeight; y += 130)
    for (int x = 70; x < kWidth; x += 140) {
      // Shifts each alveolus by up to 10 from its grid point, so the rows look less regular.
      const QPointF c(x + s.in(-10, 10), y + s.in(-10, 10));
      // Set anew for each alveolus, because dots and the fibrin strands change the pen.
      p.setPen(QPen(QColor(0xC7, 0x6E, 0x9A), 6));  // the alveolar wall
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(c, 62, 56);
      dots(p, s, 45, QRectF(c.x() - 40, c.y() - 36, 80, 72), 4, 5, kRbc);  // red cells filling it
      p.setPen(QPen(QColor(0xE6, 0x7F, 0xAE), 2));  // fibrin strands
      for (int k = 0; k < 3; ++k) p.drawLine(c + QPointF(-40, s.in(-30, 30)), c + QPointF(40, s.in(-30, 30)));
    }
}

// `draw` is a plain function pointer, so a drawing must take the painter alone; chestFilm, with
// its second parameter, could not be listed.
struct Schematic {
  BankKind kind;
  const char* name;
  void (*draw)(QPainter&);
};

// A name has to equal the file stem of the media paths that use it, and the order here is the
// order schematicNames returns. No entry belongs to BankKind::Ecg, so that bank gets an empty
// list.
const Schematic kSchematics[] = {
    {BankKind::Atlas, "epidural_hematoma", epiduralHematoma},
    {BankKind::Atlas, "lobar_pneumonia", lobarPneumonia},
    {BankKind::Atlas, "pneumothorax", pneumothorax},
    {BankKind::Atlas, "pleural_effusion", pleuralEffusion},
    {BankKind::Atlas, "cardiomegaly", cardiomegaly},
    {BankKind::Atlas, "bowel_obstruction", bowelObstruction},
    {BankKind::Atlas, "kidney_stone", kidneyStone},
    {BankKind::Atlas, "long_bone_fracture", boneFracture},
    {BankKind::Atlas, "maxillary_sinusitis", sinusitis},
    {BankKind::Pathology, "fatty_change_liver", fattyChange},
    {BankKind::Pathology, "granulation_tissue", granulationTissue},
    {BankKind::Pathology, "mixed_thrombus", mixedThrombus},
    {BankKind::Pathology, "acute_appendicitis", acuteAppendicitis},
    {BankKind::Pathology, "tuberculous_granuloma", tuberculousGranuloma},
    {BankKind::Pathology, "keratin_pearl", keratinPearl},
    {BankKind::Pathology, "red_hepatization", redHepatization},
};

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  // The buffer writes straight into `bytes`, which is declared first so that it outlives the
  // buffer.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

QString teachingSampleLabel() { return QStringLiteral("教学示意图 · 非真实病例图像"); }

QStringList schematicNames(BankKind kind) {
  QStringList names;
  for (const Schematic& s : kSchematics)
    if (s.kind == kind) names << QLatin1String(s.name);
  return names;
}

std::optional<QImage> renderSchematic(BankKind kind, const QString& name, const QString& caption) {
  for (const Schematic& s : kSchematics) {
    // Both bank and name must match, so a pathology name asked for under the atlas bank finds
    // nothing.
    if (s.kind != kind || name != QLatin1String(s.name)) continue;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn.
    image.fill(QColor(0x20, 0x20, 0x24));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Shapes may run past row 540, as the bands of mixedThrombus do, 8 times 68 = 544; the clip
    // cuts them there.
    p.setClipRect(0, 0, kWidth, kPictureHeight);
    s.draw(p);
    // The caption strip lies outside the clip and could not be painted while it is on.
    p.setClipping(false);
    p.fillRect(0, kPictureHeight, kWidth, kHeight - kPictureHeight, QColor(0x20, 0x20, 0x24));
    QFont font;
    // A size in pixels keeps the text in proportion to the 60 pixel strip whatever the resolution
    // of the device.
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(QColor(0xF5, 0xF5, 0xF5));
    p.drawText(QRectF(16, kPictureHeight, kWidth - 32, kHeight - kPictureHeight), Qt::AlignVCenter | Qt::AlignLeft,
               teachingSampleLabel() + QStringLiteral("  ") + caption);
    // The image is moved into the result while `p` is still in scope, so painting has to be
    // finished first.
    p.end();
    return image;
  }
  return std::nullopt;
}

std::optional<QByteArray> renderSampleMedia(BankKind kind, const QString& imagePath) {
  // Drops the folders and the last suffix only: "a/b.c.png" gives "b.c".
  const QString stem = QFileInfo(imagePath).completeBaseName();
  if (kind == BankKind::Ecg) {
    auto rhythm = ecgRhythmByName(stem);
    if (!rhythm) return std::nullopt;
    return pngOf(renderEcgStrip(EcgStrip(*rhythm), QStringLiteral("教学示意图")));
  }
  auto image = renderSchematic(kind, stem, {});
  if (!image) return std::nullopt;
  return pngOf(*image);
}

// Stops at the first failure, leaving the files written so far in place. The result counts
// questions, so two that share a picture path write it twice and count as two.
int writeSampleMedia(const QString& root) {
  int written = 0;
  // A folder given relative to the working one is that folder: the paths are checked whole.
  const QString base = QDir(root).absolutePath();
  for (BankKind kind : kAllBanks) {
    const QString folder = QDir(base).filePath(traitsOf(kind).mediaCollection);
    for (const BankCategory& c : shippedCatalog(kind))
      for (const BankTopic& t : c.topics)
        for (const BankQuestion& q : t.questions) {
          const auto path = fileUnder(folder, q.imagePath);
          if (!path) throw std::runtime_error(QString(QStringLiteral("picture path leaves ") + folder + QStringLiteral(": ") + q.imagePath).toStdString());
          // Rendered before the file is opened, so a question without a sample does not leave an
          // empty file or truncate an existing one.
          const auto bytes = renderSampleMedia(kind, q.imagePath);
          if (!bytes) throw std::runtime_error(QString(QStringLiteral("no sample picture for ") + q.imagePath).toStdString());
          // Creates the missing parent folders, since opening a QFile does not. A failure here
          // shows when the file is opened.
          QDir().mkpath(QFileInfo(*path).path());
          QFile out(*path);
          if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(*bytes) != bytes->size())
            throw std::runtime_error(QString(QStringLiteral("cannot write ") + *path).toStdString());
          ++written;
        }
  }
  return written;
}

}  // namespace hz::banks
