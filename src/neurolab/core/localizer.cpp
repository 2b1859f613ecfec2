/*
 * Builds the teaching cases and the four-step decision tree, and runs a learner's pass through
 * them. A session owns its copy of the case list and fills one slot per step; submitting grades
 * the last two slots, side and site, against the current case and locks the tree until a reset or
 * a move to another case. The strings tie these parts together: the tree's stored values have to
 * match the cases' answer sides by substring and their site ids exactly.
 */
#include "neurolab/core/localizer.h"

#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/structures.h"

#include <QSet>

namespace hz::neurolab {

namespace {

// The literals are decoded as UTF-8, so this source has to be stored and compiled as UTF-8 for the
// Chinese text to survive.
QStringList list(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* s : items) out << QString::fromUtf8(s);
  return out;
}

// Ids, titles, grades, expected levels, sides and answers are fixed; the histories, signs,
// negatives, explanations and principles of cases 2 to 6 are teaching samples of our own.
std::vector<NeuroLocalizerQuestion> buildLocalizerCases() {
  using D = LocalizerDifficulty;
  std::vector<NeuroLocalizerQuestion> out;
  // Each entry is filled by position, in the order the struct declares its fields. Many
  // neighbouring fields are QString, so two swapped strings would still compile and show up only
  // as wrong text or a wrong grade.
  out.push_back({QStringLiteral("loc_q_001"), QStringLiteral("右侧偏瘫伴右侧中枢性面舌瘫定位"), D::basic,
                 QStringLiteral("患者，男，62岁，高血压病史10年，晨起时突发右侧肢体无力，不能持物与行走。查体：神志清楚，右侧上下肢肌力 2 级，肌张力增高，"
                                "腱反射亢进；右侧鼻唇沟变浅、口角下垂，但双侧额纹对称、闭眼有力，伸舌偏右，无舌肌萎缩；右侧偏身针刺觉轻度减退。"),
                 list({"右侧上下肢中枢性偏瘫 (UMN)", "右侧中枢性面瘫 (额肌正常)", "伸舌偏右 (核上瘫)", "右侧 Babinski (+)"}),
                 list({"双侧额纹对称 (排除面神经核下瘫)", "无感觉分离", "无听力下降与共济失调"}), QStringLiteral("中枢神经系统"),
                 QStringLiteral("大脑深部"), QStringLiteral("左侧"), QStringLiteral("internal_capsule_posterior_limb"), QStringLiteral("左侧内囊后肢"),
                 QStringLiteral("1. 右侧肢体痉挛性偏瘫伴中枢性面舌瘫，说明病变位于锥体交叉以上的左侧皮质脊髓束与皮质核束。"
                                "2. 额纹保留提示面瘫为核上性，因额肌受双侧皮质支配。"
                                "3. 上肢、下肢与面舌同时受累，指向纤维高度密集之处而非皮层，故定位于左侧内囊后肢。"),
                 list({"皮质脊髓束在延髓锥体交叉前受损导致对侧肢体痉挛瘫 (UMN)", "面神经核上瘫保留额肌运动 (双侧皮质支配额肌)",
                       "内囊病变因纤维致密常表现为单侧对侧偏瘫及面舌瘫"})});
  out.push_back({QStringLiteral("loc_q_002"), QStringLiteral("延髓交叉性感觉障碍与吞咽困难"), D::advanced,
                 QStringLiteral("患者，男，58岁，吸烟多年，突发剧烈眩晕、恶心呕吐，随即出现饮水呛咳、吞咽困难与声音嘶哑。查体：左侧软腭上抬无力，悬雍垂偏右，"
                                "左侧咽反射消失；左侧瞳孔较右侧小并有轻度上睑下垂；左侧面部与右侧躯干四肢针刺觉减退；左侧指鼻与跟膝胫试验不稳；可见水平眼震。"),
                 list({"交叉性痛温觉障碍 (左面部 + 右躯体)", "左侧软腭瘫、吞咽困难与声音嘶哑 (疑核)", "左侧 Horner 征", "左侧肢体共济失调",
                       "眩晕伴眼球震颤"}),
                 list({"四肢肌力正常"}), QStringLiteral("中枢神经系统 (脑干)"), QStringLiteral("延髓"), QStringLiteral("左侧"),
                 QStringLiteral("medulla_lateral_wallenberg"), QStringLiteral("左侧延髓背外侧 (Wallenberg 区)"),
                 QStringLiteral("1. 面部痛温觉障碍在左、躯体在右，是交叉性感觉障碍：未交叉的左侧三叉神经脊束与已交叉的脊髓丘脑束同时受损，只有延髓背外侧能同时累及二者。"
                                "2. 吞咽困难与声音嘶哑提示疑核受累，Horner 征提示下行交感纤维受累，共济失调提示小脑下脚受累，眩晕与眼震提示前庭核受累。"
                                "3. 肌力正常说明位于腹内侧的锥体未受累。病变在左侧延髓背外侧，多由小脑后下动脉或椎动脉闭塞引起。"),
                 list({"交叉性感觉障碍 (同侧面部 + 对侧躯体) 定位于延髓背外侧", "脑干病变的脑神经体征在病灶同侧",
                       "延髓背外侧不含锥体束，故无偏瘫", "小脑后下动脉闭塞是 Wallenberg 综合征的常见原因"})});
  // The half-cord lesion is filed under the site id of one tract. The fourth step offers the same
  // id under a half-section label, so changing it here means changing it there.
  out.push_back({QStringLiteral("loc_q_003"), QStringLiteral("外伤后脊髓半切 (Brown-Séquard) 综合征"), D::advanced,
                 QStringLiteral("患者，男，24岁，车祸中胸背部被锐器刺伤后即感左下肢不能活动。查体：左下肢肌力 1 级，肌张力增高，膝反射亢进，左侧 Babinski 征阳性；"
                                "左侧 T4 以下位置觉与振动觉消失；右侧 T6 以下针刺觉与温度觉消失；双上肢正常。"),
                 list({"左下肢上运动神经元性瘫痪 (左侧皮质脊髓侧束)", "左侧 T4 以下深感觉消失 (左侧后索)", "右侧 T6 以下痛温觉消失 (左侧脊髓丘脑束)"}),
                 list({"双上肢肌力与感觉正常", "右下肢肌力正常", "左侧痛温觉保留"}), QStringLiteral("中枢神经系统 (脊髓)"), QStringLiteral("胸髓"),
                 QStringLiteral("左侧"), QStringLiteral("spinal_lateral_corticospinal"), QStringLiteral("胸髓 T4 节段左侧半横贯损伤 (Brown-Séquard)"),
                 QStringLiteral("1. 皮质脊髓侧束在脊髓内同侧下行：左下肢痉挛性瘫提示左侧侧索受损。"
                                "2. 后索在脊髓内不交叉：左侧深感觉消失提示左侧后索受损，其上界 T4 即病变平面。"
                                "3. 脊髓丘脑束纤维上升 1~2 节段后交叉：右侧痛温觉消失始于 T6，低于病变平面两个节段。三者合为左侧胸髓半切损伤。"),
                 list({"脊髓内运动与深感觉障碍在病灶同侧", "痛温觉障碍在病灶对侧，平面低 1~2 个节段", "深感觉障碍的上界最能代表病变平面"})});
  out.push_back({QStringLiteral("loc_q_004"), QStringLiteral("双上肢短外套样痛温觉丧失伴深感觉正常"), D::intermediate,
                 QStringLiteral("患者，女，35岁，近两年反复在做饭时烫伤双手却不觉疼痛。查体：双侧肩部、双上肢及上胸部 (C5~T2) 呈短上衣样分布的痛温觉消失，"
                                "同一区域触觉、位置觉与振动觉正常；双手小肌肉轻度萎缩。"),
                 list({"双侧节段性痛温觉消失 (C5~T2 短上衣样)", "同区触觉与深感觉正常 (分离性感觉障碍)"}),
                 list({"下肢感觉正常", "无病理反射", "无括约肌障碍"}), QStringLiteral("中枢神经系统 (脊髓中央)"), QStringLiteral("颈胸髓中央管"),
                 QStringLiteral("双侧"), QStringLiteral("anterior_white_commissure"), QStringLiteral("颈胸髓前白连合 (脊髓空洞症中央病损)"),
                 QStringLiteral("痛温觉第二级纤维在中央管前方的前白连合交叉。脊髓空洞自中央管向周围扩张，首先破坏这些交叉纤维，"
                                "使受累节段双侧痛温觉丧失；后索不经前白连合，故触觉与深感觉保留，形成节段性分离性感觉障碍。空洞累及前角时出现手肌萎缩。"),
                 list({"双侧节段性分离性感觉障碍定位于前白连合", "痛温觉交叉纤维位于中央管腹侧，最易被髓内病变破坏"})});
  // The side 正中双侧 is not a button value. The third step stores 双侧, and the substring match in
  // validateQuizAnswer accepts it.
  out.push_back({QStringLiteral("loc_q_005"), QStringLiteral("闭经溢乳伴双眼外侧视野狭窄 (双颞侧偏盲)"), D::intermediate,
                 QStringLiteral("患者，女，32岁，停经一年伴双侧乳头溢乳，近半年开车时常看不到两侧来车，走路易撞到门框。查体：双眼视力正常，视野检查示双眼颞侧半视野缺损，"
                                "鼻侧视野正常；眼球运动与瞳孔反射正常。血清催乳素明显升高，鞍区 MRI 示鞍内占位向上生长。"),
                 list({"双颞侧偏盲", "高催乳素血症 (闭经溢乳)"}), list({"视力正常", "眼球运动正常", "无肢体瘫痪与感觉障碍"}),
                 QStringLiteral("中枢神经系统 (鞍区)"), QStringLiteral("鞍上区视交叉"), QStringLiteral("正中双侧"), QStringLiteral("optic_chiasm"),
                 QStringLiteral("视交叉正中部 (垂体大腺瘤压迫)"),
                 QStringLiteral("1. 双眼同时缺损颞侧视野，说明受损的是双眼鼻侧半视网膜纤维。"
                                "2. 双眼鼻侧纤维只在视交叉正中相遇并交叉，因此病变位于视交叉正中。"
                                "3. 闭经溢乳与催乳素升高提示催乳素腺瘤，大腺瘤自下方压迫视交叉。"),
                 list({"双颞侧偏盲定位于视交叉正中", "鼻侧视网膜感受颞侧视野", "鞍区肿瘤常合并内分泌症状"})});
  // The answer side is that of the lesion, not of the lost field: the right upper quadrant is
  // missing, yet the answer is 左侧.
  out.push_back({QStringLiteral("loc_q_006"), QStringLiteral("颞叶癫痫术后对侧同向上 1/4 象限盲"), D::advanced,
                 QStringLiteral("患者，男，28岁，因药物难治性颞叶癫痫行左侧前颞叶切除术，术后发作消失，但感觉右上方视物缺失。视野检查示双眼右上 1/4 象限同向缺损"
                                " (\"Pie in the sky\")，其余视野正常；视力、眼底与瞳孔反射正常。"),
                 list({"右侧同向上 1/4 象限盲", "左侧前颞叶切除术后"}), list({"视力正常", "无偏瘫", "无感觉障碍"}),
                 QStringLiteral("中枢神经系统 (大脑半球白质)"), QStringLiteral("左侧颞叶"), QStringLiteral("左侧"), QStringLiteral("meyer_loop"),
                 QStringLiteral("左侧迈尔袢 (Meyer Loop / 下部视辐射)"),
                 QStringLiteral("双眼缺损在同一侧 (右侧)，说明病变位于视交叉之后的左侧视觉通路。只缺上象限，说明受损的是代表上部视野的下部视辐射纤维，"
                                "即绕侧脑室颞角前行的迈尔袢。前颞叶切除范围超过颞极后方约 4 厘米时容易损伤它。"),
                 list({"同向性视野缺损定位于视交叉之后的对侧通路", "颞叶病变致上象限盲，顶叶病变致下象限盲"})});
  return out;
}

}  // namespace

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid between calls.
const std::vector<NeuroLocalizerQuestion>& localizerCases() {
  static const std::vector<NeuroLocalizerQuestion> cases = buildLocalizerCases();
  return cases;
}

