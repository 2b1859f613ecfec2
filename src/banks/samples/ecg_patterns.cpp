/*
 * Holds a catalogue of ECG teaching strips and draws each one by formula. A topic pairs its texts
 * with a build function; ecgStrips() lists every topic once per variant, and buildEcg() finds the
 * topic of a strip again by its id, runs the function on a fresh StripBuilder and finishes the
 * model. figuresOf() then measures rate, intervals and axis from the beat marks and the drawn
 * vector, and figuresText() words them in Chinese. The topic, chapter and strip lists are built on
 * first use and stay constant after that.
 */
#include "banks/samples/ecg_patterns.h"

#include "banks/samples/ecg_beats.h"

#include <cmath>
#include <functional>

namespace hz::banks::ecg {

namespace {

constexpr double kSeconds = 10.0;
// The longest PR used with this start is 0.34 s (first degree block), which puts that P at 0.01 s.
// A longer PR would need a later first beat.
constexpr double kFirst = 0.35;  // the first QRS, leaving room for its P

// A small fixed generator, so that every build draws the same strip.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  double next() {  // [0, 1)
    // Unsigned arithmetic wraps at 2^32, which is the generator's modulus. The result uses the
    // upper 24 bits, because the low bits of such a generator repeat after short periods; 24 bits
    // over 2^24 stay below 1.
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 24);
  }

 private:
  std::uint32_t state_;
};

using Build = std::function<void(StripBuilder&, int variant)>;

// Regular conducted beats from `from` at `rate`, each after its P.
void sinusRun(StripBuilder& b, double rate, double pr, const Complex& c, PKind p = PKind::normal, double pAmplitude = 0.15,
              double from = kFirst) {
  // The rate must be positive, or the loop below would step backwards and never end.
  const double rr = 60.0 / rate;
  // Runs half a second past the strip, so that a beat whose QRS falls after the end still shows
  // its P before it. figuresOf() leaves out beats whose QRS starts at or after the end.
  for (double q = from; q < b.seconds() + 0.5; q += rr) b.conducted(q, pr, c, rr, p, pAmplitude);
}

Complex normalComplex(double axis = 60) {
  Complex c;
  c.axis = axis;
  return c;
}

// The infarct territories: where the injury current and the lost forces point.
const Vec3 kAnterior{0.1, -0.3, 1.0};
// The slight rightward share makes the ST rise more in III than in II: the projections are about
// 0.99 and 0.74 before scaling. aVL gets about -0.62, the reciprocal depression.
const Vec3 kInferior{-0.25, 1.0, 0.0};
const Vec3 kLateral{1.0, -0.35, 0.0};
const Vec3 kPosterior{0.0, 0.0, -1.0};

// The vector must not be zero, since its length is the divisor.
Vec3 unit(const Vec3& v) { return v * (1 / std::sqrt(v.dot(v))); }

// One entry of the catalogue. `chapter` counts from 0 and indexes ecgChapters(). `id` must be
// unique, because buildEcg() runs every topic whose id matches and two would be drawn over each
// other. `stem` must be unique as well, as it names the image and serves as the lookup key. Both
// are read as Latin-1, the two Chinese texts as UTF-8.
struct Topic {
  int chapter;
  const char* id;
  const char* diagnosis;
  const char* stem;
  bool twelveLead;
  const char* features;
  Build build;
};

// ---- the chapters' topics --------------------------------------------------------------

