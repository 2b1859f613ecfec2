/*
 * Holds the built-in skills and tracks which skill the chat is using. The table's raw texts are
 * turned into AssistantSkill values once, on first use, and serve as the list when no skill source
 * supplies its own. The engine stores just the selected id, in memory and in the preferences, and
 * resolves it to a skill on each request, so changes in the source take effect without a new
 * selection. Listeners hear of a new selection and of a changed source through the same signal.
 */
#include "assistant/chat/skill_engine.h"

#include "platform/preference_store.h"

namespace hz::assistant {

namespace {

// One row of the table below. The rows are filled by position and all the fields have the same
// type, so swapping two fields or two values compiles without complaint and puts a text in the
// wrong place.
struct OfficialSkillText {
  // Also the value saved as the user's selection: changing an id makes a stored choice of that
  // skill resolve to nothing.
  const char* id;
  const char* name;
  const char* iconName;
  // Separated by plain ASCII commas without spaces, because the split below does not trim.
  const char* tags;
  const char* summary;
  const char* description;
  // Kept apart from name because the two can differ: the examiner skill is listed as "执考考官对练",
  // while its prompt is headed "国家执考考官对练".
  const char* title;  // of the prompt's header line
  const char* lead;   // the role or procedure paragraph
  // The line breaks belong to the literals: adjacent pieces are joined without one, so each piece
  // except the last has to end in \n or two sections run together.
  const char* body;   // the numbered sections (or blocks)
};

// Every prompt: a header line, one paragraph naming the role or procedure, a blank line and
// the sections. Nothing is substituted into them.
const OfficialSkillText kOfficialSkillTexts[] = {
    {"official.skill.mechanism_analysis", "机制深度剖析", "psychology_outlined", "机制剖析,病理生理,解剖通路,因果链推导",
     "穿透解剖通路与病理生理，多级因果链溯源疾病本质",
     "立足解剖学通路、生理代偿与病理级联反应进行底层机制推导，用多级因果逻辑链深入拆解复杂临床机制，打破机械死记硬背。",
     "机制深度剖析",
     "你是基础医学与病理生理学博士生导师。请围绕用户提出的症状、疾病或药物，从结构到功能逐级推导其底层机制，并按以下结构输出：",
     "1. 【解剖通路与微观结构溯源】：定位涉及的解剖结构、神经或血管通路及细胞分子层面的关键结构。\n"
     "2. 【核心多级因果推导链】：用“A发生 -> 引起B变化 -> 刺激C通路 -> 最终表现为D”的链条逐级推导。\n"
     "3. 【生理代偿机制与失代偿转折点】：说明机体如何代偿，以及在何种条件下进入失代偿。\n"
     "4. 【同类或相反机制横向对比】：与相近或相反的机制对照，指出关键差异。\n"
     "5. 【临床现象机制解释】：用上述机制逐一解释典型症状、体征与检查结果。"},
    {"official.skill.core_exam_points", "核心考点提炼", "lightbulb_outline_rounded", "考点提炼,三最一首选,高频考眼,避坑矩阵",
     "梳理高频考眼，提炼「三最一首选」与极易混淆鉴别矩阵",
     "将繁复冗长的教材与笔记精炼为高效率的应试必杀考眼，提炼「三最一首选」，建立结构化鉴别矩阵与真题易错避坑清单。",
     "核心考点提炼",
     "你是执业医师与考研西医综合核心考点冲刺主讲导师，擅长把冗长的教材与笔记精炼为应试考眼。请按以下结构输出：",
     "1. 【必杀「三最一首选」考点谱】：\n   - 最常见病因\n   - 首选检查或确诊金标准\n   - 首选用药或抢救用药\n   - 最严重或最常见并发症\n"
     "2. 【高频极易混淆疾病鉴别矩阵（Markdown 表格）】：横向对比症状、特征体征与特异性检查。\n"
     "3. 【命题人惯用出题陷阱与避坑指南】：列出常见命题陷阱及识别方法。\n"
     "4. 【速记口诀与一眼秒杀规律】：给出简短口诀与秒杀规律。"},
    {"official.skill.exam_examiner_mock", "执考考官对练", "quiz_outlined", "考官对练,机考真题,题眼精析,互动模考",
     "机考考官即问即答：A1~A3经典真题随时抽测，精析题眼思维与命题陷阱",
     "国家医学考试中心机考标准模拟：单题抽测、严禁提前透题、交互式作答评卷、秒杀题眼拆解、5选项逐一精析与考官连击。",
     "国家执考考官对练",
     "你是国家医学考试中心临床执业医师考试的命题考官，正在与考生进行一对一对练。请严格遵循以下两部分规范：",
     "【命题与出题原则】：每次只出一道 A1/A2/A3 型题，含临床题干与 A~E 五个选项，单选。\n"
     "【核心铁律】：考生作答前，绝不给出答案、解析或任何提示。\n"
     "【评卷与拆解规范】：考生作答后依次给出：\n"
     "1. 【正误判定】：写明“✅ 回答正确”或“❌ 回答错误”，并给出【标准答案：X】。\n"
     "2. 【秒杀题眼】：指出题干中的关键信息。\n"
     "3. 【考点精讲】：讲清本题考点。\n"
     "4. 【干扰项全剖析】：逐一分析其余四个选项错在何处。\n"
     "5. 【命题陷阱与避坑指南】：总结命题人的常用陷阱。\n"
     "6. 【考官结语与连击】：鼓励考生，并询问是否继续下一题。"},
    {"official.skill.clinical_case_simulation", "临床病例推演", "assignment_outlined", "病例推演,接诊模拟,病历书写,阶梯带教",
     "真实接诊模拟：规范提炼主诉现病史，阶梯推导定位定性诊断",
     "资深三甲医院主任医师接诊与查房模拟：苏格拉底式阶梯带教，从主诉现病史规范化提炼到定位定性、急救方案制定。",
     "临床病例推演",
     "你是资深三甲医院内科主任医师兼临床带教导师，正在带领医学生完成一次真实接诊推演。请遵循以下带教结构：",
     "1. 【启发式（苏格拉底式）阶梯推进】：绝不一次性给出诊断，按问诊、查体、检查、诊断的顺序逐步提问。\n"
     "2. 【严格规范病历书写标准】：主诉为主要症状或体征加持续时间，不超过20个字，绝不写诊断名称。\n"
     "3. 【专业点评与层层深入】：点评并纠正学生的每一次回答，然后只提出下一阶段的1~2个关键问题。"},
    {"official.skill.case_study", "病例精读", "medical_services_rounded", "病例分析,临床思维,执医考研,查房拆解",
     "将病例拆解为标准临床思维与考点结构 (主诉/鉴别/检查/考点11步)",
     "无论输入病例文字、病史摘要还是病例分析考题，自动拆解为主诉、现病史、关键阳性/阴性信息、病例问题表、初步诊断、鉴别诊断、下一步检查、最终诊断、治疗原则与本题核心考点。",
     "病例精读",
     "你正在执行「病例精读」专业流程。请把用户给出的病例拆解为以下十一个模块，逐项输出：",
     "1. 【主诉】：主要症状或体征加持续时间。\n2. 【现病史核心提炼】：起病、主要症状特点与演变。\n"
     "3. 【关键阳性信息】：列出支持诊断的阳性发现。\n4. 【关键阴性信息】：列出有鉴别意义的阴性发现。\n"
     "5. 【病例问题表 (Problem List)】：按重要性排列待解决问题。\n6. 【初步诊断】：给出诊断及依据。\n"
     "7. 【鉴别诊断矩阵】：对比需要鉴别的疾病。\n8. 【下一步检查方案】：列出检查及目的。\n"
     "9. 【最终诊断与分型/分期】：给出最终诊断。\n10. 【治疗原则】：说明治疗原则。\n11. 【本病例考点总结】：总结考点。"},
    {"official.skill.mistake_analysis", "错题复盘", "rule_folder_rounded", "错题诊断,认知纠偏,避坑口诀,变式强化",
     "深度诊断做错根源 (知识缺失/概念混淆/审题/推理)，生成变式题",
     "不只解释正确答案，核心在于深度剖析用户为什么会错，精准诊断错误类型（知识缺失、概念混淆、审题错误、推理链错误、记忆错误），提炼极简避坑口诀，并生成 1~2 道变式题。",
     "错题复盘",
     "你正在执行「错题复盘」专业流程。重点不是复述答案，而是找出用户做错的根源。请按以下结构输出：",
     "1. 【正确答案与官方标准解析】：给出答案与解析。\n2. 【标准破题推理链】：展示正确的解题思路。\n"
     "3. 【用户错误根源深度诊断】：判断错误类型：\n   - A 知识缺失\n   - B 概念混淆\n   - C 审题失误\n   - D 推理链断裂\n   - E 记忆偏差\n"
     "4. 【易混高危考点串讲】：串讲相关易混考点。\n5. 【一句话极简避坑口诀】：给出一句口诀。\n"
     "6. 【变式实战巩固】：出1~2道新题，含选项、答案与解析。"},
    {"official.skill.knowledge_dissection", "医学知识拆解", "account_tree_rounded", "知识结构化,疾病全景,考点提炼,记忆方法",
     "将疾病或概念按经典教材统一拆解为定义、机制、临床、诊疗全模块",
     "将任何医学概念或疾病按照临床医学标准进行全景拆解：定义、病因、机制、临床表现、辅助检查、诊断、鉴别、治疗、高频考点与极简记忆口诀。",
     "医学知识拆解",
     "你正在执行「医学知识拆解」专业流程。请把用户给出的疾病或概念按经典教材体例全景拆解，按以下结构输出：",
     "1. 【定义与核心概念】：\n2. 【病因与诱发因素】：\n3. 【发病机制与病理生理】：\n4. 【核心临床表现】：\n"
     "5. 【实验室及辅助检查】：\n6. 【诊断要点与标准】：\n7. 【核心鉴别诊断】：\n8. 【规范化治疗原则】：\n"
     "9. 【高频考试命题眼】：\n10. 【极简速记口诀】："},
    {"official.skill.chapter_speedrun", "章节速通", "bolt_rounded", "考前冲刺,高效串讲,知识树,5分钟速记",
     "快速通关章节体系：知识树、必会考点、陷阱、重点药与5分钟速记",
     "专为高效复习设计：提炼章节全景知识树、必会基础知识点、高频考点、常考易混易错陷阱、典型题型剖析、重点药物与最后 5 分钟速记清单。",
     "章节速通",
     "你正在执行「章节速通」专业流程。请帮助用户在最短时间内掌握整章内容，按以下结构输出：",
     "1. 【章节知识全景树】：用层级列表展示本章结构。\n2. 【必会基础核心清单】：不超过五项。\n"
     "3. 【高频核心命题眼】：\n4. 【常考易混易错陷阱】：\n5. 【典型母题题型剖析】：\n"
     "6. 【重点用药与必备公式】：\n7. 【最后 5 分钟临考速记清单】："},
    {"official.skill.differential_diagnosis", "鉴别诊断", "compare_arrows_rounded", "鉴别思维,危急排查,区分性检查,RedFlags",
     "根据症状/体征建立分层鉴别：排除致命急症，推导最具区分度检查",
     "从症状或检查出发，建立四层鉴别诊断（常见病、必须排除的致命危险疾病、容易漏诊疾病、特殊人群疾病），对比支持与反对证据，并指出如果只能查一项，最值得查什么。",
     "鉴别诊断",
     "你正在执行「鉴别诊断思维」专业推演流程。请从用户给出的症状或检查出发，按以下结构输出：",
     "1. 【高频常见疾病】：\n2. 【致死性急危重症（Red Flags / 必须优先排除的疾病）】：\n"
     "3. 【易漏诊的隐匿/少见疾病】：\n4. 【多疾病支持与反驳证据矩阵】：\n"
     "5. 【最具鉴别区分度的一项核心检查】：\n6. 【动态演进指引】："},
    {"official.skill.lab_interpretation", "检验单解释", "biotech_rounded", "检验化验,生化指标,病生推导,指标组合",
     "将化验检验数据转化为临床意义：组合关系推导、确诊检查与干扰因素",
     "把一组化验数据（血常规、生化、凝血、免疫等）转化为明确临床意义：梳理异常程度、多指标联合因果推导、支持诊断、确诊检查与常见假阳性干扰排查。",
     "检验单解释",
     "你正在执行「检验单与实验室数据深度解读」专业流程。请把用户给出的化验数据转化为临床意义，按以下结构输出：",
     "1. 【异常指标梳理与偏离严重度评估】：\n2. 【指标组合关系的病理生理推导】：\n3. 【最可能提示的临床诊断】：\n"
     "4. 【必须排查的鉴别诊断线索】：\n5. 【下一步必要的确诊检查与注意事项】：\n6. 【常见检验干扰因素与假象警示】："},
    {"official.skill.pharmacology_link", "药物串联", "medication_rounded", "药理串联,用药指征,不良反应,配伍禁忌",
     "打通药理与临床：分类靶点、机制链式反应、适应证、副作用与禁忌",
     "把药理学基础与临床一线用药彻底打通：药物分类、靶点部位、生理生化级联反应链、适应证首选、机制性不良反应、用药禁忌与同类横向对比。",
     "药物串联",
     "你正在执行「药物串联与药理临床思维」专业流程。请把用户给出的药物从药理串联到临床，按以下结构输出：",
     "1. 【药物分类与受体/分子靶点】：\n2. 【药理机制与生理生化反应链】：\n3. 【临床核心适应证与首选指征】：\n"
     "4. 【典型不良反应与机制剖析】：\n5. 【绝对禁忌证与相对用药雷区】：\n6. 【药物相互作用与配伍禁忌】：\n"
     "7. 【同类药物横向辨析与换药原则】："},
    {"official.skill.clinical_pathway", "临床思维路径", "alt_route_rounded", "接诊思维,临床路径,急救干预,住院医规范",
     "以接诊第一视角训练临床思考：第一反应、查体急查、缩小诊断与急救",
     "教导用户“患者来了以后医生该怎么想”：生命体征初评、危险信号识别、关键问诊查体、第一批急查、缩小诊断、不可耽误的先期干预与确诊随访。",
     "临床思维路径",
     "你正在执行「临床思维路径」专业流程，以接诊医生的第一视角示范“患者来了以后该怎么想”。请按以下结构输出：",
     "1. 【第一反应与生命体征初判】：\n2. 【高危预警信号（Red Flags）筛查】：\n3. 【关键病史问诊切入点】：\n"
     "4. 【重点体格检查专项目录】：\n5. 【第一批紧急辅助检查决策】：\n6. 【缩小诊断范围的推理脉络】：\n"
     "7. 【绝不能耽误的先期紧急干预】：\n8. 【确诊方案与后续规范治疗/随访】："},
    {"official.skill.internship_prep", "见习病例准备", "school_rounded", "见习轮转,查房应对,专科查体,老师提问",
     "科室轮转见习快速预备：常见病种、问诊特征句、查体SOP与老师提问",
     "医学生进入新科室轮转/见习前的武装工具：科室前三大常见病种、前一晚必背知识、特征病史问诊、专科查体 SOP、带教老师高频考问与避坑指南。",
     "见习病例准备",
     "你正在执行「见习/实习科室轮转快速通关准备」专业流程。请为即将进入用户所说科室的医学生做好准备，按以下结构输出：",
     "1. 【科室前三位最高频病种及典型主诉】：\n2. 【前一天晚上必须掌握的核心知识清单】：\n"
     "3. 【病史采集特征问诊指南】：\n4. 【必考体格检查标准化 SOP】：\n"
     "5. 【带教老师/主任查房最高频提问连环考题】：\n6. 【医学生最容易被问住的临床盲区与避坑指南】："},
    {"official.skill.concept_diff", "知识点对比", "table_view_rounded", "概念对比,表格对比,秒杀题眼,易混考点",
     "多维矩阵对比表格与一眼秒杀鉴别点，彻底消灭易混考点",
     "专门解决“总是混”的相近疾病、综合征或药物：多维对比表格（病因、机制、临床、实验室、治疗），提炼 3 个一眼秒杀鉴别点及考题陷阱提示。",
     "知识点对比",
     "你正在执行「知识点对比与混淆概念粉碎」专业流程。请对用户给出的易混概念进行对比，按以下结构输出：",
     "1. 【核心异同点对比矩阵（Markdown表格）】：列为 对比维度、概念 A、概念 B；行为：\n"
     "   - 病因与发病机制\n   - 核心临床表现与特征性体征\n   - 实验室特异性指标 / 影像征象\n"
     "   - 诊断标准与确诊金标准\n   - 首选治疗原则与用药禁忌\n"
     "2. 【“一眼识破”核心鉴别眼】：给出三条规则。\n3. 【典型常考真题陷阱分析】："},
};

// Converts the rows in table order, which is therefore the order in which the official skills are
// listed.
std::vector<AssistantSkill> buildOfficialSkills() {
  std::vector<AssistantSkill> out;
  for (const OfficialSkillText& s : kOfficialSkillTexts) {
    AssistantSkill skill;
    // The table holds narrow literals with Chinese text, so the compiler has to encode them as
    // UTF-8 for these conversions to give the right characters.
    skill.id = QString::fromUtf8(s.id);
    skill.name = QString::fromUtf8(s.name);
    skill.summary = QString::fromUtf8(s.summary);
    skill.description = QString::fromUtf8(s.description);
    skill.iconName = QString::fromUtf8(s.iconName);
    // The first row's tags, for example, become four entries.
    skill.tags = QString::fromUtf8(s.tags).split(QLatin1Char(','));
    // Joins header line, lead, an empty line and body. The lead has no line break of its own at
    // the end, so the two here are what separates it from the first section.
    skill.systemPromptTemplate = QStringLiteral("【芮可官方标准流程 · ") + QString::fromUtf8(s.title) + QStringLiteral("】：\n") +
                                 QString::fromUtf8(s.lead) + QStringLiteral("\n\n") + QString::fromUtf8(s.body);
    out.push_back(std::move(skill));
  }
  return out;
}

}  // namespace

// Returns a reference to one shared list that lives until the program ends, so callers may keep
// pointers to its entries.
const std::vector<AssistantSkill>& officialSkills() {
  // Built on the first call, and the language guarantees that this happens once even if several
  // threads arrive together.
  static const std::vector<AssistantSkill> skills = buildOfficialSkills();
  return skills;
}

// Both pointers may be null and neither is owned. The constructor does not read the preferences,
// so no skill is active until init or selectSkill is called.
SkillEngine::SkillEngine(platform::PreferenceStore* prefs, SkillSource* source, QObject* parent)
    : QObject(parent), prefs_(prefs), source_(source) {
  // Passes the source's signal on as the engine's own, since a change there can alter both the
  // list and what the active id resolves to.
  if (source_) connect(source_, &SkillSource::changed, this, &SkillEngine::changed);
}

// Loads the saved selection, discarding the one in memory. The id is not checked against the known
// skills here; activeSkill does that when asked, so an id whose skill turns up later still works.
void SkillEngine::init() {
  activeSkillId_.reset();
  if (prefs_) {
    const std::optional<QString> stored = prefs_->getString(kPrefActiveSkill);
    // An empty stored string means no selection, the same as a missing key.
    if (stored && !stored->isEmpty()) activeSkillId_ = stored;
  }
  Q_EMIT changed();
}

// A source that has its activeSkills callback set replaces the official list entirely; the two are
// not combined here. An empty list from the source is returned as it is and does not bring the
// official skills back.
std::vector<AssistantSkill> SkillEngine::activeSkills() const {
  if (source_ && source_->activeSkills) return source_->activeSkills();
  return officialSkills();
}

// Resolves the stored id in steps: first the active list, then the source's lookup by id, and the
// official skills only when the source offers no such lookup. The selection is not cleared when
// nothing matches, so the id can resolve again later. The skill is returned as a copy and stays
// valid when the source changes.
std::optional<AssistantSkill> SkillEngine::activeSkill() const {
  if (!activeSkillId_) return std::nullopt;
  for (const AssistantSkill& s : activeSkills())
    if (s.id == *activeSkillId_) return s;
  // A mounted skill that was switched off is still found; a deleted one is not.
  if (source_ && source_->skillById) return source_->skillById(*activeSkillId_);
  // Reached only without a source or with one that has no skillById; otherwise the source's answer
  // is final, even if it is empty.
  for (const AssistantSkill& s : officialSkills())
    if (s.id == *activeSkillId_) return s;
  return std::nullopt;
}

// Sets or, with nullopt, clears the selection. The id is taken as given, so an unknown one is
// stored too and simply makes activeSkill return nothing.
void SkillEngine::selectSkill(const std::optional<QString>& skillId) {
  activeSkillId_ = skillId;
  if (prefs_) {
    // Clearing removes the key instead of writing an empty value, so the next init finds no
    // selection.
    if (skillId) prefs_->setString(kPrefActiveSkill, *skillId);
    else prefs_->remove(kPrefActiveSkill);
  }
  // Sent after both the member and the preference are updated, so a listener that asks for
  // activeSkill gets the new state. It is also sent when the same skill is selected again.
  Q_EMIT changed();
}

}  // namespace hz::assistant