bool validateQuizAnswer(const NeuroLocalizerQuestion& question, const QString& side, const QString& siteId) {
  // QString::contains is true for an empty argument, so without this test a blank side would match
  // whatever the other side says.
  if (side.isEmpty() || question.answerSide.isEmpty()) return false;
  // Either string may be the longer one: 双侧 is accepted for the answer 正中双侧, and 左侧病灶 would be
  // accepted for 左侧. 左侧 against 右侧 fails in both directions.
  const bool sideRight = side.contains(question.answerSide) || question.answerSide.contains(side);
  return sideRight && siteId == question.answerSiteId;
}

bool caseShowsVisualFields(const NeuroLocalizerQuestion& question) {
  // Of the built-in cases only the chiasm and the Meyer loop ones match. The other two ids take
  // effect when a longer list has cases that answer with them.
  static const QStringList kVisual{QStringLiteral("optic_chiasm"), QStringLiteral("meyer_loop"), QStringLiteral("optic_nerve"),
                                   QStringLiteral("visual_cortex_v1")};
  return kVisual.contains(question.answerSiteId);
}

const std::vector<LocalizerStep>& localizerSteps() {
  // Positions matter: submit() reads index 2 as the side and index 3 as the site, and
  // localizerStepsFor() extends whichever step is last. The fourth step stores structure ids,
  // while the earlier ones store short Chinese words.
  static const std::vector<LocalizerStep> steps = {
      {QStringLiteral("第 1 步：定位大系统"), QStringLiteral("区分中枢神经系统 (上运动神经元) 还是周围神经系统 (下运动神经元)"),
       {{QStringLiteral("中枢神经系统"), QStringLiteral("中枢")}, {QStringLiteral("周围神经系统"), QStringLiteral("周围")}}},
      {QStringLiteral("第 2 步：定位解剖层级"), QStringLiteral("大脑半球、脑干、脊髓还是周围神经"),
       {{QStringLiteral("大脑深部/皮质"), QStringLiteral("大脑")}, {QStringLiteral("脑干各段"), QStringLiteral("脑干")},
        {QStringLiteral("脊髓各节段"), QStringLiteral("脊髓")}}},
      {QStringLiteral("第 3 步：判断侧向性"), QStringLiteral("结合纤维交叉特性判断病变侧"),
       {{QStringLiteral("左侧病灶"), QStringLiteral("左侧")}, {QStringLiteral("右侧病灶"), QStringLiteral("右侧")},
        {QStringLiteral("双侧/中央病灶"), QStringLiteral("双侧")}}},
      {QStringLiteral("第 4 步：精确定位病变结构"), QStringLiteral("锁定具体核团或传导束"),
       {{QStringLiteral("内囊后肢"), QStringLiteral("internal_capsule_posterior_limb")},
        {QStringLiteral("延髓背外侧 (Wallenberg)"), QStringLiteral("medulla_lateral_wallenberg")},
        {QStringLiteral("胸髓侧索半切 (Brown-Séquard)"), QStringLiteral("spinal_lateral_corticospinal")},
        {QStringLiteral("脊髓前白连合"), QStringLiteral("anterior_white_commissure")},
        {QStringLiteral("中脑大脑脚底"), QStringLiteral("midbrain_crus_cerebri")},
        {QStringLiteral("视交叉正中 (垂体窝上方)"), QStringLiteral("optic_chiasm")},
        {QStringLiteral("迈尔袢 (颞叶视辐射)"), QStringLiteral("meyer_loop")}}},
  };
  return steps;
}

