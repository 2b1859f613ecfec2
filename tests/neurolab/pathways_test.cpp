/*
 * Pins the tables of nerve pathways and visual field defects and the rules that connect them. A
 * pathway is a chain of numbered segments, each tied to a structure id and a side.
 * simulateVisualDefect() looks a defect up by segment id, structure id or text and returns the
 * table row, which describes a left-side or midline lesion. visualDefectOfSegment() starts from a
 * segment instead and mirrors that row when the segment lies on the right, so one station can give
 * opposite fields through the two calls.
 */
#include "neurolab/core/pathways.h"
#include "neurolab/core/structures.h"

#include <gtest/gtest.h>

using namespace hz::neurolab;

namespace {

TEST(PathwayTable, NinePathwaysOfSixtySegmentsOnKnownStructures) {
  const auto& table = pathways();
  ASSERT_EQ(table.size(), 9u);
  // The order matters as well as the sizes: later checks reach pathways by index, 3 for the visual
  // one and 6 for the gaze one. The sizes add up to the 60 checked below.
  const std::pair<const char*, size_t> expected[] = {
      {"corticospinal_tract", 7}, {"spinothalamic_tract", 6}, {"dorsal_column_medial_lemniscus", 6}, {"visual_pathway", 8}, {"corticonuclear_tract", 7},
      {"auditory_pathway", 6},    {"mlf_horizontal_gaze", 7}, {"pupillary_light_reflex", 7},       {"corneal_reflex", 6}};
  // One counter per pathway type, indexed by the enum value, which therefore has to stay within 0
  // to 3.
  int types[4] = {};
  size_t total = 0;
  // A set drops duplicates, so 60 entries for 60 segments prove that ids are unique across
  // pathways and not just within one.
  QSet<QString> ids;
  for (size_t i = 0; i < table.size(); ++i) {
    const NeuroPathway& p = table[i];
    SCOPED_TRACE(p.id.toStdString());
    EXPECT_EQ(p.id, QString::fromLatin1(expected[i].first));
    EXPECT_EQ(p.segments.size(), expected[i].second);
    ++types[static_cast<int>(p.type)];
    total += p.segments.size();
    for (size_t k = 0; k < p.segments.size(); ++k) {
      const PathwaySegment& s = p.segments[k];
      // Levels start at 1 and run without gaps in the order of the chain: the segment at index 0
      // has level 1.
      EXPECT_EQ(s.level, static_cast<int>(k) + 1);
      EXPECT_NE(findStructure(s.structureId), nullptr) << s.id.toStdString();
      EXPECT_TRUE(s.side == QLatin1String("left") || s.side == QLatin1String("right") || s.side == QLatin1String("crossing"));
      // This holds in one direction only. A crossing station must be marked as crossed, but a
      // crossed segment need not have "crossing" as its side.
      if (s.side == QLatin1String("crossing")) EXPECT_TRUE(s.crossed) << s.id.toStdString();
      EXPECT_FALSE(s.description.isEmpty() || s.role.isEmpty());
      ids.insert(s.id);
    }
  }
  EXPECT_EQ(total, 60u);
  EXPECT_EQ(ids.size(), 60);
  EXPECT_EQ(types[0], 2);
  EXPECT_EQ(types[1], 3);
  EXPECT_EQ(types[2], 3);
  EXPECT_EQ(types[3], 1);
  // The last two gaze segments show where the flag changes: index 5 is on the left and not yet
  // crossed, index 6 is crossed.
  const auto& mlf = table[6].segments;
  EXPECT_EQ(mlf[5].side, QStringLiteral("left"));
  EXPECT_FALSE(mlf[5].crossed);
  EXPECT_TRUE(mlf[6].crossed);
  // Index 5 lies behind the crossing at index 4, so a lesion there is on the right.
  EXPECT_EQ(lesionSideOfSegment(table[0].segments[5]), QStringLiteral("right"));
  EXPECT_EQ(lesionSideOfSegment(table[0].segments[4]), QStringLiteral("left")) << "a crossing station counts as left";
}

// A short form of one eye's field: four quadrants, the central field and macular sparing. The
// order of the members is the order in which field() hands them on, so the two must change
// together.
struct Mask {
  bool ul, ur, ll, lr, central, sparing;
  SingleEyeField field() const { return {ul, ur, ll, lr, central, sparing}; }
};
// Left and right mean halves of the visual field, not eyes or lesion sides. The right half is
// upper right plus lower right. Central vision is set only for a blind eye, and sparing is a flag
// on top of a lost half.
constexpr Mask kNone{}, kBlind{true, true, true, true, true, false}, kLeftHalf{true, false, true, false, false, false},
    kRightHalf{false, true, false, true, false, false}, kUpperRight{false, true, false, false, false, false},
    kLowerRight{false, false, false, true, false, false}, kRightSparing{false, true, false, true, false, true};

// Cutting a station of the visual chain: the stations behind the chiasm lie on the right, so
// they lose the left half of both fields (the table's rows describe left-side lesions).
TEST(VisualFieldRules, CuttingAStationOfTheChainLosesTheFieldOfItsSide) {
  constexpr Mask kUpperLeft{true, false, false, false, false, false}, kLowerLeft{false, false, true, false, false, false},
      kLeftSparing{true, false, true, false, false, true};
  struct Case {
    const char* site;
    const char* defect;
    Mask left, right;
  };
  // The first three rows keep the left or midline wording of the table. From the optic tract on,
  // the site, the defect name and the fields are mirrored together.
  const Case cases[] = {
      {"左侧视神经 (Optic Nerve)", "左眼全盲 (单眼盲 / Monocular Anopia)", kBlind, kNone},
      {"视交叉正中 (Optic Chiasm Center)", "双颞侧偏盲 (Bitemporal Hemianopia)", kLeftHalf, kRightHalf},
      {"左侧视交叉外侧 (Left Lateral Chiasm)", "左眼鼻侧偏盲 (Left Nasal Hemianopia)", kRightHalf, kNone},
      {"右侧视束 (Right Optic Tract)", "左侧同向偏盲 (Left Homonymous Hemianopia)", kLeftHalf, kLeftHalf},
      {"右侧外侧膝状体 (Right LGN)", "左侧同向偏盲 (Left Homonymous LGN Defect)", kLeftHalf, kLeftHalf},
      {"右侧迈尔袢 (Right Meyer Loop - 颞叶)", "左侧同向上 1/4 象限盲 (Left Superior Quadrantanopia / \"Pie in the sky\")", kUpperLeft,
       kUpperLeft},
      {"右侧背侧视辐射 (Right Dorsal Radiation - 顶叶)", "左侧同向下 1/4 象限盲 (Left Inferior Quadrantanopia / \"Pie on the floor\")",
       kLowerLeft, kLowerLeft},
      {"右侧枕叶初级视皮层 V1 (Brodmann 17区)", "左侧同向偏盲伴黄斑回避 (Macular Sparing)", kLeftSparing, kLeftSparing},
  };
  const auto& chain = pathways()[3].segments;
  // The rows pair with the segments by index, so the loop may only run when both have eight.
  ASSERT_EQ(chain.size(), std::size(cases));
  for (size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE(chain[i].id.toStdString());
    // For the sixth station the table row loses the upper right quadrant. The station is on the
    // right, so left and right swap while upper and lower stay: the upper left is lost in both
    // eyes.
    const VisualFieldDefectResult d = visualDefectOfSegment(chain[i]);
    // Mirroring changes the texts and fields but keeps the id of the segment.
    EXPECT_EQ(d.id, chain[i].id);
    EXPECT_EQ(d.site, QString::fromUtf8(cases[i].site));
    EXPECT_EQ(d.defectName, QString::fromUtf8(cases[i].defect));
    EXPECT_EQ(d.leftEye, cases[i].left.field());
    EXPECT_EQ(d.rightEye, cases[i].right.field());
  }
  // The explanation has to be mirrored too, or it would contradict the fields shown with it.
  EXPECT_TRUE(visualDefectOfSegment(chain[3]).mechanism.startsWith(QStringLiteral("右侧视束含右眼颞侧与左眼鼻侧纤维，二者都感受左侧视野")));
}

// Here a bare id carries no side, so vis_seg_4 gives the right half, where the same station in the
// chain test gives the left. A structure id leads to the same row as its segment id, and a short
// text such as "LGN" is enough to find one.
TEST(VisualFieldRules, EachKeyStructureAndTextFindsItsDefect) {
  struct Case {
    const char* ask;
    const char* id;
    Mask left, right;
  } cases[] = {
      {"vis_seg_1", "vis_seg_1", kBlind, kNone},
      {"vis_seg_2", "vis_seg_2", kLeftHalf, kRightHalf},
      {"vis_seg_3", "vis_seg_3", kRightHalf, kNone},
      {"vis_seg_4", "vis_seg_4", kRightHalf, kRightHalf},
      {"vis_seg_5", "vis_seg_5", kRightHalf, kRightHalf},
      {"vis_seg_6", "vis_seg_6", kUpperRight, kUpperRight},
      {"vis_seg_7", "vis_seg_7", kLowerRight, kLowerRight},
      {"vis_seg_8", "vis_seg_8", kRightSparing, kRightSparing},
      {"optic_nerve", "vis_seg_1", kBlind, kNone},
      {"optic_chiasm", "vis_seg_2", kLeftHalf, kRightHalf},
      {"optic_tract", "vis_seg_4", kRightHalf, kRightHalf},
      {"lateral_geniculate_nucleus", "vis_seg_5", kRightHalf, kRightHalf},
      {"meyer_loop", "vis_seg_6", kUpperRight, kUpperRight},
      {"dorsal_optic_radiation", "vis_seg_7", kLowerRight, kLowerRight},
      {"visual_cortex_v1", "vis_seg_8", kRightSparing, kRightSparing},
      {"", "vis_seg_1", kBlind, kNone},
      {"Optic", "vis_seg_1", kBlind, kNone},
      {"LGN", "vis_seg_5", kRightHalf, kRightHalf},
      {"Meyer", "vis_seg_6", kUpperRight, kUpperRight},
      {"precentral_gyrus", "vis_seg_1", kBlind, kNone},
      {"vis_seg_9", "vis_seg_1", kBlind, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask);
    // There is no failure result. An unrelated structure or an unknown id such as vis_seg_9 falls
    // back to the first row, so a caller cannot tell from the result that nothing matched.
    const VisualFieldDefectResult& r = simulateVisualDefect(QString::fromUtf8(c.ask));
    EXPECT_EQ(r.id, QString::fromLatin1(c.id));
    EXPECT_EQ(r.leftEye, c.left.field());
    EXPECT_EQ(r.rightEye, c.right.field());
  }
  const auto& table = visualDefects();
  ASSERT_EQ(table.size(), 8u);
  // These are the names for left-side lesions, the counterparts of the mirrored names in the chain
  // test.
  EXPECT_EQ(table[5].defectName, QStringLiteral("右侧同向上 1/4 象限盲 (Right Superior Quadrantanopia / \"Pie in the sky\")"));
  EXPECT_EQ(table[6].defectName, QStringLiteral("右侧同向下 1/4 象限盲 (Right Inferior Quadrantanopia / \"Pie on the floor\")"));
  EXPECT_TRUE(table[5].keyPoint.startsWith(QStringLiteral("速记口诀：")));
  EXPECT_TRUE(table[6].keyPoint.startsWith(QStringLiteral("速记口诀：")));
  for (const auto& d : table) EXPECT_FALSE(d.causes.isEmpty() || d.mechanism.isEmpty() || d.keyPoint.isEmpty() || d.site.isEmpty());
  // Index 2 is the lateral chiasm lesion, which takes the nasal field of the left eye and must
  // leave the right eye untouched.
  EXPECT_TRUE(table[2].rightEye.isNormal());
}

}  // namespace
