#include "trainers/core/sample_packs.h"

#include "trainers/core/abg_case_generator.h"
#include "trainers/core/sound_synthesis.h"

namespace hz::trainers {

using base::Json;

namespace {

const char* kSyntheticNote = "（合成教学样例，由程序生成，非真实患者录音）";

struct Sample {
  const char* file;
  SynthSound sound;
  double seconds;
};

const Sample kHeartSamples[] = {
    {"synthetic/heart_normal_s1s2.wav", SynthSound::normalHeart, 8},
    {"synthetic/heart_systolic_murmur.wav", SynthSound::systolicMurmur, 8},
    {"synthetic/heart_diastolic_murmur.wav", SynthSound::diastolicMurmur, 8},
    {"synthetic/heart_s3_gallop.wav", SynthSound::s3Gallop, 8},
};
const Sample kLungSamples[] = {
    {"synthetic/lung_vesicular.wav", SynthSound::vesicular, 8},
    {"synthetic/lung_wheeze.wav", SynthSound::wheeze, 8},
    {"synthetic/lung_crackles.wav", SynthSound::crackles, 8},
};

struct Item {
  const char* id;
  const char* title;
  const char* file;
  const char* code;
  const char* location;
  const char* timingOrPhase;   // heart: timing; lung: phase
  const char* qualityOrType;   // heart: quality; lung: adventitious type
  const char* answer;
  const char* features;
};

Json options(const std::vector<const char*>& texts) {
  Json list = Json::array();
  const char* labels = "ABCD";
  for (size_t i = 0; i < texts.size(); ++i)
    list.push_back(Json{{"label", std::string(1, labels[i])}, {"text", texts[i]}});
  return list;
}

Json itemJson(const Item& it, bool heart, const std::vector<const char*>& choices) {
  Json q{{"id", it.id},
         {"title", it.title},
         {"question", heart ? "听诊该部位音频，最明确的特征或诊断是？" : "听诊该部位呼吸音，最可能的判断是？"},
         {"audioFileName", it.file},
         {"locationCode", it.code},
         {"locationName", it.location}};
  if (heart) {
    q["timing"] = it.timingOrPhase;
    q["quality"] = it.qualityOrType;
  } else {
    q["phase"] = it.timingOrPhase;
    q["adventitiousType"] = it.qualityOrType;
  }
  q["correctAnswerText"] = it.answer;
  q["features"] = std::string(it.features) + kSyntheticNote;
  q["options"] = options(choices);
  return q;
}

Json topic(const char* id, const char* name, const std::vector<Json>& items) {
  Json list = Json::array();
  for (const auto& i : items) list.push_back(i);
  return Json{{"topicId", id}, {"displayName", name}, {"questions", list}};
}

}  // namespace

Json soundBankData(bool heart) {
  Json systems = Json::array();
  if (heart) {
    const std::vector<const char*> c = {"正常 S1、S2，无杂音", "收缩期杂音", "舒张期杂音", "第三心音（S3 奔马律）"};
    auto item = [&c](const Item& it) { return itemJson(it, true, c); };
    systems.push_back(Json{
        {"systemKey", "mitral"},
        {"systemDisplayName", "二尖瓣听诊区"},
        {"locationCode", "M"},
        {"locationDesc", "心尖部：左锁骨中线内侧第 5 肋间"},
        {"topics",
         Json::array({topic("hs_mitral_normal", "正常心音",
                            {item({"hs_m_01", "心尖区正常心音", "synthetic/heart_normal_s1s2.wav", "M", "二尖瓣听诊区", "收缩期与舒张期",
                                   "无杂音", "正常 S1、S2，无杂音",
                                   "每分钟 72 次规则心搏；S1 低钝、稍长，标志收缩期开始；S2 短促、稍高，标志舒张期开始。"})}),
                      topic("hs_mitral_systolic", "收缩期杂音",
                            {item({"hs_m_02", "心尖区全收缩期杂音", "synthetic/heart_systolic_murmur.wav", "M", "二尖瓣听诊区", "收缩期",
                                   "吹风样", "收缩期杂音",
                                   "杂音占据 S1 与 S2 之间的整个收缩期，呈吹风样；心尖区的全收缩期杂音常见于二尖瓣关闭不全。"})}),
                      topic("hs_mitral_diastolic", "舒张期杂音",
                            {item({"hs_m_03", "心尖区舒张期杂音", "synthetic/heart_diastolic_murmur.wav", "M", "二尖瓣听诊区", "舒张期",
                                   "递减型", "舒张期杂音",
                                   "杂音紧随 S2 出现并逐渐减弱；心尖区舒张期隆隆样杂音提示二尖瓣狭窄，需与主动脉瓣反流相鉴别。"})}),
                      topic("hs_mitral_gallop", "奔马律",
                            {item({"hs_m_04", "心尖区舒张早期奔马律", "synthetic/heart_s3_gallop.wav", "M", "二尖瓣听诊区", "舒张早期",
                                   "低调额外心音", "第三心音（S3 奔马律）",
                                   "S2 之后约 0.15 秒出现低调的第三心音，三音相连如马蹄声；成人出现提示心室容量负荷过重或心力衰竭。"})})})}});
    systems.push_back(Json{
        {"systemKey", "aortic"},
        {"systemDisplayName", "主动脉瓣"},
        {"locationCode", "A"},
        {"locationDesc", "胸骨右缘第 2 肋间"},
        {"topics",
         Json::array({topic("hs_aortic_systolic", "收缩期杂音",
                            {item({"hs_a_01", "主动脉瓣区收缩期杂音", "synthetic/heart_systolic_murmur.wav", "A", "主动脉瓣听诊区", "收缩期",
                                   "喷射样", "收缩期杂音", "主动脉瓣区收缩期喷射样杂音，常向颈部传导，见于主动脉瓣狭窄。"})}),
                      topic("hs_aortic_diastolic", "舒张期杂音",
                            {item({"hs_a_02", "主动脉瓣区舒张期杂音", "synthetic/heart_diastolic_murmur.wav", "A", "主动脉瓣听诊区", "舒张期",
                                   "叹气样递减", "舒张期杂音", "S2 后立即开始的递减型叹气样杂音，坐位前倾呼气末最清楚，见于主动脉瓣关闭不全。"})})})}});
    systems.push_back(Json{
        {"systemKey", "pulmonary"},
        {"systemDisplayName", "肺动脉瓣"},
        {"locationCode", "P"},
        {"locationDesc", "胸骨左缘第 2 肋间"},
        {"topics", Json::array({topic("hs_pulmonary_normal", "正常心音",
                                      {item({"hs_p_01", "肺动脉瓣区正常心音", "synthetic/heart_normal_s1s2.wav", "P", "肺动脉瓣听诊区",
                                             "收缩期与舒张期", "无杂音", "正常 S1、S2，无杂音",
                                             "肺动脉瓣区 S2 较响；本样例节律规整，无额外心音与杂音。"})})})}});
    systems.push_back(Json{
        {"systemKey", "tricuspid"},
        {"systemDisplayName", "三尖瓣"},
        {"locationCode", "T"},
        {"locationDesc", "胸骨左缘第 4、5 肋间"},
        {"topics", Json::array({topic("hs_tricuspid_systolic", "收缩期杂音",
                                      {item({"hs_t_01", "三尖瓣区收缩期杂音", "synthetic/heart_systolic_murmur.wav", "T", "三尖瓣听诊区",
                                             "收缩期", "吹风样", "收缩期杂音",
                                             "胸骨左缘下段的全收缩期杂音，吸气时增强（Carvallo 征），提示三尖瓣关闭不全。"})})})}});
  } else {
    const std::vector<const char*> c = {"正常肺泡呼吸音", "哮鸣音（干啰音）", "湿啰音（爆裂音）", "胸膜摩擦音"};
    auto item = [&c](const Item& it) { return itemJson(it, false, c); };
    systems.push_back(Json{
        {"systemKey", "normal"},
        {"systemDisplayName", "正常呼吸音"},
        {"locationCode", "N"},
        {"locationDesc", "双肺前胸与背部听诊点"},
        {"topics", Json::array({topic("ls_normal", "肺泡呼吸音",
                                      {item({"ls_n_01", "右锁骨中线第 2 肋间", "synthetic/lung_vesicular.wav", "R2", "右上肺前胸", "双相",
                                             "无附加音", "正常肺泡呼吸音", "吸气相较响、较长，呼气相短而弱，柔和如微风，无附加音。"}),
                                       item({"ls_n_02", "左肩胛下角线", "synthetic/lung_vesicular.wav", "LB", "左下肺背部", "双相", "无附加音",
                                             "正常肺泡呼吸音", "肺底部肺泡呼吸音最典型：吸呼比约 3:1，音调低而柔和。"})})})}});
    systems.push_back(Json{
        {"systemKey", "wheeze"},
        {"systemDisplayName", "哮鸣音"},
        {"locationCode", "W"},
        {"locationDesc", "双肺弥漫"},
        {"topics", Json::array({topic("ls_wheeze", "呼气相哮鸣音",
                                      {item({"ls_w_01", "双肺呼气相哮鸣音", "synthetic/lung_wheeze.wav", "R4", "右中肺前胸", "呼气相",
                                             "哮鸣音", "哮鸣音（干啰音）",
                                             "呼气相出现持续、音调较高的乐音样声音，见于支气管哮喘或慢阻肺急性加重时气道狭窄。"})})})}});
    systems.push_back(Json{
        {"systemKey", "crackle"},
        {"systemDisplayName", "湿啰音"},
        {"locationCode", "C"},
        {"locationDesc", "双肺底部"},
        {"topics", Json::array({topic("ls_crackle", "吸气末湿啰音",
                                      {item({"ls_c_01", "双肺底吸气末湿啰音", "synthetic/lung_crackles.wav", "LB", "左下肺背部", "吸气末",
                                             "湿啰音", "湿啰音（爆裂音）",
                                             "吸气后半段出现短促、断续的爆裂音，咳嗽后不消失，见于肺水肿、肺炎或肺间质病变。"}),
                                       item({"ls_c_02", "右肺底湿啰音", "synthetic/lung_crackles.wav", "RB", "右下肺背部", "吸气末",
                                             "湿啰音", "湿啰音（爆裂音）", "局限于右肺底的吸气末细湿啰音，结合发热咳嗽提示右下肺炎。"})})})}});
  }
  return Json{{"note", "教学样例：声音由程序合成，题目为自编教学内容，不能用于临床诊断。"}, {"systems", systems}};
}

std::vector<PackFile> soundPackFiles(bool heart) {
  const char* id = heart ? "official.plugin.heart_sound" : "official.plugin.lung_sound";
  const Json manifest{{"id", id},
                      {"name", heart ? "心音听诊训练 (合成教学样例)" : "呼吸音听诊训练 (合成教学样例)"},
                      {"version", "1.0.0"},
                      {"kind", "content"},
                      {"note", "教学样例，声音为合成数据"}};
  return {{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)},
          {heart ? QStringLiteral("heart_sound_quiz_data.json") : QStringLiteral("lung_sound_quiz_data.json"),
           base::dumpJson(soundBankData(heart), 2)}};
}