std::vector<LocalizerStep> localizerStepsFor(const std::vector<NeuroLocalizerQuestion>& cases) {
  // Works on a copy, because localizerSteps() hands out one shared constant tree.
  std::vector<LocalizerStep> steps = localizerSteps();
  LocalizerStep& sites = steps.back();
  QSet<QString> offered;
  for (const LocalizerChoice& c : sites.choices) offered.insert(c.value);
  QSet<QString> answered;
  for (const NeuroLocalizerQuestion& q : cases) answered.insert(q.answerSiteId);
  // Walking the simulator's list, not the cases, fixes the button order and gives one button to a
  // site that several cases share. An answer id outside that list adds no button.
  for (const QString& site : lesionSiteIds()) {
    if (offered.contains(site) || !answered.contains(site)) continue;
    const NeuroStructure* s = findStructure(site);
    // The label is the structure's name up to the first " (", so a name like "延髓背外侧 (Wallenberg)"
    // would give "延髓背外侧". An id without a structure serves as its own label.
    sites.choices.push_back({s ? s->name.section(QStringLiteral(" ("), 0, 0) : site, site});
  }
  return steps;
}

LocalizerSession::LocalizerSession(std::vector<NeuroLocalizerQuestion> cases) : cases_(std::move(cases)) {
  // currentCase() indexes the list without a check, so the list must never be empty; an empty one
  // falls back to the built-in cases.
  if (cases_.empty()) cases_ = localizerCases();
}