std::vector<Topic> buildTopics() {
  // The order of the entries is the order of the strips in ecgStrips(). Each build function gets
  // the variant as `v`, 0 or 1, and picks its rate, axis or severity by it.
  std::vector<Topic> t;
  // 01 正常心电图与电轴
  t.push_back({0, "ecg_sinus", "正常窦性心律", "sinus_rhythm", true,
               "P 波在 I、II、aVF 直立、aVR 倒置，每个 P 波后跟随一个 QRS 波，PR 间期 0.12~0.20 s，QRS 时限 < 0.12 s，心率 60~100 次/分；胸导联 R 波自 V1 至 V5 逐渐增高。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 84 : 66, v ? 0.15 : 0.17, normalComplex(v ? 45 : 65)); }});
  t.push_back({0, "ecg_sinus_arrhythmia", "窦性心律不齐", "sinus_arrhythmia", false,
               "窦性 P 波形态一致、PR 间期恒定，而 PP（RR）间期随呼吸周期性变化，最长与最短之差 > 0.12 s；吸气时心率加快、呼气时减慢，多见于青少年，属生理现象。",
               [](StripBuilder& b, int v) {
                 const double base = v ? 0.95 : 0.82, depth = v ? 0.2 : 0.16;
                 double prev = 0.95;
                 for (double q = kFirst; q < b.seconds() + 0.5;) {
                   // The interval swings with a period of 4 s. In variant 0 it runs between 0.82 ×
                   // 0.84 = 0.69 s and 0.82 × 1.16 = 0.95 s, a spread of 0.26 s, well over the
                   // 0.12 s that the text asks for.
                   const double rr = base * (1 + depth * std::sin(6.283 * q / 4.0));
                   b.conducted(q, 0.16, normalComplex(55), prev);
                   // The QT of a beat depends on the interval that led to it, so each interval is
                   // handed on to the next beat. The first beat has none and takes the starting
                   // value.
                   prev = rr;
                   q += rr;
                 }
               }});
  // Lead II lies at +60°, so a vector at -30° is at right angles to it. Both axes are beyond that,
  // which turns the main deflection of II just negative: cos(95°) = -0.09 for -35°.
  t.push_back({0, "ecg_lad", "电轴左偏", "left_axis_deviation", true,
               "QRS 主波在 I 导联向上、II/III/aVF 导联向下，额面电轴在 -30° 以左；QRS 时限正常。需结合 qR(aVL)、rS(II/III) 形态与左前分支阻滞相鉴别。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 78 : 70, 0.16, normalComplex(v ? -40 : -35)); }});
  // Past +90° the main vector points away from lead I: at 105° its share there is cos(105°) =
  // -0.26, while III, at 120°, sees nearly all of it.
  t.push_back({0, "ecg_rad", "电轴右偏", "right_axis_deviation", true,
               "QRS 主波在 I 导联向下、III/aVF 导联向上，额面电轴 > +90°；见于右心室负荷增加、左后分支阻滞，也见于体型瘦长的健康人。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 88 : 72, 0.15, normalComplex(v ? 115 : 105)); }});
  // 02 心房和心室异常
  t.push_back({1, "ecg_lae", "左心房异常（二尖瓣型 P 波）", "left_atrial_enlargement", true,
               "P 波增宽 ≥ 0.12 s，II 导联呈双峰（峰距 ≥ 0.04 s），V1 导联 P 波终末负向部分宽而深（Ptf-V1 绝对值 ≥ 0.04 mm·s）；常见于二尖瓣狭窄。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 82 : 68, 0.19, normalComplex(50), PKind::mitrale, v ? 0.16 : 0.14); }});
  t.push_back({1, "ecg_rae", "右心房异常（肺型 P 波）", "right_atrial_enlargement", true,
               "P 波高尖，II、III、aVF 导联振幅 ≥ 0.25 mV，时限不宽；常见于慢性肺源性心脏病、先天性心脏病。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 96 : 84, 0.15, normalComplex(85), PKind::pulmonale, v ? 0.34 : 0.3); }});
  t.push_back({1, "ecg_lvh", "左心室肥厚伴劳损", "left_ventricular_hypertrophy", true,
               "左心室高电压：RV5/V6 + SV1 > 3.5 mV（男 > 4.0 mV）；以 R 波为主的导联（I、aVL、V5、V6）ST 段下移、T 波倒置（劳损型改变）；QRS 可略增宽。",
               [](StripBuilder& b, int v) {
                 Complex c;
                 c.kind = QrsKind::lvh;
                 c.axis = v ? 20 : 35;
                 c.amplitude = v ? 2.9 : 2.6;
                 c.qrs = 0.10;
                 c.tAmplitude = 0.3;
                 c.injury = frontal(c.axis, -0.5) * -0.12;
                 sinusRun(b, v ? 76 : 64, 0.17, c);
               }});
  t.push_back({1, "ecg_rvh", "右心室肥厚", "right_ventricular_hypertrophy", true,
               "V1 导联 R/S > 1（R 波 ≥ 1.0 mV），V5、V6 导联 S 波加深；额面电轴右偏 ≥ +90°；V1~V3 可见 ST 段下移、T 波倒置。",
               [](StripBuilder& b, int v) {
                 Complex c;
                 c.kind = QrsKind::rvh;
                 c.axis = v ? 125 : 115;
                 c.amplitude = 1.5;
                 c.tAmplitude = 0.25;
                 sinusRun(b, v ? 92 : 80, 0.15, c, PKind::pulmonale, 0.26);
               }});
  // 03 心肌缺血与心肌梗死
  auto stemi = [](const Vec3& territory, double st, double axis) {
    // Shared by the acute infarcts: part of the main vector is lost towards the territory, the ST
    // shift points into it, and the T is drawn the same way. `st` is the length of the shift in
    // the heart vector; the chest leads see up to about twice as much.
    Complex c = normalComplex(axis);
    c.territory = unit(territory);
    c.territoryLoss = 0.25;
    c.injury = unit(territory) * st;
    // Halfway between the territory and the usual direction of the main vector, so the T leans to
    // the infarct without leaving the other leads. The two must not be exactly opposite, as their
    // sum would be zero.
    c.tDirection = unit(unit(territory) + frontal(axis, 0.2));
    c.tAmplitude = 0.55;  // hyperacute T
    return c;
  };
  // With the shift of 0.26 mV, V2 rises by about 0.48 mV because of the chest gain, while aVF
  // falls by about 0.06 mV since the territory points slightly upwards.
  t.push_back({2, "ecg_st_elevation", "急性前壁 ST 段抬高型心肌梗死", "anterior_stemi", true,
               "V1~V4 导联 ST 段弓背向上抬高 ≥ 0.2 mV，与高大的 T 波融合；下壁导联可见对应性 ST 段压低；提示前降支闭塞。",
               [stemi](StripBuilder& b, int v) { sinusRun(b, v ? 96 : 82, 0.16, stemi(kAnterior, v ? 0.32 : 0.26, 55)); }});
  // A shift of 0.2 mV gives about +0.14 mV in II, +0.19 mV in III and -0.12 mV in aVL.
  t.push_back({2, "ecg_inferior_mi", "急性下壁 ST 段抬高型心肌梗死", "inferior_stemi", true,
               "II、III、aVF 导联 ST 段抬高（III > II 提示右冠状动脉闭塞），I、aVL 导联对应性 ST 段压低；常伴心动过缓或房室传导阻滞。",
               [stemi](StripBuilder& b, int v) { sinusRun(b, v ? 58 : 68, 0.18, stemi(kInferior, v ? 0.25 : 0.2, 60)); }});
  t.push_back({2, "ecg_lateral_mi", "急性侧壁 ST 段抬高型心肌梗死", "lateral_stemi", true,
               "I、aVL、V5、V6 导联 ST 段抬高，III、aVF 导联对应性压低；提示回旋支或对角支闭塞。",
               [stemi](StripBuilder& b, int v) { sinusRun(b, v ? 90 : 78, 0.16, stemi(kLateral, v ? 0.22 : 0.18, 50)); }});
  t.push_back({2, "ecg_posterior_mi", "急性正后壁心肌梗死", "posterior_mi", true,
               "V1~V3 导联 ST 段水平压低、R 波增高增宽（R/S > 1）、T 波直立，是后壁 ST 段抬高的镜像改变；加做 V7~V9 可见 ST 段抬高。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 // Points straight back, so V2 falls by about 0.36 mV in variant 0. The limb leads
                 // have no front-to-back share and keep their ST on the baseline.
                 c.injury = kPosterior * (v ? 0.22 : 0.18);
                 // The posterior forces are lost: what is left points forwards, a tall R in V1-V2.
                 c.territory = kPosterior;
                 c.territoryLoss = 1.0;
                 // The initial vector serves here as the forward force: it adds about 0.9 mV to V2
                 // and hardly shows in the limb leads.
                 c.qWave = Vec3{-0.05, 0.05, 0.45};
                 // Forwards as well, which keeps the T upright in V1 to V3 although the ST there
                 // is depressed.
                 c.tDirection = unit(Vec3{0.4, 0.5, 0.75});
                 sinusRun(b, v ? 88 : 74, 0.16, c);
               }});
  t.push_back({2, "ecg_old_inferior_mi", "陈旧性下壁心肌梗死", "old_inferior_mi", true,
               "II、III、aVF 导联病理性 Q 波（时限 ≥ 0.04 s，深度 ≥ 同导联 R 波的 1/4），ST 段回到基线，T 波倒置或低平；提示既往下壁梗死。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(v ? 10 : 20);
                 c.qWave = unit(kInferior) * -0.5;  // the initial forces turn away from the scar
                 c.territory = unit(kInferior);
                 c.territoryLoss = 0.5;
                 // Leftwards and upwards: inverted in III and aVF, upright in I, and nearly flat
                 // in II, where the two shares cancel (0.45 - 0.39 before scaling).
                 c.tDirection = unit(Vec3{0.9, -0.45, 0.2});
                 c.tAmplitude = 0.3;
                 sinusRun(b, v ? 72 : 62, 0.17, c);
               }});
  t.push_back({2, "ecg_st_depression", "心内膜下心肌缺血（ST 段压低）", "subendocardial_ischemia", true,
               "以 R 波为主的导联（II、V4~V6）ST 段水平型或下斜型压低 ≥ 0.1 mV，aVR 导联 ST 段抬高；常见于心绞痛发作或负荷试验阳性。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(55);
                 // Against the main vector. In variant 0 this gives about -0.145 mV in II and
                 // +0.11 mV in aVR, which looks from the opposite side.
                 c.injury = frontal(55, -0.25) * -(v ? 0.2 : 0.15);
                 c.tAmplitude = 0.2;
                 sinusRun(b, v ? 108 : 92, 0.15, c);
               }});
  t.push_back({2, "ecg_t_inversion", "前壁 T 波倒置（心肌缺血）", "anterior_t_inversion", true,
               "V1~V4 导联 T 波对称性深倒置（冠状 T），ST 段不抬高，QRS 无病理性 Q 波；提示前壁心肌缺血，需结合胸痛与心肌标志物判断。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.tDirection = unit(Vec3{0.2, 0.25, -1.0});
                 c.tAmplitude = v ? 0.5 : 0.4;
                 c.peakedT = true;  // deep and symmetric
                 c.tDuration = 0.18;
                 sinusRun(b, v ? 80 : 68, 0.16, c);
               }});
  // 04 心律失常与传导异常
  t.push_back({3, "ecg_tachy", "窦性心动过速", "sinus_tachycardia", false,
               "窦性 P 波规律出现，每个 P 后跟一个窄 QRS，心率 > 100 次/分（多为 100~150 次/分），PR 间期正常；常见于发热、贫血、甲亢、运动与焦虑。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 138 : 115, v ? 0.13 : 0.14, normalComplex(60)); }});
  t.push_back({3, "ecg_brady", "窦性心动过缓", "sinus_bradycardia", false,
               "窦性 P 波规律出现，PR 间期正常，心率 < 60 次/分；见于运动员、睡眠、甲减、β 受体阻滞剂作用或病态窦房结综合征。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 42 : 52, 0.17, normalComplex(55)); }});
  t.push_back({3, "ecg_sinus_arrest", "窦性停搏", "sinus_arrest", false,
               "在规则的窦性节律中突然出现一段较长的无 P 波、无 QRS 的间歇，间歇时长与正常 PP 间期不成倍数关系（> 2 s 需警惕）。",
               [](StripBuilder& b, int v) {
                 const double rr = v ? 0.85 : 0.95, pause = v ? 2.9 : 2.4;
                 double q = kFirst, prev = rr;
                 for (int i = 0; q < b.seconds() + 0.5; ++i) {
                   b.conducted(q, 0.16, normalComplex(60), prev);
                   // The long interval follows the fifth beat. In variant 0 that beat falls at
                   // 4.15 s and the next at 6.55 s; 2.4 s is about 2.5 normal intervals, so the
                   // pause is no multiple of them.
                   const double next = i == 4 ? pause : rr;
                   prev = next;
                   q += next;
                 }
               }});
  t.push_back({3, "ecg_pac", "房性早搏", "premature_atrial_contractions", false,
               "提前出现的 P' 波形态与窦性 P 波不同（本例 II 导联倒置），其后 QRS 形态正常，PR' 间期 ≥ 0.12 s，代偿间歇多不完全。",
               [](StripBuilder& b, int v) {
                 const double rr = v ? 0.8 : 0.9;
                 double q = kFirst, prev = rr;
                 for (int i = 0; q < b.seconds() + 0.5; ++i) {
                   // The third beat is the first early one; after it every fourth beat in variant
                   // 0, every third in variant 1.
                   const bool early = i % (v ? 3 : 4) == 2;
                   if (early) {
                     const double at = q - 0.3 * rr;  // premature
                     b.conducted(at, 0.14, normalComplex(60), 0.7 * rr, PKind::ectopicLow, 0.12);
                     // Moves the whole later rhythm. In variant 0 the beat due at 2.15 s comes at
                     // 1.88 s and the next at 2.78 s. From the sinus beat before it, at 1.25 s,
                     // that is 1.53 s, less than the 1.8 s of two normal intervals.
                     q = at + rr;  // the sinus node reset: a pause shorter than compensatory
                     prev = rr;
                     continue;
                   }
                   b.conducted(q, 0.16, normalComplex(60), prev);
                   prev = rr;
                   q += rr;
                 }
               }});
  t.push_back({3, "ecg_junctional", "交界性逸搏心律", "junctional_rhythm", false,
               "QRS 波窄而规则，频率 40~60 次/分，其前无窦性 P 波；逆行 P 波（II 导联倒置）可隐藏于 QRS 中或紧随其后。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 44 : 54);
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) {
                   b.unconducted(q, normalComplex(60), rr);
                   // Drawn only: pWave() takes no marks, and its returned end is not used, so this
                   // wave gives the beat no PR interval.
                   b.pWave(q + 0.03, PKind::retrograde, 0.08);  // within the end of the QRS
                 }
               }});
  t.push_back({3, "ecg_svt", "阵发性室上性心动过速", "supraventricular_tachycardia", false,
               "窄 QRS 心动过速，节律绝对规则，频率 150~220 次/分，P 波不可见（埋于 QRS 中）；突发突止，刺激迷走神经可终止。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 195 : 172);
                 Complex c = normalComplex(60);
                 c.tAmplitude = 0.28;
                 // Starts earlier than the other rhythms because no P needs room before the first
                 // QRS.
                 for (double q = 0.2; q < b.seconds() + 0.3; q += rr) b.unconducted(q, c, rr);
               }});
  t.push_back({3, "ecg_af", "心房颤动", "atrial_fibrillation", false,
               "P 波消失，代之以大小、形态、间距不一的 f 波（350~600 次/分），V1 导联最清楚；RR 间期绝对不规则，QRS 形态多正常。",
               [](StripBuilder& b, int v) {
                 // Fixed seeds keep the irregular rhythm the same on every run; each variant has
                 // its own.
                 Lcg random(v ? 4242u : 20261219u);
                 double prev = 0.7;
                 for (double q = 0.3; q < b.seconds() + 0.5;) {
                   b.unconducted(q, normalComplex(60), prev);
                   // Any value from 0.45 up to 1.05 s in variant 0, from 0.38 up to 0.88 s in
                   // variant 1. It becomes `prev`, so that the QT of the next beat follows the
                   // interval before it.
                   const double rr = (v ? 0.38 : 0.45) + (v ? 0.5 : 0.6) * random.next();
                   prev = rr;
                   q += rr;
                 }
                 // The forward tilt makes the waves larger in V1 than in II (about 1.05 to 0.75 of
                 // their size). It can be set after the beats, since the model adds it in
                 // finish().
                 b.model().setFibrillation(frontal(80, 0.6), v ? 0.09 : 0.07, v ? 7u : 3u);
               }});
  t.push_back({3, "ecg_flutter", "心房扑动", "atrial_flutter", false,
               "P 波消失，代之以形态、间距一致的锯齿状 F 波（约 300 次/分），II、III、aVF 导联最清楚；按固定比例下传（本例 2:1 或 4:1），心室律规则。",
               [](StripBuilder& b, int v) {
                 const int ratio = v ? 2 : 4;
                 // The ventricular interval is a whole number of flutter cycles, so every QRS
                 // meets the sawtooth at the same phase. 300 waves a minute become 75 beats at 4:1
                 // and 150 at 2:1.
                 const double cycle = 0.2, rr = ratio * cycle;
                 for (double q = 0.3; q < b.seconds() + 0.5; q += rr) b.unconducted(q, normalComplex(60), rr);
                 b.model().setFlutter(frontal(90, 0.2), 0.32, cycle);
               }});
  t.push_back({3, "ecg_pvc", "室性早搏", "premature_ventricular_contractions", false,
               "提前出现的宽大畸形 QRS 波（≥ 0.12 s），其前无相关 P 波，T 波与 QRS 主波方向相反；代偿间歇完全（早搏前后两个 RR 之和等于两个正常 RR）。",
               [](StripBuilder& b, int v) {
                 const double rr = 0.8;
                 Complex wide;
                 wide.kind = QrsKind::ventricular;
                 wide.axis = v ? 100 : -60;
                 wide.qrs = 0.15;
                 wide.tAmplitude = 0.45;
                 wide.tDuration = 0.2;
                 wide.minSt = 0.02;
                 int i = 0;
                 // The step sits in the loop header, so the `continue` for an early beat leaves
                 // the sinus clock untouched. In variant 0 the beat due at 1.95 s comes at 1.65 s:
                 // 0.5 s after the last and 1.1 s before the next, together two normal intervals
                 // of 0.8 s. This is the full compensatory pause, unlike the reset after an atrial
                 // early beat.
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr, ++i) {
                   if (i % (v ? 2 : 3) == (v ? 1 : 2)) {
                     b.unconducted(q - 0.3, wide, 0.5);  // early; the sinus P behind it is not conducted
                     continue;
                   }
                   b.conducted(q, 0.16, normalComplex(60), rr);
                 }
               }});
  t.push_back({3, "ecg_vt", "室性心动过速", "ventricular_tachycardia", false,
               "连续 3 个以上宽大畸形 QRS 波（≥ 0.12 s），频率 140~220 次/分，节律基本规则；P 波与 QRS 无关（房室分离），可见心室夺获或室性融合波。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 185 : 160);
                 Complex wide;
                 wide.kind = QrsKind::ventricular;
                 wide.axis = v ? -80 : -50;
                 wide.qrs = 0.15;
                 wide.tAmplitude = 0.4;
                 // Short T and no ST, because the cycle is short: 0.15 s of QRS and 0.14 s of T
                 // make 0.29 s, which fits into 60 / 185 = 0.324 s.
                 wide.tDuration = 0.14;
                 wide.minSt = 0.0;
                 wide.qtc = 0.34;
                 for (double q = 0.25; q < b.seconds() + 0.3; q += rr) b.unconducted(q, wide, rr);
                 // The sinus node goes on at its own rate: P waves unrelated to the QRS.
                 for (double p = 0.6; p < b.seconds(); p += 60.0 / 82) b.blockedP(p);
               }});
  // No beat is added, so figuresOf() finds nothing to measure and figuresText() says so instead of
  // giving figures.
  t.push_back({3, "ecg_vf", "心室颤动", "ventricular_fibrillation", false,
               "QRS-T 波群完全消失，代之以形态、振幅、频率均极不规则的颤动波（150~500 次/分）；心脏失去泵血功能，须立即电除颤。",
               [](StripBuilder& b, int v) { b.model().setVentricularFibrillation(v ? 0.9 : 0.6, v ? 11u : 5u); }});
  t.push_back({3, "ecg_aivr", "加速性室性自主心律", "accelerated_idioventricular_rhythm", false,
               "宽大畸形的 QRS 波规则出现，频率 60~110 次/分（介于室性逸搏与室速之间），其前无相关 P 波；常见于再灌注治疗后，多为良性。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 92 : 72);
                 Complex wide;
                 wide.kind = QrsKind::ventricular;
                 wide.axis = v ? -30 : 120;
                 wide.qrs = 0.14;
                 wide.tAmplitude = 0.4;
                 wide.tDuration = 0.2;
                 // Nothing atrial is drawn here, so the wide complexes stand alone.
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) b.unconducted(q, wide, rr);
               }});
  // 04 (continued): 传导阻滞; WPW in 05
  t.push_back({3, "ecg_avb1", "一度房室传导阻滞", "first_degree_av_block", false,
               "每个窦性 P 波后均有 QRS 波，PR 间期恒定延长 > 0.20 s，无 QRS 脱落。",
               [](StripBuilder& b, int v) { sinusRun(b, v ? 62 : 72, v ? 0.34 : 0.27, normalComplex(60)); }});
  t.push_back({3, "ecg_mobitz1", "二度 I 型房室传导阻滞（文氏现象）", "second_degree_av_block_type1", false,
               "PR 间期逐搏延长，直至一个 P 波后 QRS 脱落，此后 PR 间期恢复，周而复始（本例 4:3 或 3:2 下传）；RR 间期逐渐缩短，阻滞多在房室结。",
               [](StripBuilder& b, int v) {
                 const double pp = 0.78;
                 const std::vector<double> prs = v ? std::vector<double>{0.18, 0.30} : std::vector<double>{0.16, 0.25, 0.31};
                 // One more than the conducted beats, for the blocked P: three PR values give 4:3
                 // conduction, two give 3:2.
                 const size_t group = prs.size() + 1;
                 double lastQ = 0;
                 for (int i = 0;; ++i) {
                   // The P waves keep a steady clock and the QRS follows from them. In variant 0
                   // the QRS fall at 0.31, 1.18 and 2.02 s, the fourth P is blocked, and the next
                   // QRS comes at 3.43 s: intervals of 0.87, 0.84 and 1.41 s. The shortening comes
                   // from PR increments that shrink from 0.09 to 0.06 s.
                   const double p = 0.15 + i * pp;
                   // No margin past the end is needed, as the P is the first wave of each cycle.
                   if (p > b.seconds()) break;
                   const size_t k = size_t(i) % group;
                   if (k == prs.size()) {
                     b.blockedP(p);
                     continue;
                   }
                   const double q = p + prs[k];
                   // A `lastQ` of 0 means that no beat has come yet; the first one takes the
                   // atrial interval instead. After a blocked P the real, longer interval is
                   // passed on.
                   b.conducted(q, prs[k], normalComplex(60), lastQ > 0 ? q - lastQ : pp);
                   lastQ = q;
                 }
               }});
  t.push_back({3, "ecg_mobitz2", "二度 II 型房室传导阻滞", "second_degree_av_block_type2", false,
               "下传的 PR 间期恒定（可正常或延长），P 波突然不能下传而 QRS 脱落（本例 3:2 或 2:1）；阻滞多在希氏束以下，QRS 常增宽，易进展为三度阻滞。",
               [](StripBuilder& b, int v) {
                 const double pp = v ? 0.7 : 0.8;
                 Complex c = normalComplex(60);
                 if (v) {
                   c.kind = QrsKind::rbbb;
                   c.qrs = 0.13;
                 }
                 double lastQ = 0;
                 for (int i = 0;; ++i) {
                   const double p = 0.15 + i * pp;
                   if (p > b.seconds()) break;
                   // Every third P is blocked in variant 0 and every second in variant 1. With a
                   // fixed PR the interval across the gap is exactly two atrial ones: 1.6 s and
                   // 1.4 s.
                   if (i % (v ? 2 : 3) == (v ? 1 : 2)) {
                     b.blockedP(p);
                     continue;
                   }
                   const double q = p + 0.18;
                   b.conducted(q, 0.18, c, lastQ > 0 ? q - lastQ : pp);
                   lastQ = q;
                 }
               }});
  t.push_back({3, "ecg_avb3", "三度房室传导阻滞", "third_degree_av_block", false,
               "P 波与 QRS 波各自规律出现、互不相关（房室分离），心房率快于心室率；逸搏心律起自交界区则 QRS 窄（40~60 次/分），起自心室则宽（< 40 次/分）。",
               [](StripBuilder& b, int v) {
                 const double pp = 60.0 / (v ? 96 : 86);
                 // The atria run on a clock of their own. Their P waves go in as blocked ones and
                 // the escape beats as unconducted ones, so no PR interval links the two.
                 for (double p = 0.12; p < b.seconds(); p += pp) b.blockedP(p);
                 Complex escape = normalComplex(60);
                 double rr = 60.0 / 46;
                 // Variant 0 has the wide ventricular escape at 36 a minute; variant 1 keeps the
                 // narrow complex at 46.
                 if (!v) {
                   escape.kind = QrsKind::ventricularEscape;
                   escape.axis = 110;
                   escape.qrs = 0.15;
                   escape.tAmplitude = 0.45;
                   escape.tDuration = 0.22;
                   rr = 60.0 / 36;
                 }
                 for (double q = 0.55; q < b.seconds() + 0.5; q += rr) b.unconducted(q, escape, rr);
               }});
  t.push_back({3, "ecg_rbbb", "完全性右束支传导阻滞", "right_bundle_branch_block", true,
               "QRS 时限 ≥ 0.12 s；V1 导联呈 rsR′ 型（“M”形），I、V5、V6 导联 S 波宽钝；V1~V3 导联 ST 段压低、T 波倒置（继发性改变）。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(v ? 75 : 60);
                 c.kind = QrsKind::rbbb;
                 c.qrs = v ? 0.14 : 0.13;
                 c.tAmplitude = 0.28;
                 sinusRun(b, v ? 86 : 72, 0.16, c);
               }});
  t.push_back({3, "ecg_lbbb", "完全性左束支传导阻滞", "left_bundle_branch_block", true,
               "QRS 时限 ≥ 0.12 s；V1、V2 导联呈 QS 或 rS 型，I、aVL、V5、V6 导联 R 波宽大、顶端粗钝或有切迹，其前无 q 波；ST-T 方向与 QRS 主波相反。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(v ? 10 : 25);
                 c.kind = QrsKind::lbbb;
                 c.qrs = v ? 0.16 : 0.15;
                 c.tAmplitude = 0.4;
                 c.tDuration = 0.2;
                 // The wide QRS needs a longer QT. At 70 beats a minute it is 0.44 × √0.857 = 0.41
                 // s, of which the QRS and the T take 0.35 s.
                 c.qtc = 0.44;
                 sinusRun(b, v ? 80 : 70, 0.17, c);
               }});
  t.push_back({3, "ecg_lafb", "左前分支阻滞", "left_anterior_fascicular_block", true,
               "额面电轴左偏 -45°~-90°；I、aVL 导联呈 qR 型，II、III、aVF 导联呈 rS 型且 SIII > SII；QRS 时限 < 0.12 s。",
               [](StripBuilder& b, int v) {
                 Complex c;
                 c.kind = QrsKind::lafb;
                 // At -55° the main vector is almost opposite to III (at 120°) and only partly
                 // against II, so the S wave is deeper in III: about -1.0 against -0.42 of its
                 // size.
                 c.axis = v ? -65 : -55;
                 c.qrs = 0.10;
                 sinusRun(b, v ? 84 : 70, 0.16, c);
               }});
  t.push_back({3, "ecg_lpfb", "左后分支阻滞", "left_posterior_fascicular_block", true,
               "额面电轴右偏 +90°~+180°；I、aVL 导联呈 rS 型，II、III、aVF 导联呈 qR 型；QRS 时限 < 0.12 s，需除外右心室肥厚等其他右偏原因。",
               [](StripBuilder& b, int v) {
                 Complex c;
                 c.kind = QrsKind::lpfb;
                 c.axis = v ? 125 : 115;
                 c.qrs = 0.10;
                 sinusRun(b, v ? 78 : 66, 0.16, c);
               }});
  t.push_back({4, "ecg_wpw", "心室预激（WPW 综合征）", "wolff_parkinson_white", true,
               "PR 间期缩短 < 0.12 s；QRS 起始部粗钝（delta 波），QRS 增宽 ≥ 0.11 s；常伴继发性 ST-T 改变，可发生房室折返性心动过速。",
               [](StripBuilder& b, int v) {
                 Complex c;
                 c.kind = QrsKind::wpw;
                 c.axis = v ? 75 : 45;
                 sinusRun(b, v ? 88 : 74, v ? 0.10 : 0.11, c);
               }});
  // 06 电解质与心包 (long QT in 05)
  t.push_back({5, "ecg_hyperk", "高钾血症", "hyperkalemia", true,
               "T 波高尖、基底窄、双支对称（帐篷状 T 波），以 V2~V4 导联最明显；血钾更高时 P 波低平消失、QRS 增宽，最终可出现正弦波或室颤。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.peakedT = true;
                 // Variant 1 is the more severe stage: a taller T, a wider QRS and a lower P than
                 // in variant 0.
                 c.tAmplitude = v ? 1.25 : 1.1;
                 c.tDuration = 0.15;
                 c.qrs = v ? 0.12 : 0.10;
                 c.qtc = 0.40;
                 sinusRun(b, v ? 68 : 78, 0.18, c, PKind::flat, v ? 0.05 : 0.08);
               }});
  t.push_back({5, "ecg_hypok", "低钾血症", "hypokalemia", true,
               "ST 段压低，T 波低平或倒置，U 波增高（> 0.1 mV，V2~V3 最明显），常见 T-U 融合使 QT(U) 间期显得延长；严重时可诱发尖端扭转型室速。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.tAmplitude = v ? 0.06 : 0.1;
                 // The U is taller than the T in both variants: 0.15 to 0.1 mV and 0.2 to 0.06 mV.
                 c.uAmplitude = v ? 0.2 : 0.15;
                 c.injury = frontal(60, -0.25) * -0.08;
                 c.qtc = 0.43;
                 sinusRun(b, v ? 82 : 70, 0.17, c);
               }});
  t.push_back({5, "ecg_hyperca", "高钙血症", "hypercalcemia", true,
               "ST 段缩短甚至消失，T 波紧接 QRS 之后，QT 间期缩短（QTc < 0.36 s）；见于甲状旁腺功能亢进与恶性肿瘤骨转移。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.qtc = v ? 0.31 : 0.33;
                 // The default minimum of 0.04 s would hold the T away from the QRS. In variant 0
                 // the QT is 0.33 × √0.833 = 0.30 s, and the QRS and the T alone need 0.31 s, so
                 // there is no room for an ST.
                 c.minSt = 0.0;
                 c.tDuration = 0.22;  // the T starts as the QRS ends
                 sinusRun(b, v ? 84 : 72, 0.16, c);
               }});
  t.push_back({5, "ecg_hypoca", "低钙血症", "hypocalcemia", true,
               "ST 段平直延长，T 波形态与时限大致正常，QT 间期延长（QTc > 0.47 s）；见于甲状旁腺功能减退、慢性肾病。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 // Only the QT is changed. The T keeps its default 0.17 s, so the added time goes
                 // to the ST: in variant 0 the QT is 0.50 × √0.789 = 0.44 s, which leaves 0.18 s
                 // after the QRS and the T.
                 c.qtc = v ? 0.54 : 0.50;
                 sinusRun(b, v ? 66 : 76, 0.16, c);
               }});
  t.push_back({5, "ecg_digoxin", "洋地黄效应", "digitalis_effect", true,
               "以 R 波为主的导联 ST 段呈“鱼钩样”下斜型压低并与低平的 T 波相连，QT 间期缩短；这是用药效应，不等于洋地黄中毒。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.injury = frontal(60, -0.25) * -(v ? 0.2 : 0.15);
                 c.sagging = true;
                 c.tAmplitude = 0.12;
                 c.qtc = 0.35;
                 c.minSt = 0.02;
                 sinusRun(b, v ? 64 : 74, 0.18, c);
               }});
  t.push_back({4, "ecg_long_qt", "获得性长 QT 间期（药物相关）", "drug_long_qt", true,
               "QT 间期明显延长（QTc ≥ 0.50 s），T 波宽大、切迹或低平；常由抗心律失常药、大环内酯类、部分抗精神病药引起，易诱发尖端扭转型室速。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(60);
                 c.qtc = v ? 0.56 : 0.52;
                 // Unlike in hypocalcaemia the T itself is widened, so the longer QT is shared
                 // between the ST and the T.
                 c.tDuration = v ? 0.28 : 0.25;
                 c.tAmplitude = 0.3;
                 sinusRun(b, v ? 58 : 66, 0.17, c);
               }});
  t.push_back({5, "ecg_pericarditis", "急性心包炎", "acute_pericarditis", true,
               "除 aVR、V1 外广泛导联 ST 段凹面向上抬高，aVR 导联 ST 段压低、PR 段抬高；多数导联 PR 段压低；无病理性 Q 波，无对应性 ST 段压低。",
               [](StripBuilder& b, int v) {
                 Complex c = normalComplex(55);
                 // Chosen to raise nearly every lead: I, II, III, aVL and aVF are all positive,
                 // aVR is negative and V1 comes out close to zero.
                 c.injury = unit(frontal(50, 0.25)) * (v ? 0.22 : 0.17);
                 const double rate = v ? 104 : 90, rr = 60.0 / rate;
                 // Written out instead of using sinusRun(), because each beat also needs its PR
                 // shift, from 0.10 s before the QRS up to its onset.
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) {
                   b.conducted(q, 0.16, c, rr);
                   // The atrial injury, against the P: it begins within the P's fall.
                   b.prShift(q - 0.16 + 0.06, q, frontal(75, -0.35) * -0.07);
                 }
               }});
  // 05 人工心脏起搏
  t.push_back({4, "ecg_aai", "心房起搏（AAI）", "atrial_pacing", false,
               "每个 P 波前有一个起搏脉冲（钉样信号），其后 P 波与正常 QRS 依次出现，心率等于起搏频率；适用于房室传导正常的窦房结功能障碍。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 80 : 70);
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) {
                   // Starts 4 ms before the P. The 0.2 s here and the PR in the next call must
                   // stay equal, or the spike and the P drift apart.
                   b.spike(q - 0.2 - 0.004, Vec3{0.4, 0.7, 0.2});
                   b.conducted(q, 0.2, normalComplex(60), rr);
                 }
               }});
  t.push_back({4, "ecg_vvi", "心室起搏（VVI）", "ventricular_pacing", false,
               "起搏脉冲后紧跟宽大畸形的 QRS 波（右心室心尖部起搏呈类左束支阻滞形、额面电轴左偏），频率等于起搏频率，与心房活动无固定关系。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 70 : 60);
                 Complex paced;
                 paced.kind = QrsKind::paced;
                 paced.axis = -70;
                 paced.qrs = 0.16;
                 paced.tAmplitude = 0.4;
                 paced.tDuration = 0.2;
                 // The last argument marks the beats as paced; figuresOf() keeps such beats out of
                 // its conducted ones.
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) b.unconducted(q, paced, rr, true);
               }});
  t.push_back({4, "ecg_ddd", "房室顺序起搏（DDD）", "dual_chamber_pacing", false,
               "每个心动周期有两个起搏脉冲：心房脉冲带出 P 波，经设定的房室延迟（约 0.12~0.20 s）后心室脉冲带出宽大 QRS；保持房室同步。",
               [](StripBuilder& b, int v) {
                 const double rr = 60.0 / (v ? 84 : 72), av = v ? 0.14 : 0.17;
                 Complex paced;
                 paced.kind = QrsKind::paced;
                 paced.axis = -70;
                 paced.qrs = 0.16;
                 paced.tAmplitude = 0.4;
                 paced.tDuration = 0.2;
                 for (double q = kFirst; q < b.seconds() + 0.5; q += rr) {
                   // The beat is put together by hand, since it has both a P and a paced QRS. In
                   // variant 0 the first QRS is at 0.35 s, the P at 0.18 s, and the spikes come at
                   // 0.176 and 0.347 s, just ahead of the wave each one starts.
                   const double p = q - av;
                   b.spike(p - 0.004, Vec3{0.4, 0.7, 0.2});
                   BeatMarks marks;
                   marks.pOnset = p;
                   marks.pEnd = b.pWave(p);
                   b.spike(q - 0.003, Vec3{0.25, -0.8, 0.3});
                   marks.paced = true;
                   b.complex(q, paced, rr, marks);
                   // Comes last because the model stores a copy: the P times and the paced flag
                   // are set above, and complex() fills in the QRS and T times.
                   b.model().addBeat(marks);
                 }
               }});
  return t;
}

