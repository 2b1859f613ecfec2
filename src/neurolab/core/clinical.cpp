/*
 * Holds the eight bedside examinations and one built-in teaching case, and keeps the state of a
 * session in which examinations are revealed and the case is then submitted. The exam id string
 * joins the parts: examItems() defines the ids, a case's findings refer to them, and a session
 * records them in the order they were done. ClinicalSession stores only a pointer to its case, so
 * the case must outlive the session; elements of clinicalCases() live until the program ends.
 */
#include "neurolab/core/clinical.h"

#include <algorithm>

namespace hz::neurolab {

namespace {

using C = NeuroExamCategory;

std::vector<ClinicalCase> buildClinicalCases() {
  ClinicalCase c;
  c.id = QStringLiteral("case_001_weber");
  c.title = QStringLiteral("高血压突发单侧眼睑下垂伴肢体无力");
  c.patientInfo = QStringLiteral("66岁男性，既往吸烟及原发性高血压病史15年。");
  c.chiefComplaint = QStringLiteral("突发左眼睁不开、视物成双伴右侧手脚不灵便2小时");
  // The case's narrative, findings and reasoning are a teaching sample of our own.
  c.presentHistory = QStringLiteral(
      "患者2小时前起床时突感头晕、视物成双，随即发现左眼睑不能抬起，右手持物不稳、右腿无力不能站立，由家人送来急诊。病程中无意识丧失，无抽搐。");
  // Seven of the eight examinations have an entry here; exam_deep_reflexes has none and so counts
  // as normal. The two flags are abnormal, then keyClue, and they are independent: the raised
  // muscle tone is abnormal without being a key clue.
  c.findings = {
      {QStringLiteral("exam_cranial_nerves"), QStringLiteral("颅神经检查"),
       QStringLiteral("左侧上睑完全下垂，左眼球处于外下斜位，左侧瞳孔散大至 5.0mm，直接与间接对光反射消失；右眼正常；右侧鼻唇沟变浅，伸舌偏右。"), true, true,
       QStringLiteral("完全性动眼神经麻痹伴瞳孔受累，病灶必须累及中脑的动眼神经根纤维。")},
      {QStringLiteral("exam_motor_power"), QStringLiteral("四肢肌力测定"), QStringLiteral("右上肢肌力 2 级，右下肢肌力 3 级，左侧肢体肌力 5 级。"), true, true,
       QStringLiteral("对侧肢体偏瘫，与左侧动眼神经麻痹构成交叉性瘫痪。")},
      {QStringLiteral("exam_muscle_tone"), QStringLiteral("肌张力评估"), QStringLiteral("右侧肢体肌张力轻度增高，呈折刀样。"), true, false,
       QStringLiteral("符合上运动神经元损害。")},
      {QStringLiteral("exam_babinski"), QStringLiteral("病理反射 (Babinski)"), QStringLiteral("右侧 Babinski 征与 Chaddock 征阳性，左侧阴性。"), true, true,
       QStringLiteral("右侧锥体束通路中断。")},
      {QStringLiteral("exam_pain_temp"), QStringLiteral("针刺痛温觉检查"), QStringLiteral("全身针刺觉与温度觉未见明显异常。"), false, false,
       QStringLiteral("背侧的感觉传导束未受累，病灶偏腹侧。")},
      {QStringLiteral("exam_proprioception"), QStringLiteral("深感觉与共济觉"), QStringLiteral("双侧位置觉与振动觉对称正常。"), false, false,
       QStringLiteral("内侧丘系未受累。")},
      {QStringLiteral("exam_cerebellar"), QStringLiteral("小脑共济运动"), QStringLiteral("左侧指鼻试验准确，右侧因肌力下降完成受限，但无辨距不良。"), false, false,
       QStringLiteral("无原发性小脑病变。")},
  };
  c.localization = QStringLiteral("左侧中脑腹侧大脑脚底 (Weber 区)");
  c.diagnosis = QStringLiteral("左侧中脑梗死 / Weber 综合征 (中脑腹侧综合征)");
  c.explanation = QStringLiteral(
      "病灶位于左侧大脑脚底，同时累及尚未交叉的左侧皮质脊髓束 (故右侧偏瘫) 与同侧穿出的动眼神经根纤维 (故左侧动眼神经麻痹)。"
      "一侧脑神经麻痹合并对侧肢体偏瘫的交叉性瘫痪，是脑干病变的定位标志；动眼神经受累把病灶锁定在中脑。");
  return {c};
}

}  // namespace

// Linear search; the first entry wins if an exam id occurs twice. The pointer refers into
// findings, so changing that vector can invalidate it. Null is a regular answer, meaning that the
// case has nothing special for this exam.
const CaseExamFinding* ClinicalCase::findingFor(const QString& examId) const {
  for (const CaseExamFinding& f : findings)
    if (f.examId == examId) return &f;
  return nullptr;
}

const std::vector<NeuroExamItem>& examItems() {
  // Built once on first use and then kept, which is why findExamItem() can hand out pointers into
  // it.
  static const std::vector<NeuroExamItem> items = {
      {QStringLiteral("exam_motor_power"), QStringLiteral("四肢肌力测定"), C::motorPower, QStringLiteral("fitness_center"),
       QStringLiteral("四肢肌力均为 5 级，双侧对称，无肢体瘫痪。")},
      {QStringLiteral("exam_muscle_tone"), QStringLiteral("四肢肌张力评估"), C::muscleTone, QStringLiteral("tune"),
       QStringLiteral("四肢肌张力正常，双侧对称，无折刀样或铅管样增高。")},
      {QStringLiteral("exam_deep_reflexes"), QStringLiteral("深腱反射 (肱二/三头肌、膝反射、跟腱反射)"), C::deepReflexes, QStringLiteral("sports_gymnastics"),
       QStringLiteral("双侧深腱反射对称活跃 (++)，无亢进或减弱。")},
      {QStringLiteral("exam_babinski"), QStringLiteral("病理反射 (Babinski & Chaddock征)"), C::pathologicalReflex, QStringLiteral("pan_tool"),
       QStringLiteral("双侧 Babinski 征与 Chaddock 征均阴性。")},
      {QStringLiteral("exam_pain_temp"), QStringLiteral("针刺痛温觉检查与感觉平面测定"), C::painAndTemperature, QStringLiteral("grain"),
       QStringLiteral("全身针刺觉与温度觉双侧对称，未见感觉平面。")},
      {QStringLiteral("exam_proprioception"), QStringLiteral("深感觉 (关节位置觉、音叉振动觉、Romberg征)"), C::proprioception, QStringLiteral("straighten"),
       QStringLiteral("关节位置觉与振动觉双侧对称正常，Romberg 征阴性。")},
      {QStringLiteral("exam_cranial_nerves"), QStringLiteral("颅神经专项检查 (眼动瞳孔/面瘫额纹/声音吞咽/伸舌)"), C::cranialNerves, QStringLiteral("face"),
       QStringLiteral("双瞳等大等圆，眼动充分，额纹鼻唇沟对称，伸舌居中，吞咽发音正常。")},
      {QStringLiteral("exam_cerebellar"), QStringLiteral("小脑共济运动 (指鼻试验、跟膝胫试验、轮替动作)"), C::cerebellarCoordination,
       QStringLiteral("accessibility_new"), QStringLiteral("双侧指鼻、跟膝胫试验稳准，轮替动作灵活对称。")},
  };
  return items;
}

const NeuroExamItem* findExamItem(const QString& id) {
  for (const NeuroExamItem& e : examItems())
    if (e.id == id) return &e;
  return nullptr;
}

const std::vector<ClinicalCase>& clinicalCases() {
  static const std::vector<ClinicalCase> cases = buildClinicalCases();
  return cases;
}

bool ClinicalSession::reveal(const QString& examId) {
  // Unknown ids and repeats are both refused, so revealed_ holds distinct known ids and the
  // counter cannot pass the number of examinations.
  if (!findExamItem(examId) || isRevealed(examId)) return false;
  revealed_.push_back(examId);
  return true;
}

bool ClinicalSession::isRevealed(const QString& examId) const {
  return std::find(revealed_.begin(), revealed_.end(), examId) != revealed_.end();
}

QString ClinicalSession::counterText() const {
  // The total comes from the table, so a ninth examination would change the text to "n/9" without
  // an edit here.
  return QStringLiteral("已查体: %1/%2").arg(revealed_.size()).arg(examItems().size());
}

bool ClinicalSession::submit() {
  // Fails before the first revealed exam and again after a successful submit, so a caller acting
  // on true acts once per round.
  if (!canSubmit()) return false;
  submitted_ = true;
  return true;
}

void ClinicalSession::reset() {
  // Both members go back together, so canSubmit() is false again until a new reveal; the case
  // stays the same.
  revealed_.clear();
  submitted_ = false;
}

bool ClinicalSession::showsAbnormal(const QString& examId) const {
  // Looks only at the case, not at revealed_, so the caller decides whether the exam was done. In
  // the built-in case exam_babinski gives true, while exam_pain_temp has a finding marked normal
  // and gives false.
  const CaseExamFinding* f = case_->findingFor(examId);
  return f && f->abnormal;
}

}  // namespace hz::neurolab
