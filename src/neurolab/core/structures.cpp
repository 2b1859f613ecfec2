/*
 * Holds the built-in table of nervous system structures and turns it into the Qt records that the
 * rest of the program reads. The rows are plain C string constants; the first call of structures()
 * converts them all in one pass, and later calls return the same vector. findStructure() searches
 * that vector by id and hands out a pointer into it, so both functions share one table that is not
 * changed after it is built. Row order carries meaning, because callers walk the table from the
 * front and may take the first row of a subsystem as its default.
 */
#include "neurolab/core/structures.h"

namespace hz::neurolab {

namespace {

using S = NeuroSubsystem;

// One row as written: lists are '|'-separated, a null crossing note means none.
struct Row {
  // Key that findStructure() compares and that callers store, for example in the list of favourite
  // structures. No two rows share an id; with a duplicate, only the earlier row could be found.
  const char* id;
  // The explorer shortens this text at the first space followed by an opening parenthesis, so
  // "中央前回 (Primary Motor Cortex)" appears on its chip as "中央前回". Keep the short form in front of
  // that mark.
  const char* name;
  const char* englishName;
  // Decides which category lists the row. Rows of one subsystem need not be adjacent: optic_chiasm
  // belongs to the cerebrum but directly follows optic_nerve, a cranial nerve row. Code that wants
  // one group therefore has to filter the whole table.
  S subsystem;
  // Fifth in a row here, although iconName is the last member of NeuroStructure. The rows are
  // filled by position and most fields have the same pointer type, so two swapped texts would
  // still compile and merely end up in the wrong place.
  const char* icon;
  const char* functionText;
  const char* location;
  // Cut at each '|' by split(), so a text must not use that character for anything else.
  // "随意运动启动与精密调控|皮质脊髓束与皮质核束起始细胞胞体所在地" becomes two entries; the meyer_loop text has no separator
  // and becomes one.
  const char* coreFunctions;
  // Write nullptr, not "", for a structure without a note. An empty literal is a non-null pointer,
  // so build() would store a present but empty note and the explorer would add a box with no text
  // in it.
  const char* crossingNote;
  // Copied whole into lesionPresentation. It is not split, so a '|' in it would be shown as
  // written.
  const char* lesion;
  // Split like coreFunctions. An empty literal would not give an empty list but a list with one
  // empty entry, which a test with isEmpty() does not catch.
  const char* related;
};

// Teaching texts written for this table from standard neuroanatomy; ids, names, regions and
// icons are fixed.
const Row kRows[] = {
    {"precentral_gyrus", "中央前回 (Primary Motor Cortex)", "Precentral Gyrus (Brodmann 4区)", S::cerebrum, "directions_run",
     "初级运动皮层，含巨大锥体细胞 (Betz 细胞)，身体各部在此呈倒置的“运动小人”排列，发出随意运动指令。",
     "额叶后部，中央沟前方", "随意运动启动与精密调控|皮质脊髓束与皮质核束起始细胞胞体所在地",
     "自发出的轴突下行在延髓锥体交叉处发生交叉 (对侧支配)",
     "局灶病变致对侧单肢瘫 (上运动神经元性痉挛性瘫痪)。下外侧病变致对侧中枢性面舌瘫。内侧顶部病变致对侧下肢瘫。",
     "大脑中动脉皮质支梗死|大脑前动脉梗死单肢瘫"},
    {"postcentral_gyrus", "中央后回 (Primary Somatosensory Cortex)", "Postcentral Gyrus (Brodmann 3, 1, 2区)", S::cerebrum, "touch_app",
     "初级躯体感觉皮层，接受丘脑腹后核投射，按倒置的“感觉小人”排列，完成对侧躯体感觉的精细定位与辨别。",
     "顶叶前部，中央沟后方", "对侧躯体浅深感觉的定位与辨别|两点辨别觉、实体觉等皮层复合感觉",
     "所接受的感觉纤维已在脊髓或延髓交叉 (对侧投射)",
     "对侧单肢或偏身皮层性感觉障碍，以实体觉、两点辨别觉、图形觉等复合感觉受损为主，痛温觉相对保留。",
     "大脑中动脉皮质支梗死|顶叶肿瘤"},
    {"internal_capsule_posterior_limb", "内囊后肢 (Internal Capsule Posterior Limb)", "Posterior Limb of Internal Capsule", S::cerebrum, "alt_route",
     "投射纤维最密集的瓶颈：皮质脊髓束、丘脑上辐射与视辐射均由此通过，小病灶即可造成广泛对侧功能障碍。",
     "豆状核与丘脑之间", "皮质脊髓束下行通道|丘脑皮质感觉投射|视辐射与听辐射通行",
     "所含纤维尚未交叉 (皮质脊髓束) 或来自已交叉的丘脑中继 (感觉)",
     "对侧偏瘫、对侧偏身感觉障碍与对侧同向偏盲 (三偏征)，伴对侧中枢性面舌瘫。",
     "豆纹动脉腔隙性梗死|高血压性基底节区出血"},
    {"broca_area", "Broca 运动性语言区", "Broca Motor Speech Area (Brodmann 44, 45区)", S::cerebrum, "record_voice_over",
     "优势半球额下回后部的语言运动中枢，负责把语言构思编排为发音动作程序。",
     "优势半球额下回后部", "口语表达的运动编程|语法组织",
     nullptr,
     "运动性失语：言语不流利、电报式语言，复述差而理解相对保留，常伴对侧轻度面舌瘫。",
     "大脑中动脉上干闭塞"},
    {"wernicke_area", "Wernicke 感觉性语言区", "Wernicke Sensory Speech Area (Brodmann 22区)", S::cerebrum, "hearing",
     "优势半球颞上回后部的语言感觉中枢，负责听懂语言并为言语提供语义。",
     "优势半球颞上回后部", "口语理解|言语的语义组织",
     nullptr,
     "感觉性失语：听不懂别人和自己的话，言语流利但空洞、错语多，患者常无自知。",
     "大脑中动脉下干闭塞"},
    {"thalamus_vpl", "丘脑腹后外侧核 (VPL Nucleus of Thalamus)", "Ventral Posterolateral Nucleus (VPL)", S::cerebrum, "hub",
     "躯体感觉的第三级中继核：接受内侧丘系与脊髓丘脑束，经丘脑皮质纤维投射到中央后回。",
     "间脑丘脑腹后部外侧", "躯干四肢深浅感觉中继|感觉信息整合与门控",
     "接受已在脊髓与延髓交叉过来的对侧感觉纤维",
     "对侧偏身各种感觉减退或消失，可继发丘脑痛与感觉过度，伴感觉性共济失调。",
     "丘脑膝状体动脉梗死|丘脑出血"},
    {"midbrain_crus_cerebri", "中脑大脑脚底 (Crus Cerebri)", "Midbrain Crus Cerebri", S::brainstem, "swap_calls",
     "中脑腹侧的下行纤维通道，中间 3/5 为皮质脊髓束与皮质核束，动眼神经根在其内侧穿出。",
     "中脑腹侧，脚间窝两旁", "锥体束下行通道|动眼神经根穿出部位",
     "锥体束在此尚未交叉，动眼神经根为同侧",
     "同侧动眼神经麻痹伴对侧偏瘫与对侧中枢性面舌瘫 (Weber 综合征)。",
     "大脑后动脉穿支梗死|小脑幕切迹疝"},
    {"pons_basis_lateral", "脑桥基底腹外侧 (Pons Ventrolateral Basis)", "Ventrolateral Basilar Pons", S::brainstem, "align_horizontal_left",
     "脑桥基底部含纵行锥体束与桥核，腹外侧有展神经根与面神经根纤维穿行。",
     "脑桥腹侧基底部外侧", "锥体束下行|展神经与面神经根纤维穿出",
     "锥体束尚未交叉，脑神经根为同侧",
     "同侧周围性面瘫与展神经麻痹，伴对侧中枢性偏瘫 (Millard-Gubler 综合征)。",
     "基底动脉短旋支闭塞"},
    {"medulla_lateral_wallenberg", "延髓背外侧 (Lateral Medulla)", "Dorsolateral Medulla (Wallenberg Area)", S::brainstem, "crisis_alert",
     "延髓背外侧聚集三叉神经脊束核、脊髓丘脑束、疑核、前庭核、下行交感纤维与小脑下脚。",
     "延髓上段背外侧", "面部与躯体痛温觉传导|吞咽发音 (疑核)|平衡与交感下行",
     nullptr,
     "同侧面部与对侧躯体痛温觉障碍 (交叉性感觉障碍)，同侧软腭瘫、Horner 征与共济失调，伴眩晕。",
     "小脑后下动脉闭塞|椎动脉夹层"},
    {"medulla_pyramid_crossing", "延髓锥体及锥体交叉 (Pyramidal Decussation)", "Medullary Pyramid & Decussation", S::brainstem, "shuffle",
     "延髓腹侧锥体内为皮质脊髓束，其下端约 80%~90% 的纤维交叉至对侧形成皮质脊髓侧束。",
     "延髓下端腹侧正中", "锥体束交叉|内侧丘系交叉邻近部位",
     "锥体束约 80%~90% 在此交叉至对侧",
     "锥体交叉处病变可致交叉性瘫 (同侧上肢与对侧下肢瘫) 等特殊类型。",
     "延髓内侧梗死|枕骨大孔区肿瘤"},
    {"spinal_anterior_horn", "脊髓前角 (Anterior Gray Horn)", "Anterior Horn of Spinal Cord", S::spinalCord, "electric_bolt",
     "前角 α 与 γ 运动神经元是下运动神经元，其轴突组成前根支配同节段骨骼肌。",
     "脊髓灰质前部", "节段性骨骼肌运动|维持肌张力与反射弧传出",
     nullptr,
     "节段性迟缓性瘫痪，肌萎缩与肌束颤动，腱反射消失，无感觉障碍。",
     "脊髓灰质炎|进行性脊肌萎缩症"},
    {"spinal_lateral_corticospinal", "皮质脊髓侧束 (Lateral Corticospinal Tract)", "Lateral Corticospinal Tract", S::spinalCord, "trending_down",
     "在延髓已交叉的锥体束纤维在脊髓侧索后部下行，逐节止于同侧前角运动神经元。",
     "脊髓侧索后部", "同侧肢体随意运动下行|抑制脊髓反射",
     "已在延髓锥体交叉，脊髓内同侧下行",
     "病变平面以下同侧上运动神经元性痉挛性瘫痪，腱反射亢进，Babinski 征阳性。",
     "脊髓半切损伤|肌萎缩侧索硬化"},
    {"spinal_spinothalamic_tract", "脊髓丘脑侧束 (Lateral Spinothalamic Tract)", "Lateral Spinothalamic Tract", S::spinalCord, "thermostat",
     "传导对侧躯干四肢痛温觉的上行纤维束，第二级纤维在脊髓内交叉后上行至丘脑。",
     "脊髓侧索前部", "对侧痛觉与温度觉上行|粗触觉传导 (前束)",
     "经前白连合上升 1~2 节段后交叉至对侧",
     "病变平面以下 1~2 节段对侧痛温觉减退或消失，触觉与深感觉保留。",
     "脊髓半切损伤|脊髓前动脉综合征"},
    {"spinal_dorsal_column", "脊髓后索 (薄束与楔束 / Dorsal Column)", "Posterior Funiculus (Gracilis & Cuneatus)", S::spinalCord, "stairs",
     "薄束与楔束传导同侧深感觉与精细触觉，在脊髓内不交叉，直达延髓薄束核与楔束核。",
     "脊髓后正中沟两侧", "位置觉与振动觉|精细触觉与两点辨别",
     "脊髓内不交叉，至延髓内侧丘系交叉后才到对侧",
     "病变平面以下同侧深感觉障碍，感觉性共济失调，Romberg 征阳性。",
     "脊髓亚急性联合变性|脊髓痨"},
    {"anterior_white_commissure", "脊髓前白连合 (Anterior White Commissure)", "Anterior White Commissure of Spinal Cord", S::spinalCord, "safety_divider",
     "中央管前方的白质连合，脊髓丘脑束第二级纤维在此斜行跨越中线。",
     "脊髓中央管腹侧", "痛温觉纤维跨中线交叉",
     "痛温觉第二级纤维在此交叉",
     "双侧对称的节段性痛温觉缺失而触觉与深感觉保留 (分离性感觉障碍)。",
     "脊髓空洞症|髓内肿瘤"},
    {"cn_3_oculomotor", "动眼神经 (CN III)", "Oculomotor Nerve (CN III)", S::cranialNerves, "visibility",
     "支配上睑提肌、上直肌、内直肌、下直肌与下斜肌，并携带缩瞳与调节的副交感纤维。",
     "中脑脚间窝出脑，经海绵窦与眶上裂入眶", "眼球上、下、内转与睁眼|瞳孔收缩与调节",
     nullptr,
     "同侧上睑下垂、眼球外下斜位、瞳孔散大与对光反射消失。",
     "后交通动脉瘤|糖尿病性动眼神经麻痹|小脑幕切迹疝"},
    {"cn_7_facial", "面神经 (CN VII)", "Facial Nerve (CN VII)", S::cranialNerves, "sentiment_very_dissatisfied",
     "支配全部面部表情肌，并传导舌前 2/3 味觉与泪腺、下颌下腺分泌。",
     "脑桥小脑角出脑，经内耳门、面神经管出茎乳孔", "面部表情肌运动|舌前味觉与腺体分泌",
     "面神经核上半受双侧皮质支配，下半只受对侧皮质支配",
     "周围性面瘫：同侧额纹消失、闭眼不全、鼻唇沟变浅、口角歪向健侧。",
     "Bell 麻痹|Ramsay Hunt 综合征"},
    {"cn_12_hypoglossal", "舌下神经 (CN XII)", "Hypoglossal Nerve (CN XII)", S::cranialNerves, "record_voice_over",
     "支配同侧舌内外肌，使舌前伸与灵活运动。",
     "延髓前外侧沟出脑，经舌下神经管出颅", "舌肌运动|协助构音与吞咽",
     "舌下神经核主要受对侧皮质核束支配",
     "核下性损害致伸舌偏向患侧伴舌肌萎缩与纤颤；核上性损害致伸舌偏向对侧而无萎缩。",
     "延髓内侧梗死|颅底肿瘤"},
    {"optic_nerve", "视神经 (CN II)", "Optic Nerve (CN II)", S::cranialNerves, "visibility",
     "由视网膜节细胞轴突组成，传导一侧眼的全部视觉信息及对光反射传入冲动。",
     "眼球后极至视交叉，经视神经管入颅", "单眼视觉传入|瞳孔对光反射传入支",
     nullptr,
     "同侧眼视力下降或全盲，直接对光反射消失、间接反射存在，相对性传入性瞳孔障碍阳性。",
     "视神经炎|缺血性视神经病变"},
    {"optic_chiasm", "视交叉 (Optic Chiasm)", "Optic Chiasm", S::cerebrum, "alt_route",
     "两眼鼻侧半视网膜纤维在此交叉，颞侧半纤维不交叉，使每侧视束都含对侧视野信息。",
     "蝶鞍上方，垂体前上方", "鼻侧视网膜纤维交叉|双眼视野的半侧重组",
     "鼻侧半视网膜纤维交叉，颞侧半不交叉",
     "正中受压致双颞侧偏盲；外侧受压致同侧眼鼻侧偏盲。",
     "垂体腺瘤|颅咽管瘤"},
    {"optic_tract", "视束 (Optic Tract)", "Optic Tract", S::cerebrum, "visibility",
     "由同侧颞侧与对侧鼻侧视网膜纤维组成，传导对侧半视野，并分出纤维至顶盖前区。",
     "视交叉后方绕大脑脚至外侧膝状体", "传导对侧半视野|分出对光反射传入纤维",
     "含已在视交叉交叉过来的对侧鼻侧纤维",
     "对侧同向偏盲，无黄斑回避，可有偏盲性瞳孔反应。",
     "脉络膜前动脉闭塞|鞍上肿瘤"},
    {"lateral_geniculate_nucleus", "外侧膝状体 (LGN)", "Lateral Geniculate Nucleus", S::cerebrum, "hub",
     "视觉通路的丘脑中继核，接受视束纤维并发出视辐射至枕叶视皮层。",
     "丘脑后下部外侧", "视觉信息中继|视辐射起始",
     "接受已部分交叉的视束纤维",
     "对侧同向偏盲，常合并丘脑性感觉障碍。",
     "脉络膜后动脉梗死|丘脑后部出血"},
    {"meyer_loop", "迈尔袢 (Meyer Loop / 颞叶视辐射)", "Meyer Loop (Temporal Optic Radiations)", S::cerebrum, "pie_chart",
     "下部视辐射纤维向前绕过侧脑室颞角形成的袢，传导对侧上部视野。",
     "颞叶深部白质，侧脑室颞角外上方", "传导对侧同向上 1/4 视野",
     "所含纤维代表对侧视野 (经视交叉重组)",
     "对侧同向上 1/4 象限盲 (Pie in the sky)。",
     "颞叶癫痫术后|颞叶肿瘤"},
    {"dorsal_optic_radiation", "背侧视辐射 (顶叶视辐射)", "Dorsal Optic Radiations (Parietal Pathway)", S::cerebrum, "pie_chart_outline",
     "上部视辐射纤维经顶叶深部直行至距状裂上唇，传导对侧下部视野。",
     "顶叶深部白质", "传导对侧同向下 1/4 视野",
     "所含纤维代表对侧视野 (经视交叉重组)",
     "对侧同向下 1/4 象限盲 (Pie on the floor)。",
     "顶叶梗死|顶叶星形细胞瘤"},
    {"visual_cortex_v1", "枕叶初级视皮层 (V1 / Brodmann 17区)", "Primary Visual Cortex (Striate Cortex / V1)", S::cerebrum, "visibility",
     "位于距状裂两侧的初级视皮层，接受视辐射，对侧视野在此按视网膜拓扑排列，黄斑区代表面积最大。",
     "枕叶内侧距状裂上下唇", "对侧半视野的初级视觉感知|黄斑中心视觉",
     "所接受的视野信息来自对侧半视野",
     "对侧同向偏盲伴黄斑回避；双侧病损可致皮质盲。",
     "大脑后动脉梗死|枕叶出血"},
    {"internal_capsule_genu", "内囊膝部 (Internal Capsule Genu)", "Genu of Internal Capsule", S::cerebrum, "face",
     "内囊前后肢交界处，皮质核束由此下行至脑干运动核。",
     "内囊前肢与后肢之间的转折处", "皮质核束下行通道",
     "皮质核束尚未交叉，面神经核下半与舌下神经核受对侧支配",
     "对侧中枢性面舌瘫 (额纹保留)，可伴构音障碍，肢体肌力正常。",
     "内囊膝部腔隙性梗死"},
    {"medulla_medial_dejerine", "延髓前内侧部 (Medial Medulla / Dejerine Area)", "Medial Medullary Region (Dejerine Area)", S::brainstem, "record_voice_over",
     "延髓腹内侧含锥体、内侧丘系与舌下神经根纤维，由椎动脉或脊髓前动脉分支供血。",
     "延髓上段腹内侧", "锥体束下行|内侧丘系上行|舌下神经根穿出",
     "锥体束尚未交叉，内侧丘系已交叉",
     "同侧舌下神经周围性瘫，对侧偏瘫与对侧深感觉障碍。",
     "椎动脉旁正中支闭塞"},
    {"pons_basis_medial_foville", "脑桥腹内侧部 (Medial Basilar Pons / Foville Area)", "Paramedian Basilar Pons (Foville Area)", S::brainstem, "pan_tool_alt",
     "脑桥下部旁正中区，含锥体束、展神经核附近的脑桥侧视中枢及面神经膝纤维。",
     "脑桥下部旁正中腹内侧", "锥体束下行|水平侧视整合|面神经与展神经核区",
     "锥体束尚未交叉，脑神经核为同侧",
     "同侧面瘫与展神经麻痹、双眼向病灶对侧凝视，伴对侧偏瘫。",
     "基底动脉旁正中支闭塞"},
    {"pons_basis_bilateral_locked_in", "双侧脑桥基底部 (Bilateral Basilar Pons)", "Bilateral Ventral Pons", S::brainstem, "lock",
     "双侧脑桥腹侧含全部下行皮质脊髓束与皮质核束，背侧网状结构保持意识。",
     "脑桥腹侧双侧", "全部下行运动通路",
     nullptr,
     "四肢瘫、不能言语吞咽，仅保留垂直眼动与眨眼，意识清楚 (闭锁综合征)。",
     "基底动脉主干血栓形成|脑桥中央髓鞘溶解"},
    {"midbrain_tegmentum_benedikt", "中脑被盖部 (Midbrain Tegmentum / Benedikt Area)", "Midbrain Tegmentum (Benedikt Area)", S::brainstem, "flare",
     "中脑被盖含红核、内侧丘系与穿行的动眼神经根纤维，参与运动协调与感觉上行。",
     "中脑大脑脚背侧，导水管腹侧", "红核运动调节|内侧丘系上行|动眼神经根穿行",
     nullptr,
     "同侧动眼神经麻痹，对侧不自主运动与震颤，对侧深感觉障碍。",
     "大脑后动脉脚间支闭塞"},
    {"midbrain_tectum_parinaud", "中脑顶盖上丘区 (Midbrain Tectum / Superior Colliculus)", "Tectum & Superior Colliculi (Parinaud Area)", S::brainstem, "vertical_align_top",
     "中脑背侧的四叠体：上丘与顶盖前区参与垂直注视与对光反射，下丘为听觉中继。",
     "中脑导水管背侧", "垂直同向注视|对光反射中继|听觉中继 (下丘)",
     nullptr,
     "双眼上视麻痹，光-近反射分离，眼睑退缩与辐辏-退缩性眼震。",
     "松果体区肿瘤|梗阻性脑积水"},
    {"pons_tegmentum_one_and_a_half", "脑桥背侧被盖区 (Dorsal Pontine Tegmentum)", "Dorsal Pontine Tegmentum (MLF & PPRF)", S::brainstem, "remove_red_eye",
     "脑桥背侧被盖含脑桥侧视中枢 (PPRF)、展神经核与内侧纵束，整合双眼水平同向运动。",
     "脑桥背侧，第四脑室底", "水平同向注视整合|双眼共轭联动",
     nullptr,
     "同侧水平凝视麻痹加同侧核间性眼肌麻痹 (一个半综合征)，辐辏保留。",
     "多发性硬化|脑桥梗死"},
    {"gerstmann_angular_gyrus", "优势半球顶叶角回 (Dominant Angular Gyrus / Brodmann 39区)", "Dominant Angular Gyrus (Brodmann 39)", S::cerebrum, "calculate",
     "优势半球顶下小叶的联合皮层，整合视觉、听觉与躯体感觉，参与阅读、书写与计算。",
     "优势半球顶下小叶，颞上沟末端", "阅读书写与计算|身体图式与左右辨别",
     nullptr,
     "手指失认、左右失定向、失写与失算 (Gerstmann 综合征)。",
     "大脑中动脉角回支梗死"},
    {"spinal_cervical_enlargement", "脊髓颈膨大 (Cervical Enlargement C5~T2)", "Cervical Enlargement (C5-T2 Segments)", S::spinalCord, "accessible_forward",
     "C5 至 T2 节段前角细胞增多，发出臂丛支配上肢，并有下行至下肢的长束通过。",
     "颈髓下段至上胸髓", "上肢运动神经元所在|下行长束通道",
     nullptr,
     "横贯损害致上肢迟缓性瘫、下肢痉挛性瘫，损害平面以下感觉缺失与括约肌障碍。",
     "颈椎病脊髓压迫|急性脊髓炎"},
    {"spinal_thoracic_transverse", "脊髓胸髓段横贯 (Thoracic Transverse Cord / T4)", "Thoracic Spinal Cord (T4 Level)", S::spinalCord, "vertical_split",
     "胸髓含下行至下肢的锥体束与上行的感觉束，T4 节段对应乳头平面。",
     "胸椎管内，T4 节段", "下肢运动与感觉长束通行|胸段节段性支配",
     nullptr,
     "双下肢痉挛性截瘫，T4 平面以下全部感觉缺失，伴膀胱直肠功能障碍。",
     "急性横贯性脊髓炎|胸椎转移瘤"},
    {"spinal_subacute_combined_degeneration", "脊髓后索及侧索 (SCD / Posterior & Lateral Columns)", "Posterior and Lateral Columns (SCD Area)", S::spinalCord, "merge_type",
     "维生素 B12 缺乏时最易受累的脊髓后索与侧索，分别传导深感觉与下行运动。",
     "脊髓后索与侧索，胸髓为主", "深感觉上行|下行运动控制",
     nullptr,
     "双下肢深感觉障碍与感觉性共济失调，伴痉挛性截瘫与周围神经病。",
     "维生素 B12 缺乏|恶性贫血"},
    {"anterior_spinal_artery", "脊髓前动脉区 (Anterior Spinal Artery Territory / Beck Area)", "Anterior Spinal Artery Territory (Beck Area)", S::spinalCord, "water_drop",
     "脊髓前动脉供应脊髓腹侧 2/3，包括前角、侧索锥体束与脊髓丘脑束，后索由脊髓后动脉供血。",
     "脊髓腹侧 2/3", "前角与侧索供血区",
     nullptr,
     "突发截瘫、病变平面以下痛温觉丧失而深感觉保留，伴尿潴留。",
     "主动脉手术后脊髓缺血|脊髓前动脉血栓形成"},
    {"neuromuscular_junction_mg", "神经-肌肉接头 (Neuromuscular Junction)", "Neuromuscular Junction (NMJ / AChR)", S::peripheralNerves, "battery_alert",
     "运动神经末梢释放乙酰胆碱，与突触后膜乙酰胆碱受体结合触发肌纤维收缩。",
     "运动终板", "神经冲动向肌肉的化学传递",
     nullptr,
     "病态疲劳的骨骼肌无力，晨轻暮重，眼睑下垂与复视多见，休息或胆碱酯酶抑制剂后好转。",
     "重症肌无力|Lambert-Eaton 综合征"},
    {"peripheral_roots_gbs", "多发性脊神经根与周围神经 (Spinal Roots & Peripheral Nerves)", "Spinal Nerve Roots & Peripheral Nerves (GBS Area)", S::peripheralNerves, "settings_input_composite",
     "脊神经前后根与周围神经干传导运动、感觉与自主神经冲动，是下运动神经元的最终通路。",
     "椎间孔内外至肢体末梢", "运动与感觉的周围传导|自主神经周围支",
     nullptr,
     "四肢对称性迟缓性瘫痪，腱反射消失，末梢型感觉障碍，可累及脑神经与呼吸肌。",
     "吉兰-巴雷综合征|慢性炎症性脱髓鞘性多发性神经病"},
    {"auditory_cochlea_nerve", "耳蜗螺旋器与蜗神经 (Corti Organ & Cochlear Nerve)", "Organ of Corti & Cochlear Nerve (CN VIII)", S::cranialNerves, "hearing",
     "螺旋器毛细胞把声波转为神经冲动，经螺旋神经节与蜗神经传入脑干蜗神经核。",
     "内耳耳蜗至内耳门", "声音感受与换能|听觉第一级传入",
     nullptr,
     "同侧感音神经性耳聋与耳鸣。",
     "听神经瘤|突发性耳聋"},
    {"brainstem_cochlear_nuclei_lateral_lemniscus", "蜗神经核与脑干外侧丘系 (Cochlear Nuclei & Lateral Lemniscus)", "Cochlear Nuclei & Lateral Lemniscus", S::brainstem, "graphic_eq",
     "蜗神经核发出的第二级纤维大部分经斜方体交叉，与同侧纤维共同组成外侧丘系上行。",
     "脑桥延髓交界背外侧至脑桥被盖", "听觉第二级中继|双侧听觉投射形成",
     "在斜方体部分交叉，双侧上行",
     "单侧外侧丘系损害因双侧投射仅致轻度听力减退，声源定位变差。",
     "脑干梗死|多发性硬化"},
    {"medial_geniculate_nucleus", "内侧膝状体 (Medial Geniculate Nucleus / MGN)", "Medial Geniculate Nucleus of Thalamus", S::cerebrum, "hub",
     "听觉通路的丘脑中继核，接受下丘臂纤维并发出听辐射至颞横回。",
     "丘脑后下部，外侧膝状体内侧", "听觉信息中继|听辐射起始",
     nullptr,
     "单侧病损因双侧听觉投射听力多无明显下降，可有声源定位障碍。",
     "丘脑后部梗死"},
    {"auditory_cortex_heschl", "初级听皮质 (颞横回 / Heschl Gyrus / 41, 42区)", "Primary Auditory Cortex (Heschl Gyrus)", S::cerebrum, "volume_up",
     "颞横回的初级听皮质接受双侧听辐射，按频率拓扑排列感知声音。",
     "颞上回背面，外侧沟深部", "声音感知|频率分析",
     nullptr,
     "单侧病损听力基本正常；双侧病损致皮质聋。",
     "双侧颞叶梗死"},
    {"frontal_eye_field_8", "额叶皮质侧视中枢 (FEF / Brodmann 8区)", "Frontal Eye Field (Brodmann 8)", S::cerebrum, "looks",
     "额中回后部的皮质侧视中枢，发出纤维交叉至对侧脑桥侧视中枢，驱动双眼向对侧扫视。",
     "额中回后部", "随意性水平扫视",
     nullptr,
     "急性破坏性病变致双眼向病灶侧凝视 (看向病灶)；刺激性病变致双眼向对侧凝视。",
     "大脑中动脉梗死|额叶癫痫"},
    {"pons_pprf_center", "脑桥侧视中枢 (PPRF / 旁正中桥脑网状结构)", "Paramedian Pontine Reticular Formation (PPRF)", S::brainstem, "compare_arrows",
     "脑桥旁正中网状结构，接受对侧额叶侧视中枢的指令，驱动同侧展神经核完成水平同向注视。",
     "脑桥被盖旁正中，展神经核附近", "水平同向注视整合",
     nullptr,
     "双眼不能向病灶侧水平注视 (凝视麻痹)，双眼偏向病灶对侧。",
     "脑桥梗死|脑桥出血"},
    {"medial_longitudinal_fasciculus", "内侧纵束 (Medial Longitudinal Fasciculus / MLF)", "Medial Longitudinal Fasciculus (MLF)", S::brainstem, "cable",
     "联系一侧展神经核中间神经元与对侧动眼神经内直肌亚核的纤维束，使双眼水平运动同步。",
     "脑干背侧中线两旁", "双眼水平共轭联动|前庭眼反射联系",
     "自展神经核发出后立即交叉至对侧上行",
     "核间性眼肌麻痹：向健侧注视时患侧眼不能内收，对侧眼外展伴眼震，辐辏正常。",
     "多发性硬化|脑干腔隙性梗死"},
    {"pretectal_nucleus", "中脑顶盖前区 (Pretectal Nucleus)", "Pretectal Nucleus (Pupillary Light Reflex)", S::brainstem, "brightness_medium",
     "接受视束分出的对光反射传入纤维，向双侧动眼神经副核投射，是对光反射的中枢中继。",
     "中脑上丘前方", "瞳孔对光反射中继|双侧投射形成间接反射",
     nullptr,
     "双侧对光反射消失而调节反射保留 (光-近反射分离)。",
     "神经梅毒|松果体区肿瘤"},
    {"edinger_westphal_nucleus", "动眼神经副核 (Edinger-Westphal 核 / E-W 核)", "Edinger-Westphal Nucleus (Parasympathetic)", S::brainstem, "adjust",
     "动眼神经的副交感核，发出节前纤维随动眼神经至睫状神经节，支配瞳孔括约肌与睫状肌。",
     "中脑动眼神经核背内侧", "瞳孔收缩|晶状体调节",
     nullptr,
     "同侧瞳孔散大，直接与间接对光反射及调节反射均消失。",
     "中脑病变|动眼神经受压"},
    {"corneal_afferent_v1", "角膜感觉感受器与三叉神经眼支 (Corneal V1 Afferent)", "Corneal Sensory Receptor & CN V1", S::cranialNerves, "touch_app",
     "角膜的游离神经末梢经三叉神经眼支传入，是角膜反射的传入支。",
     "角膜至眶上裂、三叉神经节", "角膜感觉|角膜反射传入",
     nullptr,
     "刺激患侧角膜时双眼均不眨 (直接与间接角膜反射均消失)，刺激健侧时双眼均眨。",
     "三叉神经带状疱疹|桥小脑角肿瘤"},
    {"facial_motor_orbicularis", "面神经与眼轮匝肌效应器 (Facial Nerve & Orbicularis Oculi)", "Facial Nerve (CN VII) & Orbicularis Oculi", S::cranialNerves, "visibility_off",
     "面神经颞支与颧支支配眼轮匝肌，是角膜反射与瞬目的传出支。",
     "茎乳孔以远至眼轮匝肌", "闭眼与瞬目|角膜反射传出",
     nullptr,
     "刺激任一侧角膜时患侧均不眨而健侧眨眼，同侧闭眼无力。",
     "Bell 麻痹|腮腺肿瘤"},
};

// Cuts a '|'-separated constant into its parts, in order and without trimming, so blanks beside a
// separator would stay in the entries. Empty parts are kept: "a||b" gives three entries, the
// middle one empty, and "" gives one empty entry. The result therefore has at least one element
// for every input.
QStringList split(const char* text) { return QString::fromUtf8(text).split(QLatin1Char('|')); }

// Converts each row into one NeuroStructure and keeps the order of kRows, which becomes the
// display order. It runs once, as the initializer of the static table in structures(). The texts
// are decoded as UTF-8, so the string literals must reach the program in that encoding or the
// Chinese text comes out garbled.
std::vector<NeuroStructure> build() {
  std::vector<NeuroStructure> out;
  // The final size is known, so one allocation is enough and the records are not moved again while
  // the vector fills.
  out.reserve(std::size(kRows));
  for (const Row& r : kRows) {
    // A new record for each row, so crossingNote starts out empty every time and cannot carry over
    // from the row before.
    NeuroStructure s;
    s.id = QString::fromUtf8(r.id);
    s.name = QString::fromUtf8(r.name);
    s.englishName = QString::fromUtf8(r.englishName);
    // Rows store the enum value itself, so no text has to be parsed and a misspelt subsystem fails
    // to compile.
    s.subsystem = r.subsystem;
    s.functionText = QString::fromUtf8(r.functionText);
    s.location = QString::fromUtf8(r.location);
    s.coreFunctions = split(r.coreFunctions);
    // The test is what keeps "no note" apart from "empty note". Without it, QString::fromUtf8
    // would turn the null pointer into an empty string and the optional would still count as set.
    // For broca_area the pointer is null, so its crossingNote stays nullopt.
    if (r.crossingNote) s.crossingNote = QString::fromUtf8(r.crossingNote);
    s.lesionPresentation = QString::fromUtf8(r.lesion);
    s.relatedConditions = split(r.related);
    s.iconName = QString::fromUtf8(r.icon);
    // Moved, since the record is not used again in this pass; its strings and lists change owner
    // instead of being copied.
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

// Maps each value to a fixed text that includes the enum's name, so S::cerebrum gives
// "NeuroSubsystem.cerebrum". The texts are written out separately from the enumerators, so
// renaming an enumerator leaves the text as it was, and a new enumerator needs a case of its own
// here.
QString subsystemText(NeuroSubsystem s) {
  switch (s) {
    case S::cerebrum: return QStringLiteral("NeuroSubsystem.cerebrum");
    case S::brainstem: return QStringLiteral("NeuroSubsystem.brainstem");
    case S::spinalCord: return QStringLiteral("NeuroSubsystem.spinalCord");
    case S::cranialNerves: return QStringLiteral("NeuroSubsystem.cranialNerves");
    case S::peripheralNerves: return QStringLiteral("NeuroSubsystem.peripheralNerves");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. With no
  // default label in the switch, a compiler that checks enum switches can warn when a new
  // subsystem has no case.
  return {};
}

// Short Chinese label for the row of category chips. The explorer asks for it once per entry of
// its region list, which covers the first four subsystems.
QString subsystemChipLabel(NeuroSubsystem s) {
  switch (s) {
    case S::cerebrum: return QStringLiteral("大脑与内囊");
    case S::brainstem: return QStringLiteral("脑干各截面");
    case S::spinalCord: return QStringLiteral("脊髓横断面");
    case S::cranialNerves: return QStringLiteral("十二对颅神经");
    // Listed with its own case so that the empty label is a deliberate result and not the fallback
    // below. Code that makes a chip for every subsystem would have to skip this one, or it would
    // get a blank chip.
    case S::peripheralNerves: return {};
  }
  // Gives the same empty string as the peripheral nerves, so a caller cannot tell an invalid value
  // from a subsystem without a chip.
  return {};
}

// Returns the shared table by const reference. As the vector is not modified after it is built,
// pointers and references to its elements stay valid between calls, and findStructure() and the
// explorer rely on this when they return the address of an element.
const std::vector<NeuroStructure>& structures() {
  // A function-local static is built at the first call, not at program start, so other static
  // objects may use the table without depending on initialization order. The language also
  // guarantees that concurrent first calls run build() only once.
  static const std::vector<NeuroStructure> table = build();
  return table;
}

// Compares ids from the front of the table and returns the address of the first match. The
// comparison is exact and case-sensitive, so "Optic_nerve" does not find "optic_nerve". The table
// is small enough for a linear scan, and the caller must not delete the result because the table
// owns it.
const NeuroStructure* findStructure(const QString& id) {
  // The loop variable has to be a reference. With a copy, the address returned would be that of a
  // local object that is gone after the return.
  for (const NeuroStructure& s : structures())
    if (s.id == id) return &s;
  // An unknown id ends here, and so does an empty one, since no row has an empty id. Callers have
  // to check for null before they use the result.
  return nullptr;
}

}  // namespace hz::neurolab
