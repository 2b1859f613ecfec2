/*
 * Turns the lesion rules into practice cases and moves cases to and from JSON. For each lesion
 * site a fixed story supplies the patient and the course of the illness, while simulateLesion
 * supplies the deficits from which signs, examination findings and answers are worded. Both
 * generators take this route, so their cases for a site agree on side and mechanism. Several
 * findings are chosen by searching the rules' Chinese wording for keywords, which ties this code
 * to that wording. The JSON readers accept absent fields but throw on a wrong type.
 */
#include "neurolab/core/case_generator.h"

#include "neurolab/core/structures.h"

#include <stdexcept>

namespace hz::neurolab {

namespace {

// A short history of our own for each site; {I} is the lesion side's label, {C} the other's.
struct Story {
  // Must equal an id from lesionSiteIds(), since that is how the generators look the story up.
  const char* site;
  const char* side;  // "left", "right", "bilateral"
  int age;
  bool male;
  // Printed as it stands: the side placeholders are filled in the onset and the complaint, not
  // here.
  const char* background;
  const char* onset;
  // Serves as the clinical case's title and chief complaint, and with a suffix as the localizer
  // question's title, so it has to read well as a short phrase.
  const char* complaint;
  LocalizerDifficulty difficulty;
};

using D = LocalizerDifficulty;

// Each id from lesionSiteIds() needs an entry here, as a site without one makes both generators
// throw. The bilateral entries use neither {I} nor {C}, because there is no single lesion side to
// fill in. The side given here also becomes the expected answer, so the text must fit it.
const Story kStories[] = {
    {"internal_capsule_posterior_limb", "left", 62, true, "高血压病史 10 年，服药不规律。", "晨起时突发{C}肢体无力，不能持物与行走，说话稍含糊。",
     "突发{C}肢体无力 3 小时", D::basic},
    {"midbrain_crus_cerebri", "left", 66, true, "吸烟 40 年，高血压病史 15 年。", "起床时突感视物成双，随即{I}眼睑不能抬起，{C}手持物不稳、腿不能站立。",
     "{I}眼睑下垂伴{C}肢体无力 2 小时", D::intermediate},
    {"pons_basis_lateral", "right", 59, false, "2 型糖尿病 12 年。", "午睡醒来发现口角歪斜、看东西重影，{C}手脚发沉。", "口角歪斜、复视伴{C}肢体无力 5 小时", D::advanced},
    {"medulla_lateral_wallenberg", "left", 58, true, "吸烟多年，颈部按摩后发病。", "突发剧烈眩晕、恶心呕吐，随即饮水呛咳、吞咽困难、声音嘶哑，走路向一侧倾倒。",
     "眩晕、吞咽困难伴声音嘶哑 1 天", D::advanced},
    {"spinal_lateral_corticospinal", "left", 24, true, "既往体健。", "车祸中胸背部被锐器刺伤后，即感{I}下肢不能活动，{C}下肢对冷热感觉迟钝。",
     "胸背部刺伤后{I}下肢无力 6 小时", D::advanced},
    {"anterior_white_commissure", "bilateral", 35, false, "既往体健。", "近两年做饭时反复烫伤双手却不觉疼痛，双手小肌肉渐变瘦。", "双手反复烫伤不觉疼痛 2 年",
     D::intermediate},
    {"medulla_medial_dejerine", "right", 64, true, "高血压、高脂血症。", "晨起发现{C}肢体无力，说话含糊，舌头转动不灵。", "{C}肢体无力伴伸舌偏斜 1 天",
     D::advanced},
    {"pons_basis_medial_foville", "left", 61, true, "高血压、糖尿病。", "突发双眼不能向{I}转动，口角歪斜，{C}肢体无力。", "双眼不能向{I}看伴{C}肢体无力 4 小时",
     D::advanced},
    {"pons_basis_bilateral_locked_in", "bilateral", 54, true, "椎-基底动脉狭窄病史。", "突发眩晕后四肢完全不能活动、不能说话，能睁眼并用眨眼回答问题。",
     "四肢不能动、不能言语 8 小时", D::advanced},
    {"midbrain_tegmentum_benedikt", "right", 49, false, "既往体健。", "渐起{I}眼睑下垂，同时{C}手不自主抖动，持物时更明显。", "{I}眼睑下垂伴{C}肢体抖动 1 周",
     D::advanced},
    {"midbrain_tectum_parinaud", "bilateral", 16, true, "影像提示松果体区占位。", "近一个月头痛、呕吐，抬头向上看困难，看近处时眼球来回抽动。", "头痛伴双眼上视困难 1 个月",
     D::advanced},
    {"pons_tegmentum_one_and_a_half", "right", 31, false, "曾有一次视神经炎发作。", "突然视物成双，眼球向两侧转动都不灵活。", "复视伴眼球水平运动受限 3 天", D::advanced},
    {"internal_capsule_genu", "left", 68, true, "高血压病史 20 年。", "突然说话含糊、口角歪斜，手脚活动如常。", "言语含糊伴口角歪斜 1 天", D::intermediate},
    {"thalamus_vpl", "right", 63, false, "高血压病史。", "一个月前{C}半身麻木，近两周出现自发的烧灼样疼痛，轻触即难以忍受。", "{C}半身麻木伴烧灼痛 2 周",
     D::intermediate},
    {"broca_area", "left", 57, true, "心房颤动，未规律抗凝。", "突发说话费力，只能吐出几个字，能听懂家人讲话并点头示意。", "突发言语不流利 3 小时", D::basic},
    {"wernicke_area", "left", 72, false, "心房颤动。", "突然说话很多但别人听不懂，也听不懂家人的问话，自己却不以为然。", "言语错乱、听不懂他人说话 半天",
     D::intermediate},
    {"gerstmann_angular_gyrus", "left", 60, true, "高血压。", "近日突然不会算账、写字困难，分不清左右，叫不出自己手指的名字。", "计算与书写困难 1 周",
     D::advanced},
    {"spinal_cervical_enlargement", "bilateral", 45, true, "颈椎外伤后。", "跌倒颈部过伸后双上肢软弱无力、双下肢僵硬不能行走，排尿困难。", "颈部外伤后四肢无力伴排尿困难 1 天",
     D::intermediate},
    {"spinal_thoracic_transverse", "bilateral", 28, false, "发病前 1 周曾感冒。", "双下肢麻木无力，两天内加重至不能行走，胸部有束带感，小便解不出。",
     "双下肢无力麻木伴尿潴留 3 天", D::basic},
    {"spinal_subacute_combined_degeneration", "bilateral", 58, true, "胃大部切除术后 10 年。", "双足麻木如踩棉花，夜间行走不稳，闭眼洗脸时容易跌倒，伴乏力面色苍白。",
     "双下肢麻木、行走不稳 半年", D::intermediate},
    {"spinal_anterior_horn", "bilateral", 6, true, "未完成脊髓灰质炎疫苗接种。", "发热、腹泻数日后双下肢突然软弱无力，无麻木，大小便正常。", "发热后双下肢无力 5 天",
     D::basic},
    {"anterior_spinal_artery", "bilateral", 67, true, "胸腹主动脉瘤修补术后。", "术后醒来双下肢不能活动，针刺不觉疼痛，但能感到脚趾被活动，小便解不出。",
     "术后双下肢瘫痪伴尿潴留 1 天", D::advanced},
    {"cn_7_facial", "right", 33, false, "发病前夜吹空调受凉。", "晨起刷牙时口角漏水，{I}眼闭不紧，抬眉困难。", "{I}面部歪斜、闭眼不全 1 天", D::basic},
    {"neuromuscular_junction_mg", "bilateral", 29, false, "既往体健。", "眼睑下垂、看东西重影，傍晚明显、休息后减轻，近来咀嚼久了无力。", "眼睑下垂、复视晨轻暮重 2 个月",
     D::intermediate},
    {"peripheral_roots_gbs", "bilateral", 41, true, "发病前 2 周腹泻。", "双腿无力，数日内向上发展至双臂，手脚末端发麻。", "四肢进行性无力 5 天", D::basic},
    {"optic_chiasm", "bilateral", 38, false, "停经一年伴溢乳。", "近半年开车常看不到两侧来车，走路容易撞到门框。", "双眼外侧视物不见 半年", D::intermediate},
    {"optic_nerve", "left", 26, false, "既往体健。", "{I}眼视力三天内急剧下降，转动眼球时眼眶疼痛。", "{I}眼视物不见 3 天", D::intermediate},
    {"meyer_loop", "left", 30, true, "药物难治性颞叶癫痫，行前颞叶切除术。", "术后发作消失，但感觉{C}上方的东西看不到。", "术后{C}上方视野缺损 2 周",
     D::advanced},
    {"visual_cortex_v1", "right", 69, true, "心房颤动。", "突发看不清{C}的东西，正前方的物体仍看得清楚。", "突发{C}视野缺损 1 天", D::intermediate},
};

const Story& storyOf(const QString& site) {
  for (const Story& s : kStories)
    if (site == QLatin1String(s.site)) return s;
  // Throwing makes a forgotten story show up at once instead of yielding a case without a patient.
  // It ends the whole generation, not just this site.
  throw std::invalid_argument("no story for " + site.toStdString());
}

// Swaps the placeholders for side words. For "left", {I} becomes 左侧 and {C} becomes 右侧, so
// "{C}肢体无力" reads "右侧肢体无力". Any other value is treated as right, which is harmless for bilateral
// stories as they hold no placeholders.
QString fillSides(const char* text, const QString& side) {
  QString out = QString::fromUtf8(text);
  const bool left = side == QLatin1String("left");
  out.replace(QStringLiteral("{I}"), left ? QStringLiteral("左侧") : QStringLiteral("右侧"));
  out.replace(QStringLiteral("{C}"), left ? QStringLiteral("右侧") : QStringLiteral("左侧"));
  return out;
}

// The side the rules are asked for: a bilateral site's rules name both sides themselves.
QString ruleSide(const QString& side) { return side == QLatin1String("right") ? side : QStringLiteral("left"); }

// Cuts the name at the first " (", dropping a bracketed addition; a name without one comes back
// whole.
QString shortName(const QString& name) { return name.section(QStringLiteral(" ("), 0, 0); }

// Tells whether at least one line contains at least one of the words. It is a plain,
// case-sensitive substring search, so the words must be spelled as the rules spell them.
bool anyOf(const QStringList& lines, std::initializer_list<const char*> words) {
  for (const QString& l : lines)
    for (const char* w : words)
      if (l.contains(QString::fromUtf8(w))) return true;
  return false;
}

QStringList linesWith(const QStringList& lines, std::initializer_list<const char*> words) {
  QStringList out;
  for (const QString& l : lines)
    for (const char* w : words)
      if (l.contains(QString::fromUtf8(w))) {
        out << l;
        // Leaves the word loop so that a line matching two of the words is listed once. The lines
        // keep their original order, which callers rely on when they take the first one.
        break;
      }
  return out;
}

QString systemOf(const NeuroStructure& s) {
  switch (s.subsystem) {
    case NeuroSubsystem::cerebrum: return QStringLiteral("中枢神经系统");
    case NeuroSubsystem::brainstem: return QStringLiteral("中枢神经系统 (脑干)");
    case NeuroSubsystem::spinalCord: return QStringLiteral("中枢神经系统 (脊髓)");
    // Whatever is not cerebrum, brainstem or spinal cord is named peripheral, here and in the two
    // functions below. A new subsystem would land there silently, so the three switches have to be
    // extended together.
    default: return QStringLiteral("周围神经系统");
  }
}

QString levelOf(const NeuroStructure& s) {
  switch (s.subsystem) {
    case NeuroSubsystem::cerebrum: return QStringLiteral("大脑");
    case NeuroSubsystem::brainstem: return QStringLiteral("脑干");
    case NeuroSubsystem::spinalCord: return QStringLiteral("脊髓");
    default: return QStringLiteral("周围神经");
  }
}

QString principleOf(const NeuroStructure& s) {
  switch (s.subsystem) {
    case NeuroSubsystem::cerebrum: return QStringLiteral("大脑半球与内囊病变表现为病灶对侧的偏身症状，皮层病变常伴高级功能障碍");
    case NeuroSubsystem::brainstem: return QStringLiteral("脑干病变：病灶同侧脑神经麻痹 + 对侧肢体长束体征 (交叉性瘫痪)");
    case NeuroSubsystem::spinalCord: return QStringLiteral("脊髓病变：运动与深感觉障碍在病灶同侧，痛温觉障碍在对侧，感觉平面定节段");
    default: return QStringLiteral("周围神经与视路病变按其走行与交叉定位，周围性瘫痪伴反射减弱而无病理征");
  }
}

QStringList mechanismLines(const LesionSimulationResult& r) {
  QStringList lines = r.mechanism.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The first line is dropped if it is a heading in 【】 brackets, since the callers join the rest
  // into running text. The test comes before the trimming, so a heading has to start at the very
  // first character of its line.
  if (!lines.isEmpty() && lines.front().startsWith(QStringLiteral("【"))) lines.removeFirst();
  for (QString& l : lines) l = l.trimmed();
  return lines;
}

}  // namespace

// Throws for a site that has no story, like the generators do.
QString caseSideOf(const QString& siteId) { return QString::fromLatin1(storyOf(siteId).side); }

QString sideAnswerOf(const QString& side) {
  if (side == QLatin1String("left")) return QStringLiteral("左侧");
  if (side == QLatin1String("right")) return QStringLiteral("右侧");
  // Anything other than "left" or "right" is answered as both sides.
  return QStringLiteral("双侧");
}

// Names the regions in the fixed order face, arm, trunk, leg, and merges a left and right pair
// into one word. The left arm with both legs gives "左上肢、双下肢"; an empty set gives an empty text.
QString regionsText(const RegionSet& regions) {
  struct Part {
    BodyRegion left, right;
    const char *leftName, *rightName, *bothName;
  };
  static const Part kParts[] = {
      {BodyRegion::faceLeft, BodyRegion::faceRight, "左侧面部", "右侧面部", "双侧面部"},
      {BodyRegion::upperLimbLeft, BodyRegion::upperLimbRight, "左上肢", "右上肢", "双上肢"},
      {BodyRegion::trunkLeft, BodyRegion::trunkRight, "左侧躯干", "右侧躯干", "双侧躯干"},
      {BodyRegion::lowerLimbLeft, BodyRegion::lowerLimbRight, "左下肢", "右下肢", "双下肢"},
  };
  QStringList out;
  for (const Part& p : kParts) {
    const bool l = regions.count(p.left), r = regions.count(p.right);
    if (l || r) out << QString::fromUtf8(l && r ? p.bothName : l ? p.leftName : p.rightName);
  }
  return out.join(QStringLiteral("、"));
}

std::vector<NeuroLocalizerQuestion> generatedLocalizerCases() {
  std::vector<NeuroLocalizerQuestion> out;
  for (const QString& site : lesionSiteIds()) {
    const Story& story = storyOf(site);
    const QString side = QString::fromLatin1(story.side);
    // Bilateral sites are simulated as "left", yet the story's own side is kept for the answer and
    // the texts.
    const LesionSimulationResult r = simulateLesion(ruleSide(side), site);
    // The result is dereferenced below, so each lesion site id must also name a known structure.
    const NeuroStructure* structure = findStructure(site);
    NeuroLocalizerQuestion q;
    // The id is derived from the site, so it stays the same from run to run, and the prefix keeps
    // it apart from the clinical case of the same site.
    q.id = QStringLiteral("loc_gen_") + site;
    q.title = fillSides(story.complaint, side) + QStringLiteral("的定位");
    q.difficulty = story.difficulty;
    // The last two texts go in through a single arg call, which replaces %3 and %4 in one pass.
    // Chained calls would also replace a place marker that happened to stand inside the first
    // text.
    q.history = QStringLiteral("患者，%1，%2岁，%3%4")
                    .arg(story.male ? QStringLiteral("男") : QStringLiteral("女"))
                    .arg(story.age)
                    .arg(QString::fromUtf8(story.background), fillSides(story.onset, side));
    // The signs the rules give for this lesion, the long tracts first.
    QStringList signs;
    // Takes at most five lines, group by group. With four usable motor lines and three sensory
    // ones, the result is the four motor lines and one sensory line, and no cranial nerve line is
    // reached. Lines ending in a colon, or starting with 形成 or 经典, are passed over and do not use
    // up a place.
    for (const QStringList* group : {&r.motorDeficits, &r.sensoryDeficits, &r.cranialNerveDeficits, &r.autonomicDeficits})
      for (const QString& line : *group)
        if (signs.size() < 5 && !line.endsWith(QStringLiteral("：")) && !line.startsWith(QStringLiteral("形成")) &&
            !line.startsWith(QStringLiteral("经典")))
          signs << line;
    q.keySigns = signs;
    // The face is taken out because its weakness says nothing about the limbs: a purely facial
    // palsy still gets the finding that limb power is normal.
    RegionSet limbs = r.motorRegions;
    limbs.erase(BodyRegion::faceLeft);
    limbs.erase(BodyRegion::faceRight);
    if (limbs.empty()) q.negativeFindings << QStringLiteral("四肢肌力正常");
    // The texts are checked as well as the regions, because a sensory deficit may be described
    // without any region being marked. Calling sensation normal would then contradict the key
    // signs.
    if (r.painTemperatureRegions.empty() && r.deepSensationRegions.empty() && r.sensoryDeficits.isEmpty())
      q.negativeFindings << QStringLiteral("深浅感觉正常");
    if (r.cranialNerveDeficits.isEmpty()) q.negativeFindings << QStringLiteral("脑神经检查未见异常");
    q.expectedSystem = systemOf(*structure);
    q.expectedLevel = levelOf(*structure);
    q.answerSide = sideAnswerOf(side);
    q.answerSiteId = site;
    // The conclusion reads the side and then this name: the name does not repeat the side.
    q.answerSiteName = shortName(structure->name);
    q.explanation = mechanismLines(r).join(QString());
    // value(0) gives an empty text when the rules name no syndrome, where indexing would read out
    // of range.
    q.principles = QStringList{principleOf(*structure), QStringLiteral("本例归纳为：") + r.syndromes.value(0)};
    out.push_back(std::move(q));
  }
  return out;
}

std::vector<ClinicalCase> generatedClinicalCases() {
  std::vector<ClinicalCase> out;
  for (const QString& site : lesionSiteIds()) {
    const Story& story = storyOf(site);
    const QString side = QString::fromLatin1(story.side);
    // The same simulation as for the localizer question, so the two cases for a site rest on one
    // set of deficits.
    const LesionSimulationResult r = simulateLesion(ruleSide(side), site);
    const NeuroStructure* structure = findStructure(site);
    ClinicalCase c;
    c.id = QStringLiteral("case_gen_") + site;
    c.title = fillSides(story.complaint, side);
    // As in the localizer history, the last two texts are filled in together so that neither is
    // scanned for place markers.
    c.patientInfo = QStringLiteral("%1岁%2，%3").arg(story.age).arg(story.male ? QStringLiteral("男性") : QStringLiteral("女性"),
                                                     QString::fromUtf8(story.background));
    c.chiefComplaint = fillSides(story.complaint, side);
    // This sentence is added to each case, so no story may describe a loss of consciousness or a
    // seizure during the illness.
    c.presentHistory = fillSides(story.onset, side) + QStringLiteral("病程中无意识丧失，无抽搐。");
    const QString pathways = r.affectedPathways.join(QStringLiteral("、"));
    // Appends one finding to the current case. The two flags are easy to swap: the first says the
    // result is abnormal, the second that it is a key clue, and a normal result can be one.
    auto add = [&c](const char* exam, const char* name, const QString& finding, bool abnormal, bool key, const QString& reasoning) {
      c.findings.push_back({QString::fromLatin1(exam), QString::fromUtf8(name), finding, abnormal, key, reasoning});
    };
    // The order matters where the first match is taken, as for ataxia below: motor lines come
    // before sensory, cranial nerve and autonomic ones.
    const QStringList all = r.motorDeficits + r.sensoryDeficits + r.cranialNerveDeficits + r.autonomicDeficits;
    // Motor power, tone, reflexes and the plantar response follow the motor regions and what
    // the rules say of the weakness (upper or lower motor neurone).
    const bool upper = anyOf(r.motorDeficits, {"上运动神经元", "痉挛", "Babinski", "中枢性偏瘫", "中枢性痉挛"});
    const bool lower = anyOf(r.motorDeficits, {"迟缓", "下运动神经元", "软瘫", "肌萎缩"});
    RegionSet limbs = r.motorRegions;
    limbs.erase(BodyRegion::faceLeft);
    limbs.erase(BodyRegion::faceRight);
    // Trunk regions remain in the set, so this branch covers any weakness beyond the face. With
    // facial weakness alone, the limbs are reported normal in the other branch.
    if (!limbs.empty()) {
      add("exam_motor_power", "四肢肌力测定", regionsText(limbs) + QStringLiteral("肌力下降：") + r.motorDeficits.value(0), true, true,
          QStringLiteral("受累结构：") + pathways + QStringLiteral("。"));
      if (upper && lower) {
        // Lower motor neurone signs at the level, upper ones below it: as the rules list them.
        const QString mixed = linesWith(r.motorDeficits, {"迟缓", "痉挛"}).join(QStringLiteral("；"));
        add("exam_muscle_tone", "肌张力评估", mixed, true, false, QStringLiteral("病变节段为下运动神经元损害，其下为上运动神经元损害。"));
        add("exam_deep_reflexes", "深腱反射", mixed, true, false, QStringLiteral("同一病灶同时破坏前角细胞与下行锥体束。"));
      } else if (upper || lower) {
        add("exam_muscle_tone", "肌张力评估", regionsText(limbs) + (upper ? QStringLiteral("肌张力增高，呈折刀样") : QStringLiteral("肌张力降低")), true,
            false, upper ? QStringLiteral("符合上运动神经元损害。") : QStringLiteral("符合下运动神经元损害。"));
        add("exam_deep_reflexes", "深腱反射", regionsText(limbs) + (upper ? QStringLiteral("腱反射亢进") : QStringLiteral("腱反射减弱或消失")), true, false,
            upper ? QStringLiteral("上运动神经元失去对脊髓反射的抑制。") : QStringLiteral("反射弧的传出部分 (前角、神经根或周围神经) 受累。"));
      }
      const bool leftLeg = limbs.count(BodyRegion::lowerLimbLeft), rightLeg = limbs.count(BodyRegion::lowerLimbRight);
      // A positive sign needs an upper motor neurone lesion that reaches a leg. With the right leg
      // alone affected it reads "右侧 Babinski 征阳性"; with both legs it reads 双侧. Otherwise the sign
      // is negative, but still a key clue because it helps to rule the tract out.
      if (upper && (leftLeg || rightLeg))
        add("exam_babinski", "病理反射 (Babinski)",
            (leftLeg && rightLeg ? QStringLiteral("双侧") : leftLeg ? QStringLiteral("左侧") : QStringLiteral("右侧")) + QStringLiteral(" Babinski 征阳性"),
            true, true, QStringLiteral("锥体束通路中断。"));
      else
        add("exam_babinski", "病理反射 (Babinski)", QStringLiteral("双侧 Babinski 征阴性。"), false, true, QStringLiteral("锥体束未受累。"));
    } else {
      add("exam_motor_power", "四肢肌力测定", QStringLiteral("四肢肌力 5 级，双侧对称。"), false, false, QStringLiteral("支配四肢的运动通路未受累。"));
    }
    if (!r.painTemperatureRegions.empty()) {
      // The first line that mentions pain, temperature or sensation explains the finding. Without
      // one, the text ends after the colon.
      QStringList detail = linesWith(r.sensoryDeficits, {"痛温", "感觉"});
      add("exam_pain_temp", "针刺痛温觉检查", regionsText(r.painTemperatureRegions) + QStringLiteral("痛温觉减退：") + detail.value(0), true, true,
          QStringLiteral("痛温觉通路在其行程中受损。"));
    } else if (!r.motorRegions.empty()) {
      add("exam_pain_temp", "针刺痛温觉检查", QStringLiteral("全身针刺觉与温度觉未见异常。"), false, false, QStringLiteral("脊髓丘脑束通路未受累。"));
    }
    if (!r.deepSensationRegions.empty()) {
      add("exam_proprioception", "深感觉与共济觉", regionsText(r.deepSensationRegions) + QStringLiteral("位置觉与振动觉减退"), true, true,
          QStringLiteral("后索-内侧丘系通路受损。"));
    } else if (!r.painTemperatureRegions.empty()) {
      add("exam_proprioception", "深感觉与共济觉", QStringLiteral("位置觉与振动觉双侧对称正常。"), false, true,
          QStringLiteral("深感觉通路未受累：痛温觉与深感觉分离。"));
    }
    // Facial and tongue weakness is part of the cranial nerve examination wherever the rules list it.
    QStringList cranial = r.cranialNerveDeficits;
    if (r.motorRegions.count(BodyRegion::faceLeft) || r.motorRegions.count(BodyRegion::faceRight))
      for (const QString& line : linesWith(r.motorDeficits, {"面", "舌"}))
        if (!cranial.contains(line)) cranial << line;
    if (!cranial.isEmpty())
      add("exam_cranial_nerves", "颅神经检查", cranial.join(QStringLiteral("；")), true, true,
          QStringLiteral("脑神经或其中枢通路受累，是定位的关键线索。"));
    // Ataxia named by the rules wins over the limb wording. If there is none but the limbs are
    // weak, the finding says that weakness limits the test, so poor performance is not mistaken
    // for a cerebellar sign. With neither, the examination is left out.
    if (const QStringList ataxia = linesWith(all, {"共济失调"}); !ataxia.isEmpty())
      add("exam_cerebellar", "小脑共济运动", ataxia.front(), true, false, QStringLiteral("小脑或其传入通路受累。"));
    else if (!limbs.empty())
      add("exam_cerebellar", "小脑共济运动", regionsText(limbs) + QStringLiteral("因肌力下降完成受限，未见辨距不良。"), false, false,
          QStringLiteral("无原发性小脑病变。"));
    // A one-sided lesion gets its side in front of the name; a bilateral one gets no prefix. The
    // structure's location follows in brackets.
    c.localization = (side == QLatin1String("bilateral") ? QString() : sideAnswerOf(side)) + shortName(structure->name) +
                     QStringLiteral(" (") + structure->location + QLatin1Char(')');
    c.diagnosis = r.syndromes.value(0);
    c.explanation = mechanismLines(r).join(QString());
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

// Starts from an explicit array so that an empty list is written as [] and not as null.
base::Json texts(const QStringList& list) {
  base::Json a = base::Json::array();
  for (const QString& s : list) a.push_back(base::toStd(s));
  return a;
}

// An absent or null field reads as an empty text, so packs may leave fields out. A value of
// another type throws and names the key, instead of being converted.
QString text(const base::Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::runtime_error(std::string("not a text: ") + key);
  return QString::fromStdString(it->get<std::string>());
}

// Follows the same rule as text(): absent or null gives an empty list. One element that is not a
// string rejects the whole list, a null element included.
QStringList textList(const base::Json& j, const char* key) {
  QStringList out;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return out;
  if (!it->is_array()) throw std::runtime_error(std::string("not a list: ") + key);
  for (const base::Json& e : *it) {
    if (!e.is_string()) throw std::runtime_error(std::string("not a text in ") + key);
    out << QString::fromStdString(e.get<std::string>());
  }
  return out;
}

// The names written here are the ones localizerCaseFromJson compares against, so a new difficulty
// has to be added in both places.
const char* difficultyName(LocalizerDifficulty d) {
  return d == LocalizerDifficulty::advanced ? "advanced" : d == LocalizerDifficulty::intermediate ? "intermediate" : "basic";
}

}  // namespace

// Writes a question under the keys that localizerCaseFromJson reads. A key changed on one side
// only would not raise an error: the reader would take the field as absent and leave it empty.
base::Json localizerCaseToJson(const NeuroLocalizerQuestion& c) {
  return base::Json{{"id", base::toStd(c.id)},
                    {"title", base::toStd(c.title)},
                    {"difficulty", difficultyName(c.difficulty)},
                    {"history", base::toStd(c.history)},
                    {"keySigns", texts(c.keySigns)},
                    {"negativeFindings", texts(c.negativeFindings)},
                    {"expectedSystem", base::toStd(c.expectedSystem)},
                    {"expectedLevel", base::toStd(c.expectedLevel)},
                    {"answerSide", base::toStd(c.answerSide)},
                    {"answerSiteId", base::toStd(c.answerSiteId)},
                    {"answerSiteName", base::toStd(c.answerSiteName)},
                    {"explanation", base::toStd(c.explanation)},
                    {"principles", texts(c.principles)}};
}

// No single field is required: an empty object gives a question with empty texts and basic
// difficulty. Callers that need an id or an answer have to check for it themselves.
NeuroLocalizerQuestion localizerCaseFromJson(const base::Json& j) {
  if (!j.is_object()) throw std::runtime_error("a localizer case is not an object");
  NeuroLocalizerQuestion c;
  c.id = text(j, "id");
  c.title = text(j, "title");
  const QString d = text(j, "difficulty");
  // An unknown or missing name falls back to basic instead of throwing, unlike a difficulty that
  // is not a string, which text() has already refused.
  c.difficulty = d == QLatin1String("advanced")       ? LocalizerDifficulty::advanced
                 : d == QLatin1String("intermediate") ? LocalizerDifficulty::intermediate
                                                      : LocalizerDifficulty::basic;
  c.history = text(j, "history");
  c.keySigns = textList(j, "keySigns");
  c.negativeFindings = textList(j, "negativeFindings");
  c.expectedSystem = text(j, "expectedSystem");
  c.expectedLevel = text(j, "expectedLevel");
  c.answerSide = text(j, "answerSide");
  c.answerSiteId = text(j, "answerSiteId");
  c.answerSiteName = text(j, "answerSiteName");
  c.explanation = text(j, "explanation");
  c.principles = textList(j, "principles");
  return c;
}

// Writes a case under the keys that clinicalCaseFromJson reads, with each finding as a nested
// object. The findings key is present even when the list is empty.
base::Json clinicalCaseToJson(const ClinicalCase& c) {
  base::Json findings = base::Json::array();
  for (const CaseExamFinding& f : c.findings)
    findings.push_back({{"examId", base::toStd(f.examId)},
                        {"name", base::toStd(f.name)},
                        {"finding", base::toStd(f.finding)},
                        {"abnormal", f.abnormal},
                        {"keyClue", f.keyClue},
                        {"reasoning", base::toStd(f.reasoning)}});
  return base::Json{{"id", base::toStd(c.id)},
                    {"title", base::toStd(c.title)},
                    {"patientInfo", base::toStd(c.patientInfo)},
                    {"chiefComplaint", base::toStd(c.chiefComplaint)},
                    {"presentHistory", base::toStd(c.presentHistory)},
                    {"findings", findings},
                    {"localization", base::toStd(c.localization)},
                    {"diagnosis", base::toStd(c.diagnosis)},
                    {"explanation", base::toStd(c.explanation)}};
}

ClinicalCase clinicalCaseFromJson(const base::Json& j) {
  if (!j.is_object()) throw std::runtime_error("a clinical case is not an object");
  ClinicalCase c;
  c.id = text(j, "id");
  c.title = text(j, "title");
  c.patientInfo = text(j, "patientInfo");
  c.chiefComplaint = text(j, "chiefComplaint");
  c.presentHistory = text(j, "presentHistory");
  // A case without findings is accepted and keeps an empty list; anything other than a list is
  // refused.
  if (auto it = j.find("findings"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) throw std::runtime_error("findings are not a list");
    for (const base::Json& f : *it) {
      if (!f.is_object()) throw std::runtime_error("a finding is not an object");
      // A missing or null flag counts as false. Numbers and strings are refused, so 1 or "true"
      // does not pass for a flag.
      auto flag = [&f](const char* key) {
        auto b = f.find(key);
        if (b == f.end() || b->is_null()) return false;
        if (!b->is_boolean()) throw std::runtime_error(std::string("not a flag: ") + key);
        return b->get<bool>();
      };
      // The values are matched to the members by position. Swapping the two flags would still
      // compile and would mix up abnormal results and key clues.
      c.findings.push_back({text(f, "examId"), text(f, "name"), text(f, "finding"), flag("abnormal"), flag("keyClue"), text(f, "reasoning")});
    }
  }
  c.localization = text(j, "localization");
  c.diagnosis = text(j, "diagnosis");
  c.explanation = text(j, "explanation");
  return c;
}

// Reads both case lists of a pack. Either list may be absent or null, but one malformed case
// throws and nothing of the pack is returned, so a caller never receives half of it.
PackCases packCasesFromJson(const base::Json& data) {
  if (!data.is_object()) throw std::runtime_error("the pack's data is not an object");
  PackCases out;
  for (const char* key : {"localizerCases", "clinicalCases"}) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) continue;
    if (!it->is_array()) throw std::runtime_error(std::string("not a list: ") + key);
    for (const base::Json& c : *it) {
      // The conversion to std::string makes this compare the characters; comparing the two
      // pointers would not be reliable.
      if (key == std::string("localizerCases")) out.localizer.push_back(localizerCaseFromJson(c));
      else out.clinical.push_back(clinicalCaseFromJson(c));
    }
  }
  return out;
}

// Counterpart of packCasesFromJson. Both keys are written even when a list is empty, and the cases
// keep their order.
base::Json packCasesToJson(const PackCases& cases) {
  base::Json localizer = base::Json::array(), clinical = base::Json::array();
  for (const auto& c : cases.localizer) localizer.push_back(localizerCaseToJson(c));
  for (const auto& c : cases.clinical) clinical.push_back(clinicalCaseToJson(c));
  return base::Json{{"localizerCases", localizer}, {"clinicalCases", clinical}};
}

}  // namespace hz::neurolab
