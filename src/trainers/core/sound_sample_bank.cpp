/*
 * Builds the heart and lung teaching banks: the question data as JSON and the WAV files it refers
 * to. The texts live in two static tables of areas, topics and items; soundBankData walks one
 * table and adds answer options to each item, while soundMediaFiles renders the recordings of the
 * same kind. The two results meet only in the file name, which both take from heartRecordingFile
 * or lungRecordingFile. The heart flag picks table, enum and field names together, so data and
 * media that belong together need the same value.
 */
#include "trainers/core/sample_packs.h"

#include "base/lettered_options.h"
#include "trainers/core/heart_sound_synth.h"
#include "trainers/core/lung_sound_synth.h"
#include "trainers/core/sound_synthesis.h"

#include <numeric>

namespace hz::trainers {

using base::Json;

namespace {

const char* kHeartNote = "（合成教学样例，由程序按心动周期的时相生成，非真实患者录音）";
const char* kLungNote = "（合成教学样例，由程序按呼吸周期的时相生成，非真实患者录音）";

// One item: where it is heard, which recording, and what the student is to recognise.
struct SoundItem {
  // The pointers refer to string literals, so a row owns no text and can be copied freely. The
  // row's values are given by position; swapping two neighbouring texts would still compile.
  const char* id;
  const char* title;
  // A plain int lets both tables share this struct. The row itself does not record which enum the
  // number came from.
  int recording;  // HeartRecording or LungRecording
  const char* code;
  const char* location;
  const char* timingOrPhase;  // heart: timing; lung: phase
  const char* qualityOrType;  // heart: quality; lung: adventitious type
  const char* answer;
  const char* features;
};

struct SoundTopic {
  const char* id;
  const char* name;
  std::vector<SoundItem> items;
};

struct SoundArea {
  const char* key;
  const char* name;
  const char* code;
  const char* description;
  std::vector<SoundTopic> topics;
};

using H = HeartRecording;
using L = LungRecording;

// Rows are in catalog order, which is not id order: hs_m_05 stands before hs_m_03. That order also
// feeds the options, since optionsFor numbers the answers as it meets them, so moving or adding a
// row can change the wrong answers of other items. Figures in the features, such as 72 beats a
// minute, are plain text, so a change to a recording's script needs a look at them too.
const std::vector<SoundArea>& heartAreas() {
  static const std::vector<SoundArea> areas = {
      {"mitral", "二尖瓣听诊区", "M", "心尖部：左锁骨中线内侧第 5 肋间",
       {{"hs_mitral_normal", "正常心音",
         {{"hs_m_01", "心尖区正常心音", int(H::normal), "M", "二尖瓣听诊区", "收缩期与舒张期", "无杂音", "正常 S1、S2，无杂音",
           "每分钟 72 次规则心搏；S1 低钝、稍长，标志收缩期开始；S2 短促、稍高，标志舒张期开始；收缩期短于舒张期。"}}},
        {"hs_mitral_systolic", "收缩期杂音",
         {{"hs_m_02", "心尖区全收缩期杂音", int(H::mitralRegurgitation), "M", "二尖瓣听诊区", "全收缩期", "吹风样，一贯型",
           "心尖区全收缩期吹风样杂音（二尖瓣关闭不全）",
           "杂音紧接 S1 开始、强度一致地持续到 S2，呈高调吹风样；心尖区全收缩期杂音是二尖瓣关闭不全的特征，常向左腋下传导。"},
          {"hs_m_05", "心尖区收缩中期喀喇音", int(H::midSystolicClick), "M", "二尖瓣听诊区", "收缩中晚期", "喀喇音后递增",
           "收缩中期喀喇音伴收缩晚期杂音（二尖瓣脱垂）",
           "收缩期中段出现短促清脆的喀喇音，其后到 S2 前出现递增的收缩晚期杂音；见于二尖瓣脱垂，站立时喀喇音提前。"}}},
        {"hs_mitral_diastolic", "舒张期杂音与开瓣音",
         {{"hs_m_03", "心尖区舒张期隆隆样杂音", int(H::mitralStenosis), "M", "二尖瓣听诊区", "舒张中晚期", "低调隆隆样，收缩期前增强",
           "开瓣音伴舒张期隆隆样杂音（二尖瓣狭窄）",
           "S1 亢进；S2 后约 0.08 秒出现高调清脆的开瓣音，随后是低调隆隆样舒张中期杂音，在下一个 S1 前（心房收缩期）增强。"}}},
        {"hs_mitral_gallop", "奔马律",
         {{"hs_m_04", "心尖区舒张早期奔马律", int(H::s3Gallop), "M", "二尖瓣听诊区", "舒张早期", "低调额外心音", "第三心音（舒张早期奔马律）",
           "心率约 88 次/分；S2 之后约 0.14 秒出现低调的第三心音，三音相连如马蹄声；成人出现提示心室容量负荷过重或心力衰竭。"},
          {"hs_m_06", "心尖区舒张晚期奔马律", int(H::s4Gallop), "M", "二尖瓣听诊区", "舒张晚期（收缩期前）", "低调额外心音",
           "第四心音（舒张晚期/房性奔马律）",
           "在 S1 之前约 0.10 秒出现低调的第四心音，由心房收缩将血液射入顺应性下降的心室所致，见于高血压心脏病、肥厚型心肌病。"}}}}},
      {"aortic", "主动脉瓣", "A", "胸骨右缘第 2 肋间",
       {{"hs_aortic_systolic", "收缩期杂音",
         {{"hs_a_01", "主动脉瓣区收缩期喷射性杂音", int(H::aorticStenosis), "A", "主动脉瓣听诊区", "收缩中期", "喷射性，递增-递减型",
           "收缩期喷射性杂音伴喷射性喀喇音（主动脉瓣狭窄）",
           "S1 后约 0.07 秒有高调的喷射性喀喇音；杂音与 S1 之间有间隙，强度先增后减呈菱形，于 S2 前结束，常向颈部传导。"}}},
        {"hs_aortic_diastolic", "舒张期杂音",
         {{"hs_a_02", "主动脉瓣区舒张期杂音", int(H::aorticRegurgitation), "A", "主动脉瓣听诊区", "舒张早期", "叹气样，递减型",
           "舒张早期递减型叹气样杂音（主动脉瓣关闭不全）",
           "紧随 S2 开始的高调叹气样杂音，逐渐减弱；坐位前倾、深呼气末于胸骨左缘第 3 肋间（Erb 区）最清楚。"}}}}},
      {"pulmonary", "肺动脉瓣", "P", "胸骨左缘第 2 肋间",
       {{"hs_pulmonary_split", "第二心音分裂",
         {{"hs_p_01", "肺动脉瓣区第二心音生理性分裂", int(H::physiologicalSplit), "P", "肺动脉瓣听诊区", "舒张期开始", "S2 双音",
           "第二心音生理性分裂（吸气时增宽）",
           "呼吸周期约 4 秒；吸气时回心血量增加，肺动脉瓣关闭（P2）延迟，S2 分为 A2、P2 两音；呼气时两音靠拢几乎合一。"},
          {"hs_p_02", "肺动脉瓣区第二心音固定分裂", int(H::fixedSplit), "P", "肺动脉瓣听诊区", "舒张期开始", "S2 宽分裂，不随呼吸",
           "第二心音固定分裂（房间隔缺损）",
           "A2 与 P2 间距约 0.06 秒，吸气与呼气时不变；伴轻柔的收缩期肺动脉瓣区血流杂音，是房间隔缺损的特征。"}}},
        {"hs_pulmonary_systolic", "收缩期杂音",
         {{"hs_p_03", "肺动脉瓣区收缩期喷射性杂音", int(H::pulmonaryStenosis), "P", "肺动脉瓣听诊区", "收缩中期", "喷射性，递增-递减型",
           "收缩期喷射性杂音伴第二心音宽分裂（肺动脉瓣狭窄）",
           "S1 后的喷射性喀喇音在吸气时减弱；菱形喷射性杂音之后 P2 减弱而延迟，S2 分裂增宽。"}}},
        {"hs_pulmonary_continuous", "连续性杂音",
         {{"hs_p_04", "胸骨左缘第 2 肋间连续性杂音", int(H::patentDuctus), "P", "肺动脉瓣听诊区", "收缩期与舒张期连续", "机器样",
           "连续性机器样杂音（动脉导管未闭）",
           "杂音自收缩期开始，越过 S2 持续到舒张期，在 S2 附近最响，如机器转动声；见于动脉导管未闭。"}}}}},
      {"tricuspid", "三尖瓣", "T", "胸骨左缘第 4、5 肋间",
       {{"hs_tricuspid_systolic", "收缩期杂音",
         {{"hs_t_01", "三尖瓣区收缩期杂音", int(H::tricuspidRegurgitation), "T", "三尖瓣听诊区", "全收缩期", "吹风样，吸气时增强",
           "吸气时增强的全收缩期杂音（三尖瓣关闭不全）",
           "胸骨左缘下段的全收缩期杂音，吸气时回心血量增加而明显增强（Carvallo 征），提示三尖瓣关闭不全。"},
          {"hs_t_02", "胸骨左缘下段粗糙收缩期杂音", int(H::septalDefect), "T", "三尖瓣听诊区", "全收缩期", "粗糙响亮",
           "胸骨左缘粗糙响亮的全收缩期杂音（室间隔缺损）",
           "心率约 84 次/分；胸骨左缘第 3、4 肋间响亮粗糙的全收缩期杂音，常伴震颤，见于室间隔缺损。"}}},
        {"hs_tricuspid_pericardial", "心包摩擦音",
         {{"hs_t_03", "胸骨左缘下段心包摩擦音", int(H::pericardialRub), "T", "三尖瓣听诊区", "收缩期与舒张期", "搔抓样，三个成分",
           "心包摩擦音（一个心动周期三个成分）",
           "心率约 92 次/分；每个心动周期有三个搔抓样成分：心房收缩期、心室收缩期与舒张早期；前倾坐位更清楚，屏气时仍存在（与胸膜摩擦音相区别）。"}}}}},
  };
  return areas;
}

// Areas here group kinds of sound, not places, so an area's code (N, W, C, X) differs from the
// codes of its items, which name chest points such as R2 or LB. In the heart table the two codes
// agree. Two recordings, vesicular and fineCrackles, serve two items each, with the same answer
// text both times; 12 items therefore give 10 different answers.
const std::vector<SoundArea>& lungAreas() {
  static const std::vector<SoundArea> areas = {
      {"normal", "正常呼吸音", "N", "双肺前胸、腋部与背部听诊点",
       {{"ls_normal", "肺泡呼吸音",
         {{"ls_n_01", "右锁骨中线第 2 肋间", int(L::vesicular), "R2", "右上肺前胸", "吸气相为主", "无附加音", "正常肺泡呼吸音",
           "吸气相较响、较长，呼气相只听到起始的一小段，柔和如微风，音调低，无附加音。"},
          {"ls_n_02", "左肩胛下角线第 8 肋间", int(L::vesicular), "LB", "左下肺背部", "吸气相为主", "无附加音", "正常肺泡呼吸音",
           "肺底部肺泡呼吸音最典型：吸气全程可闻、呼气早段即消失，音调低而柔和。"}}},
        {"ls_normal_bronchial", "支气管与支气管肺泡呼吸音",
         {{"ls_n_03", "胸骨上窝（气管区）", int(L::bronchial), "TR", "气管上方", "呼气相为主", "无附加音", "正常支气管呼吸音（气管区）",
           "音调高、响亮，如将舌抬起呼气的“哈”声；吸气短、呼气长，两相之间有短暂间歇。在气管上方听到属正常。"},
          {"ls_n_04", "左锁骨中线第 2 肋间（近胸骨）", int(L::bronchovesicular), "L2", "左上肺前胸", "吸气与呼气相等", "无附加音",
           "支气管肺泡呼吸音",
           "兼有两种呼吸音的特点：吸气与呼气的长短、强弱大致相等，音调中等；正常见于胸骨两侧第 1、2 肋间与肩胛间区。"}}}}},
      {"wheeze", "哮鸣音与干啰音", "W", "气管与双肺",
       {{"ls_wheeze", "呼气相哮鸣音",
         {{"ls_w_01", "右腋前线第 4 肋间", int(L::wheeze), "R4", "右中肺前胸", "呼气相", "高调乐音样", "哮鸣音（高调干啰音）",
           "呼气相延长，其中出现持续、音调较高（约 480 Hz）的乐音样声音，见于支气管哮喘或慢阻肺急性加重时的气道狭窄。"}}},
        {"ls_rhonchi", "低调干啰音",
         {{"ls_w_02", "左锁骨中线第 2 肋间", int(L::rhonchi), "L2", "左上肺前胸", "呼气相", "低调鼾音样", "低调干啰音（鼾音）",
           "呼气相出现低调（约 150 Hz）、粗糙如鼾声的连续音，多由较大气道内的分泌物所致，咳嗽后可改变。"}}},
        {"ls_stridor", "喘鸣",
         {{"ls_w_03", "胸骨上窝（气管区）", int(L::stridor), "TR", "气管上方", "吸气相", "高调响亮", "吸气性喘鸣（上气道狭窄）",
           "吸气相出现高调（约 860 Hz）响亮的连续音，在颈部气管处最响，提示喉或大气道狭窄，属急症。"}}}}},
      {"crackle", "湿啰音（爆裂音）", "C", "双肺底与中肺",
       {{"ls_crackle", "吸气末细湿啰音",
         {{"ls_c_01", "左肩胛下角线第 8 肋间", int(L::fineCrackles), "LB", "左下肺背部", "吸气末", "细湿啰音", "细湿啰音（吸气末爆裂音）",
           "吸气后半段出现多个短促（约 5 毫秒）、高调、断续的爆裂音，咳嗽后不消失，见于肺水肿、间质性肺病。"},
          {"ls_c_02", "右肩胛下角线第 8 肋间", int(L::fineCrackles), "RB", "右下肺背部", "吸气末", "细湿啰音", "细湿啰音（吸气末爆裂音）",
           "局限于右肺底的吸气末细湿啰音，结合发热咳嗽提示右下肺炎早期。"}}},
        {"ls_crackle_coarse", "粗湿啰音",
         {{"ls_c_03", "右腋前线第 4 肋间", int(L::coarseCrackles), "R4", "右中肺前胸", "吸气早期与呼气相", "粗湿啰音", "粗湿啰音",
           "吸气早期和呼气相出现较长（约 16 毫秒）、低调的水泡样爆裂音，常见于支气管扩张或大气道分泌物，咳嗽后可减少。"}}}}},
      {"pleural", "胸膜与实变体征", "X", "腋部与肺底",
       {{"ls_pleural_rub", "胸膜摩擦音",
         {{"ls_p_01", "左腋中线第 6 肋间", int(L::pleuralRub), "LAX", "左侧胸部腋中线", "吸气末与呼气初", "粗糙摩擦音", "胸膜摩擦音",
           "吸气末和呼气初出现粗糙、断续的摩擦声，如皮革相擦；屏气时消失（与心包摩擦音相区别），见于纤维素性胸膜炎。"}}},
        {"ls_consolidation", "病理性支气管呼吸音",
         {{"ls_p_02", "右肩胛下角线第 8 肋间（实变区）", int(L::consolidation), "RB", "右下肺背部", "呼气相为主", "管状呼吸音",
           "病理性支气管呼吸音（肺实变）",
           "本应听到肺泡呼吸音的肺底出现高调、呼气长的管状呼吸音，是大叶性肺炎实变期的体征。"}}}}},
  };
  return areas;
}

QString fileOf(bool heart, int recording) {
  // The flag must match the table the number came from, because the same int stands for a
  // different recording in the other enum.
  return heart ? heartRecordingFile(static_cast<HeartRecording>(recording)) : lungRecordingFile(static_cast<LungRecording>(recording));
}

// The options of an item: its answer and three answers of other recordings, in a place that
// moves from item to item.
Json optionsFor(const std::vector<SoundArea>& areas, const SoundItem& item, int position) {
  // Answers are pooled from the whole bank without duplicates. Were a shared answer pooled twice,
  // an item could be offered its own right answer as a wrong one.
  QStringList pool;
  for (const SoundArea& a : areas)
    for (const SoundTopic& t : a.topics)
      for (const SoundItem& i : t.items)
        if (!pool.contains(QString::fromUtf8(i.answer))) pool << QString::fromUtf8(i.answer);
  const QString right = QString::fromUtf8(item.answer);
  // The item has to come from these same areas: that puts its answer in the pool, so the index is
  // valid and n is at least 1. With n at 0 the search for a step below would never end, as
  // gcd(step, 0) is step itself.
  const qsizetype at = pool.indexOf(right), n = pool.size();
  // A step that walks the whole pool, so that neighbours in the catalog do not share options.
  qsizetype step = 3;
  while (std::gcd(step, n) != 1) ++step;
  QStringList wrong;
  // Since step and n share no factor, k from 1 to n - 1 reaches each other index once and never
  // returns to the right answer. The heart bank has 15 answers, so step goes from 3 to 4 and the
  // item at 0 gets 4, 8 and 12; the item at 14 wraps round to 3, 7 and 11. The lung bank has 10
  // and keeps step 3. The bound on k ends the loop when the pool holds fewer than four answers,
  // leaving fewer wrong ones.
  for (qsizetype k = 1; wrong.size() < 3 && k < n; ++k) wrong << pool[(at + k * step) % n];
  return base::letteredOptions(right, wrong, position);
}

}  // namespace

Json soundBankData(bool heart) {
  const std::vector<SoundArea>& areas = heart ? heartAreas() : lungAreas();
  Json systems = Json::array();
  // Counts items across the whole bank and is not reset per topic or area. Many topics hold a
  // single item, and a count restarted there would hand each of them the same place for its right
  // answer.
  int position = 0;
  for (const SoundArea& a : areas) {
    Json topics = Json::array();
    for (const SoundTopic& t : a.topics) {
      Json questions = Json::array();
      for (const SoundItem& it : t.items) {
        // Two items that share a recording get the same audioFileName and so play one file; the id
        // is what tells them apart.
        Json q{{"id", it.id},
               {"title", it.title},
               {"question", heart ? "听诊该部位音频，最明确的特征或诊断是？" : "听诊该部位呼吸音，最可能的判断是？"},
               {"audioFileName", base::toStd(fileOf(heart, it.recording))},
               {"locationCode", it.code},
               {"locationName", it.location}};
        // The table columns are shared, but the JSON keys are not: the same two columns become
        // timing and quality for heart, phase and adventitiousType for lung.
        if (heart) {
          q["timing"] = it.timingOrPhase;
          q["quality"] = it.qualityOrType;
        } else {
          q["phase"] = it.timingOrPhase;
          q["adventitiousType"] = it.qualityOrType;
        }
        q["correctAnswerText"] = it.answer;
        // The std::string is needed because two char pointers cannot be added. The note goes on
        // here, so each item's explanation says that the sound is synthetic and the table rows
        // need not repeat it.
        q["features"] = std::string(it.features) + (heart ? kHeartNote : kLungNote);
        // The position passed runs from 0 to 14 over the heart items and from 0 to 11 over the
        // lung items, so an item inserted early shifts the value for those after it.
        q["options"] = optionsFor(areas, it, position++);
        questions.push_back(std::move(q));
      }
      // The finished list is moved, not copied; questions is declared anew for each topic, so
      // nothing reads it afterwards.
      topics.push_back(Json{{"topicId", t.id}, {"displayName", t.name}, {"questions", std::move(questions)}});
    }
    systems.push_back(Json{{"systemKey", a.key},
                           {"systemDisplayName", a.name},
                           {"locationCode", a.code},
                           {"locationDesc", a.description},
                           {"topics", std::move(topics)}});
  }
  return Json{{"note", "教学样例：声音由程序按时相合成，题目为本项目自编的教学内容，不能用于临床诊断。"}, {"systems", systems}};
}

std::vector<PackFile> soundMediaFiles(bool heart) {
  // Files follow the list of recordings, not the question table, so a recording shared by two
  // items is rendered once. A new item needs no change here as long as its recording is in that
  // list. The sample rate goes to both the renderer and the WAV writer; if the two differed, the
  // sound would play at the wrong speed and pitch.
  std::vector<PackFile> files;
  if (heart)
    for (HeartRecording r : allHeartRecordings())
      files.push_back({heartRecordingFile(r), wavFromSamples(pcm16(renderHeart(heartScript(r), kSynthSampleRate)), kSynthSampleRate)});
  else
    for (LungRecording r : allLungRecordings())
      files.push_back({lungRecordingFile(r), wavFromSamples(pcm16(renderLung(lungScript(r), kSynthSampleRate)), kSynthSampleRate)});
  return files;
}

}  // namespace hz::trainers
