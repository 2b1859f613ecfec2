#include "trainers/core/abg_case_generator.h"

#include "trainers/core/abg_lab_report.h"

#include <cmath>
#include <optional>

namespace hz::trainers {

double hendersonPh(double hco3, double paco2) { return 6.1 + std::log10(hco3 / (0.03 * paco2)); }
double anionGap(double na, double cl, double hco3) { return na - (cl + hco3); }
double wintersExpectedPaco2(double hco3) { return 1.5 * hco3 + 8; }

namespace {

double round1(double v) { return std::round(v * 10) / 10; }
double round2(double v) { return std::round(v * 100) / 100; }

struct CaseInput {
  const char* id;
  const char* difficulty;
  const char* category;  // "" to infer
  const char* diagnosis;
  const char* etiology;
  int age;
  const char* sex;
  const char* history;
  double hco3, paco2, pao2;
  std::optional<double> na, k, cl, ca, mg, p, glucose;  // glucose in mmol/L, for the osmolality
  std::vector<const char*> options;                      // four texts; the first is right
  int correctSlot;                                       // where the right option is placed
  const char* step2;
  const char* step5;
  const char* step6;
  const char* step7;
  const char* pearl;
  bool winters = false;
};

QString n1(double v) { return fixedText(v, 1); }

AbgQuestion build(const CaseInput& in) {
  AbgQuestion q;
  q.id = QString::fromLatin1(in.id);
  q.case_id = q.id.toUpper();
  q.difficulty = QString::fromLatin1(in.difficulty);
  q.diagnosis_name = QString::fromUtf8(in.diagnosis);
  q.etiology_cn = QString::fromUtf8(in.etiology);
  q.category = *in.category ? QString::fromLatin1(in.category) : AbgQuestion::inferCategory(q.diagnosis_name, q.etiology_cn);
  q.age = in.age;
  q.sex = QString::fromUtf8(in.sex);
  q.question = QStringLiteral("根据上述血气分析指标及临床表现，该患者最明确的酸碱平衡诊断是？");
  q.case_history = QString::fromUtf8(in.history) + QStringLiteral("（教学样例，病例为自编）");
  const char* labels[] = {"A", "B", "C", "D"};
  // The right answer goes to its slot; the others keep their order.
  std::vector<const char*> placed(in.options.begin() + 1, in.options.end());
  placed.insert(placed.begin() + in.correctSlot, in.options.front());
  for (size_t i = 0; i < placed.size(); ++i) q.options.push_back({QString::fromLatin1(labels[i]), QString::fromUtf8(placed[i])});
  q.correct_answer = QString::fromLatin1(labels[in.correctSlot]);
  q.correct_answer_text = QString::fromUtf8(in.options.front());

  AbgLabValues& v = q.lab_values;
  v.AB = round1(in.hco3);
  v.PaCO2 = round1(in.paco2);
  v.pH = round2(hendersonPh(in.hco3, in.paco2));
  v.PaO2 = in.pao2;
  v.SaO2 = in.pao2 >= 80 ? 97 : (in.pao2 >= 60 ? 91 : 85);
  const double be = 0.93 * (in.hco3 - 24.4 + 14.8 * (hendersonPh(in.hco3, in.paco2) - 7.4));
  v.BE = round1(be);
  v.SB = round1(24.4 + be * 0.9);
  v.BB = round1(48 + be);
  v.Na = in.na;
  v.K = in.k;
  v.Cl = in.cl;
  v.Ca = in.ca;
  v.Mg = in.mg;
  v.P = in.p;
  if (in.na && in.cl) {
    const double ag = round1(anionGap(*in.na, *in.cl, in.hco3));
    v.anion_gap = ag;
    v.delta_ag = round1(ag - 12);
    v.corrected_hco3 = round1(in.hco3 + (ag - 12));
  }
  if (in.na && in.glucose) {
    v.osm = round1(2 * *in.na + *in.glucose);
    v.additional_labs.push_back({QStringLiteral("血糖 (Glu)"), n1(*in.glucose) + QStringLiteral(" mmol/L")});
  }

  AbgSopAnalysis& s = q.sop_analysis;
  const QString ph = fixedText(v.pH, 2);
  s.step1_ph = v.pH < 7.35   ? QStringLiteral("pH %1 < 7.35，存在酸血症。").arg(ph)
               : v.pH > 7.45 ? QStringLiteral("pH %1 > 7.45，存在碱血症。").arg(ph)
                             : QStringLiteral("pH %1 位于 7.35 ~ 7.45 之内，需警惕代偿或混合型失衡。").arg(ph);
  s.step2_primary = QString::fromUtf8(in.step2).arg(n1(v.PaCO2), n1(v.AB));
  s.step3_sb_bb_be = QStringLiteral("SB %1、BB %2、BE %3 mmol/L，%4。")
                         .arg(n1(*v.SB), n1(*v.BB), (be > 0 ? QStringLiteral("+") : QString()) + n1(*v.BE),
                              *v.BE < -3   ? QStringLiteral("代谢成分呈酸性改变")
                              : *v.BE > 3 ? QStringLiteral("代谢成分呈碱性改变")
                                          : QStringLiteral("代谢成分大致正常"));
  s.step4_ab_vs_sb = std::abs(v.AB - *v.SB) < 1 ? QStringLiteral("AB %1 ≈ SB %2，呼吸因素对碳酸氢盐影响不大。").arg(n1(v.AB), n1(*v.SB))
                     : v.AB > *v.SB ? QStringLiteral("AB %1 > SB %2，提示 CO₂ 潴留（呼吸性酸中毒成分）。").arg(n1(v.AB), n1(*v.SB))
                                    : QStringLiteral("AB %1 < SB %2，提示 CO₂ 排出过多（呼吸性碱中毒成分）。").arg(n1(v.AB), n1(*v.SB));
  if (in.winters) {
    const double expected = wintersExpectedPaco2(v.AB);
    s.step5_compensation = QStringLiteral("Winter 公式：预计 PaCO₂ = 1.5 × %1 + 8 ± 2 = %2 ~ %3 mmHg；实测 %4 mmHg，%5")
                               .arg(n1(v.AB), n1(expected - 2), n1(expected + 2), n1(v.PaCO2), QString::fromUtf8(in.step5));
  } else {
    s.step5_compensation = QString::fromUtf8(in.step5);
  }
  if (v.anion_gap)
    s.step6_ag_deltagap = QStringLiteral("AG = Na⁺ − (Cl⁻ + HCO₃⁻) = %1 − (%2 + %3) = %4 mmol/L；ΔAG = %5，校正 HCO₃⁻ = %6 mmol/L。%7")
                              .arg(n1(*v.Na), n1(*v.Cl), n1(v.AB), n1(*v.anion_gap), n1(*v.delta_ag), n1(*v.corrected_hco3),
                                   QString::fromUtf8(in.step6));
  else
    s.step6_ag_deltagap = QString::fromUtf8(in.step6);
  s.step7_conclusion = QString::fromUtf8(in.step7);
  q.clinical_pearl = QString::fromUtf8(in.pearl);
  return q;
}

}  // namespace

bool usesWinters(const AbgQuestion& c) { return c.sop_analysis.step5_compensation.startsWith(QStringLiteral("Winter")); }

std::vector<AbgQuestion> generateAbgCases() {
  static const char* kMetAcid = "PaCO₂ %1 mmHg 降低、AB %2 mmol/L 降低，二者同向下降，且 pH 偏酸，原发为代谢性酸中毒。";
  const std::vector<CaseInput> inputs = {
      {"abg_001", "basic", "", "单纯代谢性酸中毒(高AG)", "糖尿病酮症酸中毒", 24, "female",
       "1 型糖尿病患者，停用胰岛素 3 天后多饮多尿、恶心呕吐，呼吸深大，呼气有烂苹果味。", 10, 23, 98, 135, 5.2, 100, {}, {},
       {}, 28, {"单纯代谢性酸中毒(高AG)", "单纯AG正常型代谢性酸中毒", "代谢性酸中毒合并呼吸性酸中毒", "呼吸性碱中毒"}, 0, kMetAcid,
       "位于预计范围内，呼吸代偿充分，无额外呼吸性紊乱。", "AG 明显升高，校正 HCO₃⁻ 正常，无合并代谢性碱中毒或 AG 正常型代酸。",
       "酮体堆积所致单纯 AG 增高型代谢性酸中毒，呼吸代偿充分。", "代酸先算 Winter：实测 PaCO₂ 落在 1.5×HCO₃⁻+8±2 之内才算单纯代酸。", true},
      {"abg_002", "basic", "", "正常阴离子间隙代谢性酸中毒", "急性腹泻丢失碳酸氢盐", 35, "male",
       "进食不洁食物后水样腹泻 2 天，每日十余次，乏力口渴，无发热。", 14, 29, 96, 138, 3.4, 114, {}, {}, {}, {},
       {"AG正常型代谢性酸中毒", "AG增高型代谢性酸中毒", "代谢性碱中毒", "呼吸性酸中毒"}, 1, kMetAcid,
       "位于预计范围内，呼吸代偿充分。", "AG 正常而血氯升高，属高氯性（AG 正常型）代谢性酸中毒。",
       "肠道丢失 HCO₃⁻ 引起的 AG 正常型代谢性酸中毒。", "AG 正常的代酸看血氯：失碱（腹泻、肾小管酸中毒）必伴高氯。", true},
      {"abg_003", "basic", "", "代谢性碱中毒", "幽门梗阻反复呕吐", 52, "male", "胃溃疡病史多年，近 1 周反复呕吐宿食，尿少，四肢乏力。",
       36, 48, 90, 136, 3.0, 88, {}, {}, {}, {}, {"代谢性碱中毒", "呼吸性酸中毒", "呼吸性碱中毒", "AG增高型代谢性酸中毒"}, 2,
       "AB %2 mmol/L 升高、PaCO₂ %1 mmHg 代偿性升高，pH 偏碱，原发为代谢性碱中毒。",
       "代碱预计 PaCO₂ = 40 + 0.7 × ΔHCO₃⁻ ≈ 48 mmHg，实测相符，为代偿。", "AG 正常。", "呕吐丢失胃酸引起低氯低钾性代谢性碱中毒。",
       "呕吐三联：低氯、低钾、代谢性碱中毒；补充氯化钠与氯化钾是纠正关键。"},
      {"abg_004", "intermediate", "", "慢性呼吸性酸中毒", "慢性阻塞性肺疾病二氧化碳潴留", 71, "male",
       "慢阻肺病史 15 年，冬季咳喘加重，口唇紫绀，嗜睡。", 33, 65, 55, 140, 4.6, 96, {}, {}, {}, {},
       {"慢性呼吸性酸中毒", "急性呼吸性酸中毒", "代谢性碱中毒", "呼吸性碱中毒"}, 0,
       "PaCO₂ %1 mmHg 升高为原发，AB %2 mmol/L 代偿性升高，pH 偏酸，原发为呼吸性酸中毒。",
       "慢性呼酸预计 HCO₃⁻ = 24 + 0.35 × ΔPaCO₂ ≈ 32.8 mmol/L，实测相符，肾脏代偿充分。", "AG 正常。",
       "慢阻肺所致慢性呼吸性酸中毒（肾代偿），合并低氧血症。", "慢性呼酸每升高 10 mmHg PaCO₂，HCO₃⁻ 约升 3.5；急性仅升 1。"},
      {"abg_005", "basic", "", "急性呼吸性碱中毒", "焦虑过度通气", 23, "female", "考试前情绪紧张，呼吸急促，口周及手指麻木。", 22, 28,
       102, 139, 3.8, 104, {}, {}, {}, {}, {"急性呼吸性碱中毒", "代谢性碱中毒", "代谢性酸中毒", "慢性呼吸性碱中毒"}, 1,
       "PaCO₂ %1 mmHg 降低为原发，AB %2 mmol/L 轻度降低，pH 偏碱，原发为呼吸性碱中毒。",
       "急性呼碱预计 HCO₃⁻ = 24 − 0.2 × ΔPaCO₂ ≈ 21.6 mmol/L，实测相符。", "AG 正常。", "过度通气引起急性呼吸性碱中毒。",
       "手足麻木、抽搐见于呼碱：碱血症使游离钙降低。"},
      {"abg_006", "advanced", "", "高AG代谢性酸中毒合并呼吸性酸中毒", "心肺复苏后乳酸酸中毒伴通气不足", 66, "male",
       "心脏骤停复苏后 20 分钟，自主呼吸微弱，末梢湿冷。", 14, 45, 70, 140, 5.0, 100, {}, {}, {}, {},
       {"代谢性酸中毒合并呼吸性酸中毒", "单纯代谢性酸中毒", "单纯呼吸性酸中毒", "代谢性碱中毒合并呼吸性酸中毒"}, 3, kMetAcid,
       "高于预计上限，说明存在额外的 CO₂ 潴留，合并呼吸性酸中毒。", "AG 明显升高，为乳酸堆积所致。",
       "AG 增高型代谢性酸中毒合并呼吸性酸中毒（双重酸中毒），pH 严重降低。", "实测 PaCO₂ 高于 Winter 上限 = 合并呼酸；低于下限 = 合并呼碱。", true},
      {"abg_007", "advanced", "", "高AG代谢性酸中毒合并代谢性碱中毒", "糖尿病酮症酸中毒伴剧烈呕吐", 45, "female",
       "糖尿病患者感染后出现酮症，同时剧烈呕吐 2 天。", 18, 35, 95, 138, 3.3, 90, {}, {}, {}, {},
       {"AG增高型代谢性酸中毒合并代谢性碱中毒", "单纯AG增高型代谢性酸中毒", "代谢性碱中毒", "AG正常型代谢性酸中毒"}, 0, kMetAcid,
       "位于预计范围内，呼吸代偿充分。", "校正 HCO₃⁻ 高于 26，说明酮症之外还存在代谢性碱中毒（呕吐失酸）。",
       "AG 增高型代谢性酸中毒合并代谢性碱中毒。", "AG 升高就算校正 HCO₃⁻：> 26 并代碱，< 22 并 AG 正常型代酸。", true},
      {"abg_008", "intermediate", "", "低渗性脱水", "大量出汗后只饮白开水", 40, "male",
       "高温作业大量出汗，只饮白开水，现头晕乏力、直立时眼前发黑，皮肤弹性差。", 24, 40, 96, 125, 3.9, 92, {}, {}, {}, 5.0,
       {"低渗性脱水", "高渗性脱水", "等渗性脱水", "水中毒"}, 1, "PaCO₂ %1 mmHg、AB %2 mmol/L 均在正常范围，无明显酸碱失衡。",
       "血钠 125 mmol/L、有效渗透压降低，属低渗状态。", "失钠多于失水，细胞外液减少明显，易出现循环衰竭。", "低渗性脱水（失钠多于失水）。",
       "低渗性脱水早期不口渴、尿量不减，却最早出现休克倾向。"},
      {"abg_009", "intermediate", "", "高渗性脱水", "高热昏迷饮水不足", 82, "female", "脑梗死后卧床，发热 3 天进食饮水少，口唇干燥，烦躁。", 25,
       41, 88, 158, 4.2, 120, {}, {}, {}, 6.0, {"高渗性脱水", "低渗性脱水", "等渗性脱水", "水中毒"}, 2,
       "PaCO₂ %1 mmHg、AB %2 mmol/L 均在正常范围，无明显酸碱失衡。", "血钠 158 mmol/L、有效渗透压升高，属高渗状态。",
       "失水多于失钠，细胞内脱水，口渴、少尿、中枢神经症状明显。", "高渗性脱水（失水多于失钠）。",
       "高渗性脱水口渴最明显；纠正时血钠每日下降不宜超过 10 mmol/L，以防脑水肿。"},
      {"abg_010", "intermediate", "", "高钾血症", "慢性肾衰竭少尿", 58, "male", "慢性肾病 5 期，近 2 天尿量明显减少，四肢无力，心电图 T 波高尖。",
       18, 33, 94, 136, 6.8, 104, {}, {}, {}, {}, {"高钾血症伴轻度代谢性酸中毒", "低钾血症", "高钙血症", "代谢性碱中毒"}, 0,
       "AB %2 mmol/L 降低、PaCO₂ %1 mmHg 代偿性降低，存在轻度代谢性酸中毒。", "血钾 6.8 mmol/L，高于 6.0 的危急值。",
       "高钾使静息电位绝对值减小，T 波高尖，严重时室颤或心脏停搏。", "肾衰竭所致高钾血症，伴轻度代谢性酸中毒。",
       "高钾抢救：钙剂稳心肌、胰岛素加葡萄糖促钾入细胞、透析排钾。"},
      {"abg_011", "intermediate", "", "低钾血症", "长期使用袢利尿剂", 63, "female", "心衰患者长期口服呋塞米，近日腹胀、四肢软瘫。", 32, 46, 90, 140,
       2.6, 95, {}, {}, {}, {}, {"低钾血症伴代谢性碱中毒", "高钾血症", "低钠血症", "呼吸性酸中毒"}, 3,
       "AB %2 mmol/L 升高、PaCO₂ %1 mmHg 代偿性升高，存在代谢性碱中毒。", "血钾 2.6 mmol/L，低于 3.0 的危急值。",
       "低钾时心肌兴奋性升高，U 波明显；骨骼肌与平滑肌无力。", "利尿剂所致低钾血症，伴代谢性碱中毒。",
       "低钾与碱中毒互为因果；见尿补钾，静脉补钾浓度不超过 40 mmol/L。"},
      {"abg_012", "advanced", "", "低钙血症", "甲状腺全切术后甲状旁腺功能减退", 47, "female",
       "甲状腺全切术后第 2 天，口周麻木、手足搐搦，面神经叩击征阳性。", 24, 40, 97, 140, 4.0, 103, 1.62, 0.82, 1.9, {},
       {"低钙血症", "高钙血症", "低镁血症", "高钾血症"}, 0, "PaCO₂ %1 mmHg、AB %2 mmol/L 均在正常范围，无明显酸碱失衡。",
       "血钙 1.62 mmol/L，低于 1.75 的危急值，血磷升高。", "低钙使神经肌肉兴奋性升高，出现搐搦、Chvostek 征与 Trousseau 征。",
       "甲状旁腺功能减退所致低钙血症。", "低钙高磷看甲状旁腺；急性搐搦静脉推注葡萄糖酸钙。"},
      {"abg_013", "advanced", "", "低镁血症", "长期利尿剂合并饮酒", 55, "male", "长期饮酒并服用利尿剂，近日震颤、心悸，补钾后血钾仍难以纠正。",
       25, 41, 95, 137, 3.1, 100, 2.05, 0.45, {}, {}, {"低镁血症", "高镁血症", "高钙血症", "代谢性酸中毒"}, 1,
       "PaCO₂ %1 mmHg、AB %2 mmol/L 均在正常范围，无明显酸碱失衡。", "血镁 0.45 mmol/L，低于 0.5 的危急值，伴轻度低钾。",
       "低镁使神经肌肉兴奋性升高，并易致心律失常；肾小管失镁也妨碍钾的保留。", "利尿剂与饮酒所致低镁血症（顽固性低钾的原因）。",
       "补钾无效的低钾要想到低镁：先补镁，钾才补得进。"},
  };
  std::vector<AbgQuestion> cases;
  for (const auto& in : inputs) cases.push_back(build(in));
  return cases;
}

}  // namespace hz::trainers
