// The painters drawn into images at fixed sizes: the colours at known places, and a
// comparison with reference pictures the painters made themselves (tests/neurolab/data), so
// a change of drawing shows as a diff to look at. HZ_UPDATE_REFERENCES=1 writes them anew.
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/pathways.h"
#include "neurolab/ui/painters.h"
#include "neurolab/ui/section_painters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

// The white fill matters twice: a new QImage has undefined pixels, and the checks on blended or
// empty places expect white behind the drawing. The painter is ended before the image is returned,
// so that nothing is still painting on it.
QImage render(QSize size, const std::function<void(QPainter&)>& draw) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  draw(p);
  p.end();
  return img;
}

// Rounds to the nearest pixel, so (25.8, 35.48) reads pixel (26, 35). The point has to lie inside
// the image.
QColor at(const QImage& img, QPointF pt) { return img.pixelColor(pt.toPoint()); }

// Each channel is compared by itself and the limit is inclusive: with the default tolerance 100
// matches 106 but not 107. Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tol = 6) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

// `c` at `alpha` over white.
QColor overWhite(const QColor& c, double alpha) {
  // Each channel becomes c * alpha + 1 * (1 - alpha). A channel of 0 at alpha 0.85 gives 0.15,
  // about 38 of 255.
  return QColor::fromRgbF(static_cast<float>(c.redF() * alpha + 1 - alpha), static_cast<float>(c.greenF() * alpha + 1 - alpha),
                          static_cast<float>(c.blueF() * alpha + 1 - alpha));
}

// Compares with the stored reference: at most 0.5 % of the pixels may differ noticeably.
void matchesReference(const QImage& img, const char* name) {
  const QString path = QStringLiteral(HZ_NEUROLAB_TEST_DATA "/") + QLatin1String(name);
  // In update mode the picture is saved and the function returns before any comparison, so such a
  // run says nothing about the references; the colour checks in the tests still apply.
  if (qEnvironmentVariableIntValue("HZ_UPDATE_REFERENCES") == 1) {
    ASSERT_TRUE(img.save(path));
    return;
  }
  QImage ref(path);
  ASSERT_FALSE(ref.isNull()) << "no reference picture " << name << " (run once with HZ_UPDATE_REFERENCES=1 and look at it)";
  // The file may load in another pixel format, so it is brought to that of the drawn image. The
  // sizes must agree before the loop, which reads both pictures at the same coordinates.
  ref = ref.convertToFormat(img.format());
  ASSERT_EQ(ref.size(), img.size());
  int differing = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (!near(img.pixelColor(x, y), ref.pixelColor(x, y), 24)) ++differing;
  // Integer arithmetic sets the limit: a 600 x 380 picture has 228000 pixels and may differ in
  // 1140 of them, a 100 x 100 one in 50. Exactly the limit still passes. A pixel counts as
  // differing when some channel is off by more than 24.
  if (differing > img.width() * img.height() / 200) {
    // Only a failed comparison gets here, and the drawn picture is kept only if HZ_SHOTS_DIR is
    // set, under the reference's name with "actual_" in front.
    if (const QByteArray dir = qgetenv("HZ_SHOTS_DIR"); !dir.isEmpty()) img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/actual_") + QLatin1String(name));
    FAIL() << name << ": " << differing << " pixels differ from the reference";
  }
}

// The fill of a body region that is in none of the sets, in the light theme.
const QColor kLightBase(0xE2, 0xE8, 0xF0);

