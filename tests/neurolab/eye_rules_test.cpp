/*
 * Runs literal tables through evaluatePupilReflex and evaluateOcularMotility and compares the
 * returned records with them. Each row holds the inputs and the expected state of both eyes.
 * Explanatory texts without a column need only be non-empty inside the loops, and a few of them
 * are compared word for word afterwards. The rows share no state, so their order does not matter.
 */
#include "neurolab/core/eye_rules.h"

#include <gtest/gtest.h>

using namespace hz::neurolab;

namespace {

using L = LightSourceState;
using M = PupilPathologyMode;

// Eighteen rows pair six modes with three light states. The constricted flag has its own column
// because size alone does not settle it: 2.0 mm counts as constricted for a normal eye in light,
// but not for the left Horner eye at rest.
TEST(PupilRules, EachModeAndLightGivesItsPupils) {
  struct Case {
    M mode;
    L light;
    double left;
    bool leftConstricted;
    double leftPtosis;
    double right;
    bool rightConstricted;
    const char* title;
  } cases[] = {
      {M::normal, L::none, 3.5, false, 0, 3.5, false, "环境光照：双侧瞳孔对称 (约 3.5mm)"},
      {M::normal, L::leftEye, 2.0, true, 0, 2.0, true, "照左眼：双眼正常灵敏缩小 (左眼直接反射+ / 右眼间接反射+)"},
      {M::normal, L::rightEye, 2.0, true, 0, 2.0, true, "照右眼：双眼正常灵敏缩小 (右眼直接反射+ / 左眼间接反射+)"},
      {M::leftAfferentDefect, L::none, 4.0, false, 0, 4.0, false, "静息状态：双侧瞳孔大小基本对称 (约 4.0mm)"},
      {M::leftAfferentDefect, L::leftEye, 4.0, false, 0, 4.0, false, "【传入性缺陷】照患眼 (左眼)：双眼均完全不缩小！"},
      {M::leftAfferentDefect, L::rightEye, 2.0, true, 0, 2.0, true, "【传入性缺陷】照健眼 (右眼)：双眼均能正常缩小！"},
      {M::leftRAPD, L::none, 3.8, false, 0, 3.8, false, "【RAPD】静息状态：双侧瞳孔对称 (约 3.8mm)"},
      {M::leftRAPD, L::leftEye, 3.5, false, 0, 3.5, false, "【RAPD / Marcus Gunn】由右眼迅速切至左眼：左眼反常散大！"},
      {M::leftRAPD, L::rightEye, 2.0, true, 0, 2.0, true, "【RAPD】照健侧 (右眼)：双侧瞳孔强力缩小 (2.0mm)"},
      {M::leftEfferentDefect, L::none, 6.0, false, 0.85, 3.5, false, "【传出性缺陷】静息状态：左侧瞳孔显著散大 (6mm)，伴上睑下垂"},
      {M::leftEfferentDefect, L::leftEye, 6.0, false, 0.85, 2.0, true, "【传出性缺陷】照左眼：左眼固定散大 (6mm)，右眼正常缩小！"},
      {M::leftEfferentDefect, L::rightEye, 6.0, false, 0.85, 2.0, true, "【传出性缺陷】照右眼：右眼直接缩小，左眼仍固定散大！"},
      {M::argyllRobertson, L::none, 2.2, false, 0, 2.2, false, "【Argyll Robertson 瞳孔】对光反应完全消失，视近调节完好！"},
      {M::argyllRobertson, L::leftEye, 2.2, false, 0, 2.2, false, "【Argyll Robertson 瞳孔】对光反应完全消失，视近调节完好！"},
      {M::argyllRobertson, L::rightEye, 2.2, false, 0, 2.2, false, "【Argyll Robertson 瞳孔】对光反应完全消失，视近调节完好！"},
      {M::leftHorner, L::none, 2.0, false, 0.25, 3.5, false, "【Horner 综合征】左瞳孔偏小 (2mm) + 轻度下垂，但对光反射均完好！"},
      {M::leftHorner, L::leftEye, 1.5, true, 0.25, 2.0, true, "【Horner 综合征】左瞳孔偏小 (2mm) + 轻度下垂，但对光反射均完好！"},
      {M::leftHorner, L::rightEye, 1.5, true, 0.25, 2.0, true, "【Horner 综合征】左瞳孔偏小 (2mm) + 轻度下垂，但对光反射均完好！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const PupilReflexEvaluation e = evaluatePupilReflex(c.light, c.mode);
    // The ptosis flag is derived from the amount: the Horner rows' 0.25 expects true, a 0 expects
    // false.
    EXPECT_EQ(e.leftEye, (PupilEyeState{c.left, c.leftConstricted, c.leftPtosis > 0, c.leftPtosis}));
    // The table has no ptosis column for the right eye, so none is expected there in any mode.
    EXPECT_EQ(e.rightEye, (PupilEyeState{c.right, c.rightConstricted, false, 0}));
    EXPECT_EQ(e.title, QString::fromUtf8(c.title));
    EXPECT_FALSE(e.directReflex.isEmpty() || e.consensualReflex.isEmpty() || e.afferentPath.isEmpty() || e.efferentPath.isEmpty() ||
                 e.mechanism.isEmpty() || e.clinicalNote.isEmpty());
    EXPECT_EQ(evaluatePupilReflex(c.light, c.mode), e) << "the same arguments give an equal record";
  }
  EXPECT_EQ(evaluatePupilReflex(L::none, M::normal).clinicalNote, QStringLiteral("点击下方手电筒分别照左眼或右眼，观察双眼瞳孔缩放联动。"));
  EXPECT_EQ(evaluatePupilReflex(L::rightEye, M::leftRAPD).clinicalNote, QStringLiteral("此时迅速把光线晃到左眼，观察 Marcus Gunn 瞳孔的反常扩张。"));
  // The sizes quoted in this text must agree with the two lit leftRAPD rows above, 2.0 for the
  // right eye lit and 3.5 for the left.
  EXPECT_EQ(evaluatePupilReflex(L::leftEye, M::leftRAPD).directReflex, QStringLiteral("左侧瞳孔从照右眼时的 2.0mm 反常散大至 3.5mm！"));
  EXPECT_EQ(evaluatePupilReflex(L::leftEye, M::leftEfferentDefect).efferentPath,
            QStringLiteral("左侧动眼神经副交感纤维断裂，左瞳孔括约肌瘫痪；右侧动眼神经正常"));
}

using G = GazeDirection;
using P = OcularPalsyMode;

TEST(EyeMovementRules, EachPalsyAndGazePlacesBothEyes) {
  struct Case {
    P palsy;
    G gaze;
    // Rows with two numbers leave the remaining members at their defaults. Under leftCN3Palsy the
    // left eye ignores vertical gaze: y stays 0.55, while x is 0.95 for left and upLeft but 0.75
    // for right and center.
    EyeGazeOffset left, right;
    bool diplopia;
    const char* diplopiaText;  // null: not checked
  } cases[] = {
      {P::normal, G::upRight, {-0.8, -0.8}, {-0.8, -0.8}, false, "无复视 (双眼视轴精确平行)"},
      {P::normal, G::left, {1, 0}, {1, 0}, false, nullptr},
      {P::leftCN6Palsy, G::center, {-0.2, 0}, {0, 0}, true, "水平同侧复视 (向左侧看时视物双影重合分离最严重)"},
      {P::leftCN6Palsy, G::up, {0, -1}, {0, -1}, false, "向右看时视轴重归平行无复视"},
      {P::leftCN6Palsy, G::downLeft, {0.1, 0.8}, {0.8, 0.8}, true, nullptr},
      {P::leftCN6Palsy, G::left, {0.1, 0}, {1, 0}, true, nullptr},
      {P::leftCN6Palsy, G::upLeft, {0.1, -0.8}, {0.8, -0.8}, true, nullptr},
      {P::leftCN6Palsy, G::right, {-1, 0}, {-1, 0}, false, nullptr},
      {P::leftCN3Palsy, G::left, {0.95, 0.55, true, 0.9}, {1, 0}, true, nullptr},
      {P::leftCN3Palsy, G::right, {0.75, 0.55, true, 0.9}, {-1, 0}, true, nullptr},
      {P::leftCN3Palsy, G::upLeft, {0.95, 0.55, true, 0.9}, {0.8, -0.8}, true, nullptr},
      {P::leftCN3Palsy, G::center, {0.75, 0.55, true, 0.9}, {0, 0}, true, nullptr},
      {P::leftCN4Palsy, G::downRight, {-0.3, 0.1}, {-0.8, 0.8}, true, "垂直复视 (低头看书、下楼梯时双影上下错开最明显)"},
      {P::leftCN4Palsy, G::down, {-0.3, 0.1}, {0, 1}, true, nullptr},
      {P::leftCN4Palsy, G::downLeft, {0.8, 0.8}, {0.8, 0.8}, false, "视物基本平行"},
      {P::leftCN4Palsy, G::up, {0, -1}, {0, -1}, false, nullptr},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message; the last digit is the gaze as
    // long as its values stay below ten.
    SCOPED_TRACE(static_cast<int>(c.palsy) * 10 + static_cast<int>(c.gaze));
    const OcularMotilityEvaluation e = evaluateOcularMotility(c.palsy, c.gaze);
    EXPECT_EQ(e.leftEye, c.left);
    EXPECT_EQ(e.rightEye, c.right);
    EXPECT_EQ(e.hasDiplopia, c.diplopia);
    if (c.diplopiaText) EXPECT_EQ(e.diplopiaText, QString::fromUtf8(c.diplopiaText));
    EXPECT_FALSE(e.headPosture.isEmpty() || e.affectedMuscle.isEmpty() || e.mechanism.isEmpty());
  }
  EXPECT_EQ(evaluateOcularMotility(P::leftCN4Palsy, G::center).headPosture,
            QStringLiteral("头部向健侧 (右肩) 倾斜 + 下颌内收 (Bielschowsky 歪头试验阳性)"));
  EXPECT_EQ(evaluateOcularMotility(P::leftCN3Palsy, G::center).affectedMuscle, QStringLiteral("上睑提肌、内直肌、上直肌、下直肌、下斜肌全瘫"));
}

}  // namespace