QString LocalizerSession::headerText() const {
  // The stored index starts at 0 and the shown number at 1, so the first of six cases reads (1/6).
  return QStringLiteral("神经定位实战案例 (%1/%2)").arg(index_ + 1).arg(caseCount());
}

void LocalizerSession::goBack() {
  if (!canGoBack()) return;
  --index_;
  // Choices and verdict belong to the case just left. Without the reset the next case would open
  // with its tree already filled or locked.
  reset();
}

void LocalizerSession::goForward() {
  if (!canGoForward()) return;
  ++index_;
  reset();
}

void LocalizerSession::choose(int step, const QString& value) {
  // The range test protects the four-slot array, and the submitted test keeps the graded choices
  // as they were. The value itself is not compared with the tree's buttons.
  if (submitted_ || step < 0 || step > 3) return;
  choices_[step] = value;
}

std::optional<QString> LocalizerSession::choice(int step) const {
  // A step outside 0 to 3 gives the same empty result as a step not yet chosen.
  if (step < 0 || step > 3) return std::nullopt;
  return choices_[step];
}

bool LocalizerSession::canSubmit() const {
  if (submitted_) return false;
  // All four steps have to be chosen, although grading looks only at the last two. A slot holding
  // an empty string counts as chosen.
  for (const auto& c : choices_)
    if (!c) return false;
  return true;
}