TEST(BodyMapPainter, FillsEachRegionWithTheColoursOfItsSets) {
  const QSize size(300, 320);
  const auto wallenberg = simulateLesion(QStringLiteral("left"), QStringLiteral("medulla_lateral_wallenberg"));
  // The deep sensation regions are passed twice because they stand for fine touch as well; the
  // empty set between them is crude touch. The initialiser goes by position, so a change in the
  // order of BodyMapInput's fields would mix up the senses without an error.
  BodyMapInput in{wallenberg.motorRegions, wallenberg.painTemperatureRegions, wallenberg.deepSensationRegions, {},
                  wallenberg.deepSensationRegions, false};
  const QImage img = render(size, [&](QPainter& p) { paintBodyMap(p, size, in); });
  const BodyMapGeometry g = bodyMapGeometry(size);
  auto centre = [&](BodyRegion r) { return g.regions[static_cast<int>(r)].center(); };
  const QColor purple = overWhite(body_colors::kPainTemperature, 0.85);
  // The samples on the face are moved three pixels outwards, away from the midline where the two
  // halves meet. The expected pattern is a crossed one: the face on the side of the lesion, trunk
  // and limbs on the other.
  EXPECT_TRUE(near(at(img, centre(BodyRegion::faceLeft) + QPointF(-3, 0)), purple));
  EXPECT_TRUE(near(at(img, centre(BodyRegion::trunkRight)), purple));
  EXPECT_TRUE(near(at(img, centre(BodyRegion::upperLimbRight)), purple));
  EXPECT_TRUE(near(at(img, centre(BodyRegion::lowerLimbRight)), purple));
  EXPECT_TRUE(near(at(img, centre(BodyRegion::faceRight) + QPointF(3, 0)), kLightBase));
  EXPECT_TRUE(near(at(img, centre(BodyRegion::trunkLeft)), kLightBase));
  // The face halves stay inside the head's circle.
  EXPECT_TRUE(near(at(img, g.head.topLeft() + QPointF(2, 2)), Qt::white));
  matchesReference(img, "body_wallenberg_left_light.png");

  // A right capsule lesion stripes the left limbs with motor, fine touch, pain and deep.
  const auto capsule = simulateLesion(QStringLiteral("right"), QStringLiteral("internal_capsule_posterior_limb"));
  BodyMapInput in2{capsule.motorRegions, capsule.painTemperatureRegions, capsule.deepSensationRegions, {}, capsule.deepSensationRegions, true};
  // The vector comparison checks the order as well as the content, so the sequence motor, fine
  // touch, pain, deep is fixed here.
  EXPECT_EQ(regionColors(in2, BodyRegion::upperLimbLeft),
            (std::vector<QColor>{body_colors::kMotor, body_colors::kFineTouch, body_colors::kPainTemperature, body_colors::kDeep}));
  EXPECT_EQ(regionColors(in2, BodyRegion::faceLeft), (std::vector<QColor>{body_colors::kMotor, body_colors::kPainTemperature}));
  EXPECT_TRUE(regionColors(in2, BodyRegion::upperLimbRight).empty());
  // Crude touch is in neither lesion's input, so it is put in by hand for one check and cleared
  // again; otherwise the right trunk would be coloured in the dark picture below.
  in2.crudeTouchRegions = {BodyRegion::trunkRight};
  EXPECT_EQ(regionColors(in2, BodyRegion::trunkRight), std::vector<QColor>{body_colors::kCrudeTouch});
  in2.crudeTouchRegions.clear();
  const QImage dark = render(size, [&](QPainter& p) { paintBodyMap(p, size, in2); });
  const QRectF arm = g.regions[static_cast<int>(BodyRegion::upperLimbLeft)];
  // Walks down the middle of the arm in steps of 1.5 pixels, leaving out 8 at each end, and
  // collects the distinct colours. Four sets need at least four; blended pixels where stripes meet
  // may add more, so the count is a lower bound.
  QSet<QRgb> seen;
  for (double y = arm.top() + 8; y < arm.bottom() - 8; y += 1.5) seen.insert(at(dark, QPointF(arm.center().x(), y)).rgb());
  EXPECT_GE(seen.size(), 4) << "a region in several sets is striped";
  // The dark theme's fill for a region in no set.
  EXPECT_TRUE(near(at(dark, g.regions[static_cast<int>(BodyRegion::trunkRight)].center()), QColor(0x33, 0x41, 0x55)));
  matchesReference(dark, "body_capsule_right_dark.png");
}

// The figure stands in the patient's own frame: his left half on the viewer's left, marked so,
// his right on the right; the marks stay on the canvas and clear of the figure.
TEST(BodyMapPainter, MarksWhichHalfIsThePatientsLeftAndWhichHisRight) {
  // The second size is much wider than it is high, which checks that the marks stay beside the
  // arms when there is room to spare on both sides.
  for (const QSize size : {QSize(300, 320), QSize(520, 320)}) {
    const BodyMapGeometry g = bodyMapGeometry(size);
    const auto marks = bodyMapSideMarks(size);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].text, QStringLiteral("左 (L)"));
    EXPECT_EQ(marks[1].text, QStringLiteral("右 (R)"));
    EXPECT_LT(marks[0].box.right(), g.regions[static_cast<int>(BodyRegion::upperLimbLeft)].left()) << "beside the left arm";
    EXPECT_GT(marks[1].box.left(), g.regions[static_cast<int>(BodyRegion::upperLimbRight)].right()) << "beside the right arm";
    for (const auto& m : marks) EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(m.box));
    for (bool dark : {false, true}) {
      // All sets are empty, so no region's colour can be mistaken for the ink of the marks.
      const QImage img = render(size, [&](QPainter& p) { paintBodyMap(p, size, BodyMapInput{{}, {}, {}, {}, {}, dark}); });
      const QColor ink = dark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x47, 0x55, 0x69);
      for (const auto& m : marks) {
        // Text cannot be tested at a single point, so the pixels close to the ink colour are
        // counted over the whole box. The wide tolerance of 40 takes in part of the smoothed edges
        // of the strokes, and more than 20 hits count as written.
        int inked = 0;
        for (int y = int(m.box.top()); y < int(m.box.bottom()); ++y)
          for (int x = int(m.box.left()); x < int(m.box.right()); ++x) inked += near(img.pixelColor(x, y), ink, 40) ? 1 : 0;
        EXPECT_GT(inked, 20) << m.text.toStdString() << " is written";
      }
    }
  }
}

