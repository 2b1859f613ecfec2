/*
 * Turns a lesion side and a site id into the deficits, body regions, syndrome and mechanism to be
 * shown. Each site is one table row written without a fixed side; simulateLesion() finds the row,
 * and the helpers split its lists, put in the side words and convert region tokens for the chosen
 * side. A site without a row is described from its entry in the structure list instead. Nothing is
 * stored between calls, and both the texts and the regions depend on the same test for "left",
 * which keeps them on matching sides.
 */
#include "neurolab/core/lesion_rules.h"

#include "neurolab/core/structures.h"

namespace hz::neurolab {

namespace {

// One lesion site as written. Lists are '|'-separated; {I} is the lesion side's label, {C} the
// other side's. Regions are tokens "face|upper|trunk|lower" . "I|C|L|R". The mechanism lines
// follow the fixed heading line.
struct Site {
  // Compared exactly with the requested site id. It should also exist in the structure list,
  // because the displayed name is taken from there and not from this row. Rows are filled by
  // position and every column has the same type, so a column left out or swapped still compiles
  // and shows up only as text in the wrong place.
  const char* id;
  const char* pathways;
  // The wording and the region columns are independent; neither is derived from the other, so a
  // changed finding may need both edited. The Wallenberg row has ataxia here but no motor regions,
  // since strength is normal.
  const char* motor;
  const char* sensory;
  // Also carries visual field loss and, for the angular gyrus, the four cortical signs, so it is
  // wider than the cranial nerves proper.
  const char* cranial;
  const char* autonomic;
  const char* motorRegions;
  const char* painTemperatureRegions;
  // Kept apart from pain and temperature because the two tracts cross at different levels. In the
  // cord hemisection row a left lesion marks the left leg here and the right leg for pain and
  // temperature.
  const char* deepRegions;
  // One name, neither split nor filled: a '|' or a {I} written here would reach the reader as it
  // stands. Alternative names are therefore separated by " / ".
  const char* syndrome;
  // The numbering and the leading spaces of sub-items are part of the text and are kept as
  // written.
  const char* mechanism;
};

// The clinical statements are teaching texts written for these rules from standard neurology;
// the fixed fragments and the places of the side words are part of the rules.
const Site kSites[] = {
    {"internal_capsule_posterior_limb",
     "皮质脊髓束 (下行运动)|丘脑上辐射 (浅深感觉投射)|视辐射 (视野传导)",
     "{C}上下肢中枢性偏瘫 (上运动神经元性 UMN 瘫痪)|{C}腱反射亢进，出现折刀样肌张力增高|"
     "{C}病理反射阳性 (Babinski 征、Chaddock 征 +)|{C}中枢性面下部瘫痪 (口角歪向{I}) 与伸舌偏向{C}",
     "{C}偏身所有感觉减退 (痛温觉与深感觉均受累)", "{C}同向偏盲 (视辐射受累)", "",
     "face.C upper.C lower.C", "face.C upper.C trunk.C lower.C", "upper.C lower.C",
     "内囊三偏综合征 (对侧偏瘫、对侧偏身感觉障碍、对侧同向偏盲)",
     "1. 内囊后肢是大脑投射纤维最密集的“瓶颈”，一个小病灶即可同时切断运动、感觉与视觉纤维。|"
     "2. 皮质脊髓束在内囊尚未交叉 (于延髓锥体交叉)，故{I}内囊病变导致【{C}】肢体瘫痪。|"
     "3. 丘脑上辐射来自已接受交叉后感觉纤维的丘脑腹后外侧核，故出现【{C}】偏身感觉障碍。|"
     "4. 视辐射传导对侧半视野的信息，故出现【{C}】同向偏盲。"},
    {"midbrain_crus_cerebri",
     "皮质脊髓束 (尚未交叉)|皮质核束|同侧穿出的动眼神经根纤维 (CN III)",
     "{C}肢体中枢性痉挛性偏瘫 (Babinski 征 +)|{C}中枢性面舌瘫 (鼻唇沟变浅、伸舌偏向瘫痪侧)", "",
     "{I}动眼神经完全性麻痹，上睑完全下垂|{I}眼球处于外下斜位，上视、内收及下视均受限|{I}瞳孔散大，对光反射及调节反射消失", "",
     // The central facial palsy its signs name is on the C side's face.
     "face.C upper.C lower.C", "", "",
     "Weber 综合征 (中脑腹侧综合征 / 动眼神经交叉瘫)",
     "1. 交叉性瘫痪 (同侧脑神经瘫 + 对侧肢体瘫) 是脑干病变的定位关键。|"
     "2. 动眼神经根自大脑脚内侧穿出，病灶累及根纤维，故出现【{I}】动眼神经麻痹。|"
     "3. 大脑脚底的皮质脊髓束位于锥体交叉之上，尚未交叉，故出现【{C}】肢体偏瘫。"},
    {"pons_basis_lateral",
     "皮质脊髓束|面神经核及根纤维 (CN VII)|展神经根纤维 (CN VI)",
     "{C}肢体中枢性痉挛性偏瘫 (Babinski 征 +)", "",
     "{I}周围性面瘫 (额纹消失、闭眼不全、口角歪向{C})|{I}眼球外展不能，向{I}注视时出现水平复视", "",
     "face.I upper.C lower.C", "", "",
     "Millard-Gubler 综合征 (脑桥腹外侧综合征)",
     "1. 皮质脊髓束在脑桥尚未交叉，故出现【{C}】肢体偏瘫。|"
     "2. 面神经核及根纤维在同侧受损，出现【{I}】包括额肌在内的整侧周围性面瘫。|"
     "3. 展神经根纤维紧邻穿行，受累后患眼不能向病灶侧外展。"},
    {"medulla_lateral_wallenberg",
     "脊髓丘脑侧束 (对侧躯体痛温觉)|三叉神经脊束及核 (同侧面部痛温觉)|疑核 (咽喉软腭随意肌)|前庭神经核 (平衡)|下行交感神经纤维 (交感通路)|小脑下脚 (绳状体)",
     "{I}肢体共济失调 (小脑下脚受累，四肢肌力正常无瘫痪)",
     "{I}面部痛温觉减退消失 (三叉脊束核受累)|{C}躯干与四肢痛温觉减退消失 (脊髓丘脑束受累)|经典的【交叉性感觉障碍】！(触觉与深感觉相对保留)",
     "{I}软腭瘫痪、悬雍垂偏向{C}、吞咽困难与声音嘶哑 (疑核受损)|发作性前庭性眩晕、恶心呕吐与眼球震颤 (前庭神经核受累)",
     "{I} Horner 综合征：瞳孔缩小、眼裂变狭小、同侧面部少汗",
     "", "face.I trunk.C upper.C lower.C", "",
     "Wallenberg 综合征 (延髓背外侧综合征 / 小脑后下动脉闭塞)",
     "1. 【为什么面部是同侧，而躯干是肢体对侧？】|"
     "   - 三叉神经脊束在延髓尚未交叉，其受损造成【{I}面部】痛温觉丧失；|"
     "   - 脊髓丘脑束在脊髓内早已交叉，此处受损造成【{C}躯体】痛温觉丧失。|"
     "2. 延髓背外侧不含锥体束 (锥体位于腹内侧)，故无肢体偏瘫。"},
    {"spinal_lateral_corticospinal",
     "皮质脊髓侧束 (同侧下行)|脊髓后索 (同侧深感觉上行)|脊髓丘脑束 (对侧浅感觉上行)",
     "{I}病变平面 (T4 (乳头平面)) 以下上运动神经元性痉挛性瘫痪 (Babinski +)|病变受累节段前角细胞损伤可伴该节段下运动神经元瘫",
     "{I}病变平面以下深感觉 (位置觉、振动觉) 完全丧失 (后索受损)|{C}病变平面以下1-2节段痛温觉减退消失 (脊髓丘脑束受损)",
     "", "",
     "lower.I", "lower.C", "lower.I",
     "Brown-Séquard 综合征 (脊髓半切综合征)",
     "1. 皮质脊髓束已在延髓交叉，在脊髓内同侧下行，故出现【{I}】病变平面以下痉挛性瘫痪。|"
     "2. 后索深感觉纤维在脊髓内不交叉，故出现【{I}】深感觉丧失。|"
     "3. 脊髓丘脑束纤维经前白连合交叉至对侧上行，故出现【{C}】痛温觉丧失，且平面低 1-2 个节段。"},
    {"anterior_white_commissure",
     "双侧前白连合交叉之脊髓丘脑束二级轴突纤维", "",
     "双侧节段性痛温觉减退消失，呈披肩样或短上衣样分布|受累节段触觉与深感觉完全保留|形成典型的节段性分离性感觉障碍",
     "", "",
     "", "upper.L upper.R", "",
     "脊髓空洞症 (Syringomyelia) / 脊髓中央管髓内病损",
     "1. 痛温觉第二级纤维在中央管前方的前白连合交叉，中央管扩张首先破坏这些交叉纤维。|"
     "2. 病变只累及受压节段的交叉纤维，故痛温觉丧失呈节段性、双侧对称。|"
     "3. 后索纤维不经前白连合，故触觉与深感觉保留，形成分离性感觉障碍。"},
    {"medulla_medial_dejerine",
     "舌下神经根纤维 (CN XII - 同侧)|锥体束 (皮质脊髓束 - 交叉前)|内侧丘系 (深感觉与精细触觉)",
     "对侧 ({C}) 上下肢中枢性痉挛性偏瘫|对侧 ({C}) 腱反射亢进，Babinski 征阳性",
     "对侧 ({C}) 偏身深感觉与两点辨别觉丧失，痛温觉相对保留",
     "同侧 ({I}) 舌肌下运动神经元性瘫痪，舌肌萎缩纤颤，伸舌偏向{I}", "",
     "face.I upper.C lower.C", "", "upper.C lower.C",
     "延髓内侧综合征 (Dejerine 综合征 / 舌下神经交叉瘫)",
     "1. 舌下神经根自延髓前内侧穿出，受损出现【{I}】舌肌周围性瘫痪。|"
     "2. 锥体束在锥体交叉之上受损，出现【{C}】肢体偏瘫。|"
     "3. 内侧丘系已在延髓下端交叉，受损出现【{C}】深感觉障碍。"},
    {"pons_basis_medial_foville",
     "脑桥侧视中枢 (PPRF)|展神经核及根 (CN VI)|面神经膝及根纤维 (CN VII)|皮质脊髓束 (下行锥体束)",
     "对侧 ({C}) 上下肢中枢性偏瘫", "",
     "同侧 ({I}) 周围性面瘫，额纹消失、闭眼不全，口角歪向{C}|同侧 ({I}) 展神经麻痹，眼球不能外展|双眼向病灶对侧凝视，不能向病灶侧水平同向注视",
     "",
     "face.I upper.C lower.C", "", "",
     "Foville 综合征 (脑桥腹内侧综合征 / 凝视麻痹交叉瘫)",
     "1. 脑桥侧视中枢受损，双眼失去向病灶侧的水平注视能力。|"
     "2. 面神经膝与展神经核同侧受累，出现【{I}】面瘫与外展麻痹。|"
     "3. 尚未交叉的皮质脊髓束受损，出现【{C}】偏瘫。"},
    {"pons_basis_bilateral_locked_in",
     "双侧皮质脊髓束 (全部下行运动)|双侧皮质核束 (脑桥以下运动核)",
     "四肢完全性痉挛性瘫痪|假性延髓麻痹，不能言语与吞咽",
     "躯体感觉相对保留", "仅保留眼球垂直运动与眨眼动作", "意识完全清醒，可用眼球上下运动和眨眼与外界交流",
     "face.L face.R upper.L upper.R trunk.L trunk.R lower.L lower.R", "", "",
     "闭锁综合征 (Locked-in Syndrome / 去传出状态)",
     "1. 双侧脑桥基底部梗死切断全部下行的皮质脊髓束与皮质核束。|"
     "2. 脑桥以下所支配的肢体与延髓肌全部瘫痪，患者不能动也不能说话。|"
     "3. 垂直眼动由中脑控制，位于病灶之上，故得以保留。|"
     "4. 脑桥背侧网状激活系统未受累，故意识清醒，易被误认为昏迷。"},
    {"midbrain_tegmentum_benedikt",
     "同侧动眼神经根 (CN III)|红核 (Red Nucleus)|黑质 (Substantia Nigra)|内侧丘系 (深感觉纤维)",
     "对侧 ({C}) 肢体不自主运动 (意向性震颤、舞蹈样动作、手足徐动)|对侧 ({C}) 肢体轻度肌强直，无明显锥体束性瘫痪",
     "对侧 ({C}) 偏身深感觉与精细触觉减退",
     "同侧 ({I}) 动眼神经完全性麻痹，上睑下垂|同侧 ({I}) 瞳孔散大固定，眼球外下斜位", "",
     "upper.C lower.C", "", "upper.C lower.C",
     "Benedikt 综合征 (中脑被盖综合征 / 红核动眼神经交叉综合征)",
     "1. 动眼神经根穿过被盖受损，出现【{I}】上睑下垂、瞳孔散大与眼球外斜。|"
     "2. 红核与黑质受损，出现【{C}】肢体震颤与不自主运动。|"
     "3. 与 Weber 综合征不同，病灶位于被盖而非大脑脚底，锥体束多不受累，故以不自主运动代替偏瘫。"},
    {"midbrain_tectum_parinaud",
     "中脑顶盖双侧上丘 (垂直同向注视中枢)|中脑顶盖前区 (瞳孔对光反射中继)|下丘 (听觉通路中继)",
     "小脑性步态共济失调 (邻近小脑上脚受压)", "双侧轻度高频听力下降",
     "双眼垂直向上凝视麻痹|瞳孔光-近反射分离 (对光反射迟钝而调节反射存在)|眼睑退缩 (Collier 征) 伴辐辏-退缩性眼球震颤", "",
     "", "", "",
     "Parinaud 综合征 (中脑顶盖综合征 / 帕里诺综合征 / 四叠体综合征)",
     "1. 上丘及其邻近的垂直注视中枢受压，双眼不能向上注视。|"
     "2. 顶盖前区的对光反射中继受损，而调节反射经更腹侧的通路保留，形成光-近反射分离。|"
     "3. 松果体区肿瘤压迫顶盖并堵塞导水管，常合并梗阻性脑积水。"},
    {"pons_tegmentum_one_and_a_half",
     "同侧脑桥侧视中枢 (PPRF)|同侧内侧纵束 (MLF - 已自对侧交叉过来上行的纤维)", "", "",
     "病灶侧 ({I}) 眼球水平运动完全固定 (既不能外展也不能内收)|健侧 ({C}) 眼球只能外展并伴水平眼震，不能内收|双眼水平运动只剩“半个”(健侧眼外展)，辐辏运动保留",
     "",
     "", "", "",
     "一个半综合征 (One-and-a-Half Syndrome / 脑桥背侧被盖综合征)",
     "1. 为什么叫“一个半”？|"
     "   - “一个”：同侧 PPRF 或展神经核受损，双眼不能向病灶侧注视 (水平凝视麻痹)；|"
     "   - “半个”：同侧 MLF 受损，向健侧注视时病灶侧眼不能内收 (核间性眼肌麻痹)；|"
     "   - 剩下唯一的水平运动是健侧眼的外展。|"
     "2. 常见病因为多发性硬化、脑桥梗死或出血。"},
    {"internal_capsule_genu",
     "皮质核束 (Corticonuclear Tract / 皮质延髓束)",
     "对侧 ({C}) 中枢性面瘫 (面下部瘫痪，额纹保留)|对侧 ({C}) 伸舌偏斜，无舌肌萎缩|四肢肌力 5 级，腱反射对称",
     "", "轻度构音障碍，语音含糊", "",
     "face.C", "", "",
     "内囊膝部梗死 (单纯构音障碍-中枢性面舌瘫综合征)",
     "1. 皮质核束经内囊膝部下行，在脑干各运动核水平才交叉。|"
     "2. 面神经核下半与舌下神经核只受对侧皮质支配，故出现【{C}】中枢性面舌瘫。|"
     "3. 面神经核上半受双侧支配，故额纹保留；皮质脊髓束走后肢，故肢体不瘫。"},
    {"thalamus_vpl",
     "丘脑腹后外侧核 (VPL) 与腹后内侧核 (VPM)|丘脑皮质投射纤维 (深浅感觉中继)",
     "对侧 ({C}) 肢体一过性轻偏瘫|感觉性共济失调，可见丘脑手 (掌指关节屈曲、指间关节伸直)",
     "对侧 ({C}) 偏身各种感觉减退或消失 (深感觉重于浅感觉)|中枢性丘脑痛，自发性剧烈烧灼样疼痛|感觉过度与感觉异常，轻微刺激即引起难以忍受的不适",
     "", "",
     "", "face.C trunk.C upper.C lower.C", "upper.C lower.C",
     "丘脑综合征 (Dejerine-Roussy Syndrome / 丘脑膝状体动脉梗死)",
     "1. 丘脑腹后核是全部躯体感觉通路的第三级中继，接受已交叉的对侧感觉纤维。|"
     "2. 中继核破坏导致对侧偏身感觉全面减退，深感觉受累尤重。|"
     "3. 丘脑感觉整合失去皮层调控，残存通路异常放电形成丘脑痛与感觉过度。"},
    {"broca_area",
     "优势半球额下回后部语言运动中枢 (Brodmann 44, 45区)",
     "言语不流利，电报式语言，发音费力|找词困难，复述与命名受损|口语理解相对保留",
     "", "常合并对侧中枢性轻度面瘫与伸舌偏斜", "",
     "face.C", "", "",
     "Broca 运动性失语 (优势半球大脑中动脉皮质上支闭塞)",
     "1. Broca 区负责把语言构思转换为发音器官的运动程序。|"
     "2. 病变后患者知道要说什么却说不出来，并常意识到自己的错误。|"
     "3. 邻近中央前回下部的面舌运动区，故常合并对侧中枢性面舌瘫。"},
    {"wernicke_area",
     "优势半球颞上回后部语言感觉中枢 (Brodmann 22区)", "",
     "口语理解严重障碍，听不懂他人及自己的话|言语流利但内容空洞，充满错语与新语|命名与复述受损，患者常无自知力",
     "", "",
     "", "", "",
     "Wernicke 感觉性失语 (优势半球大脑中动脉皮质下支闭塞)",
     "1. Wernicke 区负责把听到的语音解码为意义。|"
     "2. 病变后语言的语义监控丧失，言语虽流利却不知所云。|"
     "3. 患者听不懂自己的话，故缺乏自知力，常被误认为精神障碍。"},
    {"gerstmann_angular_gyrus",
     "优势半球顶叶角回皮质 (Brodmann 39区)", "", "",
     "Gerstmann 综合征经典四联征：|① 手指失认 (不能辨认和命名自己的手指)|② 左右失定向 (不能分辨左右)|③ 失写 (书写能力丧失)|④ 失算 (计算能力丧失)",
     "",
     "", "", "",
     "Gerstmann 综合征 (优势半球顶下小叶角回综合征)",
     "1. 角回是视觉、听觉与躯体感觉交汇的联合皮层。|"
     "2. 身体图式、空间数字概念与书写符号在此整合。|"
     "3. 优势半球角回破坏后出现手指失认、左右失定向、失写与失算四联征。"},
    {"spinal_cervical_enlargement",
     "双侧皮质脊髓侧束 (下行至双下肢)|C5~T2 双侧前角细胞 (支配双上肢下运动神经元)|双侧脊髓丘脑束 (全身浅感觉)|双侧脊髓后索 (全身深感觉)|C8~T1 侧角交感神经元",
     "双上肢下运动神经元性迟缓性瘫痪，肌萎缩，腱反射消失|双下肢上运动神经元性痉挛性瘫痪，Babinski 征阳性|形成经典的【上肢软瘫、下肢硬瘫】！",
     "C5 平面以下全部深浅感觉缺失", "",
     "双侧 Horner 综合征 (C8~T1 侧角交感神经元受损)|膀胱与直肠括约肌功能障碍",
     "upper.L upper.R lower.L lower.R", "trunk.L trunk.R upper.L upper.R lower.L lower.R", "upper.L upper.R lower.L lower.R",
     "颈膨大横贯性损害 (C5-T2 脊髓压迫症 / 急性颈髓炎)",
     "1. 颈膨大节段的前角细胞被破坏，支配上肢的下运动神经元受损，出现上肢软瘫。|"
     "2. 下行至下肢的皮质脊髓束在此中断，病灶以下的前角失去上运动神经元控制，出现下肢硬瘫。|"
     "3. 上行感觉束全部横断，病灶平面以下全部感觉丧失。"},
    {"spinal_thoracic_transverse",
     "双侧皮质脊髓侧束 (下行至双下肢)|双侧脊髓丘脑束|双侧脊髓后索 (薄束)",
     "双下肢上运动神经元性痉挛性截瘫 (急性期可呈脊髓休克)|双上肢肌力完全正常",
     "T4 (乳头) 平面以下全部深浅感觉缺失|感觉缺失平面上方可有一条感觉过敏带", "",
     "神经源性膀胱与直肠功能障碍 (尿便潴留或失禁)",
     "lower.L lower.R", "trunk.L trunk.R lower.L lower.R", "lower.L lower.R",
     "急性横贯性胸髓炎 (T4 平面截瘫 / 胸髓压迫症)",
     "1. 胸髓横贯损害同时切断双侧下行运动束与上行感觉束。|"
     "2. 支配上肢的颈膨大位于病灶之上，故双上肢正常。|"
     "3. 感觉平面是胸髓病变定位的关键，T4 对应乳头平面。"},
    {"spinal_subacute_combined_degeneration",
     "双侧脊髓后索 (薄束为主)|双侧皮质脊髓侧束|周围感觉神经纤维",
     "双下肢痉挛性轻截瘫，腱反射亢进或因周围神经受累而减弱",
     "双下肢深感觉 (位置觉、振动觉) 减退或消失|感觉性共济失调，闭目难立征 (Romberg 征) 阳性|痛温觉基本保留",
     "", "四肢末端手套-袜套样麻木，常伴贫血与萎缩性胃炎",
     "lower.L lower.R", "", "lower.L lower.R",
     "脊髓亚急性联合变性 (Subacute Combined Degeneration, SCD)",
     "1. 维生素 B12 缺乏导致髓鞘合成障碍，代谢旺盛的长纤维束最先受累。|"
     "2. 后索受损出现深感觉障碍与感觉性共济失调；侧索受损出现锥体束征。|"
     "3. 周围神经同时脱髓鞘，可出现末梢型感觉障碍，故称“联合”变性。"},
    {"spinal_anterior_horn",
     "脊髓前角大型 α 及 γ 运动神经元 (下运动神经元 LMN)",
     "受累节段迟缓性瘫痪，肌张力降低|受累肌群腱反射减弱或消失|肌束颤动与明显肌萎缩",
     "感觉功能完全正常", "", "括约肌功能正常",
     "lower.L lower.R", "", "",
     "进行性脊肌萎缩症 (SMA) / 脊髓灰质炎 (小儿麻痹症)",
     "1. 前角运动神经元是运动指令到达肌肉的最后公路。|"
     "2. 其破坏导致所支配肌肉迟缓性瘫痪、反射弧中断与失神经性萎缩。|"
     "3. 感觉通路不经前角，故感觉完全正常。"},
    {"anterior_spinal_artery",
     "双侧皮质脊髓侧束 (脊髓前 2/3)|双侧脊髓丘脑侧束 (脊髓前 2/3)|脊髓前角运动细胞",
     "突发双下肢瘫痪，早期迟缓性，之后转为痉挛性",
     "病变平面以下双侧痛温觉丧失|后索深感觉与精细触觉完全保留|形成分离性感觉障碍", "",
     "急性剧烈尿潴留",
     "lower.L lower.R", "trunk.L trunk.R lower.L lower.R", "",
     "脊髓前动脉综合征 (Beck 综合征 / 脊髓腹侧 2/3 缺血性梗死)",
     "1. 脊髓前动脉供应脊髓腹侧 2/3，包括前角、侧索锥体束与脊髓丘脑束。|"
     "2. 脊髓背侧 1/3 (后索) 由成对的脊髓后动脉供血，故不受累。|"
     "3. 因此运动与痛温觉丧失，而深感觉保留。"},
    {"cn_7_facial",
     "周围性面神经纤维 (CN VII)",
     "四肢肌力完全正常无肢体瘫痪",
     "鼓索受累时可伴舌前 2/3 味觉减退",
     "同侧 ({I}) 整侧表情肌下运动神经元瘫痪：|• 额纹消失，不能皱眉抬额|• 眼睑闭合不全，闭眼时眼球上转露白 (Bell 现象)|"
     "• 鼻唇沟平坦变浅，口角低垂并向健侧 ({C}) 歪斜|• 鼓腮漏气，不能吹口哨",
     "",
     "face.I", "", "",
     "特发性面神经麻痹 (Bell 麻痹 / 面神经炎)",
     "1. 面神经核以下的损害累及支配整侧面部的全部运动纤维，额肌亦不能幸免。|"
     "2. 这与中枢性面瘫只累及面下部而保留额纹相区别。"},
    {"neuromuscular_junction_mg",
     "神经-肌肉接头突触后膜乙酰胆碱受体 (AChR)",
     "骨骼肌病态疲劳，活动后加重、休息后减轻，晨轻暮重|颈肌、四肢近端肌及呼吸肌可受累|新斯的明试验阳性",
     "感觉功能正常", "波动性上睑下垂与复视|咀嚼、吞咽与构音无力 (延髓肌受累)", "瞳孔与腱反射正常",
     "face.L face.R upper.L upper.R", "", "",
     "重症肌无力 (Myasthenia Gravis, MG / 突触后膜 AChR 病变)",
     "1. 自身抗体破坏突触后膜乙酰胆碱受体，可用受体数目减少。|"
     "2. 反复收缩时乙酰胆碱释放递减，终板电位不足以触发肌纤维动作电位，出现病态疲劳。|"
     "3. 胆碱酯酶抑制剂延长乙酰胆碱作用时间，可暂时改善症状。"},
    {"peripheral_roots_gbs",
     "脊神经前根与后根 (脱髓鞘/轴索受累)|多发性周围运动与感觉神经干|脑神经周围支 (双侧面神经/后组脑神经)",
     "四肢对称性迟缓性瘫痪，自下肢向上肢上升发展|腱反射减弱或消失|严重者呼吸肌麻痹",
     "轻度手套-袜套样感觉减退", "双侧周围性面瘫或延髓麻痹",
     "自主神经功能障碍 (心律失常、血压波动、多汗)|发病第 2 周起脑脊液蛋白-细胞分离",
     "upper.L upper.R lower.L lower.R", "lower.L lower.R", "",
     "吉兰-巴雷综合征 (Guillain-Barré Syndrome, GBS / 急性炎症性脱髓鞘性多发性神经病)",
     "1. 感染后分子模拟引发针对周围神经髓鞘的自身免疫反应。|"
     "2. 神经根与周围神经广泛脱髓鞘，传导阻滞导致迟缓性瘫痪与反射消失。|"
     "3. 神经根炎症使脑脊液蛋白升高而细胞数正常。"},
    {"optic_chiasm",
     "视交叉正中交叉鼻侧半视网膜纤维", "", "",
     "双眼颞侧偏盲 (Bitemporal hemianopia)|双眼外侧视野光线无法感知，走路侧方碰撞", "",
     "", "", "",
     "垂体腺瘤视交叉压迫综合征",
     "1. 视交叉正中是双眼鼻侧半视网膜纤维的交叉处，鼻侧视网膜感受颞侧视野。|"
     "2. 垂体腺瘤自下方压迫正中交叉纤维，双眼颞侧视野同时丧失。"},
    {"optic_nerve",
     "{I}视神经全部视网膜传入纤维", "", "",
     "{I}眼完全失明 (单眼盲)|{I}直接对光反射消失，间接对光反射正常|Marcus Gunn 传入性瞳孔功能障碍 (RAPD +)", "",
     "", "", "",
     "视神经病变 / 视神经炎 (多发性硬化 MS)",
     "1. 视神经在视交叉之前只含一只眼的纤维，完全损害导致该眼全盲及对光反射传入中断。"},
    {"meyer_loop",
     "{I}颞叶迈尔袢 (下部视辐射)", "", "",
     "{C}同向上 1/4 象限盲 (Pie in the sky)", "",
     "", "", "",
     "颞叶病变 / 颞叶癫痫术后视野并发症",
     "1. 迈尔袢由传导对侧上部视野的下部视辐射纤维绕侧脑室颞角而成，颞叶病变使对侧同向上象限缺损。"},
    {"visual_cortex_v1",
     "{I}枕叶距状裂初级视皮层", "", "",
     "{C}同向偏盲，伴黄斑回避 (Macular Sparing)", "",
     "", "", "",
     "大脑后动脉 (PCA) 梗死",
     "1. 枕极黄斑代表区接受大脑后动脉与大脑中动脉双重供血，大脑后动脉梗死时中心视野得以保留。"},
};

// Works on a copy because QString::replace() changes its object. Every occurrence is replaced, and
// the order of the two passes does not matter, as a side label contains no braces. For a left
// lesion "{C}同向偏盲" becomes "右侧同向偏盲"; text without placeholders comes back unchanged.
QString fill(const QString& text, const QString& own, const QString& other) {
  QString out = text;
  out.replace(QStringLiteral("{I}"), own);
  out.replace(QStringLiteral("{C}"), other);
  return out;
}

QStringList items(const char* text, const QString& own, const QString& other) {
  const QString t = QString::fromUtf8(text);
  // Splitting an empty string would give a list with one empty entry, which would appear as a
  // blank finding. Returning early makes an empty column an empty list.
  if (t.isEmpty()) return {};
  // Empty parts are kept here, so a doubled or trailing '|' in a row would add a blank entry. The
  // separator also cannot be used inside a finding's own wording.
  QStringList out = t.split(QLatin1Char('|'));
  for (QString& s : out) s = fill(s, own, other);
  return out;
}

// Converts a region column into body regions for a lesion on the given side. For a left lesion
// "face.I upper.C" gives face left (0) and upper right (2 + 1 = 3); for a right lesion the same
// text gives 1 and 2. An empty column gives an empty set.
RegionSet regions(const char* spec, bool left) {
  RegionSet out;
  // Region tokens are plain ASCII, so Latin-1 decoding is enough here, unlike the Chinese texts.
  // Skipping empty parts makes an empty column yield no tokens and lets extra spaces pass.
  const QStringList tokens = QString::fromLatin1(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& tok : tokens) {
    const QString part = tok.section(QLatin1Char('.'), 0, 0);
    // Needs a letter after the dot in every token, because at(0) must not be called on an empty
    // string.
    const QChar which = tok.section(QLatin1Char('.'), 1, 1).at(0);
    // True when the region is on the patient's left: fixed L, same side as a left lesion, or
    // opposite side of a right lesion. Everything else counts as right, so R needs no test of its
    // own.
    bool onLeft = which == QLatin1Char('L') || (which == QLatin1Char('I') && left) || (which == QLatin1Char('C') && !left);
    // Each body part takes two consecutive values, left then right. The last branch stands for
    // "lower" but accepts any other word too, so part names must be spelled exactly.
    int base = part == QLatin1String("face") ? 0 : part == QLatin1String("upper") ? 2 : part == QLatin1String("trunk") ? 4 : 6;
    // The cast relies on BodyRegion being declared in this order: face, upper, trunk, lower, each
    // with left before right. Example: "lower.C" with a left lesion is 6 + 1 = 7. Changing that
    // enum means changing the numbers above.
    out.insert(static_cast<BodyRegion>(base + (onLeft ? 0 : 1)));
  }
  return out;
}

}  // namespace

// Any value other than "left" is labelled as right, "bilateral" included. simulateLesion() makes
// the same comparison for its regions, so the label and the marked side agree for every input.
QString sideLabelOf(const QString& side) {
  return side == QLatin1String("left") ? QStringLiteral("左侧") : QStringLiteral("右侧");
}

QStringList lesionSiteIds() {
  QStringList out;
  // Lists the sites that have a row, in table order. Those described only from the structure list
  // are not included, and a new row appears here without further work.
  for (const Site& s : kSites) out << QString::fromLatin1(s.id);
  return out;
}

// Example: side "left" with "midbrain_crus_cerebri" makes own 左侧 and other 右侧. The oculomotor
// palsy is then worded for the left eye, while the motor column "face.C upper.C lower.C" becomes
// regions 1, 3 and 7, all on the right: a crossed palsy.
LesionSimulationResult simulateLesion(const QString& side, const QString& siteId) {
  const bool left = side == QLatin1String("left");
  const QString own = sideLabelOf(side);
  const QString other = left ? QStringLiteral("右侧") : QStringLiteral("左侧");

  const NeuroStructure* structure = findStructure(siteId);
  // An unknown id falls back to the first structure, so the code below can use the pointer without
  // further checks. This requires the structure list to have at least one entry.
  if (!structure) structure = &structures().front();

  LesionSimulationResult r;
  r.structureName = structure->name;
  r.sideLabel = own;
  for (const Site& s : kSites) {
    // Ids are compared whole and with case. The first matching row returns from inside the loop,
    // so a second row with the same id would never be used, and reaching the end of the loop means
    // that there is no row.
    if (siteId != QLatin1String(s.id)) continue;
    r.affectedPathways = items(s.pathways, own, other);
    r.motorDeficits = items(s.motor, own, other);
    r.sensoryDeficits = items(s.sensory, own, other);
    r.cranialNerveDeficits = items(s.cranial, own, other);
    r.autonomicDeficits = items(s.autonomic, own, other);
    // The regions are given the lesion side as a flag, the texts as labels. Both come from the
    // same comparison at the top, so passing anything else here would mark one side and name the
    // other.
    r.motorRegions = regions(s.motorRegions, left);
    r.painTemperatureRegions = regions(s.painTemperatureRegions, left);
    r.deepSensationRegions = regions(s.deepRegions, left);
    // Wrapped in a list of one because the result type allows several syndromes, which the
    // structure fallback below makes use of.
    r.syndromes = QStringList{QString::fromUtf8(s.syndrome)};
    // Rows must not repeat this heading. Each mechanism line ends with a line break, the last one
    // included, so text appended afterwards starts on a new line.
    QString mech = QStringLiteral("【第一性原理机制】\n");
    for (const QString& line : items(s.mechanism, own, other)) mech += line + QLatin1Char('\n');
    r.mechanism = mech;
    return r;
  }
  // No rule for this site: describe the structure itself.
  r.affectedPathways = QStringList{structure->name};
  // The structure's whole presentation goes in as one motor entry, whatever kind of deficit it
  // describes. The sensory, cranial and autonomic lists and the three region sets are not filled
  // on this path. The side reaches only sideLabel, because structure texts do not pass through
  // fill().
  r.motorDeficits = QStringList{structure->lesionPresentation};
  r.syndromes = structure->relatedConditions;
  // The heading differs from the one used for table rows, so the output shows which path produced
  // it. The presentation is repeated here to let the mechanism text be read alone.
  r.mechanism = QStringLiteral("【解剖定位规律】\n") + structure->functionText + QLatin1Char('\n') + QStringLiteral("损伤后主要临床特征：") +
                structure->lesionPresentation + QLatin1Char('\n');
  return r;
}

}  // namespace hz::neurolab