const std::vector<Topic>& topics() {
  static const std::vector<Topic> all = buildTopics();
  return all;
}

// The build functions only tell zero from non-zero, so a third variant would draw the second one
// again until they handle it.
constexpr int kVariants = 2;

}  // namespace

// `chapter` must be a valid index, as it is not checked here. The stem already carries the
// variant's number.
QString EcgStripSpec::imagePath() const { return ecgChapters()[size_t(chapter)].folder + QLatin1Char('/') + stem + QStringLiteral(".png"); }

// Topics refer to the chapters by position, so the order here must not change without changing
// their numbers too.
const std::vector<EcgChapter>& ecgChapters() {
  // The chapters the image archiver and the recognition file a user's tracing under, too.
  static const std::vector<EcgChapter> chapters = {
      {QStringLiteral("01_正常心电图和电轴偏移"), QStringLiteral("正常心电图与电轴测量"), QStringLiteral("normal")},
      {QStringLiteral("02_心房和心室异常"), QStringLiteral("心房和心室异常"), QStringLiteral("chamber")},
      {QStringLiteral("03_心肌缺血和心肌梗死"), QStringLiteral("心肌缺血与心肌梗死"), QStringLiteral("ischemia")},
      {QStringLiteral("04_心律失常"), QStringLiteral("心律失常与传导异常"), QStringLiteral("arrhythmia")},
      {QStringLiteral("05_其他心电学异常"), QStringLiteral("其他心电学异常与综合征"), QStringLiteral("other")},
      {QStringLiteral("06_电解质、心肌和心包病变"), QStringLiteral("电解质异常与心肌心包病变"), QStringLiteral("electrolyte")},
  };
  return chapters;
}