TEST(EyeFieldPainter, ShadesTheBlindQuadrantsAndTheCentre) {
  const QSize size(100, 100);
  const double r = 44;
  const QPointF c(50, 50);
  struct Case {
    const char* segment;
    bool leftEye;
    // The quadrants as they appear in the picture: upper left, upper right, lower left, lower
    // right. The cut at vis_seg_2 darkens the left half for the left eye and the right half for
    // the right eye, the outer half of each.
    bool ul, ur, ll, lr;
  } cases[] = {
      {"vis_seg_1", true, true, true, true, true},
      {"vis_seg_1", false, false, false, false, false},
      {"vis_seg_2", true, true, false, true, false},
      {"vis_seg_2", false, false, true, false, true},
      {"vis_seg_6", true, false, true, false, false},
      {"vis_seg_7", false, false, false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.segment) + (k.leftEye ? " OS" : " OD"));
    const VisualFieldDefectResult& d = simulateVisualDefect(QString::fromLatin1(k.segment));
    const SingleEyeField& f = k.leftEye ? d.leftEye : d.rightEye;
    const QImage img = render(size, [&](QPainter& p) { paintEyeField(p, size, f, k.leftEye, false); });
    // A dark pixel means a blind quadrant. The factor 0.55 keeps the sample well inside the circle
    // and off its axes: blind(-1, -0.6) reads 24.2 pixels left of the centre and 14.52 above it,
    // at pixel (26, 35). Negative dy is upwards.
    auto blind = [&](double dx, double dy) { return at(img, c + QPointF(dx * r * 0.55, dy * r * 0.55)).lightness() < 90; };
    EXPECT_EQ(blind(-1, -0.6), k.ul);
    EXPECT_EQ(blind(1, -0.6), k.ur);
    EXPECT_EQ(blind(-1, 0.6), k.ll);
    EXPECT_EQ(blind(1, 0.6), k.lr);
  }
  const VisualFieldDefectResult& blindEye = simulateVisualDefect(QStringLiteral("vis_seg_1"));
  const QImage os = render(size, [&](QPainter& p) { paintEyeField(p, size, blindEye.leftEye, true, false); });
  EXPECT_TRUE(near(at(os, c + QPointF(0, -5)), QColor(0xDC, 0x26, 0x26))) << "the lost centre is red";
  const VisualFieldDefectResult& v1 = simulateVisualDefect(QStringLiteral("vis_seg_8"));
  const QImage spared = render(size, [&](QPainter& p) { paintEyeField(p, size, v1.rightEye, false, false); });
  EXPECT_TRUE(near(at(spared, c + QPointF(5, -5)), QColor(0x02, 0x84, 0xC7))) << "the spared macula is blue";
  // Both flags are set by hand on one field, to settle which of them the painter lets win.
  SingleEyeField both;
  both.centralBlind = both.macularSparing = true;
  const QImage bothImg = render(size, [&](QPainter& p) { paintEyeField(p, size, both, true, true); });
  EXPECT_TRUE(near(at(bothImg, c + QPointF(5, -5)), QColor(0x38, 0xBD, 0xF8))) << "sparing wins over a lost centre";
  matchesReference(spared, "eye_v1_right_light.png");
  matchesReference(render(size, [&](QPainter& p) { paintEyeField(p, size, blindEye.leftEye, true, true); }), "eye_blind_left_dark.png");
}

