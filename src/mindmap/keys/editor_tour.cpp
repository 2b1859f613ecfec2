/*
 * Builds the ordered steps of the editor tour as plain data. Small helpers turn literals into step
 * records, and the public function asks the caller for the current key names and writes them into
 * two of the descriptions. Nothing is kept between calls, so the texts show the keys as they were
 * when the steps were built.
 */
#include "mindmap/keys/editor_tour.h"

#include <QStringList>

namespace hz::mindmap::keys {

namespace {
// Takes a finished QString, for descriptions filled in with arg(). The icon is a plain ASCII name,
// so Latin-1 is enough; the other texts are Chinese and need UTF-8.
TourStep step(const char* tab, const char* icon, const char* title, const char* label, const QString& description) {
  return TourStep{QString::fromUtf8(tab), QString::fromLatin1(icon), QString::fromUtf8(title), QString::fromUtf8(label),
                  description};
}
TourStep step(const char* tab, const char* icon, const char* title, const char* label, const char* description) {
  return step(tab, icon, title, label, QString::fromUtf8(description));
}
}  // namespace

std::vector<TourStep> editorTourSteps(const std::function<QString(const QString& command)>& keyOf) {
  // An unset keyOf counts as no key for any command; calling an empty std::function would throw.
  const auto key = [&keyOf](const char* id) { return keyOf ? keyOf(QString::fromLatin1(id)) : QString(); };
  QStringList treeKeys;
  // Unbound commands are skipped: with Tab and Enter bound the text reads Tab/Enter/Shift+Enter,
  // with neither just Shift+Enter, so its brackets are never empty.
  for (const char* id : {"insert_child_node", "insert_sibling_node"})
    if (const QString k = key(id); !k.isEmpty()) treeKeys << k;
  // A line break in the topic being typed: the text field's own key, not a command's.
  treeKeys << QStringLiteral("Shift+Enter");
  // May be empty; the last step then drops the spaces around the key as well.
  const QString undo = key("undo");
  return {
      step("文件", "cloud_done", "多端同步", "【文件与云存证】",
           "导图工程安全加密备份至阿里云专属空间，移动端与电脑端实时同步；支持多格式高清导出与历史版本秒级快照。"),
      step("开始", "text_format", "医学排版", "【开始面板】",
           "快速调节字号字形与对齐方式，提供医学专属高频高亮标记笔，一键突出核心诊断依据、分型标准与用药禁忌。"),
      step("插入", "account_tree", "极速建树", "【插入主题】",
           QStringLiteral("点击此处可添加子主题、同级节点、父主题、概括外框与双向关联线；熟练运用快捷键（%1），双手不离键盘。")
               .arg(treeKeys.join(QLatin1Char('/')))),
      step("插入", "hub", "独家核心", "【澜岳数联】",
           "选中任意节点可一键外挂四色研学伴随括号：\n• 【衍】衍生关联：发散横向鉴别相似病症；\n• 【要】要点汇整：秒级生成全学科对比大表；\n"
           "• 【散】发散题型：临床新题型推演；\n• 【推】机制链条：发病生理因果全链路！"),
      step("学习", "sparkle", "AI 伴学", "【智能学习】",
           "遇到难以理解的复杂机制？选定节点一键呼叫芮可 AI 深入精讲，更能基于考点秒级命制国家执考客观题与双面复习闪卡，随学随测。"),
      step("绘图", "edit_note", "临床批注", "【绘图与批注】",
           "不仅支持自由手写涂鸦与原迹圈点，更能针对每个主题节点附挂富文本批注、临床用药随笔与彩色备忘便签，考前重点即刻回看。"),
      step("学习", "light_bulb", "记忆法宝", "【AI 助记与改写】",
           "针对难背的生化代谢途径、解剖名词与用药禁忌，AI 智能生成趣味押韵顺口溜；支持选中节点进行病理机制扩写与考纲精简。"),
      step("样式", "schema", "骨架结构", "【样式面板】",
           "向右逻辑图适于病因分型、鱼骨图适于病因归类、时间轴适于病程进展演变；一键自由切换，知识图谱随心所欲。"),
      step("样式", "palette", "防疲劳配色", "【主题配色】",
           "内置黛斯特雾霭蓝、薄荷绿、暖杏色等多套低饱和护眼配色方案，久看眼不累，层级主次清晰醒目。"),
      step("视图", "view_headline", "大纲树", "【视图大纲】",
           "开启大纲视图即可将整篇庞大思维簿转换为结构化目录清单，支持拖拽调整父子层级，输入关键词毫秒级聚焦定位。"),
      step("", "filter_center_focus", "画布导航", "【全景居中与撤销重做】",
           QStringLiteral("无论导图延伸多大，点击居中按钮即可一键自适应全景居中；支持%1多级历史撤销与重做，创作无忧。")
               .arg(undo.isEmpty() ? QString() : QStringLiteral(" ") + undo + QStringLiteral(" "))),
  };
}

}  // namespace hz::mindmap::keys
