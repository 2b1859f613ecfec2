/*
 * Holds the fixed catalog of summary tables and answers queries by walking it. The subject list,
 * the items of one subject and the counted toolbox line are worked out on call, so a new catalog
 * row reaches them without further edits. Items also convert to and from JSON under one set of
 * keys.
 */
#include "materials/core/valuable_pdf_item.h"

namespace hz::materials {

base::Json ValuablePdfItem::toJson() const {
  base::Json j = base::Json::object();
  j["id"] = base::toStd(id);
  j["title"] = base::toStd(title);
  j["subject"] = base::toStd(subject);
  j["fileName"] = base::toStd(fileName);
  j["sizeText"] = base::toStd(sizeText);
  j["description"] = base::toStd(description);
  j["isCloudAvailable"] = isCloudAvailable;
  j["icon"] = base::toStd(icon);
  return j;
}

// Reads the same keys that toJson writes; a key renamed on one side alone would lose that field in
// a round trip.
ValuablePdfItem ValuablePdfItem::fromJson(const base::Json& j) {
  ValuablePdfItem item;
  item.id = base::jsonString(j, "id");
  item.title = base::jsonString(j, "title");
  item.subject = base::jsonString(j, "subject");
  item.fileName = base::jsonString(j, "fileName");
  item.sizeText = base::jsonString(j, "sizeText");
  item.description = base::jsonString(j, "description");
  item.isCloudAvailable = base::jsonBool(j, "isCloudAvailable");
  item.icon = base::jsonString(j, "icon");
  return item;
}

const std::vector<ValuablePdfItem>& valuablePdfCatalog() {
  // The aggregate below is filled by position, so its values must follow the field order of the
  // struct. The literal true is isCloudAvailable, which preparePdfFile requires before it asks for
  // an address.
  auto make = [](const char* id, const char* title, const char* subject, const char* file, const char* size,
                 const char* description, const char* icon) {
    return ValuablePdfItem{QString::fromUtf8(id),   QString::fromUtf8(title), QString::fromUtf8(subject),
                           QString::fromUtf8(file), QString::fromUtf8(size),  QString::fromUtf8(description),
                           true,                    QString::fromUtf8(icon)};
  };
  // Built on the first call and kept until the program ends, so the returned reference and
  // pointers into it stay valid.
  static const std::vector<ValuablePdfItem> catalog = {
      make("zy_zhongyao", "中药大表速记", "中医学", "中药.pdf", "1.3 MB", "四气五味、归经与核心功效主治速记大表", "草"),
      make("zy_fangji", "方剂学核心矩阵", "中医学", "方剂.pdf", "200 KB", "君臣佐使组方配伍与类方鉴别大表", "方"),
      make("zy_xuewei", "十四经穴定位与主治", "中医学", "穴位.pdf", "3.9 MB", "十四经脉常用穴位定位、主治与刺灸法归纳", "穴"),
      make("zy_bianzheng", "八纲与脏腑辨证大表", "中医学", "辩证.pdf", "368 KB", "气血阴阳与六经/卫气营血证候诊断鉴别", "证"),
      make("yl_kangjun", "抗菌药物全景分类大表", "药理学", "抗菌药表格.pdf", "588 KB", "β-内酰胺类、大环内酯类、喹诺酮等机制与抗菌谱", "菌"),
      make("yl_general", "药理大表格整理（无抗生素）", "药理学", "药理大表格整理（无抗生素）.pdf", "933 KB",
           "神经系统、心血管、内分泌各论药物作用机理与不良反应", "药"),
      make("yx_bingbian", "影像学基本病变鉴别", "医学影像学", "影像学基本病变鉴别.pdf", "29.0 MB", "X光、CT、MRI 典型密度/信号病变与征象鉴别", "影"),
      make("yx_jibing", "影像学系统疾病鉴别诊断", "医学影像学", "影像学疾病鉴别.pdf", "795 KB", "胸部、消化、骨骼中枢系统影像学特征速查", "像"),
      make("wsw_xijun", "细菌学总结大表", "医学微生物学", "微生物总结.pdf", "1.3 MB", "球菌/杆菌/厌氧菌形态染色、致病物质与首选治疗", "菌"),
      make("wsw_bingdu", "病毒学总结大表", "医学微生物学", "病毒学总结.pdf", "3.0 MB", "DNA/RNA病毒核心结构、传播途径与典型感染特征", "毒"),
      make("jsc_zongjie", "医学寄生虫总结大表", "医学寄生虫学", "寄生虫总结大表.pdf", "3.8 MB", "原虫、吸虫、绦虫、线虫生活史、致病与病原检查对比", "虫"),
      make("bl_jibing", "病理学疾病鉴别大表", "病理学", "病理学疾病鉴别.pdf", "515 KB", "细胞损伤、肿瘤形态与各大器官系统疾病病理对比", "病"),
      make("js_gelun", "精神病各论总结表", "精神病学", "精神病各论总结表.pdf", "1.8 MB", "精神分裂、心境障碍、神经症临床表现与选药大表", "神"),
      make("hyx_zongjie", "核医学全科总结表", "核医学", "核医学总结表.pdf", "985 KB", "放射性核素显像原理、内照射治疗与核心适应证", "核"),
  };
  return catalog;
}

// The linear contains() check keeps catalog order, which a hash set would not; the four rows of
// 中医学 add one entry.
QStringList valuableSubjects() {
  QStringList out;
  for (const ValuablePdfItem& item : valuablePdfCatalog())
    if (!out.contains(item.subject)) out << item.subject;
  return out;
}

QString valuableToolboxLine() {
  return QStringLiteral("%1 大学科 · %2 份总结大表").arg(valuableSubjects().size()).arg(valuablePdfCatalog().size());
}

// Matches the whole subject string exactly and returns copies; an unknown subject gives an empty
// vector.
std::vector<ValuablePdfItem> valuableItemsOf(const QString& subject) {
  std::vector<ValuablePdfItem> out;
  for (const ValuablePdfItem& item : valuablePdfCatalog())
    if (item.subject == subject) out.push_back(item);
  return out;
}

}  // namespace hz::materials
