/*
 * Describes the toolbars, tab panels and menu of a compact mind-map interface as plain data,
 * tracks which panel is open, and applies text and card styles to a topic. Nothing here runs a
 * command: a button only carries a command string, a tab number or a flag for its user to act on.
 * The style tables feed one list of actions, built once; the format tab makes its buttons from
 * that list, a command string is looked up in it, and the action found is then applied to a topic
 * or compared with it. An action's index points back into the table it came from.
 */
#include "mindmap/chrome/compact_chrome.h"

#include "mindmap/chrome/style_gallery.h"
#include "mindmap/model/mind_map_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hz::mindmap {

namespace {

// These bounds hold for the single steps up and down only; a preset, or a size the topic already
// has, is not clamped to them.
constexpr int kMinTopicFont = 10;
constexpr int kMaxTopicFont = 36;
// Used for a topic without a size of its own, both when its size is read and as the start of a
// step, so the first step up gives 15.
constexpr double kPlainTopicFont = 14;

struct LevelPreset {
  const char* label;
  double size;
  bool bold;
};
// A row's position is its identity: it becomes the number in the command (topic_level_0 is the
// first row) and the index used when the action is applied. Moving or inserting a row changes what
// an existing command does; the same holds for the two colour tables below.
constexpr LevelPreset kLevelPresets[] = {{"根主题", 20, true}, {"一级主题", 16, true}, {"二级主题", 14, false}, {"正文", 12, false}};

struct NamedColor {
  const char* label;
  std::optional<Argb> color;
};
constexpr NamedColor kTextColors[] = {{"炭黑", 0xFF1E293B}, {"绯红", 0xFFEF4444}, {"琥珀", 0xFFF59E0B},
                                      {"翡翠", 0xFF10B981}, {"天蓝", 0xFF3B82F6}, {"紫罗兰", 0xFF8B5CF6}};
// The first entry holds no colour, so applying it removes the topic's own fill.
constexpr NamedColor kFillColors[] = {{"无背景", std::nullopt}, {"浅红", 0xFFFEE2E2}, {"浅黄", 0xFFFEF3C7},
                                      {"浅绿", 0xFFD1FAE5},      {"浅蓝", 0xFFDBEAFE}, {"浅紫", 0xFFEDE9FE}};

QString u(const char* text) { return QString::fromUtf8(text); }

// The command is read as Latin-1, unlike the UTF-8 labels, so it has to stay plain ASCII. The -1
// stands where opens() puts a tab number and means no tab.
CompactButton runs(const char* label, const char* tooltip, const char* command, bool danger = false) {
  return {u(label), u(tooltip), QString::fromLatin1(command), -1, false, danger};
}
// Starts something on the canvas, so the panel goes out of the way.
CompactButton closing(const char* label, const char* command) {
  CompactButton b = runs(label, label, command);
  b.closesPanel = true;
  return b;
}
// The reverse of runs(): a tab number and an empty command.
CompactButton opens(const char* label, const char* tooltip, CompactTab tab) {
  return {u(label), u(tooltip), {}, static_cast<int>(tab), false, false};
}
CompactButton styleButton(const char* tooltip) { return {u("样式"), u(tooltip), {}, -1, true, false}; }
// Leads to the save-as page, where the user chooses what the file keeps.
CompactButton savesAs() {
  CompactButton b{u("另存为"), u("另存为 .qmind，进入自选是否包含智能学习内容")};
  b.filePage = kCompactSaveAsPage;
  return b;
}

// The layout's name is part of the command, so a change in layoutName also changes the commands
// sent from the format and layout tabs.
QString layoutCommand(MindMapLayout layout) { return QStringLiteral("layout_") + QString::fromLatin1(layoutName(layout)); }

// Picks by the enum's numeric order with both ends included: the same kind twice selects that kind
// alone, while bold to strike takes in whatever is declared between them. Reordering the enum
// therefore changes which buttons a section shows. The buttons keep the order of the action list.
QList<CompactButton> styleButtons(TopicStyleKind from, TopicStyleKind to) {
  QList<CompactButton> out;
  for (const TopicStyleAction& a : topicStyleActions())
    if (a.kind >= from && a.kind <= to) out << CompactButton{a.label, a.label, a.command};
  return out;
}

}  // namespace