std::optional<bool> LocalizerSession::submit() {
  if (!canSubmit()) return std::nullopt;
  // canSubmit() has just established that the slots hold values, which these dereferences rely on.
  // A second call stops above, so the first verdict stands until reset().
  lastRight_ = validateQuizAnswer(currentCase(), *choices_[2], *choices_[3]);
  submitted_ = true;
  return lastRight_;
}

// The case index is kept, so this also restarts the current case. Afterwards lastRight_ is false,
// the same as after a wrong answer; submitted_ tells the two apart.
void LocalizerSession::reset() {
  for (auto& c : choices_) c.reset();
  submitted_ = false;
  lastRight_ = false;
}

QString LocalizerSession::conclusionText() const {
  // A case with an empty side also takes this return, since every string contains the empty one,
  // and so gets no stray leading space.
  const NeuroLocalizerQuestion& q = currentCase();
  // A site name that already says its side ("左侧内囊后肢") does not get it twice.
  if (q.answerSiteName.contains(q.answerSide)) return QStringLiteral("标准定位结论：") + q.answerSiteName;
  // Case 4 ends here: its site name lacks the side, giving "双侧 颈胸髓前白连合 (脊髓空洞症中央病损)" after the
  // heading.
  return QStringLiteral("标准定位结论：") + q.answerSide + QLatin1Char(' ') + q.answerSiteName;
}

}  // namespace hz::neurolab
