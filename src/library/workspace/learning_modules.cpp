/*
 * Holds the fixed table of study modules and reads or writes a show/hide flag for them in the
 * preference store. The table drives the reading: each id in it is looked up through keyFor, so a
 * stored flag whose id is not in the table is ignored. Writing takes its ids from the caller and
 * does not check them against the table. The column count depends on the width alone.
 */
#include "library/workspace/learning_modules.h"

#include "platform/preference_store.h"

namespace hz::library {

const std::vector<LearningModule>& learningModules() {
  // Built once, on the first call, and kept until the program ends, so callers may hold the
  // reference. An id is also the tail of its preference key: changing one here would leave the
  // user's stored choice behind and show the module again.
  static const std::vector<LearningModule> kModules = {
      {QStringLiteral("handwritten_notes"), QStringLiteral("手写笔记专区"), QStringLiteral("精读手稿 · 下载与批注"), {},
       ModuleGlyph::quill, QColor(0xE1, 0x1D, 0x48)},
      {QStringLiteral("featured_notes"), QStringLiteral("精选笔记专栏"), QStringLiteral("核心学科精选笔记 · 批注研读"), {},
       ModuleGlyph::book, QColor(0xD9, 0x77, 0x06)},
      {QStringLiteral("subject_summary"), QStringLiteral("各学科总结大表"), QStringLiteral("全科考点总结大表 · 学科矩阵"), {},
       ModuleGlyph::table, QColor()},
      {QStringLiteral("clinical_symptoms"), QStringLiteral("常见症状"), QStringLiteral("临床常见表现 · 鉴别诊断"), {},
       ModuleGlyph::plaster, QColor(0x0D, 0x94, 0x88)},
      {QStringLiteral("medical_english"), QStringLiteral("医学专业英语"), QStringLiteral("核心术语 · 闪卡记忆"), {},
       ModuleGlyph::translate, QColor(0xF5, 0x9E, 0x0B)},
      {QStringLiteral("atlas_recognition"), QStringLiteral("影像图谱"), QStringLiteral("分系统影像教学示意图"), {},
       ModuleGlyph::focus, QColor(0x63, 0x66, 0xF1)},
      {QStringLiteral("ecg_recognition"), QStringLiteral("心电图谱"), QStringLiteral("合成心电图 · 节律与图形"), {},
       ModuleGlyph::heart, QColor(0xB8, 0x6B, 0x77)},
      {QStringLiteral("pathology_recognition"), QStringLiteral("病理图谱"), QStringLiteral("大体与镜下病理教学示意图"), {},
       ModuleGlyph::microscope, QColor(0xC0, 0x6C, 0x47)},
      {QStringLiteral("abg_training"), QStringLiteral("血气和电解质紊乱专练"), QStringLiteral("血气 · 水钠代谢 · 电解质平衡研读"),
       QStringLiteral("official.plugin.abg_training"), ModuleGlyph::flask, QColor(0x02, 0x84, 0xC7)},
      {QStringLiteral("heart_sound_training"), QStringLiteral("心音听诊"), QStringLiteral("瓣膜听诊区 · 杂音时相 · 数字化工作台"),
       QStringLiteral("official.plugin.heart_sound"), ModuleGlyph::heart, QColor(0xB8, 0x6B, 0x77)},
      {QStringLiteral("lung_sound_training"), QStringLiteral("呼吸音听诊"), QStringLiteral("胸壁听诊点 · 干湿啰音 · 动态示波"),
       QStringLiteral("official.plugin.lung_sound"), ModuleGlyph::air, QColor(0x02, 0x84, 0xC7)},
      {QStringLiteral("neurolab_training"), QStringLiteral("神经系统学习"), QStringLiteral("解剖 · 通路 · 病灶模拟 · 神经定位"),
       QStringLiteral("official.plugin.neurolab"), ModuleGlyph::brain, QColor(0x8B, 0x5C, 0xF6)},
  };
  return kModules;
}

QHash<QString, bool> LearningModulesPreferences::allVisibility(const platform::PreferenceStore& prefs) {
  QHash<QString, bool> out;
  for (const LearningModule& m : learningModules()) out.insert(m.id, prefs.getBool(keyFor(m.id)).value_or(true));
  return out;
}

void LearningModulesPreferences::setModuleVisible(platform::PreferenceStore& prefs, const QString& id, bool visible) {
  prefs.setBool(keyFor(id), visible);
}

// Modules missing from the hash keep the choice they had.
void LearningModulesPreferences::saveAllVisibility(platform::PreferenceStore& prefs, const QHash<QString, bool>& visibility) {
  for (auto it = visibility.cbegin(); it != visibility.cend(); ++it) prefs.setBool(keyFor(it.key()), it.value());
}

// The widest test comes first, as 900 would also pass the second: 899 gives 2, 559 gives 1.
int toolboxColumns(int width) {
  if (width >= 900) return 3;
  if (width >= 560) return 2;
  return 1;
}

}  // namespace hz::library