QStringList compactTabLabels() {
  return {u("文件"), u("格式"), u("插入"), u("布局"), u("大纲"), u("学习工具")};
}

// Moving to another tab puts the file page back to its sections; showing the current tab again
// keeps the page the user is on.
void CompactDockState::showTab(int tab) {
  if (tab != tab_) filePage_ = kCompactFileSections;
  tab_ = tab;
}

// Asking for the tab already open closes the panel, and asking for another one switches to it
// without closing. The tab is kept on closing, so the panel can be opened there again.
void CompactDockState::togglePanel(int tab) {
  if (panelOpen_ && tab_ == tab) {
    panelOpen_ = false;
    return;
  }
  showTab(tab);
  panelOpen_ = true;
}

// The panel follows the style bar both ways. With the layout tab open and the bar off, a tap
// leaves the panel open but moves it to the format tab; the next tap closes bar and panel
// together.
void CompactDockState::toggleStyleBar() {
  styleBar_ = !styleBar_;
  panelOpen_ = styleBar_;
  if (styleBar_) showTab(static_cast<int>(CompactTab::format));
}

// Only chooses the tab and leaves the panel open or closed as it was. A number outside the tabs is
// ignored, so the stored tab stays valid on this path.
void CompactDockState::tapTab(int tab) {
  if (tab >= 0 && tab < kCompactTabCount) showTab(tab);
}

// The tab and the file page are kept; only what is showing is put away.
void CompactDockState::selectionCleared() {
  styleBar_ = false;
  panelOpen_ = false;
}

// Multi-selection wins over a target: two selected topics give its toolbar even when the mode is
// off, and the mode gives it even with nothing selected.
CompactToolbar compactToolbarFor(bool multiSelectMode, int selectedCount, bool hasTarget) {
  if (multiSelectMode || selectedCount >= 2) return CompactToolbar::multiSelect;
  return hasTarget ? CompactToolbar::node : CompactToolbar::global;
}

QList<CompactButton> globalDockButtons() {
  return {styleButton("文本与字体样式"),
          opens("布局", "导图布局", CompactTab::layout),
          runs("浮动卡", "插入浮动卡片", "add_floating_topic"),
          opens("插入", "插入关联元素", CompactTab::insert),
          opens("学习", "学习工具箱", CompactTab::learning),
          runs("居中", "全景居中", "zoom_reset")};
}

// The root gets neither the sibling nor the delete button, so it has eight buttons where any other
// topic has ten.
QList<CompactButton> nodeToolbarButtons(bool onRoot) {
  QList<CompactButton> out{runs("子主题", "添加子主题", "insert_child_node")};
  if (!onRoot) out << runs("同级", "添加同级主题", "insert_sibling_node");
  out << styleButton("文字与节点样式") << opens("布局", "导图骨架与布局走向", CompactTab::layout)
      << runs("AI改写", "AI 专项改写选中的主题", "ai_rewrite") << opens("插入", "插入关联元素", CompactTab::insert);
  if (!onRoot) out << runs("删除", "删除节点", "delete", true);
  out << opens("更多", "学习工具与设置", CompactTab::learning) << runs("多选", "开启多选模式", "toggle_multi_select")
      << runs("编辑", "键盘编辑文本", "toggle_topic_editing");
  return out;
}

QList<CompactButton> multiSelectButtons() {
  return {runs("添加概要", "为所有选中的主题添加大括号概要", "add_summary"),
          runs("选同级", "全选同层级兄弟主题", "select_siblings"),
          runs("加编号", "按顺序应用 1. 2. 3. 编号", "number_topics"),
          runs("删除", "批量删除选中的主题", "delete", true),
          runs("完成", "退出多选状态", "finish_multi_select")};
}