// Both variants of a topic stand side by side. The stem counts from 1 while the variant counts
// from 0: "sinus_rhythm" becomes "sinus_rhythm_1" and "sinus_rhythm_2". The list is not changed
// once built, so pointers into it stay valid.
const std::vector<EcgStripSpec>& ecgStrips() {
  static const std::vector<EcgStripSpec> strips = [] {
    std::vector<EcgStripSpec> out;
    for (const Topic& t : topics())
      for (int v = 0; v < kVariants; ++v)
        out.push_back({t.chapter, QString::fromLatin1(t.id), QString::fromUtf8(t.diagnosis), QString::fromUtf8(t.features),
                       QString::fromLatin1(t.stem) + QStringLiteral("_%1").arg(v + 1), v, t.twelveLead});
    return out;
  }();
  return strips;
}

// Needs the full stem with its variant number; returns null when no strip has it.
const EcgStripSpec* ecgStripByStem(const QString& stem) {
  for (const EcgStripSpec& s : ecgStrips())
    if (s.stem == stem) return &s;
  return nullptr;
}

EcgModel buildEcg(const EcgStripSpec& spec) {
  StripBuilder b(kSeconds);
  for (const Topic& t : topics())
    if (spec.topicId == QLatin1String(t.id)) t.build(b, spec.variant);
  // Must come after the build function, since it samples all waves and rhythm settings at once. An
  // unknown topic id adds none and gives a flat strip.
  b.model().finish();
  // model() returns a reference, so without the move the waves and samples would be copied.
  return std::move(b.model());
}

