/*
 * Turns a table of UTF-8 literals into the official plugin items and serves them read-only. The
 * list is built on first use and kept for the rest of the program, so references and pointers
 * handed out stay valid. What each content pack holds is declared in a separate map keyed by
 * plugin id. The builder asks that map for every row and works the answer into the description, so
 * the description and a direct lookup of the contents cannot disagree.
 */
#include "extensions/core/official_catalogue.h"

#include <QStringList>

#include <map>

namespace hz::extensions {

namespace {

// Rows are filled by position, so a new field has to be added at the same place in every row.
// linkedStateTypes and tags are comma-separated lists, split when the item is built.
struct PluginText {
  const char* id;
  const char* name;
  const char* author;
  const char* iconName;
  std::vector<PluginSlotType> slots;
  bool requiresNodeMatcher;
  const char* linkedStateTypes;
  const char* summary;
  const char* description;
  const char* tags;
};

// Copies each row into an item, keeping the row order as the catalogue order.
std::vector<ExtensionItem> buildOfficialPlugins() {
  using S = PluginSlotType;
  const PluginText texts[] = {
      {"official.plugin.node_matcher_absorber", "知识碎片吸附器", "衡知册官方", "attachment_rounded",
       {S::globalCaptureSlot, S::mindMapNodeSlot}, true, "captured_fragments",
       "将零散收集的医学知识，按语义自动挂回思维导图合适节点",
       "支持粘贴碎片 -> 自动识别学科主题与维度 -> 语义匹配导图节点 -> 展示归位路径 -> 写入节点。支持修正、去重与撤销，提供待归位列表。底层由公共 Node Matcher 提供支持。",
       "碎片整理,导图吸附,知识归位"},
      {"official.plugin.medical_image_archiver", "图片识别与智能归类器", "衡知册官方", "photo_library_rounded",
       {S::standalonePageSlot, S::globalCaptureSlot}, false, "custom_atlas_images,custom_ecg_slices,custom_pathology_slices",
       "拍摄或上传影像学 (CT/MRI/X光)、心电图 (ECG) 及病理切片，AI 智能多模态识图并自动归类归档",
       "多模态医学图像智能解析与归档中心。支持拍照或相册上传临床医学影像（CT/MRI/X光）、十二导联心电图纸条及病理组织切片/大体标本。官方高级多模态模型识别影像、波形与镜下特征，辅助学习理解，自动归类分配至对应系统章节并生成专属自测题，随时开展复习。",
       "图片识别,归类器,医学识图,官方高级模型,影像/心电/病理,切片归档,智能复习"},
      {"official.plugin.abg_training", "血气和电解质紊乱专练", "衡知册官方专家组", "science_rounded", {S::standalonePageSlot}, false,
       "abg_quiz,abg_mistakes,abg_favorites",
       "本项目自编的血气分析阶梯练习：数值由规则引擎按原发紊乱与代偿公式生成，配7步精读工作台",
       "教学样例（自编）：每个病例的 pH、PaCO₂、HCO₃⁻ 与电解质先由酸碱生理规则算出（Henderson-Hasselbalch、阴离子间隙、代偿公式），覆盖各类原发紊乱的代偿与失代偿形式，以及伴或不伴阴离子间隙升高的混合紊乱（Δ比值），病史为自编。内嵌血气电解质报告单视图、7步标准化判读推导、代偿公式核算、AG与ΔGap校正，并配备AI导师答疑剖析。获取后出现在「学习工具集」。",
       "临床技能,血气分析,酸碱失衡,重症医学,专项刷题"},
      {"official.plugin.heart_sound", "心音听诊专项训练与图谱", "衡知册官方专家组", "monitor_heart_rounded", {S::standalonePageSlot},
       false, "heart_sound_favorites,heart_sound_answers",
       "本项目程序合成的心音教学样例，涵盖4大瓣膜区的心音、额外心音与典型杂音",
       "教学样例（自编）：心音与杂音由程序按心动周期的时相合成（S1/S2 及其分裂、S3、S4、喀喇音、开瓣音与收缩期/舒张期杂音），非真实患者录音。支持4大瓣膜区（二尖瓣、主动脉瓣、肺动脉瓣、三尖瓣）听诊定位投影、动态心音图谱波形展示、杂音时相拆解，并提供自测做题与AI导师答疑剖析。",
       "临床技能,心音听诊,心脏杂音,先心病,瓣膜病,专项刷题"},
      {"official.plugin.lung_sound", "肺音与呼吸音专项训练与图谱", "衡知册官方专家组", "air_rounded", {S::standalonePageSlot}, false,
       "lung_sound_favorites,lung_sound_answers",
       "本项目程序合成的呼吸音教学样例，涵盖正常呼吸音、哮鸣音、湿啰音与胸膜摩擦音",
       "教学样例（自编）：呼吸音由程序按呼吸周期合成（肺泡呼吸音、支气管呼吸音、细湿啰音、粗湿啰音、哮鸣音、干啰音、喘鸣与胸膜摩擦音），非真实患者录音。支持胸壁听诊点定位映射、呼吸周期动态波形展示、吸气相与呼气相附加音判读，并提供自测与芮可AI导师答疑剖析。",
       "临床技能,呼吸音,干湿啰音,哮鸣音,慢阻肺,肺炎,专项刷题"},
      {"official.plugin.neurolab", "神经系统学习 (NeuroLab)", "衡知册官方专家组", "psychology_rounded", {S::standalonePageSlot}, false,
       "neurolab_profile,neurolab_quizzes", "交互式神经解剖、传导通路、病灶模拟推演与临床定位训练工作台",
       "打破传统医学教材中解剖、生理与神经病学割裂的壁垒。基于高精度确定性规则引擎与程序化矢量图层，实现皮质脊髓束、脊髓丘脑束、后索内侧丘系等核心通路可视化交互、任意节点病灶切断推演、交叉性体征深度复盘与阶梯式定位实战。",
       "临床技能,神经系统学习,神经病学,神经解剖,病灶模拟,神经定位,锥体束,脑干综合征"},
  };
  std::vector<ExtensionItem> out;
  for (const PluginText& t : texts) {
    ExtensionItem item;
    item.id = QString::fromUtf8(t.id);
    item.name = QString::fromUtf8(t.name);
    item.category = ExtensionCategory::plugin;
    item.author = QString::fromUtf8(t.author);
    item.summary = QString::fromUtf8(t.summary);
    item.description = QString::fromUtf8(t.description);
    // A plugin with declared contents gets one more sentence: the blood-gas row ends with "内容包含：66
    // 例血气与电解质病例。". The absorber has none declared, so its description stays as written.
    if (const QString held = packContentsText(officialPackContents(item.id)); !held.isEmpty())
      item.description += QStringLiteral("内容包含：") + held + QStringLiteral("。");
    item.iconName = QString::fromUtf8(t.iconName);
    // Only the ASCII comma separates, so "影像/心电/病理" stays one tag, and a full-width comma would
    // not split.
    item.tags = QString::fromUtf8(t.tags).split(QLatin1Char(','));
    // Made from the id set above, for example "/extensions/official.plugin.neurolab.pext"; it is a
    // path without a host.
    item.downloadUrl = QStringLiteral("/extensions/") + item.id + QStringLiteral(".pext");
    PluginDefinition d;
    d.slotTypes = t.slots;
    d.requiresNodeMatcher = t.requiresNodeMatcher;
    // Each row names at least one type; an empty literal would give a list holding one empty
    // string, not an empty list.
    d.linkedStateTypes = QString::fromUtf8(t.linkedStateTypes).split(QLatin1Char(','));
    item.pluginDefinition = d;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

const std::vector<ExtensionItem>& officialPlugins() {
  // A function-local static is initialised once, even when several threads arrive together.
  static const std::vector<ExtensionItem> plugins = buildOfficialPlugins();
  return plugins;
}

const std::vector<PackContent>& officialPackContents(const QString& id) {
  // The keys must equal the ids in the plugin table exactly: a mistyped key raises no error, the
  // plugin just counts as having no contents.
  static const std::map<QString, std::vector<PackContent>> declared = {
      {QStringLiteral("official.plugin.abg_training"), {{66, QStringLiteral("例血气与电解质病例")}}},
      {QStringLiteral("official.plugin.heart_sound"),
       {{4, QStringLiteral("个瓣膜听诊区")}, {15, QStringLiteral("道听诊题")}, {15, QStringLiteral("段合成音频")}}},
      {QStringLiteral("official.plugin.lung_sound"),
       {{7, QStringLiteral("个胸壁听诊点")}, {12, QStringLiteral("道听诊题")}, {10, QStringLiteral("段合成音频")}}},
      {QStringLiteral("official.plugin.neurolab"),
       {{29, QStringLiteral("个定位病例")}, {29, QStringLiteral("个临床病例")}, {246, QStringLiteral("道练一练题目")}}},
  };
  // An unknown id shares this one empty vector, so the returned reference always has something
  // lasting behind it.
  static const std::vector<PackContent> none;
  const auto it = declared.find(id);
  return it == declared.end() ? none : it->second;
}

// No contents give an empty string, which the builder takes as the sign to add no sentence.
QString packContentsText(const std::vector<PackContent>& contents) {
  QStringList parts;
  for (const PackContent& c : contents) parts << QString::number(c.count) + QLatin1Char(' ') + c.unit;
  return parts.join(QStringLiteral(" · "));
}

// Compares the full id, case included, and answers null for an id not in the list. The pointer
// leads into the shared static list, so callers must not delete it.
const ExtensionItem* officialPlugin(const QString& id) {
  for (const ExtensionItem& item : officialPlugins())
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace hz::extensions