TEST(FlowPainter, PlacesCrossesAndCutsTheChain) {
  const QSize size(600, 380);
  const NeuroPathway& cst = pathways()[0];
  const auto pos = flowNodePositions(cst, size);
  ASSERT_EQ(pos.size(), 7u);
  // The nodes divide the height evenly with a gap at either end: 380 / (7 + 1) = 47.5, so the
  // first stands at 47.5 and the last at 332.5.
  for (size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(pos[i].y(), 47.5 * static_cast<double>(i + 1));
  // The column changes with the crossing: the chain starts at 168, stands in the middle at 300 on
  // the crossing station and ends at 432.
  EXPECT_DOUBLE_EQ(pos[0].x(), 0.28 * 600);
  EXPECT_DOUBLE_EQ(pos[4].x(), 300);
  EXPECT_DOUBLE_EQ(pos[6].x(), 0.72 * 600);
  // The crossing station, index 4, already counts as crossed, and so do the nodes after it.
  EXPECT_EQ(flowCrossedStates(cst), (std::vector<bool>{false, false, false, false, true, true, true}));
  EXPECT_EQ(flowCrossedStates(pathways()[6]), (std::vector<bool>{false, true, true, true, false, false, true})) << "the gaze chain crosses twice";
  const auto vis = flowNodePositions(pathways()[3], size);
  EXPECT_LT(vis.back().y(), vis.front().y()) << "the visual chain runs upwards";

  // The label drops the leading number, whatever the spaces after it, and the bracketed addition
  // at the end, with half-width or full-width brackets. A name without a number keeps its start.
  EXPECT_EQ(flowLabelText(QStringLiteral("1. 左侧额叶皮质侧视中枢 (FEF / Brodmann 8区)")), QStringLiteral("左侧额叶皮质侧视中枢"));
  EXPECT_EQ(flowLabelText(QStringLiteral("右侧外侧膝状体 (LGN)")), QStringLiteral("右侧外侧膝状体"));
  EXPECT_EQ(flowLabelText(QStringLiteral("12.  下丘（中继）")), QStringLiteral("下丘"));

  // The lesion level counts from 1, so 3 cuts the node at index 2.
  FlowInput in{&cst, 0.0, 3, false};
  // Seven nodes leave six gaps, so progress times six is the place along the chain. The cut at
  // index 2 lies at 2 / 6, about 0.333: 0.3 is at 1.8 and still shows the impulse, 0.34 is at 2.04
  // and has passed the cut.
  for (double progress : {0.0, 0.2, 0.3}) {
    in.progress = progress;
    EXPECT_TRUE(flowImpulseCentre(in, size).has_value()) << progress;
  }
  for (double progress : {0.34, 0.6, 1.0}) {
    in.progress = progress;
    EXPECT_FALSE(flowImpulseCentre(in, size).has_value()) << progress;
  }
  // A cut at the first node stops the impulse even at progress 0: reaching the cut is enough, it
  // need not be passed.
  in.lesionLevel = 1;
  in.progress = 0;
  EXPECT_FALSE(flowImpulseCentre(in, size).has_value());
  // The lesion has to be cleared first, since with a cut the optional could be empty and is
  // dereferenced below. At 0.5 the impulse has covered three of the six gaps and stands exactly on
  // node 3.
  in.lesionLevel.reset();
  in.progress = 0.5;
  EXPECT_EQ(*flowImpulseCentre(in, size), (pos[3]));

  in.lesionLevel = 3;
  // Keeps the impulse on the first gap, 0.6 of the way along and ahead of the cut, so it does not
  // cover the nodes that are sampled.
  in.progress = 0.1;
  const QImage img = render(size, [&](QPainter& p) { paintPathwayFlow(p, size, in); });
  EXPECT_TRUE(near(at(img, pos[2] + QPointF(7, 7)), flow_colors::kCut, 10)) << "the cut node is red";
  EXPECT_TRUE(near(at(img, pos[0] + QPointF(3, 3)), flow_colors::kUncrossed, 10));
  EXPECT_TRUE(near(at(img, pos[5] + QPointF(3, 3)), QColor(0x94, 0xA3, 0xB8), 10)) << "downstream nodes are grey";
  EXPECT_TRUE(near(at(img, (pos[4] + pos[5]) / 2), QColor(0xCB, 0xD5, 0xE1), 12)) << "lines behind the cut are grey";
  // Sampled ten pixels above the midpoint, because the impulse at 0.1 is drawn close to the
  // midpoint itself.
  EXPECT_TRUE(near(at(img, (pos[0] + pos[1]) / 2 + QPointF(0, -10)), flow_colors::kUncrossed, 20));
  matchesReference(img, "flow_cst_cut3_light.png");
  in.lesionLevel.reset();
  const QImage whole = render(size, [&](QPainter& p) { paintPathwayFlow(p, size, in); });
  // The same node was grey with the cut in place, so its colour shows both that the chain is whole
  // and that it has crossed.
  EXPECT_TRUE(near(at(whole, pos[5] + QPointF(3, 3)), flow_colors::kCrossed, 10)) << "crossed fibres are pink";
  EXPECT_TRUE(near(at(whole, pos[4]), Qt::white, 10)) << "a crossing station has a white dot";
  FlowInput darkIn{&pathways()[3], 0.4, 6, true};
  // render() fills with white, so the picture on a dark ground is built by hand.
  QImage darkImg(size, QImage::Format_ARGB32_Premultiplied);
  darkImg.fill(QColor(0x0F, 0x17, 0x2A));
  {
    // The block ends the painter's life before the image is read for the comparison.
    QPainter p(&darkImg);
    paintPathwayFlow(p, size, darkIn);
  }
  matchesReference(darkImg, "flow_visual_cut6_dark.png");
}

// The visual pathway drawn with both eyes' fibres: the left eye's uncrossed temporal fibres
// leave the lateral chiasm for the left tract, its crossed nasal fibres reach the right tract,
// and every station and each eye says its side.
TEST(FlowPainter, TheVisualPathwayDrawsBothTractsAndNamesTheSides) {
  const QSize size(600, 380);
  const NeuroPathway& visual = pathways()[3];
  // The checks below address stations by index, so the order of the table is pinned first:
  // vis_seg_3 is at index 2 and is cut by lesion level 3.
  ASSERT_EQ(visual.segments[2].id, QStringLiteral("vis_seg_3"));
  const auto pos = flowNodePositions(visual, size);
  EXPECT_LT(pos[0].x(), 300) << "the left optic nerve stands on the patient's left";
  EXPECT_LT(pos[2].x(), pos[1].x()) << "the lateral chiasm lies left of its centre";
  for (size_t i = 3; i < 8; ++i) EXPECT_GT(pos[i].x(), 300) << visual.segments[i].name.toStdString() << " is on the right";
  // Stations to one side get that side in their label, while the middle of the chiasm, index 1,
  // gets none.
  EXPECT_EQ(flowNodeLabel(visual, 2), QStringLiteral("左侧视交叉外侧部"));
  EXPECT_EQ(flowNodeLabel(visual, 1), QStringLiteral("视交叉中线交叉"));
  EXPECT_EQ(flowNodeLabel(visual, 3), QStringLiteral("右侧视束"));

  // No fibre runs from the lateral chiasm into the right tract: midway between them is empty.
  FlowInput in{&visual, 0.0, std::nullopt, false};
  const QImage whole = render(size, [&](QPainter& p) { paintPathwayFlow(p, size, in); });
  EXPECT_TRUE(near(at(whole, (pos[2] + pos[3]) / 2), Qt::white, 12)) << "the uncrossed fibres stay on the left";
  EXPECT_TRUE(near(at(whole, (pos[1] + pos[3]) / 2), flow_colors::kCrossed, 20)) << "the crossed fibres reach the right tract";
  // Both tracts are drawn: the left one beside the lateral chiasm, fed by it.
  const QPointF leftTract(0.30 * 600, 0.60 * 380);
  const QPointF towardsLeftTract = (pos[2] + leftTract) / 2;
  // The line is thin and may pass a little beside the computed midpoint, so one pixel that is not
  // white in a 5 x 5 square is enough.
  bool fibre = false;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) fibre = fibre || !near(at(whole, towardsLeftTract + QPointF(dx, dy)), Qt::white, 12);
  EXPECT_TRUE(fibre) << "a line leads from the lateral chiasm to the left tract";
  // Cutting the lateral chiasm leaves the right tract's chain alive.
  in.lesionLevel = 3;
  const QImage cut = render(size, [&](QPainter& p) { paintPathwayFlow(p, size, in); });
  EXPECT_TRUE(near(at(cut, pos[3] + QPointF(3, 3)), flow_colors::kCrossed, 10));
  EXPECT_TRUE(near(at(cut, pos[7] + QPointF(3, 3)), flow_colors::kCrossed, 10));
  // Level 2 cuts index 1. What goes grey follows the fibres and not the index: node 2 comes after
  // the cut in the list and stays alive, while node 3, fed by the crossed fibres, is dead.
  in.lesionLevel = 2;
  const QImage centre = render(size, [&](QPainter& p) { paintPathwayFlow(p, size, in); });
  EXPECT_TRUE(near(at(centre, pos[3] + QPointF(3, 3)), QColor(0x94, 0xA3, 0xB8), 10)) << "behind a chiasm cut the tract is grey";
  EXPECT_TRUE(near(at(centre, pos[2] + QPointF(3, 3)), flow_colors::kUncrossed, 10)) << "the lateral fibres still run";
}

