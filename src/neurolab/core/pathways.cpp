/*
 * Holds two fixed teaching tables, the neural pathways with their stations and the visual field
 * defects, and turns a cut visual station into the defect it causes. The raw pathway rows are
 * plain C strings that are converted once into the public Qt types; the defect rows are built
 * directly in those types. Both tables are created on first use and then shared read-only, so
 * callers may keep references to them. The two are linked by the visual station ids: a station's
 * id finds its defect row, which describes a left lesion and is mirrored in a copy when the
 * station lies on the right.
 */
#include "neurolab/core/pathways.h"

namespace hz::neurolab {

namespace {

// One station as written in the raw table. It carries no level, because that is derived from its
// position in the row. Six of the seven fields are C strings filled by position, so two swapped
// texts still compile and would only show up as wrong content.
struct Seg {
  const char* id;
  const char* name;
  const char* structureId;
  const char* side;
  bool crossed;
  const char* role;
  const char* description;
};

// One pathway as written in the raw table, with its fields in the same order as NeuroPathway. The
// stations are listed in the order in which the signal passes them, and buildPathways turns that
// order into their levels.
struct Path {
  const char* id;
  const char* name;
  const char* englishName;
  PathwayType type;
  const char* functionText;
  const char* origin;
  const char* termination;
  const char* crossingNote;
  const char* clinical;
  std::vector<Seg> segments;
};

// Ids, names, structures, sides, flags and roles are fixed; functions, origins, terminations,
// crossing notes, clinical notes and descriptions are teaching texts of our own.
const std::vector<Path>& rawPaths() {
  // The station order is data: the first entry becomes level 1. Side and crossed are set
  // separately for each station. In the corticospinal tract, stations 1 to 4 are left and
  // uncrossed, 5 is the crossing, and 6 and 7 are right and crossed. The flag can also fall back
  // to false, as in the visual pathway, where the chiasm's midline is crossed and its lateral part
  // is not. A structure id may repeat inside a pathway (three spinothalamic stations share one),
  // so only the segment id tells stations apart. The visual segment ids must also match the ids in
  // buildDefects.
  static const std::vector<Path> paths = {
      {"corticospinal_tract", "皮质脊髓束 (锥体束)", "Corticospinal Tract (Pyramidal Tract)", PathwayType::motorDescending,
       "传导躯干与四肢的随意运动指令。", "中央前回运动皮层锥体细胞", "脊髓前角运动神经元", "约 80%~90% 纤维在延髓锥体交叉至对侧",
       "锥体交叉以上病变致对侧肢体瘫，交叉以下致同侧肢体瘫；上运动神经元损害表现为痉挛性瘫痪、腱反射亢进与病理征阳性。",
       {
           {"cst_seg_1", "运动皮质起始 (Brodmann 4区)", "precentral_gyrus", "left", false, "上运动神经元 (UMN) 胞体",
            "左侧中央前回锥体细胞发出随意运动指令。"},
           {"cst_seg_2", "内囊后肢前2/3通行", "internal_capsule_posterior_limb", "left", false, "UMN 轴突束",
            "纤维在内囊后肢高度密集，小病灶即可致对侧偏瘫。"},
           {"cst_seg_3", "中脑大脑脚底中间3/5", "midbrain_crus_cerebri", "left", false, "UMN 轴突束",
            "下行纤维占据大脑脚底中间部分，旁有动眼神经根穿出。"},
           {"cst_seg_4", "脑桥基底部纵行纤维", "pons_basis_lateral", "left", false, "UMN 轴突束", "纤维被桥核分隔成小束穿过脑桥基底部。"},
           {"cst_seg_5", "延髓锥体交叉 (Decussation)", "medulla_pyramid_crossing", "crossing", true, "轴突跨中线交叉",
            "大部分纤维在延髓下端跨中线交叉至对侧。"},
           {"cst_seg_6", "脊髓皮质脊髓侧束 (右侧侧索)", "spinal_lateral_corticospinal", "right", true, "已交叉的 UMN 轴突",
            "已交叉的纤维在右侧侧索下行，逐节止于前角。"},
           {"cst_seg_7", "脊髓前角细胞及骨骼肌终端", "spinal_anterior_horn", "right", true, "下运动神经元 (LMN) 胞体与神经根",
            "前角运动神经元发出前根支配右侧骨骼肌。"},
       }},
      {"spinothalamic_tract", "脊髓丘脑束 (痛温觉通路)", "Spinothalamic Tract (Pain & Temperature)", PathwayType::sensoryAscending,
       "传导对侧躯干与四肢的痛觉、温度觉和粗触觉。", "背根神经节假单极神经元", "中央后回躯体感觉皮层", "第二级纤维经前白连合上升 1~2 节段后交叉",
       "脊髓内病变出现对侧病变平面以下 1~2 节段的痛温觉障碍；前白连合病变致双侧节段性分离性感觉障碍。",
       {
           {"stt_seg_1", "外周感受器与背根神经节 (DRG)", "spinal_spinothalamic_tract", "right", false, "第一级神经元 (假单极神经元)",
            "右侧皮肤的痛温觉感受器经背根神经节传入脊髓。"},
           {"stt_seg_2", "脊髓后角固有核中继", "spinal_spinothalamic_tract", "right", false, "第二级神经元胞体", "在后角固有核换元，发出第二级纤维。"},
           {"stt_seg_3", "脊髓前白连合跨中线斜行交叉", "anterior_white_commissure", "crossing", true, "跨越中线的第二级轴突",
            "第二级纤维斜行上升 1~2 节段，经前白连合交叉。"},
           {"stt_seg_4", "对侧 (左侧) 脊髓丘脑侧束上行", "spinal_spinothalamic_tract", "left", true, "已交叉的第二级轴突",
            "交叉后的纤维在左侧侧索前部上行。"},
           {"stt_seg_5", "丘脑腹后外侧核 (VPL) 换元", "thalamus_vpl", "left", true, "第三级神经元胞体", "在左侧丘脑腹后外侧核换元为第三级神经元。"},
           {"stt_seg_6", "内囊后肢投射至顶叶中央后回", "postcentral_gyrus", "left", true, "丘脑皮质投射纤维",
            "经内囊后肢投射至左侧中央后回，感知右侧躯体痛温觉。"},
       }},
      {"dorsal_column_medial_lemniscus", "后索-内侧丘系通路 (深感觉/精细触觉)", "Dorsal Column-Medial Lemniscus (DCML)", PathwayType::sensoryAscending,
       "传导同侧肢体的位置觉、振动觉与精细触觉。", "背根神经节假单极神经元", "中央后回躯体感觉皮层", "在延髓下端经内弓状纤维交叉形成内侧丘系",
       "脊髓内病变致同侧深感觉障碍与感觉性共济失调；延髓交叉以上病变致对侧深感觉障碍。",
       {
           {"dcml_seg_1", "外周感受器与背根神经节", "spinal_dorsal_column", "right", false, "第一级神经元胞体", "右侧肌梭、关节与皮肤感受器经背根神经节传入。"},
           {"dcml_seg_2", "同侧脊髓后索 (薄束) 垂直上升", "spinal_dorsal_column", "right", false, "第一级神经元长轴突",
            "中枢突不换元，在同侧后索直接上升至延髓。"},
           {"dcml_seg_3", "延髓薄束核/楔束核换元", "medulla_lateral_wallenberg", "right", false, "第二级神经元胞体", "在延髓薄束核与楔束核换元。"},
           {"dcml_seg_4", "延髓丘系交叉 (跨中线)", "medulla_pyramid_crossing", "crossing", true, "内弓状纤维跨越中线",
            "第二级纤维以内弓状纤维形式跨中线交叉。"},
           {"dcml_seg_5", "对侧 (左侧) 内侧丘系上行至丘脑", "thalamus_vpl", "left", true, "内侧丘系纤维", "交叉后组成左侧内侧丘系上行至丘脑腹后外侧核。"},
           {"dcml_seg_6", "顶叶中央后回本体感觉皮层", "postcentral_gyrus", "left", true, "丘脑皮质投射纤维", "投射至左侧中央后回，感知右侧肢体位置与振动。"},
       }},
      {"visual_pathway", "视觉传导通路与视辐射", "Visual Pathway & Optic Radiations", PathwayType::visualPathway,
       "传导双眼视网膜的视觉信息至枕叶视皮层。", "视网膜节细胞", "枕叶距状裂初级视皮层", "鼻侧半视网膜纤维在视交叉交叉，颞侧半不交叉",
       "视交叉前病变致单眼视力障碍，视交叉正中病变致双颞侧偏盲，视交叉后病变致对侧同向偏盲或象限盲。",
       {
           {"vis_seg_1", "左侧视神经", "optic_nerve", "left", false, "未交叉节细胞神经纤维", "左眼全部视网膜节细胞纤维组成左侧视神经。"},
           {"vis_seg_2", "视交叉中线交叉", "optic_chiasm", "crossing", true, "鼻侧半视网膜交叉纤维跨中线", "双眼鼻侧半视网膜纤维在视交叉正中交叉。"},
           {"vis_seg_3", "视交叉外侧部", "optic_chiasm", "left", false, "左眼颞侧半视网膜非交叉纤维", "左眼颞侧半纤维沿视交叉外侧不交叉地通过。"},
           {"vis_seg_4", "右侧视束", "optic_tract", "right", true, "已交叉的鼻侧+同侧颞侧视束纤维", "交叉的鼻侧纤维与同侧颞侧纤维汇合组成视束。"},
           {"vis_seg_5", "右侧外侧膝状体 (LGN)", "lateral_geniculate_nucleus", "right", true, "第3级神经元胞体 (视辐射起始)",
            "视束纤维在外侧膝状体换元，发出视辐射。"},
           {"vis_seg_6", "右侧迈尔袢 (颞叶)", "meyer_loop", "right", true, "下部视辐射纤维 (传导上部视野)", "下部视辐射绕侧脑室颞角前行形成迈尔袢。"},
           {"vis_seg_7", "右侧背侧视辐射 (顶叶)", "dorsal_optic_radiation", "right", true, "上部视辐射纤维 (传导下部视野)",
            "上部视辐射经顶叶深部直行至距状裂上唇。"},
           {"vis_seg_8", "右侧枕叶初级视皮层 (V1)", "visual_cortex_v1", "right", true, "皮质初级视神经元", "视辐射终止于距状裂两侧的初级视皮层。"},
       }},
      {"corticonuclear_tract", "皮质核束 (脑神经运动通路)", "Corticonuclear Tract (Corticobulbar)", PathwayType::motorDescending,
       "传导头面部肌肉的随意运动指令至脑干运动核。", "中央前回下部运动皮层", "脑干各脑神经运动核", "多数脑神经运动核受双侧支配，面神经核下半与舌下神经核只受对侧支配",
       "单侧皮质核束病变只出现对侧中枢性面舌瘫 (额纹保留)，双侧病变出现假性延髓麻痹。",
       {
           {"cnt_seg_1", "1. 中央前回下部皮质起始 (面舌运动区)", "precentral_gyrus", "left", false, "上运动神经元 (UMN) 胞体", "左侧中央前回下部发出头面部运动指令。"},
           {"cnt_seg_2", "2. 内囊膝部通行", "internal_capsule_genu", "left", false, "下行 UMN 轴突束", "皮质核束集中经内囊膝部下行。"},
           {"cnt_seg_3", "3. 中脑大脑脚底最内侧通行", "midbrain_crus_cerebri", "left", false, "下行 UMN 轴突束", "纤维在大脑脚底内侧部下行。"},
           {"cnt_seg_4", "4. 脑桥基底部下行", "pons_basis_lateral", "left", false, "下行 UMN 轴突束", "纤维在脑桥基底部继续下行并陆续离开。"},
           {"cnt_seg_5", "5. 核前跨中线交叉 (至对侧面神经核下半)", "cn_7_facial", "crossing", true, "跨越中线的第二级皮质核纤维",
            "在到达各运动核前跨中线交叉，至对侧面神经核下半。"},
           {"cnt_seg_6", "6. 延髓对侧舌下神经核", "cn_12_hypoglossal", "right", true, "下运动神经元 (LMN) 胞体", "交叉纤维止于右侧舌下神经核。"},
           {"cnt_seg_7", "7. 面部下半肌群及舌肌终端", "facial_motor_orbicularis", "right", true, "下运动神经元终末支与神经肌肉接头",
            "右侧面下部表情肌与舌肌执行运动指令。"},
       }},
      {"auditory_pathway", "听觉传导通路 (耳蜗至颞叶听皮质)", "Auditory Pathway (Cochlea to Auditory Cortex)", PathwayType::sensoryAscending,
       "传导双耳的声音信息至颞叶听皮质。", "螺旋神经节双极神经元", "颞横回初级听皮质", "在斜方体部分交叉，双侧上行",
       "因双侧投射，蜗神经核以上的单侧病变听力多无明显下降；单耳聋提示病变在耳蜗、蜗神经或蜗神经核。",
       {
           {"aud_seg_1", "1. 内耳螺旋器与螺旋神经节 (第1级神经元)", "auditory_cochlea_nerve", "right", false, "第1级双极感觉神经元",
            "右耳螺旋器毛细胞把声波转换为神经冲动。"},
           {"aud_seg_2", "2. 蜗神经经内耳门入脑桥延髓沟", "auditory_cochlea_nerve", "right", false, "第1级长轴突", "蜗神经经内耳门入脑，止于蜗神经核。"},
           {"aud_seg_3", "3. 脑桥斜方体交叉与外侧丘系形成", "brainstem_cochlear_nuclei_lateral_lemniscus", "crossing", true, "第2级交叉与非交叉纤维",
            "大部分第二级纤维经斜方体交叉，与同侧纤维组成外侧丘系。"},
           {"aud_seg_4", "4. 中脑下丘核换元中继", "midbrain_tectum_parinaud", "left", true, "中脑听觉反射神经元", "外侧丘系在下丘换元，参与听觉反射。"},
           {"aud_seg_5", "5. 间脑内侧膝状体 (MGN) 换元 (第3级神经元)", "medial_geniculate_nucleus", "left", true, "第3级丘脑听觉中继胞体",
            "经下丘臂至内侧膝状体换元，发出听辐射。"},
           {"aud_seg_6", "6. 颞叶颞横回初级听皮质 (Heschl 回 41, 42区)", "auditory_cortex_heschl", "left", true, "初级听觉感知皮层神经元",
            "听辐射经内囊后肢止于颞横回。"},
       }},
      {"mlf_horizontal_gaze", "水平同向注视通路 (内侧纵束 MLF 联络弧)", "Horizontal Gaze Pathway & Medial Longitudinal Fasciculus", PathwayType::cranialReflex,
       "协调双眼向同一侧的水平同向运动。", "额叶皮质侧视中枢", "双眼外直肌与内直肌", "皮质纤维交叉至对侧 PPRF，MLF 纤维再次交叉至对侧动眼核",
       "PPRF 病变致向同侧凝视麻痹；MLF 病变致核间性眼肌麻痹，两者合并为一个半综合征。",
       {
           {"mlf_seg_1", "1. 左侧额叶皮质侧视中枢 (FEF / Brodmann 8区)", "frontal_eye_field_8", "left", false, "高级注视中枢皮层神经元",
            "左侧额叶侧视中枢发出向右扫视的指令。"},
           {"mlf_seg_2", "2. 皮质脑桥侧视纤维跨中线交叉", "pons_pprf_center", "crossing", true, "交叉下行的皮质中继纤维", "下行纤维跨中线交叉至右侧脑桥。"},
           {"mlf_seg_3", "3. 右侧脑桥侧视中枢 (PPRF)", "pons_pprf_center", "right", true, "脑桥水平侧视整合中间神经元", "右侧 PPRF 整合水平注视指令并驱动右侧展神经核。"},
           {"mlf_seg_4", "4. 右侧展神经核 (CN VI) 与右外直肌", "pons_basis_lateral", "right", true, "同侧下运动神经元 (展神经)", "展神经运动神经元使右眼外展。"},
           {"mlf_seg_5", "5. 内侧纵束 (MLF) 跨中线上行投射", "medial_longitudinal_fasciculus", "crossing", true, "MLF 高速核间联络纤维",
            "展神经核中间神经元的轴突交叉后经内侧纵束上行。"},
           {"mlf_seg_6", "6. 左侧中脑动眼神经内直肌核 (CN III)", "midbrain_crus_cerebri", "left", false, "对侧动眼神经内直肌运动神经元",
            "左侧动眼神经内直肌亚核使左眼内收。"},
           {"mlf_seg_7", "7. 双眼同步向右协同侧视无复视", "cn_3_oculomotor", "right", true, "双侧眼外肌精确同步运动终端",
            "右眼外展与左眼内收同步，双眼共同向右注视。"},
       }},
      {"pupillary_light_reflex", "瞳孔对光反射通路 (顶盖前区-副交感环路)", "Pupillary Light Reflex Arc", PathwayType::cranialReflex,
       "光照一眼时使双眼瞳孔同时缩小。", "视网膜节细胞", "双眼瞳孔括约肌", "顶盖前区经后连合向双侧 E-W 核投射",
       "传入支 (视神经) 病变致患眼直接反射与健眼间接反射消失；传出支 (动眼神经) 病变致患眼直接与间接反射均消失。",
       {
           {"plr_seg_1", "1. 左眼视网膜与视神经 (CN II 传入支)", "optic_nerve", "left", false, "特殊躯体感觉传入神经纤维", "光照左眼，冲动经左侧视神经传入。"},
           {"plr_seg_2", "2. 视束与上丘臂 (侧支脱离视觉通路)", "optic_tract", "left", false, "传入中继纤维 (不经外侧膝状体)",
            "对光反射纤维不进入外侧膝状体，经上丘臂离开视束。"},
           {"plr_seg_3", "3. 中脑顶盖前区换元 (Pretectal Area)", "pretectal_nucleus", "left", false, "反射初级传入中继核", "在顶盖前区换元。"},
           {"plr_seg_4", "4. 后白连合跨中线双侧交叉投射", "pretectal_nucleus", "crossing", true, "双侧交叉联系纤维",
            "顶盖前区纤维一部分经后连合交叉，投射到双侧 E-W 核。"},
           {"plr_seg_5", "5. 双侧动眼神经副核 (Edinger-Westphal 核)", "edinger_westphal_nucleus", "left", false, "副交感节前神经元胞体",
            "双侧 E-W 核发出副交感节前纤维随动眼神经走行。"},
           {"plr_seg_6", "6. 眶内睫状神经节换元与睫状短神经", "cn_3_oculomotor", "left", false, "副交感节后神经元", "在睫状神经节换元，节后纤维经睫状短神经入眼。"},
           {"plr_seg_7", "7. 双眼瞳孔括约肌等度收缩 (双眼皆缩小)", "cn_3_oculomotor", "left", false, "平滑肌效应器收缩反应",
            "双眼瞳孔括约肌同时收缩，形成直接与间接对光反射。"},
       }},
      {"corneal_reflex", "角膜反射通路 (三叉眼支-双侧面神经瞬目反射弧)", "Corneal Reflex Arc (CN V1 to Bilateral CN VII)", PathwayType::cranialReflex,
       "触及一侧角膜时使双眼同时闭合。", "三叉神经节感觉神经元", "双侧眼轮匝肌", "脑干中间神经元向双侧面神经核投射",
       "传入支 (三叉神经) 病变时刺激患侧双眼都不眨；传出支 (面神经) 病变时无论刺激哪侧患侧都不眨。",
       {
           {"cr_seg_1", "1. 左侧角膜受刺激与三叉神经眼支 (CN V1 传入支)", "corneal_afferent_v1", "left", false, "躯体浅感觉传入轴突",
            "棉絮触及左侧角膜，冲动经三叉神经眼支传入。"},
           {"cr_seg_2", "2. 脑桥三叉神经感觉主核及脊束核", "medulla_lateral_wallenberg", "left", false, "脑干感觉第2级神经元胞体", "在三叉神经感觉核换元。"},
           {"cr_seg_3", "3. 脑桥网状结构中间神经元向双侧投射", "pons_basis_lateral", "crossing", true, "中间联络神经元 (同侧与对侧投射)",
            "中间神经元同时投射到同侧与对侧面神经核。"},
           {"cr_seg_4", "4. 双侧脑桥面神经核 (CN VII 传出核团)", "cn_7_facial", "left", false, "下运动神经元胞体", "双侧面神经核同时兴奋。"},
           {"cr_seg_5", "5. 面神经颞支与双侧眼轮匝肌", "facial_motor_orbicularis", "left", false, "周围运动神经纤维与终板", "面神经颞支与颧支到达眼轮匝肌。"},
           {"cr_seg_6", "6. 双眼同时迅速闭合 (直接与间接反射+)", "facial_motor_orbicularis", "left", false, "保护性骨骼肌收缩效应",
            "双眼同时瞬目，形成直接与间接角膜反射。"},
       }},
  };
  return paths;
}

// Copies each raw row into a NeuroPathway in table order. The texts are decoded as UTF-8 because
// the literals hold Chinese characters; a Latin-1 conversion would garble them.
std::vector<NeuroPathway> buildPathways() {
  std::vector<NeuroPathway> out;
  for (const Path& p : rawPaths()) {
    NeuroPathway n;
    n.id = QString::fromUtf8(p.id);
    n.name = QString::fromUtf8(p.name);
    n.englishName = QString::fromUtf8(p.englishName);
    n.type = p.type;
    n.functionText = QString::fromUtf8(p.functionText);
    n.origin = QString::fromUtf8(p.origin);
    n.termination = QString::fromUtf8(p.termination);
    n.crossingNote = QString::fromUtf8(p.crossingNote);
    n.clinicalSignificance = QString::fromUtf8(p.clinical);
    // The counter restarts for each pathway and is raised before use, so levels run from 1 without
    // gaps. For the visual pathway, vis_seg_1 gets level 1 and vis_seg_8 gets level 8. Inserting a
    // station shifts the levels of those behind it.
    int level = 0;
    for (const Seg& s : p.segments)
      n.segments.push_back({QString::fromUtf8(s.id), QString::fromUtf8(s.name), QString::fromUtf8(s.structureId), ++level,
                            QString::fromUtf8(s.side), s.crossed, QString::fromUtf8(s.role), QString::fromUtf8(s.description)});
    out.push_back(std::move(n));
  }
  return out;
}

// Builds a mask from its quadrants in reading order: upper left, upper right, lower left, lower
// right. The braces fill SingleEyeField by position, so this order must stay the same as that of
// the struct's members.
SingleEyeField field(bool ul, bool ur, bool ll, bool lr, bool central = false, bool sparing = false) {
  return {ul, ur, ll, lr, central, sparing};
}

// Builds the defect rows, each filled by position: id, site, name, causes, left eye, right eye,
// mechanism, key point. Two things in them are used by code. The row order is relied on by the
// index table in simulateVisualDefect, and a site that begins with 左侧 marks the row as one that
// visualDefectOfSegment may mirror. The row for the middle of the chiasm lacks that prefix, as its
// defect has no side.
std::vector<VisualFieldDefectResult> buildDefects() {
  const SingleEyeField normal;
  // A fully blind eye also loses the centre of its field, so this mask sets the central flag
  // besides the four quadrants. The default mask above has no flag set, which is what isNormal()
  // tests for.
  const SingleEyeField blind = field(true, true, true, true, true);
  // Halves are named as the viewer sees them, not as nasal or temporal, so the same mask means
  // different things in each eye. The left half is temporal for the left eye and nasal for the
  // right. Bitemporal hemianopia therefore pairs leftHalf for the left eye with rightHalf for the
  // right eye, while a homonymous defect gives both eyes the same mask.
  const SingleEyeField leftHalf = field(true, false, true, false);
  const SingleEyeField rightHalf = field(false, true, false, true);
  // The quadrant masks name the part of the visual field that is lost, not the part of the retina,
  // and the two are upside down to each other. Meyer's loop carries the lower retina, so its row
  // uses the upper quadrant.
  const SingleEyeField upperRight = field(false, true, false, false);
  const SingleEyeField lowerRight = field(false, false, false, true);
  // The same two quadrants as rightHalf plus the sparing flag. The flag is what makes the cortical
  // defect compare unequal to that of the optic tract; without it both rows would carry identical
  // masks.
  const SingleEyeField rightSparing = field(false, true, false, true, false, true);
  // Sites, names and masks are fixed; causes, mechanisms and key points are our own texts.
  return {
      {QStringLiteral("vis_seg_1"), QStringLiteral("左侧视神经 (Optic Nerve)"), QStringLiteral("左眼全盲 (单眼盲 / Monocular Anopia)"),
       QStringLiteral("视神经炎 (多见于多发性硬化)、眶内占位、缺血性视神经病变"), blind, normal,
       QStringLiteral("视神经在视交叉之前只含同侧眼的全部纤维，完全中断后该眼视野全部丧失，对侧眼完全正常。"),
       QStringLiteral("患侧直接对光反射消失而间接反射存在：相对性传入性瞳孔障碍 (RAPD)。")},
      {QStringLiteral("vis_seg_2"), QStringLiteral("视交叉正中 (Optic Chiasm Center)"), QStringLiteral("双颞侧偏盲 (Bitemporal Hemianopia)"),
       QStringLiteral("垂体大腺瘤自下方压迫、颅咽管瘤、视交叉结核瘤或胶质瘤"), leftHalf, rightHalf,
       QStringLiteral("正中交叉的是双眼鼻侧半视网膜纤维，鼻侧视网膜感受颞侧视野，因此双眼颞侧视野同时缺损。"),
       QStringLiteral("患者常诉看不到两侧后视镜、走路撞门框；内分泌与神经外科的经典考点。")},
      {QStringLiteral("vis_seg_3"), QStringLiteral("左侧视交叉外侧 (Left Lateral Chiasm)"), QStringLiteral("左眼鼻侧偏盲 (Left Nasal Hemianopia)"),
       QStringLiteral("迂曲硬化或动脉瘤样扩张的左侧颈内动脉虹吸部自外侧压迫"), rightHalf, normal,
       QStringLiteral("视交叉外侧走行的是左眼颞侧半视网膜的不交叉纤维，颞侧视网膜感受鼻侧视野，故左眼鼻侧视野缺损。"),
       QStringLiteral("少见，但证明了外侧纤维不交叉。")},
      {QStringLiteral("vis_seg_4"), QStringLiteral("左侧视束 (Left Optic Tract)"), QStringLiteral("右侧同向偏盲 (Right Homonymous Hemianopia)"),
       QStringLiteral("脉络膜前动脉闭塞、鞍上肿瘤、基底节区缺血"), rightHalf, rightHalf,
       QStringLiteral("左侧视束含左眼颞侧与右眼鼻侧纤维，二者都感受右侧视野，中断后双眼右侧半视野缺损。"),
       QStringLiteral("无黄斑回避，可出现偏盲性瞳孔反应。")},
      {QStringLiteral("vis_seg_5"), QStringLiteral("左侧外侧膝状体 (Left LGN)"), QStringLiteral("右侧同向偏盲 (Right Homonymous LGN Defect)"),
       QStringLiteral("脉络膜后动脉分支梗死、丘脑后部出血"), rightHalf, rightHalf,
       QStringLiteral("外侧膝状体是视束纤维的换元站，接受对侧半视野的全部信息，损害后出现对侧同向偏盲。"),
       QStringLiteral("常合并丘脑性感觉障碍或丘脑痛。")},
      {QStringLiteral("vis_seg_6"), QStringLiteral("左侧迈尔袢 (Left Meyer Loop - 颞叶)"),
       QStringLiteral("右侧同向上 1/4 象限盲 (Right Superior Quadrantanopia / \"Pie in the sky\")"),
       QStringLiteral("颞叶癫痫术后、左侧颞叶胶质瘤、大脑中动脉下干分支梗死"), upperRight, upperRight,
       QStringLiteral("迈尔袢是绕侧脑室颞角前行的下部视辐射，来自视网膜下半，代表上部视野，受损出现对侧同向上象限盲。"),
       QStringLiteral("速记口诀：颞叶 = 上象限 = \"Pie in the sky\"。")},
      {QStringLiteral("vis_seg_7"), QStringLiteral("左侧背侧视辐射 (Left Dorsal Radiation - 顶叶)"),
       QStringLiteral("右侧同向下 1/4 象限盲 (Right Inferior Quadrantanopia / \"Pie on the floor\")"),
       QStringLiteral("左侧顶叶梗死、顶叶深部星形细胞瘤"), lowerRight, lowerRight,
       QStringLiteral("背侧视辐射经顶叶直行，来自视网膜上半，代表下部视野，受损出现对侧同向下象限盲。"),
       QStringLiteral("速记口诀：顶叶 = 下象限 = \"Pie on the floor\"。")},
      {QStringLiteral("vis_seg_8"), QStringLiteral("左侧枕叶初级视皮层 V1 (Brodmann 17区)"), QStringLiteral("右侧同向偏盲伴黄斑回避 (Macular Sparing)"),
       QStringLiteral("左侧大脑后动脉皮质支闭塞"), rightSparing, rightSparing,
       QStringLiteral("枕叶视皮层接受对侧半视野；枕极的黄斑代表区同时由大脑中动脉分支供血，大脑后动脉梗死时中心 5° 至 10° 视野得以保留。"),
       QStringLiteral("黄斑回避是区分视束梗死与枕叶皮层卒中的标志。")},
  };
}

}  // namespace

// The table is built on the first call, and C++ guarantees that this happens once even if several
// threads arrive together. It lives until the program ends, so references to its pathways and
// segments stay valid.
const std::vector<NeuroPathway>& pathways() {
  static const std::vector<NeuroPathway> table = buildPathways();
  return table;
}

// A crossing station has no side of its own and counts as left, which is the side the defect table
// describes. Any other text that is not exactly "right" gives left as well.
QString lesionSideOfSegment(const PathwaySegment& segment) {
  return segment.side == QLatin1String("right") ? QStringLiteral("right") : QStringLiteral("left");
}

// Built once on the first call, like the pathway table. Functions below return references into it
// or index it by row, so it must stay constant and must not be empty.
const std::vector<VisualFieldDefectResult>& visualDefects() {
  static const std::vector<VisualFieldDefectResult> table = buildDefects();
  return table;
}

// Tries ever looser matches: the exact segment id, then a piece of a site text, then a structure
// id, and finally the first row as a fallback. The result refers to the shared table and describes
// the lesion as stored, without regard to the station's side; visualDefectOfSegment adds that
// step.
const VisualFieldDefectResult& simulateVisualDefect(const QString& segmentId) {
  const auto& table = visualDefects();
  // Exact ids are checked over the whole table first, so that an earlier row whose site text
  // happens to contain the argument can't win over the row that really has that id.
  for (const auto& d : table)
    if (d.id == segmentId) return d;
  // Accepts a fragment of a site text in either language, with case respected. "Meyer" finds
  // vis_seg_6. When several sites contain the fragment the first row wins: "Optic" gives the optic
  // nerve, although the chiasm and the tract contain it too.
  for (const auto& d : table)
    if (d.id == segmentId || d.site.contains(segmentId)) return d;
  // Maps structure ids to zero-based rows of the defect table, so reordering or inserting defect
  // rows means updating these numbers. Row 2, the lateral chiasm, is absent because it shares the
  // structure id optic_chiasm with the midline station, and that id leads to row 1. The lateral
  // defect is reached through its segment id vis_seg_3.
  static const std::pair<const char*, int> kByStructure[] = {{"optic_nerve", 0}, {"optic_chiasm", 1}, {"optic_tract", 3},
                                                             {"lateral_geniculate_nucleus", 4}, {"meyer_loop", 5},
                                                             {"dorsal_optic_radiation", 6}, {"visual_cortex_v1", 7}};
  for (const auto& [id, row] : kByStructure)
    if (segmentId == QLatin1String(id)) return table[row];
  // An unknown id ends here without any error, with the row for the left optic nerve. A caller
  // that needs to know whether the id was a visual one has to check that beforehand.
  return table.front();
}

namespace {

// Exchanges left and right within one eye's mask and keeps upper and lower as they are. The values
// are read from f, not from the copy m, since m is overwritten step by step. The central and
// macular flags lie on the midline and pass through with the copy.
SingleEyeField mirroredField(const SingleEyeField& f) {
  SingleEyeField m = f;
  m.upperLeftBlind = f.upperRightBlind;
  m.upperRightBlind = f.upperLeftBlind;
  m.lowerLeftBlind = f.lowerRightBlind;
  m.lowerRightBlind = f.lowerLeftBlind;
  return m;
}

// 左 and 右, Left and Right, exchanged.
QString otherSide(QString text) {
  // The comparison is case-sensitive, so only the capitalised English words are exchanged. A table
  // text with a lower-case "left" or "right" would keep its old side after mirroring.
  static const std::pair<QString, QString> kPairs[] = {{QStringLiteral("左"), QStringLiteral("右")},
                                                       {QStringLiteral("Left"), QStringLiteral("Right")}};
  for (const auto& [a, b] : kPairs) {
    // A swap by replacement needs a placeholder. Changing 左 to 右 directly would make the new
    // characters look like the old ones, and the next step would turn them all back to 左. With the
    // mark, 左眼与右眼 becomes ␁眼与右眼, then ␁眼与左眼, then 右眼与左眼. The texts must not contain the control
    // character \x01 themselves.
    const QString mark = QStringLiteral("\x01");
    text.replace(a, mark).replace(b, a).replace(mark, b);
  }
  return text;
}

}  // namespace

// Works on a copy, so mirroring leaves the shared table alone. Example: vis_seg_6 lies on the
// right, its row describes the left Meyer loop with the upper right quadrant lost in both eyes,
// and the result is the right Meyer loop with the upper left quadrant lost in both eyes.
VisualFieldDefectResult visualDefectOfSegment(const PathwaySegment& segment) {
  VisualFieldDefectResult d = simulateVisualDefect(segment.id);
  // Both conditions must hold before anything is mirrored. The station must lie on the right,
  // which leaves vis_seg_1 and vis_seg_3 unchanged, and the crossing vis_seg_2 too because it
  // counts as left. The row must also describe a left-sided site; a midline row has no counterpart
  // on the other side.
  if (lesionSideOfSegment(segment) != QLatin1String("right") || !d.site.startsWith(QStringLiteral("左侧"))) return d;
  // Seen from the front, the right side's field is the left side's turned over: the left
  // eye's field becomes the right eye's, left and right exchanged.
  const SingleEyeField leftEye = mirroredField(d.rightEye);
  // The left eye's new mask was taken from the right eye before this line overwrites it. Assigning
  // both in place would build the second mask from one that was already mirrored, and the original
  // right eye's field would be lost.
  d.rightEye = mirroredField(d.leftEye);
  d.leftEye = leftEye;
  // Every text that may name a side has to change together with the masks, or the description
  // would contradict the drawing. The id is left out on purpose of the lookup: it still names the
  // station that was cut.
  for (QString* text : {&d.site, &d.defectName, &d.causes, &d.mechanism, &d.keyPoint}) *text = otherSide(*text);
  return d;
}

}  // namespace hz::neurolab