EcgFigures figuresOf(const EcgModel& model) {
  EcgFigures f;
  // Pointers into the model's own list, used only within this call. The steps below expect the
  // beats in order of time, as they were added.
  std::vector<const BeatMarks*> beats;
  for (const BeatMarks& b : model.beats())
    if (b.qrsOnset >= 0 && b.qrsOnset < model.seconds()) beats.push_back(&b);
  // A rate needs at least one interval; with fewer than two beats the figures keep their defaults.
  if (beats.size() < 2) return f;
  f.hasBeats = true;
  // n beats span n - 1 intervals: QRS at 0.35, 1.35 and 2.35 s give 60 × 2 / 2.0 = 60.
  f.rate = 60.0 * double(beats.size() - 1) / (beats.back()->qrsOnset - beats.front()->qrsOnset);
  // The figures of a typical beat: the one in the middle of the strip, among the conducted
  // ones when there are any; the PR over all conducted beats.
  std::vector<const BeatMarks*> conducted;
  for (const BeatMarks* b : beats)
    if (b->pOnset >= 0 && !b->paced) conducted.push_back(b);
  const BeatMarks& b = conducted.size() >= 2 ? *conducted[conducted.size() / 2] : *beats[beats.size() / 2];
  double previous = beats.front()->qrsOnset;
  // Looks through all beats, not only the conducted ones, so that an early beat counts as the
  // predecessor. The last earlier one wins.
  for (const BeatMarks* x : beats)
    if (x->qrsOnset < b.qrsOnset) previous = x->qrsOnset;
  // The first beat has no predecessor and borrows the interval that follows it.
  const double rr = b.qrsOnset > previous ? b.qrsOnset - previous : beats[1]->qrsOnset - beats[0]->qrsOnset;
  for (const BeatMarks* x : conducted) {
    const double pr = x->qrsOnset - x->pOnset;
    // A PR of 0 stands for not set yet, so the first value is taken as it is and later ones can
    // only lower it.
    f.pr = f.pr > 0 ? std::min(f.pr, pr) : pr;
    f.prMax = std::max(f.prMax, pr);
  }
  f.qrs = b.qrsEnd - b.qrsOnset;
  f.qt = b.tEnd - b.qrsOnset;
  // Bazett's formula, with the interval in seconds.
  f.qtc = f.qt / std::sqrt(rr);
  double x = 0, y = 0;
  // Adds up the vector through the QRS, so the axis follows the net area and not the tallest peak.
  // Only the direction counts, which is why the step needs no scaling.
  for (double t = b.qrsOnset; t < b.qrsEnd; t += 0.001) {
    const Vec3 v = model.vectorAt(t);
    x += v.x;
    y += v.y;
  }
  f.axis = std::atan2(y, x) * 180 / 3.14159265358979323846;
  return f;
}