// ---- the schematic sections ----

std::optional<QString> id(const char* s) { return s ? std::optional<QString>(QString::fromLatin1(s)) : std::nullopt; }

// Unlike render(), this picks the ground to suit the theme, since the section is told only whether
// it is dark and the caller supplies what lies behind it. A null selection draws the section with
// nothing lit.
QImage renderSection(QSize size, SectionKind kind, const char* selected, bool dark) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white));
  QPainter p(&img);
  paintSection(p, QSizeF(size), kind, SectionInput{id(selected), dark});
  p.end();
  return img;
}

TEST(SectionPainters, WhatEachIdLightsAndLabels) {
  using SH = SpinalHighlights;
  using MH = BrainstemHighlights;
  using BH = BrainHighlights;
  // The highlight flags are filled by position and those left out are false. Among the spinal ones
  // the second is the corticospinal tract, the fourth the anterior horn and the fifth the
  // commissure, so {false, true, true, true} for the anterior spinal artery lights neither the
  // dorsal columns nor the commissure. Reordering the fields of a highlight struct would shift the
  // meaning of these rows.
  struct Case {
    const char* id;
    SH spinal;
    MH medulla;
    BH brain;
    // A lit part need not have a callout: auditory_cochlea_nerve lights its trunk pair and
    // meyer_loop a part of the brain, both without a title. An id may also light two drawings, as
    // cn_12_hypoglossal does in the medulla and among the nerves, with a callout only in the
    // latter.
    const char* nerve;  // the lit trunk pair
    // The callout of each drawing that has one: its title's start, or null.
    const char* spinalTitle;
    const char* medullaTitle;
    const char* brainTitle;
    const char* nerveTitle;
  } cases[] = {
      {nullptr, {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"no_such_structure", {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"spinal_lateral_corticospinal", {false, true}, {}, {}, nullptr, "皮质脊髓侧束", nullptr, nullptr, nullptr},
      {"spinal_subacute_combined_degeneration", {true, true}, {}, {}, nullptr, "SCD 联合变性", nullptr, nullptr, nullptr},
      {"anterior_spinal_artery", {false, true, true, true}, {}, {}, nullptr, "脊髓前动脉综合征", nullptr, nullptr, nullptr},
      {"anterior_white_commissure", {false, false, false, false, true}, {}, {}, nullptr, "白质前连合", nullptr, nullptr, nullptr},
      {"spinal_anterior_horn", {false, false, false, true}, {}, {}, nullptr, "脊髓前角", nullptr, nullptr, nullptr},
      {"medulla_lateral_wallenberg", {}, {false, false, true}, {}, nullptr, nullptr, "延髓背外侧", nullptr, nullptr},
      {"medulla_medial_dejerine", {}, {false, true}, {}, nullptr, nullptr, "延髓前内侧部", nullptr, nullptr},
      {"medulla_pyramid_crossing", {}, {true}, {}, nullptr, nullptr, "延髓锥体及锥体交叉", nullptr, nullptr},
      {"cn_12_hypoglossal", {}, {false, false, false, true}, {}, "cn_12_hypoglossal", nullptr, nullptr, nullptr, "舌下神经"},
      {"thalamus_vpl", {}, {}, {false, true}, nullptr, nullptr, nullptr, "丘脑 (VPL核)", nullptr},
      {"meyer_loop", {}, {}, {false, false, false, false, false, true}, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"dorsal_optic_radiation", {}, {}, {false, false, false, false, false, true}, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"internal_capsule_genu", {}, {}, {false, false, false, true}, nullptr, nullptr, nullptr, "内囊膝部", nullptr},
      // The table's posterior-limb id is none of the section's keys.
      {"internal_capsule_posterior_limb", {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"visual_cortex_v1", {}, {}, {false, false, false, false, false, false, true}, nullptr, nullptr, nullptr, "枕叶距状裂视皮层", nullptr},
      {"auditory_cochlea_nerve", {}, {}, {}, "auditory_cochlea_nerve", nullptr, nullptr, nullptr, nullptr},
      {"optic_nerve", {}, {}, {}, "optic_nerve", nullptr, nullptr, nullptr, "视神经 (CN II)"},
  };
  const QSizeF size(600, 320);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id ? k.id : "(none)");
    EXPECT_EQ(spinalHighlights(id(k.id)), k.spinal);
    EXPECT_EQ(brainstemHighlights(id(k.id)), k.medulla);
    EXPECT_EQ(brainHighlights(id(k.id)), k.brain);
    // A null nerve turns into an empty optional, so rows without one also check that no trunk is
    // lit.
    EXPECT_EQ(cranialHighlight(id(k.id)), id(k.nerve));
    const SectionInput in{id(k.id), false};
    // Each id is tried in all four drawings, so a callout that turns up in the wrong one fails as
    // surely as one that is absent.
    const std::pair<SectionKind, const char*> titles[] = {{SectionKind::spinalCord, k.spinalTitle},
                                                          {SectionKind::brainstem, k.medullaTitle},
                                                          {SectionKind::brain, k.brainTitle},
                                                          {SectionKind::cranialNerves, k.nerveTitle}};
    for (const auto& [kind, title] : titles) {
      const auto callout = sectionCallout(kind, size, in);
      // An ASSERT, because the next line dereferences the callout whenever a title is expected.
      ASSERT_EQ(callout.has_value(), title != nullptr) << static_cast<int>(kind);
      // Only the start is compared, which leaves the rest of the title free to change.
      if (title) EXPECT_TRUE(callout->title.startsWith(QString::fromUtf8(title))) << callout->title.toStdString();
    }
  }
}

TEST(SectionPainters, CalloutsStandWhereThePartsAre) {
  const QSizeF size(600, 320);
  // The frame gives the centre and the half axes a and b. Places in the cord are fractions of
  // these, so they move and scale with the section.
  const SectionFrame f = spinalFrame(size);
  // Above the middle the leader bends down, below it bends up; right-side labels go right.
  const auto dorsal = *sectionCallout(SectionKind::spinalCord, size, {id("spinal_dorsal_column"), false});
  EXPECT_EQ(dorsal.anchor, f.centre + QPointF(-0.24 * f.a, -0.58 * f.b));
  // The anchor lies 0.58 b above the centre, so the leader goes 24 pixels down and 30 to the left.
  // The elbow's offset is in pixels and does not scale with the cord.
  EXPECT_EQ(dorsal.elbow, dorsal.anchor + QPointF(-30, 24));
  EXPECT_TRUE(dorsal.labelLeft);
  const auto artery = *sectionCallout(SectionKind::spinalCord, size, {id("anterior_spinal_artery"), false});
  EXPECT_EQ(artery.anchor, f.centre + QPointF(0, 0.72 * f.b));
  EXPECT_EQ(artery.elbow, artery.anchor + QPointF(30, -24));
  EXPECT_FALSE(artery.labelLeft);
  EXPECT_EQ(artery.color, QColor(0xEF, 0x44, 0x44));
  EXPECT_EQ(sectionCallout(SectionKind::spinalCord, size, {id("spinal_subacute_combined_degeneration"), false})->color, QColor(0x63, 0x66, 0xF1));
  // The brain's inner parts sit at fixed offsets, left copy.
  const QPointF brainCentre(300, 160);
  EXPECT_EQ(sectionCallout(SectionKind::brain, size, {id("thalamus_vpl"), false})->anchor, brainCentre + QPointF(-73, 24));
  EXPECT_EQ(sectionCallout(SectionKind::brain, size, {id("internal_capsule_genu"), false})->anchor, brainCentre + QPointF(-91, -12));
  EXPECT_EQ(sectionCallout(SectionKind::cranialNerves, size, {id("optic_nerve"), false})->anchor, cranialCentre(size) + QPointF(-80, -120));
  // A wide, low area: the cord is sized by the height, the medulla by the width.
  const SectionFrame wide = spinalFrame(QSizeF(1200, 200));
  // The cord comes to 0.95 * 0.46 * 200 = 87.4 and the medulla to 0.42 * 1200 = 504, so the same
  // area limits the one by its height and the other by its width.
  EXPECT_DOUBLE_EQ(wide.a, 0.95 * 0.46 * 200);
  EXPECT_DOUBLE_EQ(brainstemFrame(QSizeF(1200, 200)).a, 0.42 * 1200);
}

// A callout of the cord's cross-section never covers the marks of the patient's left and right.
TEST(SectionPainters, ACalloutLeavesTheSideMarksInSight) {
  for (const QSizeF size : {QSizeF(600, 320), QSizeF(640, 320), QSizeF(900, 400)})
    for (const char* part : {"spinal_lateral_corticospinal", "spinal_dorsal_column", "spinal_spinothalamic_tract",
                             "spinal_anterior_horn", "anterior_white_commissure", "spinal_subacute_combined_degeneration",
                             "anterior_spinal_artery"}) {
      const auto c = sectionCallout(SectionKind::spinalCord, size, {id(part), false});
      ASSERT_TRUE(c) << part;
      // A wide caption and a small one: the wide one reaches furthest towards the marks. With
      // three sizes and seven parts that makes 42 placements.
      for (const QSizeF box : {QSizeF(260, 40), QSizeF(180, 24)}) {
        // The box follows from the side of the label and the height of the elbow, so moving an
        // anchor can push a caption onto a mark even if the box code is untouched.
        const QRectF r = spinalCalloutBox(size, c->labelLeft, c->elbow.y(), box);
        EXPECT_FALSE(r.intersects(spinalSideMark(size, true))) << part << " at " << size.width();
        EXPECT_FALSE(r.intersects(spinalSideMark(size, false))) << part << " at " << size.width();
        // Steering clear of the marks must not push the box over the upper or lower edge.
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.bottom(), size.height());
      }
    }
}