// Builds the sections afresh on each call. The number is cast to the enum unchecked, and one that
// matches no case falls through to the empty list at the end.
QList<CompactSection> compactTabSections(int tab) {
  switch (static_cast<CompactTab>(tab)) {
    case CompactTab::file:
      return {{u("文件"),
               {runs("保存", "保存", "save_file"), savesAs(), runs("新建", "新建思维导图", "new_mind_map"),
                runs("打开", "打开", "open_file"), runs("导入", "导入 Markdown", "import_markdown")}},
              {u("导出"),
               {runs("PDF", "PDF 文档", "export_pdf"), runs("Markdown", "Markdown 文档", "export_markdown"),
                runs("PNG", "PNG 高清图片", "export_png")}}};
    case CompactTab::format: {
      QList<CompactButton> chips;
      // The outer loop sets the order and the choice of layouts, the inner one only finds each
      // layout's label. A layout without a chip is left out.
      for (MindMapLayout l : {MindMapLayout::logicDown, MindMapLayout::logicRight, MindMapLayout::treeRight,
                              MindMapLayout::right, MindMapLayout::down}) {
        for (const LayoutChip& chip : layoutChips())
          if (chip.layout == l) chips << CompactButton{chip.label, chip.label, layoutCommand(l)};
      }
      QList<CompactButton> font = styleButtons(TopicStyleKind::bold, TopicStyleKind::strike);
      font << runs("格式刷", "格式刷", "format_painter");
      return {{u("导图骨架形态 (向右/向下)"), chips},
              {u("字体格式"), font},
              {u("样式层级预设"), styleButtons(TopicStyleKind::level, TopicStyleKind::level)},
              {u("字号大小"), styleButtons(TopicStyleKind::bigger, TopicStyleKind::smaller)},
              {u("文字颜色"), styleButtons(TopicStyleKind::textColor, TopicStyleKind::textColor)},
              {u("节点填充背景"), styleButtons(TopicStyleKind::fill, TopicStyleKind::fill)}};
    }
    case CompactTab::insert:
      return {{u("添加主题节点"),
               {runs("子主题", "子主题", "insert_child_node"), runs("同级主题", "同级主题", "insert_sibling_node"),
                runs("父主题", "父主题", "insert_parent_node"), runs("浮动卡片", "浮动卡片", "add_floating_topic")}},
              {u("富媒体与内容"),
               {runs("插入图片", "插入图片", "insert_image"), runs("对比表格", "对比表格", "insert_table"),
                runs("超链接", "超链接", "edit_hyperlink")}},
              {u("关联与概括"),
               {closing("关系线", "relation_line"), runs("括号概要", "括号概要", "add_summary"),
                closing("多选模式", "toggle_multi_select"), runs("AI 助记", "AI 助记", "ai_mnemonic"),
                closing("导图大纲", "show_outline_sheet")}}};
    case CompactTab::layout: {
      QList<CompactButton> layouts;
      for (const LayoutChip& chip : layoutChips()) layouts << CompactButton{chip.label, chip.label, layoutCommand(chip.layout)};
      QList<CompactButton> schemes;
      for (const CompactThemeScheme& scheme : compactThemeSchemes())
        schemes << CompactButton{scheme.label, scheme.label, scheme.command};
      return {{u("导图骨架结构"), layouts},
              {u("主题调色方案"), schemes},
              {u("画布背景与网格"),
               {runs("网格", "切换画布网格", "cycle_canvas_grid"), runs("画布背景色", "画布背景色", "canvas_color")}}};
    }
    case CompactTab::outline:
      return {{u("分支层级控制"),
               {runs("展开全部", "展开全部", "expand_all"), runs("折叠全部", "折叠全部", "collapse_all"),
                runs("1级", "展开到 1 级", "expand_level_1"), runs("2级", "展开到 2 级", "expand_level_2"),
                runs("3级", "展开到 3 级", "expand_level_3"), runs("4级", "展开到 4 级", "expand_level_4")}},
              {u("视口导航与缩放"),
               {runs("全景居中", "全景居中", "zoom_reset"), runs("100% 比例", "100% 比例", "zoom_100"),
                closing("大纲抽屉", "show_outline_sheet"), runs("全屏模式", "全屏模式", "toggle_zen_mode")}}};
    case CompactTab::learning: {
      // The restructure opens its own dialog over the map, so the panel steps aside.
      CompactButton restructure = runs("AI 重排去重", "固定某一级及以上，下面的主题按逻辑重排归属，可先去重整合", "ai_restructure");
      // Set by hand because closing() would use the label as the tooltip, and these two buttons
      // have longer tooltips of their own.
      restructure.closesPanel = true;
      CompactButton revert = runs("撤回 AI 重排", "一步回到最近一次 AI 重排之前", "ai_restructure_revert");
      revert.closesPanel = true;
      return {{u("AI 整理导图"), {restructure, revert}},
              {u("智能测验与复习"),
               {runs("AI出题", "根据医学导图知识点自动生成专项模拟考题", "ai_questions"),
                runs("我的题库", "查看与练习基于本导图生成的历史题目卷集", "quiz_hub"),
                runs("AI闪卡", "一键导出到闪卡中心进行间隔记忆强化", "ai_flashcards")}},
              {u("智能学习四维体系"),
               {runs("添加联想 (衍生)", "发散联想医学分支，节点生成蓝色标记，点击弹出编辑查看", "qelt_add_vok"),
                runs("添加要点 (要点)", "提炼规律与共性要点，节点生成绿色标记，点击弹出编辑查看", "qelt_add_tesk"),
                runs("添加发散 (发散)", "提出创新见解与发散，节点生成橙色标记，点击弹出编辑查看", "qelt_add_kivrel"),
                runs("添加逻辑 (逻辑)", "构建严密逻辑推导与子导图，节点生成紫色标记，点击弹出编辑查看", "qelt_add_ravel")}}};
    }
  }
  return {};
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<CompactThemeScheme>& compactThemeSchemes() {
  static const QList<CompactThemeScheme> schemes = {
      {u("冷蓝"), QStringLiteral("theme_scheme_blue"), 0xFF2563EB},
      {u("薄荷"), QStringLiteral("theme_scheme_mint"), 0xFF059669},
      {u("薰衣"), QStringLiteral("theme_scheme_lavender"), 0xFF7C3AED},
      {u("暖阳"), QStringLiteral("theme_scheme_sun"), 0xFFD97706},
      {u("极客"), QStringLiteral("theme_scheme_geek"), 0xFF475569}};
  return schemes;
}

QList<CompactMenuEntry> compactMoreMenu() {
  return {{u("AI出题"), QStringLiteral("ai_questions")},
          {u("我的题库"), QStringLiteral("quiz_hub")},
          {u("AI闪卡"), QStringLiteral("ai_flashcards")},
          {u("生成衍生关联 (衍)"), QStringLiteral("qelt_ai_generate_vok")},
          {u("生成要点汇整 (要/表格)"), QStringLiteral("qelt_ai_generate_tesk")},
          {u("生成发散构想 (散)"), QStringLiteral("qelt_ai_generate_kivrel")},
          {u("生成推理链条 (推)"), QStringLiteral("qelt_ai_generate_ravel")}};
}

// Built once and not changed afterwards, which lets topicStyleAction() hand out pointers into it.
const QList<TopicStyleAction>& topicStyleActions() {
  static const QList<TopicStyleAction> actions = [] {
    QList<TopicStyleAction> out{{QStringLiteral("topic_bold"), QStringLiteral("B"), TopicStyleKind::bold},
                                {QStringLiteral("topic_italic"), QStringLiteral("I"), TopicStyleKind::italic},
                                {QStringLiteral("topic_underline"), QStringLiteral("U"), TopicStyleKind::underline},
                                {QStringLiteral("topic_strike"), QStringLiteral("S"), TopicStyleKind::strike},
                                {QStringLiteral("topic_font_bigger"), QStringLiteral("+"), TopicStyleKind::bigger},
                                {QStringLiteral("topic_font_smaller"), QStringLiteral("−"), TopicStyleKind::smaller}};
    // Each table row becomes an action with its position in both the command and the index: the
    // second text colour is topic_text_color_1 with index 1. The colour is copied in as well, but
    // applyTopicStyle() reads the table through the index.
    for (int i = 0; i < static_cast<int>(std::size(kLevelPresets)); ++i)
      out << TopicStyleAction{QStringLiteral("topic_level_%1").arg(i), u(kLevelPresets[i].label), TopicStyleKind::level, i};
    for (int i = 0; i < static_cast<int>(std::size(kTextColors)); ++i)
      out << TopicStyleAction{QStringLiteral("topic_text_color_%1").arg(i), u(kTextColors[i].label), TopicStyleKind::textColor, i,
                                      kTextColors[i].color};
    for (int i = 0; i < static_cast<int>(std::size(kFillColors)); ++i)
      out << TopicStyleAction{QStringLiteral("topic_fill_%1").arg(i), u(kFillColors[i].label), TopicStyleKind::fill, i, kFillColors[i].color};
    return out;
  }();
  return actions;
}

// Null for a command that is not a topic style, so the caller has to check before using the
// result.
const TopicStyleAction* topicStyleAction(const QString& command) {
  for (const TopicStyleAction& a : topicStyleActions())
    if (a.command == command) return &a;
  return nullptr;
}

// The fraction is dropped, not rounded: 13.5 gives 13.
int topicFontSize(const RavelNode& node) { return static_cast<int>(node.fontSize.value_or(kPlainTopicFont)); }

// Changes the topic in place and returns whether it now differs from what it was, so choosing the
// colour it already has, or stepping past a bound, returns false.
bool applyTopicStyle(RavelNode& node, const TopicStyleAction& action) {
  // A full copy, compared at the end, spares every case from reporting its own change.
  const RavelNode before = node;
  const double size = node.fontSize.value_or(kPlainTopicFont);
  switch (action.kind) {
    case TopicStyleKind::bold: node.isBold = !node.isBold; break;
    case TopicStyleKind::italic: node.isItalic = !node.isItalic; break;
    case TopicStyleKind::underline: node.isUnderline = !node.isUnderline; break;
    case TopicStyleKind::strike: node.isStrikethrough = !node.isStrikethrough; break;
    // At a bound the tap leaves the topic as it is.
    case TopicStyleKind::bigger:
      // A step from 35.5 stops at 36. A topic already at 40 stays at 40, since the test comes
      // before the clamp and keeps it from being pulled down.
      if (size < kMaxTopicFont) node.fontSize = std::min<double>(size + 1, kMaxTopicFont);
      break;
    case TopicStyleKind::smaller:
      if (size > kMinTopicFont) node.fontSize = std::max<double>(size - 1, kMinTopicFont);
      break;
    case TopicStyleKind::level:
      // Size and weight are set together and the old weight is overwritten: the third preset turns
      // bold off. Italic, underline and strike are left alone.
      node.fontSize = kLevelPresets[action.index].size;
      node.isBold = kLevelPresets[action.index].bold;
      break;
    case TopicStyleKind::textColor: node.textColor = kTextColors[action.index].color; break;
    case TopicStyleKind::fill: node.fillColor = kFillColors[action.index].color; break;
  }
  return !(before == node);
}

// Mirrors applyTopicStyle(): an action is active when the topic already has what the action would
// set, or, for the four toggles, when the toggle is on.
bool topicStyleActive(const RavelNode& node, const TopicStyleAction& action) {
  switch (action.kind) {
    case TopicStyleKind::bold: return node.isBold;
    case TopicStyleKind::italic: return node.isItalic;
    case TopicStyleKind::underline: return node.isUnderline;
    case TopicStyleKind::strike: return node.isStrikethrough;
    case TopicStyleKind::bigger:
    // A step is not a state a topic can be in, so these two are not shown as active.
    case TopicStyleKind::smaller: return false;
    case TopicStyleKind::level:
      // An unset size equals no number: a plain topic does not match the 14 preset, though
      // topicFontSize() reports 14 for it.
      return node.fontSize == kLevelPresets[action.index].size && node.isBold == kLevelPresets[action.index].bold;
    case TopicStyleKind::textColor: return node.textColor == kTextColors[action.index].color;
    // Two empty values are equal, so the entry without a colour is active for a topic that has no
    // fill of its own.
    case TopicStyleKind::fill: return node.fillColor == kFillColors[action.index].color;
  }
  return false;
}

}  // namespace hz::mindmap
