/*
 * Builds the sample content pack in memory from hand-written questions, generated questions and
 * generated localisation and clinical cases. samplePracticeBank joins each sample with its topic's
 * group and names, rotates the options, then appends the generated questions. samplePackData
 * gathers the cases, and samplePackFiles calls both and adds a manifest that counts them. The
 * result is pairs of file name and bytes; writing them anywhere is left to the caller. kSamples
 * and kTopics are tied by topic id alone.
 */
#include "neurolab/core/sample_pack.h"

#include "neurolab/core/case_generator.h"
#include "neurolab/core/practice_generator.h"

namespace hz::neurolab {

namespace {

// One hand-written question as plain UTF-8 literals. Its topic must equal a topic id in kTopics,
// since the group fields are read from the row found there.
struct Sample {
  const char* topic;
  const char* title;
  const char* stem;
  const char* options;  // '|'-separated
  // Zero-based position in the options as written, before samplePracticeBank rotates them. The
  // rows below put the right answer first, so it is 0 throughout.
  int correct;
  const char* explanation;
};

// One topic with the group it belongs to. The group's id and name are repeated in each of its
// rows, so renaming a group means changing all of them.
struct TopicOf {
  const char* group;
  const char* groupName;
  const char* topic;
  const char* topicName;
};

// Sixteen topics in five groups, each topic with two rows in kSamples. A topic id should stand
// here once, as the lookup takes the last match.
const TopicOf kTopics[] = {
    {"anatomy", "解剖探索", "spinal_cross_section", "脊髓横断面解剖"},
    {"anatomy", "解剖探索", "brainstem_sections", "脑干各横截面"},
    {"anatomy", "解剖探索", "cortex_internal_capsule", "大脑半球与内囊"},
    {"anatomy", "解剖探索", "cranial_nerves_skull", "脑神经与颅底孔裂"},
    {"pathway", "通路实验", "motor_downward", "运动下行传导系统"},
    {"pathway", "通路实验", "sensory_spinothalamic", "浅感觉传导系统"},
    {"pathway", "通路实验", "sensory_dorsal_column", "深感觉与精细触觉系统"},
    {"pathway", "通路实验", "visual_pathway", "视觉传导与视辐射通路"},
    {"lesion", "病灶模拟", "brainstem_syndromes", "脑干代表性综合征"},
    {"lesion", "病灶模拟", "spinal_syndromes", "脊髓代表性综合征"},
    {"lesion", "病灶模拟", "hemisphere_syndromes", "半球与内囊病损综合征"},
    {"pupil", "瞳孔与眼动", "pupil_light_reflex", "瞳孔对光反射通路"},
    {"pupil", "瞳孔与眼动", "oculomotor_mlf", "眼外肌神经麻痹与核间性眼肌麻痹"},
    {"localizer", "神经定位", "paralysis_localization", "瘫痪的定位与鉴别"},
    {"localizer", "神经定位", "sensory_localization", "感觉障碍的形态与水平定位"},
    {"localizer", "神经定位", "brainstem_cross_syndromes", "脑干交叉性瘫痪的定位原则"},
};

// Teaching samples of our own.
const Sample kSamples[] = {
    {"spinal_cross_section", "后索的组成", "脊髓后索中传导下肢深感觉的纤维束是哪一个？", "薄束|楔束|脊髓丘脑侧束|皮质脊髓侧束", 0,
     "薄束位于后索内侧，传导第 5 胸节以下（含下肢）的深感觉与精细触觉；楔束只在第 4 胸节以上出现，传导上肢。"},
    {"spinal_cross_section", "前白连合", "痛温觉第二级纤维在脊髓内跨越中线的部位是：", "前白连合|后连合|灰质后角|中央管背侧", 0,
     "后角固有核发出的第二级纤维斜行上升 1~2 节段，经中央管前方的前白连合交叉到对侧组成脊髓丘脑束。"},
    {"brainstem_sections", "动眼神经出脑部位", "动眼神经自脑干出脑的部位是：", "脚间窝|脑桥延髓沟|橄榄后沟|中脑背侧下丘下方", 0,
     "动眼神经根从大脑脚内侧的脚间窝穿出；自中脑背侧出脑的是滑车神经。"},
    {"brainstem_sections", "延髓内侧结构", "延髓腹内侧由内向外依次排列的是：", "内侧丘系、锥体、舌下神经根|疑核、三叉脊束核、前庭核|小脑下脚、脊髓丘脑束|面神经核、展神经核",
     0, "延髓内侧区含锥体、内侧丘系和穿行的舌下神经根，是延髓内侧综合征的解剖基础。"},
    {"cortex_internal_capsule", "内囊后肢的纤维", "内囊后肢内不经过的纤维是：", "额桥束|皮质脊髓束|丘脑中央辐射|视辐射", 0,
     "额桥束走行于内囊前肢；后肢含皮质脊髓束、丘脑中央辐射，其后部有视辐射和听辐射。"},
    {"cortex_internal_capsule", "内囊供血", "内囊后肢梗死最常见的责任血管是：", "豆纹动脉|大脑前动脉皮质支|椎动脉|脊髓前动脉", 0,
     "大脑中动脉深穿支豆纹动脉供应内囊大部，高血压时易闭塞或破裂，形成“三偏”。"},
    {"cranial_nerves_skull", "面神经出颅", "面神经出颅的孔是：", "茎乳孔|圆孔|卵圆孔|颈静脉孔", 0,
     "面神经经内耳门入面神经管，最后出茎乳孔；圆孔与卵圆孔分别通过三叉神经上颌支与下颌支。"},
    {"cranial_nerves_skull", "颈静脉孔", "经颈静脉孔出颅的脑神经是：", "舌咽、迷走、副神经|面、前庭蜗神经|三叉神经下颌支|舌下神经", 0,
     "第 IX、X、XI 对脑神经经颈静脉孔出颅，该处病变可致颈静脉孔综合征；舌下神经经舌下神经管。"},
    {"motor_downward", "锥体交叉", "皮质脊髓束大部分纤维交叉的部位是：", "延髓下端锥体交叉|中脑|脑桥基底部|脊髓前白连合", 0,
     "约 80%~90% 的皮质脊髓束纤维在延髓下端交叉为皮质脊髓侧束，未交叉者组成皮质脊髓前束。"},
    {"motor_downward", "核上性面瘫", "一侧皮质核束受损时出现：", "对侧面下部表情肌瘫痪，额纹保留|同侧全面瘫|双侧面瘫|对侧额纹消失", 0,
     "面神经核上半受双侧皮质核束支配，下半只受对侧支配，故核上损害只见对侧面下部瘫。"},
    {"sensory_spinothalamic", "痛温觉平面", "右侧胸 6 脊髓半切时，痛温觉障碍出现在：", "左侧胸 7~8 以下|右侧胸 6 以下|双侧胸 6 以下|左侧胸 4 以下", 0,
     "痛温觉纤维上升 1~2 节段后交叉，故障碍在对侧，平面比病灶低 1~2 节段。"},
    {"sensory_spinothalamic", "分离性感觉障碍", "节段性痛温觉缺失而触觉保留常见于：", "脊髓空洞症|周围神经炎|丘脑梗死|后索病变", 0,
     "脊髓空洞破坏前白连合的交叉纤维，后索不受累，形成节段性分离性感觉障碍。"},
    {"sensory_dorsal_column", "内侧丘系交叉", "深感觉第二级纤维交叉的部位是：", "延髓下端（丘系交叉）|脊髓各节段|中脑|丘脑", 0,
     "薄束核与楔束核发出的内弓状纤维在延髓下端交叉，组成内侧丘系上行。"},
    {"sensory_dorsal_column", "Romberg 征", "闭目难立征阳性而睁眼时明显好转，提示：", "感觉性共济失调|小脑性共济失调|前庭性共济失调|锥体束受损", 0,
     "深感觉障碍的平衡依赖视觉代偿，闭眼后失去代偿而倾倒；小脑性共济失调睁闭眼差别不大。"},
    {"visual_pathway", "双颞侧偏盲", "双颞侧偏盲的病变部位是：", "视交叉正中部|一侧视束|一侧视神经|枕叶皮层", 0,
     "视交叉正中为双眼鼻侧视网膜纤维交叉处，鼻侧视网膜接收颞侧视野。"},
    {"visual_pathway", "上象限盲", "左侧颞叶病变损伤迈尔袢可出现：", "右侧同向上 1/4 象限盲|右侧同向下 1/4 象限盲|左眼全盲|双颞侧偏盲", 0,
     "迈尔袢为绕颞角的下部视辐射，代表对侧上部视野，颞叶病变致对侧同向上象限盲。"},
    {"brainstem_syndromes", "Wallenberg 综合征", "延髓背外侧综合征不出现的体征是：", "对侧偏瘫|同侧面部痛温觉减退|同侧 Horner 征|对侧躯体痛温觉减退", 0,
     "锥体位于延髓腹内侧，不在小脑后下动脉供血的背外侧区，故无偏瘫。"},
    {"brainstem_syndromes", "Weber 综合征", "同侧动眼神经麻痹伴对侧偏瘫的病变部位在：", "中脑大脑脚底|脑桥基底部|延髓内侧|内囊后肢", 0,
     "大脑脚底同时有未交叉的锥体束和穿出的动眼神经根。"},
    {"spinal_syndromes", "脊髓前动脉综合征", "脊髓前动脉闭塞时通常保留的功能是：", "深感觉|痛温觉|下肢运动|膀胱功能", 0,
     "脊髓前动脉供应腹侧 2/3，后索由脊髓后动脉供血，故深感觉保留。"},
    {"spinal_syndromes", "颈膨大病变", "颈膨大横贯性损害的典型运动障碍是：", "上肢迟缓性瘫、下肢痉挛性瘫|四肢痉挛性瘫|四肢迟缓性瘫|仅下肢瘫", 0,
     "病灶破坏支配上肢的前角细胞（下运动神经元），又切断下行至下肢的锥体束（上运动神经元）。"},
    {"hemisphere_syndromes", "三偏征", "“三偏”综合征最常见于：", "内囊后肢病变|中央前回局灶病变|脑桥病变|脊髓病变", 0,
     "内囊后肢同时有锥体束、丘脑辐射和视辐射，小病灶即可致对侧偏瘫、偏身感觉障碍与同向偏盲。"},
    {"hemisphere_syndromes", "Gerstmann 综合征", "手指失认、左右失定向、失写与失算提示病变在：", "优势半球角回|非优势半球顶叶|额叶眶面|枕叶内侧", 0,
     "优势半球角回整合身体图式、数字与书写，受损出现 Gerstmann 四联征。"},
    {"pupil_light_reflex", "传入性瞳孔障碍", "左侧视神经完全损害时，光照左眼：", "双眼均不缩小|左眼不缩、右眼缩小|左眼缩小、右眼不缩|双眼均缩小", 0,
     "光信号无法传入顶盖前区，双侧 E-W 核都得不到激动，直接与间接反射均消失。"},
    {"pupil_light_reflex", "Argyll Robertson 瞳孔", "光反射消失而调节反射存在的瞳孔最常见于：", "神经梅毒|动眼神经麻痹|Horner 综合征|视神经炎", 0,
     "顶盖前区附近病变破坏光反射通路，调节反射经更腹侧的通路保留。"},
    {"oculomotor_mlf", "核间性眼肌麻痹", "左侧内侧纵束病变时，向右侧注视出现：", "左眼不能内收，右眼外展伴眼震|右眼不能外展|双眼不能向右看|左眼不能外展", 0,
     "内侧纵束联系右侧展神经核与左侧内直肌亚核，受损时左眼内收不能，辐辏反射可保留。"},
    {"oculomotor_mlf", "滑车神经麻痹", "滑车神经麻痹患者常见的代偿头位是：", "头向健侧肩倾斜|头向患侧肩倾斜|下颌上抬|脸转向患侧", 0,
     "上斜肌使眼球内旋，麻痹后患眼外旋，头向健侧倾斜可减轻垂直复视。"},
    {"paralysis_localization", "上运动神经元瘫", "符合上运动神经元瘫痪的是：", "肌张力增高、腱反射亢进、病理征阳性|肌萎缩明显、肌束颤动|腱反射消失|肌张力降低且无病理征", 0,
     "上运动神经元失去对脊髓反射的抑制，出现痉挛、反射亢进和 Babinski 征。"},
    {"paralysis_localization", "下运动神经元瘫", "早期即出现明显肌萎缩的瘫痪提示病变在：", "脊髓前角或周围神经|内囊|大脑皮层|脑桥基底部", 0,
     "下运动神经元损害使肌肉失去营养性支配，萎缩早而明显，并有肌束颤动。"},
    {"sensory_localization", "手套袜套样感觉障碍", "四肢远端对称的手套袜套样感觉减退属于：", "末梢型|传导束型|节段型|皮层型", 0,
     "多发性周围神经病时最长的纤维最先受累，表现为四肢远端对称分布。"},
    {"sensory_localization", "交叉性感觉障碍", "同侧面部与对侧躯体痛温觉障碍提示病变在：", "延髓背外侧|内囊|丘脑|脊髓颈段", 0,
     "延髓背外侧同时有未交叉的三叉神经脊束与已交叉的脊髓丘脑束。"},
    {"brainstem_cross_syndromes", "交叉瘫定位律", "脑干病变的交叉性瘫痪是指：", "病灶同侧脑神经下运动神经元瘫 + 对侧肢体上运动神经元瘫|双侧肢体瘫|同侧肢体瘫 + 对侧面瘫|同侧偏瘫",
     0, "脑神经核或根在病灶同侧受损，而下行锥体束尚未交叉，故肢体瘫在对侧。"},
    {"brainstem_cross_syndromes", "脑桥腹外侧", "右侧周围性面瘫、右眼外展不能伴左侧偏瘫，病灶在：", "右侧脑桥腹外侧|左侧脑桥腹外侧|右侧中脑|左侧内囊", 0,
     "面神经和展神经的受损侧即病灶侧（右），偏瘫在对侧（左），为 Millard-Gubler 综合征。"},
};

// The bar separates options, so it cannot be part of one. "A|B|C|D" gives four, and a trailing bar
// would add an empty fifth.
QStringList splitOptions(const char* s) { return QString::fromUtf8(s).split(QLatin1Char('|')); }

}  // namespace

// The returned object holds its list under "questions", the member that
// NeuroLabQuizBank::loadFromJson reads. Hand-written questions come before the generated ones.
base::Json samplePracticeBank() {
  base::Json questions = base::Json::array();
  // Counts the samples done: the value before the increment sets the rotation, the value after it
  // the id.
  int n = 0;
  for (const Sample& s : kSamples) {
    const TopicOf* t = nullptr;
    // Wrapped in QLatin1String so that the texts are compared; == on two const char* would compare
    // addresses.
    for (const TopicOf& k : kTopics)
      if (QLatin1String(k.topic) == QLatin1String(s.topic)) t = &k;
    base::Json opts = base::Json::array();
    for (const QString& o : splitOptions(s.options)) opts.push_back(base::toStd(o));
    // The right answer moves between the positions so that it is not always the first.
    const int shift = n % 4;
    base::Json rotated = base::Json::array();
    // Moves each option shift places along, the last ones coming round to the front. With A, B, C,
    // D and shift 1 the new order is D, A, B, C: place 0 reads (0 + 4 - 1) % 4 = 3. The size is
    // added first because the index is unsigned and must not go below zero.
    for (size_t i = 0; i < opts.size(); ++i) rotated.push_back(opts[(i + opts.size() - static_cast<size_t>(shift)) % opts.size()]);
    // correctIndex takes the same shift as the options, or it would point at a wrong answer: 0
    // with shift 1 gives 1. Ids run from nl_sample_1 in table order without padding, so a row put
    // in the middle renumbers those after it. recordPracticeAnswer keeps outcomes by question id,
    // and they would then belong to other questions.
    questions.push_back({{"id", "nl_sample_" + std::to_string(++n)},
                         {"groupId", t->group},
                         {"groupName", t->groupName},
                         {"topicId", s.topic},
                         {"topicName", t->topicName},
                         {"title", s.title},
                         {"stem", s.stem},
                         {"options", rotated},
                         {"correctIndex", (s.correct + shift) % static_cast<int>(opts.size())},
                         {"explanation", s.explanation},
                         {"textbookReference", "教学样例（自编）"},
                         {"difficulty", "核心考点"}});
  }
  // These ids begin with nl_gen_, so they cannot clash with the nl_sample_ ids above. Builder::add
  // has already spread their right answers over the positions, so they are not rotated here.
  for (const NeuroLabPracticeQuestion& q : generatedPracticeQuestions()) questions.push_back(q.toJson());
  // The inner pair with a string first makes this an object with one member, not a nested list.
  return base::Json{{"questions", questions}};
}

base::Json samplePackData() {
  base::Json data{{"kind", "neurolab"}, {"note", "教学样例：病例由 NeuroLab 的病灶规则为每个病灶部位生成，病史为本项目自编"}, {"version", 2}};
  const base::Json cases = packCasesToJson({generatedLocalizerCases(), generatedClinicalCases()});
  // at() throws on a missing member, so a key renamed in packCasesToJson shows at once.
  data["localizerCases"] = cases.at("localizerCases");
  data["clinicalCases"] = cases.at("clinicalCases");
  return data;
}

std::vector<std::pair<QString, QByteArray>> samplePackFiles() {
  // Data and bank are built once and used twice, for the counts and for the files, so the
  // manifest's numbers match what is delivered.
  const base::Json data = samplePackData();
  const base::Json bank = samplePracticeBank();
  const base::Json contents = base::Json::array({base::Json{{"count", data.at("localizerCases").size()}, {"unit", "个定位病例"}},
                                                 base::Json{{"count", data.at("clinicalCases").size()}, {"unit", "个临床病例"}},
                                                 base::Json{{"count", bank.at("questions").size()}, {"unit", "道练一练题目"}}});
  const base::Json manifest{{"id", "official.plugin.neurolab"}, {"name", "神经系统学习"}, {"version", "1.1.0"}, {"kind", "content"},
                            {"contents", contents}, {"note", "本项目自编的教学样例"}};
  return {{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)},
          {QStringLiteral("neurolab_data.json"), base::dumpJson(data, 2)},
          {QStringLiteral("neurolab_quiz.json"), base::dumpJson(bank, 2)}};
}

}  // namespace hz::neurolab