TEST(SectionPainters, LitPartsTakeTheirColours) {
  const QSize size(600, 320);
  const SectionFrame f = spinalFrame(QSizeF(size));
  // The fill of the section itself. The parts are translucent and lie on this and not on white, so
  // overWhite() would give slightly wrong expectations.
  const QColor cordFill(0xF8, 0xFA, 0xFC);
  // Blends c at strength a over the section's fill. For the amber's blue channel, 11 at 0.65 over
  // 252 gives 7.15 + 88.2, about 95.
  auto over = [&](const QColor& c, double a) {
    return QColor::fromRgbF(static_cast<float>(c.redF() * a + cordFill.redF() * (1 - a)), static_cast<float>(c.greenF() * a + cordFill.greenF() * (1 - a)),
                            static_cast<float>(c.blueF() * a + cordFill.blueF() * (1 - a)));
  };
  const QPointF cstLeft = f.centre + QPointF(-0.56 * f.a, -0.18 * f.b);
  const QPointF cstRight = f.centre + QPointF(0.56 * f.a, -0.18 * f.b);
  const QPointF dorsal = f.centre + QPointF(-0.2 * f.a, -0.8 * f.b);
  // The section with nothing selected is the baseline: it shows the faint tint that parts have at
  // rest and serves for comparison further down.
  const QImage plain = renderSection(size, SectionKind::spinalCord, nullptr, false);
  EXPECT_TRUE(near(at(plain, cstRight), over(QColor(0xEF, 0x44, 0x44), 0.14), 8));
  const QImage scd = renderSection(size, SectionKind::spinalCord, "spinal_subacute_combined_degeneration", false);
  EXPECT_TRUE(near(at(scd, cstRight), over(QColor(0xF5, 0x9E, 0x0B), 0.65), 8)) << "both corticospinal tracts light";
  EXPECT_TRUE(near(at(scd, cstLeft), over(QColor(0xF5, 0x9E, 0x0B), 0.65), 8));
  EXPECT_TRUE(near(at(scd, dorsal), over(QColor(0x0E, 0xA5, 0xE9), 0.6), 8)) << "and the dorsal columns";
  matchesReference(scd, "section_spinal_scd_light.png");
  const QImage asa = renderSection(size, SectionKind::spinalCord, "anterior_spinal_artery", false);
  // Compared with the baseline picture and not with a computed colour, so the check holds whatever
  // the resting tint of the dorsal columns is.
  EXPECT_TRUE(near(at(asa, dorsal), at(plain, dorsal), 3)) << "the artery spares the dorsal columns";
  EXPECT_TRUE(near(at(asa, cstLeft), over(QColor(0xF5, 0x9E, 0x0B), 0.65), 8));
  EXPECT_TRUE(near(at(asa, f.centre + QPointF(-0.28 * f.a, 0.46 * f.b)), over(QColor(0x8B, 0x5C, 0xF6), 0.75), 12)) << "the ventral horns are violet";
  // The counterpart of the check above: with nothing selected the horn must be far from violet, by
  // more than 30 in some channel, or the violet would prove nothing about the highlight.
  EXPECT_FALSE(near(at(plain, f.centre + QPointF(-0.28 * f.a, 0.46 * f.b)), over(QColor(0x8B, 0x5C, 0xF6), 0.75), 30));
  matchesReference(renderSection(size, SectionKind::spinalCord, "anterior_spinal_artery", true), "section_spinal_asa_dark.png");

  // The brain's nuclei keep their pixel places when the area widens; its outline widens.
  for (const int w : {600, 1200}) {
    SCOPED_TRACE(w);
    const QImage brain = renderSection(QSize(w, 320), SectionKind::brain, "thalamus_vpl", false);
    const QPointF thalamus(w / 2.0 + 73, 160 + 24);  // the right copy, away from the callout
    const QColor blue(0x3B, 0x82, 0xF6);
    EXPECT_TRUE(near(at(brain, thalamus), QColor::fromRgbF(static_cast<float>(blue.redF() * 0.7 + 0.3 * cordFill.redF()),
                                                            static_cast<float>(blue.greenF() * 0.7 + 0.3 * cordFill.greenF()),
                                                            static_cast<float>(blue.blueF() * 0.7 + 0.3 * cordFill.blueF())),
                     10));
    // The point is 0.9 of a half width of 0.44 w to the right of the middle: x = 537.6 at width
    // 600 and 1075.2 at 1200. An outline that kept the half width of 264 it has at 600 would leave
    // the second point outside, 475 pixels from the centre.
    EXPECT_TRUE(near(at(brain, QPointF(w * 0.5 + 0.9 * 0.44 * w, 160)), cordFill, 4)) << "inside the widened outline";
  }
  matchesReference(renderSection(QSize(600, 320), SectionKind::brain, "internal_capsule_genu", true), "section_brain_genu_dark.png");

  const QImage wallenberg = renderSection(size, SectionKind::brainstem, "medulla_lateral_wallenberg", false);
  const SectionFrame m = brainstemFrame(QSizeF(size));
  // The place is given in fractions of the medulla's own frame, and its mirror image two lines
  // below must keep the plain fill: this highlight is one-sided, unlike the cord's tracts, which
  // light in pairs.
  const QPointF quad = m.centre + QPointF(-0.62 * m.a, -0.3 * m.b);
  EXPECT_TRUE(near(at(wallenberg, quad), over(kSectionAmber, 0.75), 10));
  EXPECT_TRUE(near(at(wallenberg, m.centre + QPointF(0.62 * m.a, -0.3 * m.b)), cordFill, 4)) << "the left side only";
  matchesReference(wallenberg, "section_medulla_wallenberg_light.png");

  const QImage facial = renderSection(size, SectionKind::cranialNerves, "cn_7_facial", false);
  const QPointF c = cranialCentre(QSizeF(size));
  // Nerve trunks sit at pixel offsets from cranialCentre. The right one is sampled here, and the
  // oculomotor's sample shows that a nerve which is not selected keeps its own colour.
  EXPECT_TRUE(near(at(facial, c + QPointF(63, 32)), kSectionAmber, 12)) << "both facial trunks are amber";
  EXPECT_TRUE(near(at(facial, c + QPointF(22, -68)), QColor(0xEF, 0x44, 0x44), 12)) << "the oculomotor stays red";
  matchesReference(facial, "section_nerves_facial_light.png");
}

}  // namespace
