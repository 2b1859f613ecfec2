#include "materials/samples/study_material_texts.h"

#include <map>

namespace hz::materials::samples {

namespace {

using Rows = std::vector<QStringList>;

SampleSheet table(QStringList headers, Rows rows) { return SampleSheet{std::move(headers), std::move(rows), true}; }

SampleSheet points(QStringList lines) {
  Rows rows;
  for (QString& l : lines) rows.push_back({std::move(l)});
  return SampleSheet{{}, std::move(rows), false};
}

const std::map<QString, SampleSheet>& tables() {
  static const std::map<QString, SampleSheet> sheets = {
      {QStringLiteral("zy_zhongyao"),
       table({QStringLiteral("药名"), QStringLiteral("性味"), QStringLiteral("归经"), QStringLiteral("功效要点")},
             {{QStringLiteral("麻黄"), QStringLiteral("辛、微苦，温"), QStringLiteral("肺、膀胱"), QStringLiteral("发汗解表，宣肺平喘，利水消肿")},
              {QStringLiteral("桂枝"), QStringLiteral("辛、甘，温"), QStringLiteral("心、肺、膀胱"), QStringLiteral("发汗解肌，温通经脉，助阳化气")},
              {QStringLiteral("黄连"), QStringLiteral("苦，寒"), QStringLiteral("心、脾、胃、肝、胆、大肠"), QStringLiteral("清热燥湿，泻火解毒")},
              {QStringLiteral("人参"), QStringLiteral("甘、微苦，微温"), QStringLiteral("脾、肺、心、肾"), QStringLiteral("大补元气，补脾益肺，生津养血，安神益智")},
              {QStringLiteral("大黄"), QStringLiteral("苦，寒"), QStringLiteral("脾、胃、大肠、肝、心包"), QStringLiteral("泻下攻积，清热泻火，凉血解毒，逐瘀通经")}})},
      {QStringLiteral("zy_fangji"),
       table({QStringLiteral("方名"), QStringLiteral("组成"), QStringLiteral("功用"), QStringLiteral("主治")},
             {{QStringLiteral("麻黄汤"), QStringLiteral("麻黄、桂枝、杏仁、甘草"), QStringLiteral("发汗解表，宣肺平喘"), QStringLiteral("外感风寒表实证")},
              {QStringLiteral("桂枝汤"), QStringLiteral("桂枝、芍药、生姜、大枣、甘草"), QStringLiteral("解肌发表，调和营卫"), QStringLiteral("外感风寒表虚证")},
              {QStringLiteral("四君子汤"), QStringLiteral("人参、白术、茯苓、甘草"), QStringLiteral("益气健脾"), QStringLiteral("脾胃气虚证")},
              {QStringLiteral("六味地黄丸"), QStringLiteral("熟地黄、山萸肉、山药、泽泻、牡丹皮、茯苓"), QStringLiteral("滋补肝肾"), QStringLiteral("肝肾阴虚证")}})},
      {QStringLiteral("zy_xuewei"),
       table({QStringLiteral("穴位"), QStringLiteral("经脉"), QStringLiteral("定位"), QStringLiteral("主治要点")},
             {{QStringLiteral("合谷"), QStringLiteral("手阳明大肠经"), QStringLiteral("手背第1、2掌骨间，约平第2掌骨桡侧中点"), QStringLiteral("头面五官病症、发热、疼痛")},
              {QStringLiteral("足三里"), QStringLiteral("足阳明胃经"), QStringLiteral("犊鼻下3寸，胫骨前嵴外一横指"), QStringLiteral("胃肠病症、虚劳、下肢痿痹")},
              {QStringLiteral("内关"), QStringLiteral("手厥阴心包经"), QStringLiteral("腕掌侧远端横纹上2寸，两筋之间"), QStringLiteral("心痛、心悸、胃痛、呕吐")},
              {QStringLiteral("三阴交"), QStringLiteral("足太阴脾经"), QStringLiteral("内踝尖上3寸，胫骨内侧缘后际"), QStringLiteral("妇科病症、脾胃虚弱、失眠")},
              {QStringLiteral("百会"), QStringLiteral("督脉"), QStringLiteral("前发际正中直上5寸"), QStringLiteral("头痛、眩晕、中风、脱肛")}})},
      {QStringLiteral("zy_bianzheng"),
       table({QStringLiteral("证型"), QStringLiteral("辨证要点"), QStringLiteral("舌脉")},
             {{QStringLiteral("表证"), QStringLiteral("恶寒发热，头身疼痛，起病急、病程短"), QStringLiteral("苔薄白，脉浮")},
              {QStringLiteral("里证"), QStringLiteral("无表证，以脏腑症状为主"), QStringLiteral("舌象多变，脉沉")},
              {QStringLiteral("寒证"), QStringLiteral("恶寒喜暖，口淡不渴，小便清长"), QStringLiteral("舌淡苔白，脉迟或紧")},
              {QStringLiteral("热证"), QStringLiteral("发热喜凉，口渴，小便短黄"), QStringLiteral("舌红苔黄，脉数")},
              {QStringLiteral("心血虚证"), QStringLiteral("心悸，失眠多梦，面色淡白"), QStringLiteral("舌淡，脉细弱")},
              {QStringLiteral("肝郁气滞证"), QStringLiteral("情志抑郁，胁肋胀痛，善太息"), QStringLiteral("苔薄白，脉弦")}})},
      {QStringLiteral("yl_kangjun"),
       table({QStringLiteral("类别"), QStringLiteral("代表药"), QStringLiteral("作用机制"), QStringLiteral("要点")},
             {{QStringLiteral("β-内酰胺类"), QStringLiteral("青霉素、头孢菌素"), QStringLiteral("与青霉素结合蛋白结合，抑制细胞壁合成"), QStringLiteral("繁殖期杀菌；警惕过敏反应")},
              {QStringLiteral("大环内酯类"), QStringLiteral("红霉素、阿奇霉素"), QStringLiteral("结合细菌核糖体50S亚基，抑制蛋白质合成"), QStringLiteral("支原体、衣原体感染常用")},
              {QStringLiteral("氨基糖苷类"), QStringLiteral("庆大霉素、阿米卡星"), QStringLiteral("结合30S亚基，干扰蛋白质合成"), QStringLiteral("耳毒性、肾毒性")},
              {QStringLiteral("喹诺酮类"), QStringLiteral("左氧氟沙星"), QStringLiteral("抑制DNA回旋酶和拓扑异构酶IV"), QStringLiteral("儿童、孕妇一般不用")},
              {QStringLiteral("四环素类"), QStringLiteral("多西环素"), QStringLiteral("结合30S亚基，抑制蛋白质合成"), QStringLiteral("可致牙齿黄染；立克次体感染")}})},
      {QStringLiteral("yl_general"),
       table({QStringLiteral("药物"), QStringLiteral("类别"), QStringLiteral("作用机制"), QStringLiteral("主要不良反应")},
             {{QStringLiteral("阿托品"), QStringLiteral("M受体阻断药"), QStringLiteral("竞争性阻断M胆碱受体"), QStringLiteral("口干、心动过速、尿潴留")},
              {QStringLiteral("普萘洛尔"), QStringLiteral("β受体阻断药"), QStringLiteral("阻断β1、β2受体"), QStringLiteral("心动过缓，可诱发哮喘")},
              {QStringLiteral("卡托普利"), QStringLiteral("ACE抑制药"), QStringLiteral("抑制血管紧张素转化酶"), QStringLiteral("干咳、血管神经性水肿")},
              {QStringLiteral("呋塞米"), QStringLiteral("袢利尿药"), QStringLiteral("抑制髓袢升支粗段Na-K-2Cl同向转运"), QStringLiteral("低钾血症、耳毒性")},
              {QStringLiteral("二甲双胍"), QStringLiteral("双胍类降糖药"), QStringLiteral("减少肝糖输出，增加外周组织摄取葡萄糖"), QStringLiteral("胃肠道反应，乳酸酸中毒罕见")}})},
      {QStringLiteral("yx_bingbian"),
       table({QStringLiteral("基本病变"), QStringLiteral("X线/CT表现"), QStringLiteral("鉴别要点")},
             {{QStringLiteral("肺实变"), QStringLiteral("片状高密度影，可见支气管气像"), QStringLiteral("肺泡内气体被液体或细胞替代，体积不缩小")},
              {QStringLiteral("肺不张"), QStringLiteral("体积缩小的致密影，邻近结构向患侧移位"), QStringLiteral("与实变相比，关键看体积")},
              {QStringLiteral("空洞"), QStringLiteral("病灶内含气透亮区，洞壁厚薄不一"), QStringLiteral("见于结核、肺脓肿、肿瘤等")},
              {QStringLiteral("钙化"), QStringLiteral("极高密度，CT值常在100 HU以上"), QStringLiteral("多为陈旧性病灶")},
              {QStringLiteral("胸腔积液"), QStringLiteral("立位片低位均匀致密影，上缘呈外高内低弧形"), QStringLiteral("少量积液先见肋膈角变钝")}})},
      {QStringLiteral("yx_jibing"),
       table({QStringLiteral("疾病"), QStringLiteral("首选检查"), QStringLiteral("典型征象")},
             {{QStringLiteral("大叶性肺炎"), QStringLiteral("胸部X线，必要时CT"), QStringLiteral("按肺叶分布的实变影，支气管气像")},
              {QStringLiteral("气胸"), QStringLiteral("胸部X线"), QStringLiteral("无肺纹理的透亮区，可见脏层胸膜线")},
              {QStringLiteral("肠梗阻"), QStringLiteral("腹部立位平片或CT"), QStringLiteral("肠袢扩张，多个气液平面")},
              {QStringLiteral("急性脑出血"), QStringLiteral("头颅CT"), QStringLiteral("脑实质内高密度灶")},
              {QStringLiteral("长骨骨折"), QStringLiteral("X线平片"), QStringLiteral("骨皮质连续性中断，可见骨折线")}})},
      {QStringLiteral("wsw_xijun"),
       table({QStringLiteral("细菌"), QStringLiteral("形态与染色"), QStringLiteral("主要疾病"), QStringLiteral("治疗要点")},
             {{QStringLiteral("金黄色葡萄球菌"), QStringLiteral("革兰阳性球菌，葡萄串状排列"), QStringLiteral("化脓性感染、食物中毒"), QStringLiteral("依药敏选药，耐甲氧西林株用万古霉素")},
              {QStringLiteral("A群链球菌"), QStringLiteral("革兰阳性球菌，链状排列"), QStringLiteral("咽炎、猩红热，可继发风湿热"), QStringLiteral("青霉素")},
              {QStringLiteral("脑膜炎奈瑟菌"), QStringLiteral("革兰阴性双球菌"), QStringLiteral("流行性脑脊髓膜炎"), QStringLiteral("青霉素或第三代头孢菌素")},
              {QStringLiteral("大肠埃希菌"), QStringLiteral("革兰阴性杆菌"), QStringLiteral("尿路感染、肠道感染"), QStringLiteral("依药敏选药")},
              {QStringLiteral("结核分枝杆菌"), QStringLiteral("抗酸染色阳性细长杆菌"), QStringLiteral("结核病"), QStringLiteral("早期、联合、适量、规律、全程")}})},
      {QStringLiteral("wsw_bingdu"),
       table({QStringLiteral("病毒"), QStringLiteral("核酸"), QStringLiteral("传播途径"), QStringLiteral("典型感染")},
             {{QStringLiteral("乙型肝炎病毒"), QStringLiteral("DNA"), QStringLiteral("血液、母婴、性接触"), QStringLiteral("乙型肝炎")},
              {QStringLiteral("人类免疫缺陷病毒"), QStringLiteral("RNA（逆转录病毒）"), QStringLiteral("血液、母婴、性接触"), QStringLiteral("艾滋病")},
              {QStringLiteral("流感病毒"), QStringLiteral("RNA"), QStringLiteral("呼吸道飞沫"), QStringLiteral("流行性感冒")},
              {QStringLiteral("单纯疱疹病毒"), QStringLiteral("DNA"), QStringLiteral("密切接触"), QStringLiteral("口唇疱疹、生殖器疱疹")},
              {QStringLiteral("狂犬病毒"), QStringLiteral("RNA"), QStringLiteral("患病动物咬伤、抓伤"), QStringLiteral("狂犬病")}})},
      {QStringLiteral("jsc_zongjie"),
       table({QStringLiteral("寄生虫"), QStringLiteral("类别"), QStringLiteral("感染途径"), QStringLiteral("致病要点")},
             {{QStringLiteral("疟原虫"), QStringLiteral("原虫"), QStringLiteral("按蚊叮咬"), QStringLiteral("周期性寒战、高热、出汗，贫血")},
              {QStringLiteral("溶组织内阿米巴"), QStringLiteral("原虫"), QStringLiteral("经口食入成熟包囊"), QStringLiteral("阿米巴痢疾、阿米巴肝脓肿")},
              {QStringLiteral("日本血吸虫"), QStringLiteral("吸虫"), QStringLiteral("接触疫水，尾蚴经皮肤侵入"), QStringLiteral("虫卵肉芽肿，肝脾肿大、肝纤维化")},
              {QStringLiteral("猪带绦虫"), QStringLiteral("绦虫"), QStringLiteral("食入含囊尾蚴的猪肉，或误食虫卵"), QStringLiteral("肠绦虫病；虫卵致囊尾蚴病")},
              {QStringLiteral("似蚓蛔线虫"), QStringLiteral("线虫"), QStringLiteral("经口食入感染期虫卵"), QStringLiteral("肠蛔虫症，可致胆道蛔虫症")}})},
      {QStringLiteral("bl_jibing"),
       table({QStringLiteral("病变"), QStringLiteral("本质"), QStringLiteral("形态要点")},
             {{QStringLiteral("萎缩"), QStringLiteral("已发育正常的器官、组织体积缩小"), QStringLiteral("实质细胞体积缩小或数目减少")},
              {QStringLiteral("化生"), QStringLiteral("一种分化成熟的组织被另一种取代"), QStringLiteral("如支气管黏膜的鳞状上皮化生")},
              {QStringLiteral("凝固性坏死"), QStringLiteral("蛋白质变性凝固"), QStringLiteral("坏死区细胞轮廓可保留一段时间")},
              {QStringLiteral("良性肿瘤"), QStringLiteral("分化好，膨胀性生长"), QStringLiteral("异型性小，常有包膜，不转移")},
              {QStringLiteral("恶性肿瘤"), QStringLiteral("分化差，浸润性生长"), QStringLiteral("异型性大，可复发和转移")}})},
      {QStringLiteral("js_gelun"),
       table({QStringLiteral("疾病"), QStringLiteral("核心表现"), QStringLiteral("治疗要点")},
             {{QStringLiteral("精神分裂症"), QStringLiteral("幻觉、妄想、思维紊乱，阴性症状"), QStringLiteral("抗精神病药物，配合康复训练")},
              {QStringLiteral("抑郁障碍"), QStringLiteral("持续情绪低落、兴趣减退、精力下降"), QStringLiteral("抗抑郁药物与心理治疗")},
              {QStringLiteral("双相障碍"), QStringLiteral("躁狂或轻躁狂发作与抑郁发作交替"), QStringLiteral("以心境稳定剂为基础")},
              {QStringLiteral("广泛性焦虑障碍"), QStringLiteral("持续过度担忧，紧张不安，自主神经症状"), QStringLiteral("心理治疗与抗焦虑药物")},
              {QStringLiteral("强迫障碍"), QStringLiteral("反复出现的强迫观念和强迫行为"), QStringLiteral("SSRI类药物，认知行为治疗")}})},
      {QStringLiteral("hyx_zongjie"),
       table({QStringLiteral("检查或治疗"), QStringLiteral("常用放射性药物"), QStringLiteral("主要用途")},
             {{QStringLiteral("全身骨显像"), QStringLiteral("99mTc-MDP"), QStringLiteral("骨转移瘤筛查")},
              {QStringLiteral("甲状腺显像"), QStringLiteral("99mTc高锝酸盐或131I"), QStringLiteral("甲状腺结节功能评价")},
              {QStringLiteral("心肌灌注显像"), QStringLiteral("99mTc-MIBI"), QStringLiteral("心肌缺血评估")},
              {QStringLiteral("PET肿瘤显像"), QStringLiteral("18F-FDG"), QStringLiteral("肿瘤葡萄糖代谢显像")},
              {QStringLiteral("131I治疗"), QStringLiteral("131I"), QStringLiteral("甲状腺功能亢进症、分化型甲状腺癌")}})},
  };
  return sheets;
}

// Keyed by collection and relative path.
const std::map<QString, SampleSheet>& notes() {
  static const std::map<QString, SampleSheet> sheets = {
      {QStringLiteral("featured/内科学/心血管大表格.pdf"),
       table({QStringLiteral("疾病"), QStringLiteral("诊断要点"), QStringLiteral("处理要点")},
             {{QStringLiteral("高血压"), QStringLiteral("非同日3次诊室血压≥140/90 mmHg"), QStringLiteral("生活方式干预，按危险分层选用降压药")},
              {QStringLiteral("稳定型心绞痛"), QStringLiteral("发作性胸骨后压迫感，休息或含服硝酸甘油可缓解"), QStringLiteral("抗血小板、硝酸酯类、β受体阻断药")},
              {QStringLiteral("心力衰竭"), QStringLiteral("呼吸困难、乏力、液体潴留"), QStringLiteral("利尿，改善预后的药物逐步加量")},
              {QStringLiteral("心房颤动"), QStringLiteral("心律绝对不齐，脉搏短绌"), QStringLiteral("控制心室率或节律，评估抗凝")}})},
      {QStringLiteral("featured/内科学/呼吸系统笔记.pdf"),
       points({QStringLiteral("慢性阻塞性肺疾病：持续气流受限，吸入支气管扩张剂后FEV1/FVC<0.70。"),
               QStringLiteral("支气管哮喘：可逆性气流受限，反复发作的喘息、气急、胸闷或咳嗽。"),
               QStringLiteral("社区获得性肺炎：发热、咳嗽咳痰，胸部影像出现新的浸润影。"),
               QStringLiteral("肺血栓栓塞症：突发呼吸困难、胸痛；结合D-二聚体与CT肺动脉造影。")})},
      {QStringLiteral("featured/外科学/无菌术与围手术期.pdf"),
       points({QStringLiteral("灭菌：杀灭一切活的微生物（包括芽孢），如高压蒸汽灭菌。"),
               QStringLiteral("消毒：杀灭病原微生物，不一定能杀灭芽孢。"),
               QStringLiteral("术前准备：全面评估，按要求禁食禁饮，需要时预防性使用抗菌药物。"),
               QStringLiteral("术后观察：生命体征、切口与引流情况，鼓励早期活动。")})},
      {QStringLiteral("handwritten/生理学/细胞的基本功能.pdf"),
       points({QStringLiteral("物质跨膜转运：单纯扩散、易化扩散、主动转运、入胞与出胞。"),
               QStringLiteral("静息电位主要由K+外流形成。"),
               QStringLiteral("动作电位上升支主要由Na+快速内流形成。"),
               QStringLiteral("骨骼肌兴奋-收缩耦联的关键离子是Ca2+。")})},
      {QStringLiteral("handwritten/生理学/血液循环要点.pdf"),
       points({QStringLiteral("心输出量 = 每搏输出量 × 心率。"),
               QStringLiteral("动脉血压受每搏输出量、心率、外周阻力、大动脉弹性和循环血量影响。"),
               QStringLiteral("心动周期中，等容收缩期房室瓣与动脉瓣均关闭。"),
               QStringLiteral("微循环是血液与组织进行物质交换的场所。")})},
      {QStringLiteral("handwritten/生物化学/糖代谢通路.pdf"),
       points({QStringLiteral("糖酵解：在胞质进行，1分子葡萄糖净生成2分子ATP。"),
               QStringLiteral("三羧酸循环：在线粒体进行，是糖、脂、蛋白质氧化的共同通路。"),
               QStringLiteral("糖异生：由非糖物质生成葡萄糖，主要在肝脏。"),
               QStringLiteral("磷酸戊糖途径：生成NADPH和磷酸核糖。")})},
      {QStringLiteral("handwritten/诊断学/问诊与体格检查.pdf"),
       points({QStringLiteral("问诊内容：一般项目、主诉、现病史、既往史、个人史、婚育史、家族史。"),
               QStringLiteral("主诉：患者感受最主要的症状或体征及其持续时间。"),
               QStringLiteral("体格检查基本方法：视诊、触诊、叩诊、听诊、嗅诊。"),
               QStringLiteral("生命体征：体温、脉搏、呼吸、血压。")})},
  };
  return sheets;
}

}  // namespace

std::optional<SampleSheet> summaryTableSheet(const QString& id) {
  const auto it = tables().find(id);
  if (it == tables().end()) return std::nullopt;
  return it->second;
}

std::optional<SampleSheet> noteSheet(const QString& collection, const QString& relPath) {
  const auto it = notes().find(collection + QLatin1Char('/') + relPath);
  if (it == notes().end()) return std::nullopt;
  return it->second;
}

}  // namespace hz::materials::samples