QString figuresText(const EcgFigures& f) {
  if (!f.hasBeats) return QStringLiteral("无可辨认的 QRS 波群，无法测量心率与间期");
  QStringList parts;
  parts << QStringLiteral("心室率约 %1 次/分").arg(std::lround(f.rate));
  // A spread over 0.03 s is written as a range, such as 0.16 to 0.31 s in the Wenckebach strip.
  // Without a positive PR the part is left out.
  if (f.pr > 0 && f.prMax - f.pr > 0.03)
    parts << QStringLiteral("PR %1~%2 s（逐搏变化）").arg(f.pr, 0, 'f', 2).arg(f.prMax, 0, 'f', 2);
  else if (f.pr > 0)
    parts << QStringLiteral("PR %1 s").arg(f.pr, 0, 'f', 2);
  parts << QStringLiteral("QRS %1 s").arg(f.qrs, 0, 'f', 2);
  parts << QStringLiteral("QT/QTc %1/%2 s").arg(f.qt, 0, 'f', 2).arg(f.qtc, 0, 'f', 2);
  // Rounded before the sign is chosen, so that 0.4° reads as 0 without a plus; negative values
  // bring their own minus.
  const long axis = std::lround(f.axis);
  parts << QStringLiteral("额面电轴 %1%2°").arg(axis > 0 ? QStringLiteral("+") : QString()).arg(axis);
  return parts.join(QStringLiteral("，"));
}

}  // namespace hz::banks::ecg
