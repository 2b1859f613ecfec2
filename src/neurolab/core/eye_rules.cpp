/*
 * Answers what an examiner would see in two eye tests: the pupils under a light, and the position
 * of both eyes in nine gaze directions. Both evaluators are pure functions of their two enum
 * arguments, so equal input gives equal output and no state is carried between calls. Pupil
 * results mostly come from a fixed table addressed by pathology and light, with Horner computed
 * apart; gaze results start from a shared target position that the palsy then alters for the left
 * eye alone.
 */
#include "neurolab/core/eye_rules.h"

namespace hz::neurolab {

namespace {

// Rows are filled by position, and neighbouring text columns share a type, so two swapped texts
// would still compile. Keep the field order and the rows in step.
struct PupilRow {
  double left;
  // Stated separately from the diameter because a small pupil need not be a reacting one: the
  // Argyll Robertson row has 2.2 mm with false.
  bool leftConstricted;
  double leftPtosis;  // 0: none
  // The right eye has no ptosis column, since the simulated lesions lie on the left; fromRow()
  // fills in false and 0.
  double right;
  bool rightConstricted;
  const char* title;
  const char* direct;
  const char* consensual;
  const char* afferent;
  const char* efferent;
  const char* mechanism;
  const char* note;
};

// The fixed examinations, P1 to P13. Mechanisms and notes are teaching texts of our own.
const PupilRow kPupilRows[] = {
    {3.5, false, 0, 3.5, false, "环境光照：双侧瞳孔对称 (约 3.5mm)", "静息状态无强光刺激", "双侧副交感处于基础基线张力", "传入通畅", "传出通畅",
     "环境光下交感与副交感张力平衡，双侧瞳孔等大等圆。", "点击下方手电筒分别照左眼或右眼，观察双眼瞳孔缩放联动。"},
    {2.0, true, 0, 2.0, true, "照左眼：双眼正常灵敏缩小 (左眼直接反射+ / 右眼间接反射+)", "左侧直接对光反射阳性 (左眼缩小至 2.0mm)",
     "右侧间接对光反射阳性 (右眼协同缩小至 2.0mm)", "左视神经 (CN II) 完整传入冲动至中脑顶盖前区",
     "顶盖前区交叉投射至双侧动眼神经 E-W 副交感核，经双侧 CN III 同步收缩双侧瞳孔括约肌",
     "光信号经左视神经进入顶盖前区，顶盖前区向双侧 E-W 核投射，故单眼受光时双眼瞳孔同时等度缩小。",
     "直接反射看受光眼，间接反射看对侧眼，两者同时存在。"},
    {2.0, true, 0, 2.0, true, "照右眼：双眼正常灵敏缩小 (右眼直接反射+ / 左眼间接反射+)", "右侧直接对光反射阳性 (右眼缩小至 2.0mm)",
     "左侧间接对光反射阳性 (左眼协同缩小至 2.0mm)", "右视神经 (CN II) 完整传入冲动至中脑顶盖前区", "双侧动眼神经 (CN III) 副交感纤维完好传出",
     "与照左眼对称，反射弧完整。", "双侧反射均正常，提示传入与传出通路完好。"},
    {4.0, false, 0, 4.0, false, "静息状态：双侧瞳孔大小基本对称 (约 4.0mm)", "单侧视神经病变在暗室中两侧瞳孔大小可大致对称", "因暗光下双侧均无强传入",
     "左侧视神经病损", "双侧动眼神经完好", "瞳孔大小取决于双侧 E-W 核的共同输出，单侧传入缺陷并不造成静息时瞳孔不等大。",
     "点击手电筒照射左眼，验证双眼均不缩的现象。"},
    {4.0, false, 0, 4.0, false, "【传入性缺陷】照患眼 (左眼)：双眼均完全不缩小！", "左眼直接对光反射消失 (-)", "右眼间接对光反射消失 (-)",
     "左侧视神经 (CN II) 中断，光信号完全无法传入中脑顶盖前区！", "双侧 E-W 核未接收到传入激动信号，故双侧均无传出指令",
     "传入支中断时光信号到不了顶盖前区，双侧 E-W 核都得不到激动，所以受光眼与对侧眼都不收缩。",
     "照患眼双眼都不缩，照健眼双眼都缩，是传入性瞳孔障碍的标志。"},
    {2.0, true, 0, 2.0, true, "【传入性缺陷】照健眼 (右眼)：双眼均能正常缩小！", "右眼直接对光反射正常 (+)", "左眼间接对光反射完好 (+)！证明左侧动眼传出神经完好！",
     "右侧视神经 (CN II) 正常传入冲动", "顶盖前区正常激活双侧 E-W 核，双侧动眼神经均能正常收缩瞳孔",
     "健眼传入正常，顶盖前区激活双侧 E-W 核，患眼的传出支完好，因此间接反射存在。",
     "患眼间接反射存在证明问题在传入支而不在动眼神经。"},
    {3.8, false, 0, 3.8, false, "【RAPD】静息状态：双侧瞳孔对称 (约 3.8mm)", "静息状态下不易察觉", "需进行摆动手电筒试验", "左侧视神经相对性传入受损",
     "传出支正常", "相对性传入障碍时患侧传入减弱而非中断，静息下双侧瞳孔仍对称。", "请先照右眼使瞳孔紧缩，再切换照左眼观察反常扩大。"},
    {3.5, false, 0, 3.5, false, "【RAPD / Marcus Gunn】由右眼迅速切至左眼：左眼反常散大！", "左侧瞳孔从照右眼时的 2.0mm 反常散大至 3.5mm！",
     "右侧瞳孔也随之同步散大至 3.5mm", "左侧视神经部分传导阻滞（如多发性硬化视神经炎）", "双侧动眼传出神经完好",
     "摆动手电筒时，光线从健眼移到患眼，患侧视神经传入的光信号弱于健侧，顶盖前区接收到的总传入骤然减少，双侧 E-W 核输出下降，于是两侧瞳孔不是继续缩小而是同时散大，这就是 Marcus Gunn 瞳孔。",
     "摆动手电筒试验是检出单侧或不对称视神经病变最敏感的床旁方法。"},
    {2.0, true, 0, 2.0, true, "【RAPD】照健侧 (右眼)：双侧瞳孔强力缩小 (2.0mm)", "右侧直接反射阳性", "左侧间接反射阳性", "右视神经输入高光通量", "双侧强力传出收缩",
     "健眼传入强，双侧瞳孔充分缩小。", "此时迅速把光线晃到左眼，观察 Marcus Gunn 瞳孔的反常扩张。"},
    {6.0, false, 0.85, 3.5, false, "【传出性缺陷】静息状态：左侧瞳孔显著散大 (6mm)，伴上睑下垂", "瞳孔明显不等大 (Anisocoria)", "左侧眼裂显著缩小，上睑不能上抬",
     "视神经正常", "左侧动眼神经完全麻痹", "动眼神经携带缩瞳副交感纤维与上睑提肌运动纤维，麻痹后瞳孔散大并上睑下垂。",
     "瞳孔不等大伴上睑下垂时先想到动眼神经麻痹。"},
    {6.0, false, 0.85, 2.0, true, "【传出性缺陷】照左眼：左眼固定散大 (6mm)，右眼正常缩小！", "左侧直接对光反射消失 (-)，瞳孔毫无收缩固定散大",
     "右侧间接对光反射完好 (+)！说明左侧视神经传入完好！", "左视神经正常传入光信号至中脑顶盖前区", "左侧动眼神经副交感纤维断裂，左瞳孔括约肌瘫痪；右侧动眼神经正常",
     "光信号经完好的左视神经到达顶盖前区并激活双侧 E-W 核，右侧传出正常故右眼缩小，左侧传出中断故左眼固定散大。",
     "照患眼时对侧眼仍缩小，说明传入完好，病变在患侧传出支。"},
    {6.0, false, 0.85, 2.0, true, "【传出性缺陷】照右眼：右眼直接缩小，左眼仍固定散大！", "右眼直接对光反射阳性 (+)", "左眼间接对光反射消失 (-)，仍固定 6.0mm",
     "右视神经正常传入", "左动眼神经传出瘫痪无法执行收缩指令", "右侧传入与传出完好，左侧传出中断，故左眼间接反射消失。",
     "后交通动脉瘤压迫动眼神经时瞳孔常最先受累。"},
    {2.2, false, 0, 2.2, false, "【Argyll Robertson 瞳孔】对光反应完全消失，视近调节完好！", "直接对光反射消失 (-) (照光完全不缩)", "间接对光反射消失 (-)",
     "中脑顶盖前区至 E-W 核的光反射联系纤维双侧破坏", "皮质至 E-W 核的辐辏调节通路走不同径路故完好保留",
     "病变位于顶盖前区附近，破坏了光反射从顶盖前区到 E-W 核的联系纤维，而视近调节反射由皮层经更腹侧的径路到达 E-W 核，因此对光反射消失而调节反射保留，且瞳孔小而不规则。",
     "光-近反射分离、双侧瞳孔小而不规则，是神经梅毒的经典体征，应查梅毒血清学。"},
};

PupilReflexEvaluation fromRow(const PupilRow& r) {
  PupilReflexEvaluation e;
  // The ptosis flag is derived from the level, so the two cannot disagree: 0.85 gives true, 0
  // gives false.
  e.leftEye = {r.left, r.leftConstricted, r.leftPtosis > 0, r.leftPtosis};
  e.rightEye = {r.right, r.rightConstricted, false, 0};
  e.title = QString::fromUtf8(r.title);
  e.directReflex = QString::fromUtf8(r.direct);
  e.consensualReflex = QString::fromUtf8(r.consensual);
  e.afferentPath = QString::fromUtf8(r.afferent);
  e.efferentPath = QString::fromUtf8(r.efferent);
  e.mechanism = QString::fromUtf8(r.mechanism);
  e.clinicalNote = QString::fromUtf8(r.note);
  return e;
}

// An eye with an open lid; a drooping one has to be written out in full, as the CN III case does.
EyeGazeOffset at(double x, double y) { return {x, y, false, 0}; }

}  // namespace

PupilReflexEvaluation evaluatePupilReflex(LightSourceState light, PupilPathologyMode mode) {
  // The light's enum value is the offset inside a group of three rows: none 0, left eye 1, right
  // eye 2. Reordering the enum or the rows would pair findings with the wrong test.
  const int l = static_cast<int>(light);
  switch (mode) {
    case PupilPathologyMode::normal: return fromRow(kPupilRows[0 + l]);
    case PupilPathologyMode::leftAfferentDefect: return fromRow(kPupilRows[3 + l]);
    // Example: light on the left eye gives row 6 + 1 = 7, where both pupils are 3.5 mm and not
    // constricted.
    case PupilPathologyMode::leftRAPD: return fromRow(kPupilRows[6 + l]);
    case PupilPathologyMode::leftEfferentDefect: return fromRow(kPupilRows[9 + l]);
    // A single row serves all three light states, because these pupils do not react to light;
    // adding l would run past the table.
    case PupilPathologyMode::argyllRobertson: return fromRow(kPupilRows[12]);
    // Has no table rows; the code after the switch builds its result.
    case PupilPathologyMode::leftHorner: break;
  }
  // Either eye lit gives the same result, as both reflex arcs are intact.
  const bool lit = light != LightSourceState::none;
  PupilReflexEvaluation e;
  // Both pupils react, but the left starts smaller. The difference is 1.5 mm without light (2.0
  // against 3.5) and 0.5 mm with it (1.5 against 2.0), in line with the mechanism text that
  // darkness shows it best.
  e.leftEye = {lit ? 1.5 : 2.0, lit, true, 0.25};
  e.rightEye = {lit ? 2.0 : 3.5, lit, false, 0};
  e.title = QStringLiteral("【Horner 综合征】左瞳孔偏小 (2mm) + 轻度下垂，但对光反射均完好！");
  e.directReflex = QStringLiteral("直接对光反射阳性 (左眼可由 2.0mm 进一步紧缩到 1.5mm)");
  e.consensualReflex = QStringLiteral("间接对光反射阳性 (右侧正常收缩)");
  e.afferentPath = QStringLiteral("双侧 CN II 传入正常");
  e.efferentPath = QStringLiteral("双侧 CN III 副交感正常，但左侧颈交感神经节/下行交感纤维受损");
  e.mechanism = QStringLiteral(
      "受损的是支配瞳孔开大肌的交感通路，而不是支配括约肌的副交感通路，所以对光反射弧完整，只是基线瞳孔偏小，在暗处两侧差别最明显。");
  e.clinicalNote = QStringLiteral(
      "瞳孔缩小、轻度上睑下垂与同侧面部无汗构成 Horner 三联征；延髓背外侧梗死与肺尖肿瘤 (Pancoast 瘤) 是两个典型病因。");
  return e;
}

OcularMotilityEvaluation evaluateOcularMotility(OcularPalsyMode palsy, GazeDirection gaze) {
  // Target for a healthy eye: positive bx is the patient's left and positive by is down, so
  // looking up is -1. Diagonals use 0.8 on each axis.
  double bx = 0, by = 0;
  switch (gaze) {
    case GazeDirection::center: break;
    case GazeDirection::up: by = -1; break;
    case GazeDirection::down: by = 1; break;
    case GazeDirection::left: bx = 1; break;
    case GazeDirection::right: bx = -1; break;
    case GazeDirection::upLeft: bx = 0.8, by = -0.8; break;
    case GazeDirection::upRight: bx = -0.8, by = -0.8; break;
    case GazeDirection::downLeft: bx = 0.8, by = 0.8; break;
    case GazeDirection::downRight: bx = -0.8, by = 0.8; break;
  }
  OcularMotilityEvaluation e;
  // The right eye reaches the target in every mode and serves as the reference for the left eye's
  // deviation.
  e.rightEye = at(bx, by);
  switch (palsy) {
    case OcularPalsyMode::normal:
      e.leftEye = at(bx, by);
      e.diplopiaText = QStringLiteral("无复视 (双眼视轴精确平行)");
      e.headPosture = QStringLiteral("头部正中位无偏斜");
      e.affectedMuscle = QStringLiteral("双眼眼外肌协同运动完好");
      e.mechanism = QStringLiteral("内侧纵束把一侧展神经核与对侧动眼神经内直肌亚核联结起来，使双眼水平运动精确同步。");
      break;
    case OcularPalsyMode::leftCN6Palsy: {
      // Abduction stops just past the midline: looking left, a target of 1 or 0.8 becomes 0.1.
      // Straight ahead the eye drifts to -0.2, towards the nose, because the medial rectus is
      // unopposed. Other directions keep bx, and by is never limited.
      const double dx = bx > 0.1 ? 0.1 : gaze == GazeDirection::center ? -0.2 : bx;
      e.leftEye = at(dx, by);
      e.hasDiplopia = bx > 0 || gaze == GazeDirection::center;
      e.diplopiaText = e.hasDiplopia ? QStringLiteral("水平同侧复视 (向左侧看时视物双影重合分离最严重)") : QStringLiteral("向右看时视轴重归平行无复视");
      e.headPosture = QStringLiteral("脸偏向左侧 (通过将头转向患侧，减少向左注视的需求)");
      e.affectedMuscle = QStringLiteral("左侧外直肌 (Lateral Rectus - 由 CN VI 独占支配)");
      e.mechanism = QStringLiteral(
          "向左注视时左眼外直肌不能外展，左眼停在中线附近，双眼视轴交叉，物像落在左眼黄斑鼻侧，形成同侧水平复视，越向左看越明显。");
      break;
    }
    case OcularPalsyMode::leftCN3Palsy:
      // Down and out whatever the vertical gaze, so by is not used. Only the lateral pull still
      // answers: leftward targets (1 or 0.8) move dx from 0.75 to 0.95.
      e.leftEye = {bx > 0.5 ? 0.95 : 0.75, 0.55, true, 0.9};
      e.hasDiplopia = true;
      e.diplopiaText = QStringLiteral("交叉斜向复杂复视 (但因严重上睑下垂遮盖瞳孔，患者常自觉无复视；手动掀起眼皮后复视剧烈)");
      e.headPosture = QStringLiteral("下颌上抬或头面转向对侧");
      e.affectedMuscle = QStringLiteral("上睑提肌、内直肌、上直肌、下直肌、下斜肌全瘫");
      e.mechanism = QStringLiteral("只剩外直肌 (CN VI) 与上斜肌 (CN IV) 的牵拉无人对抗，眼球被拉向外下方；括约肌瘫痪使瞳孔散大。");
      break;
    case OcularPalsyMode::leftCN4Palsy: {
      // The superior oblique is needed for looking down in adduction, which for the left eye means
      // down and right. Down-left is done in abduction and stays normal. When it fails, the eye
      // stays at 0.1 while the right eye goes down to 1 or 0.8.
      const bool fails = gaze == GazeDirection::down || gaze == GazeDirection::downRight;
      e.leftEye = fails ? at(-0.3, 0.1) : at(bx, by);
      e.hasDiplopia = fails;
      e.diplopiaText = fails ? QStringLiteral("垂直复视 (低头看书、下楼梯时双影上下错开最明显)") : QStringLiteral("视物基本平行");
      e.headPosture = QStringLiteral("头部向健侧 (右肩) 倾斜 + 下颌内收 (Bielschowsky 歪头试验阳性)");
      e.affectedMuscle = QStringLiteral("左侧上斜肌 (Superior Oblique - 由 CN IV 支配)");
      e.mechanism = QStringLiteral(
          "上斜肌使眼球内旋，并在内收位时使眼球下转；麻痹后患眼内收下视不能并外旋，头向健侧倾斜可以代偿外旋，减轻垂直复视。");
      break;
    }
  }
  return e;
}

}  // namespace hz::neurolab