std::vector<PackFile> soundMediaFiles(bool heart) {
  std::vector<PackFile> files;
  if (heart)
    for (const auto& s : kHeartSamples) files.push_back({QString::fromLatin1(s.file), synthesizeWav(s.sound, s.seconds)});
  else
    for (const auto& s : kLungSamples) files.push_back({QString::fromLatin1(s.file), synthesizeWav(s.sound, s.seconds)});
  return files;
}

std::vector<PackFile> abgPackFiles() {
  Json cases = Json::array();
  const auto generated = generateAbgTeachingCases();
  for (const auto& c : generated) cases.push_back(c.toJson());
  const Json manifest{{"id", "official.plugin.abg_training"},
                      {"name", "血气和电解质紊乱专练 (教学样例)"},
                      {"version", "1.1.0"},
                      {"kind", "content"},
                      {"contents", Json::array({Json{{"count", generated.size()}, {"unit", "例血气与电解质病例"}}})},
                      {"note", "本项目自编的教学样例：数值由生成器按 Henderson-Hasselbalch、阴离子间隙与代偿公式计算，病史为自编"}};
  return {{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)},
          {QStringLiteral("abg_quiz_data.json"), base::dumpJson(Json{{"note", "教学样例（自编）"}, {"questions", cases}}, 2)}};
}

}  // namespace hz::trainers
