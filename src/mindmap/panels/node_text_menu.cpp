/*
 * Captures a text field's selection, builds the context menu from it as plain data, and later
 * applies the chosen entry's command to the field's controller. The same TextMenuCapture goes
 * through both steps: buildNodeTextMenu uses it to enable entries, and runTextMenuCommand uses its
 * offsets as the range to edit. Each entry carries a TextMenuCommand, which is all the second step
 * needs to know about the choice. Effects outside the text are returned in a TextMenuEffect for
 * the caller to carry out.
 */
#include "mindmap/panels/node_text_menu.h"

#include "kit/core/shortcut_text.h"

#include <algorithm>

namespace hz::mindmap {

using richtext::MarkdownColorTextEditingController;
using richtext::TextEditingValue;
using richtext::TextSelection;

// Offsets are clamped to the text, so a selection that reaches past its end still gives a usable
// range: 3 to 9 in a text of 5 characters becomes 3 to 5. A selection of 7 to 9 becomes 5 to 5,
// which leaves hasSelection true but selectedText empty; the two are therefore tested separately
// further down.
TextMenuCapture captureTextMenuSelection(const QString& plainText, TextSelection selection) {
  TextMenuCapture c;
  const int len = static_cast<int>(plainText.size());
  c.hasSelection = selection.isValid() && !selection.isCollapsed();
  if (c.hasSelection) {
    c.start = std::clamp(selection.start(), 0, len);
    c.end = std::clamp(selection.end(), 0, len);
  } else {
    // Without a selection, start and end are both the caret, so a paste becomes a plain insertion
    // there. An invalid selection or a negative offset gives 0, the beginning of the text.
    const int caret = selection.extentOffset >= 0 ? std::clamp(selection.extentOffset, 0, len) : 0;
    c.start = c.end = selection.isValid() ? caret : 0;
  }
  if (c.start < c.end) c.selectedText = plainText.mid(c.start, c.end - c.start);
  return c;
}

QString aiExplainLabel(const QString& selectedText) {
  if (selectedText.isEmpty()) return QStringLiteral("呼叫芮可 AI 深入精讲");
  // Only the label is shortened: 8 characters are shown whole, 9 become the first 8 and "...". The
  // prompt receives the full selection.
  const QString shown = selectedText.size() > 8 ? selectedText.left(8) + QStringLiteral("...") : selectedText;
  return QStringLiteral("呼叫芮可 AI 深入精讲「") + shown + QStringLiteral("」");
}

QString aiExplainPrompt(const QString& selectedText) {
  return QStringLiteral("请以医学专业导师的角度，深入精讲「") + selectedText +
         QStringLiteral("」的病理生理机制、临床诊疗要点及高频执考陷阱。");
}

// Drops the listed characters wherever they stand, not only in pairs, and keeps everything else,
// line breaks included: "**A_1**" becomes "A1".
QString stripPastedMarkup(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    if (QStringView(u"*_~`#<>").contains(ch)) continue;
    out.append(ch);
  }
  return out;
}

namespace {

// Yields display text only; no key is bound here.
QString keys(QKeyCombination combo) { return kit::shortcutText(QKeySequence(combo)); }

TextMenuEntry item(const QString& label, const QString& shortcut, bool enabled, TextMenuAction action) {
  TextMenuEntry e;
  e.label = label;
  e.shortcut = shortcut;
  e.enabled = enabled;
  e.command.action = action;
  return e;
}

TextMenuEntry divider() {
  TextMenuEntry e;
  e.divider = true;
  return e;
}

// `swatch` is the colour the menu shows and `applied` the one the command writes. They differ for
// the highlights (the first shows 0xFFFACC15 and applies 0xFFFFF176) and are equal for the text
// colours. The two clearing entries pass no swatch and 0, since their commands do not read the
// colour.
TextMenuEntry colourItem(const QString& label, std::optional<QRgb> swatch, QRgb applied, bool enabled,
                         TextMenuAction action) {
  TextMenuEntry e = item(label, {}, enabled, action);
  e.swatch = swatch;
  e.command.color = applied;
  return e;
}

// Enabled even without a selection. The kind and the table flag travel in the command for the
// caller, because runTextMenuCommand does nothing for annotations.
TextMenuEntry annotationItem(const QString& label, const QString& shortcut, QRgb icon, const QString& kind,
                             bool asTable) {
  TextMenuEntry e = item(label, shortcut, true, TextMenuAction::annotation);
  e.iconColor = icon;
  e.command.annotationKind = kind;
  e.command.asTable = asTable;
  return e;
}

// The parent has the action none, so running its command has no effect. It stays enabled when its
// children are disabled, so the submenu can still be opened and read.
TextMenuEntry submenu(const QString& label, std::vector<TextMenuEntry> children) {
  TextMenuEntry e = item(label, {}, true, TextMenuAction::none);
  e.children = std::move(children);
  return e;
}

}  // namespace

// `sel` enables the entries that edit or format the range, `hasText` those that need the selected
// words themselves. Most entries that cannot be used are disabled and keep their place; only the
// delete and flashcard entries are left out altogether.
std::vector<TextMenuEntry> buildNodeTextMenu(const TextMenuCapture& c, bool canMakeFlashcards) {
  const bool sel = c.hasSelection;
  const bool hasText = !c.selectedText.isEmpty();
  std::vector<TextMenuEntry> out;
  out.push_back(item(QStringLiteral("剪切"), keys(Qt::CTRL | Qt::Key_X), sel, TextMenuAction::cut));
  out.push_back(item(QStringLiteral("复制"), keys(Qt::CTRL | Qt::Key_C), sel, TextMenuAction::copy));
  out.push_back(item(QStringLiteral("粘贴"), keys(Qt::CTRL | Qt::Key_V), true, TextMenuAction::paste));
  out.push_back(item(QStringLiteral("保留纯文本粘贴"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_V), true, TextMenuAction::pastePlain));
  out.push_back(item(QStringLiteral("全选"), keys(Qt::CTRL | Qt::Key_A), true, TextMenuAction::selectAll));
  if (sel) {
    TextMenuEntry del = item(QStringLiteral("删除选中文字"), {}, true, TextMenuAction::deleteSelection);
    del.destructive = true;
    out.push_back(del);
  }
  out.push_back(divider());
  out.push_back(submenu(QStringLiteral("字体与样式"),
                        {item(QStringLiteral("加粗"), keys(Qt::CTRL | Qt::Key_B), sel, TextMenuAction::bold),
                         item(QStringLiteral("斜体"), keys(Qt::CTRL | Qt::Key_I), sel, TextMenuAction::italic),
                         item(QStringLiteral("下划线"), keys(Qt::CTRL | Qt::Key_U), sel, TextMenuAction::underline),
                         item(QStringLiteral("删除线"), {}, sel, TextMenuAction::strikethrough),
                         item(QStringLiteral("上标 (X²)"), {}, sel, TextMenuAction::superscript),
                         item(QStringLiteral("下标 (X₂)"), {}, sel, TextMenuAction::subscript), divider(),
                         item(QStringLiteral("清除选中所有格式"), {}, sel, TextMenuAction::clearFormatting)}));
  out.push_back(submenu(
      QStringLiteral("重点荧光笔"),
      {colourItem(QStringLiteral("经典柠檬黄高亮"), 0xFFFACC15, 0xFFFFF176, sel, TextMenuAction::highlight),
       colourItem(QStringLiteral("生机浅绿高亮"), 0xFF4ADE80, 0xFFA5D6A7, sel, TextMenuAction::highlight),
       colourItem(QStringLiteral("晨曦天蓝高亮"), 0xFF60A5FA, 0xFF90CAF9, sel, TextMenuAction::highlight),
       colourItem(QStringLiteral("珊瑚粉红高亮"), 0xFFF87171, 0xFFFFAB91, sel, TextMenuAction::highlight), divider(),
       colourItem(QStringLiteral("清除荧光笔底色"), std::nullopt, 0, sel, TextMenuAction::clearHighlight)}));
  out.push_back(submenu(
      QStringLiteral("文字颜色"),
      {colourItem(QStringLiteral("警戒红"), 0xFFE53935, 0xFFE53935, sel, TextMenuAction::textColor),
       colourItem(QStringLiteral("经典蓝"), 0xFF1E88E5, 0xFF1E88E5, sel, TextMenuAction::textColor),
       colourItem(QStringLiteral("翡翠绿"), 0xFF43A047, 0xFF43A047, sel, TextMenuAction::textColor),
       colourItem(QStringLiteral("沉稳橙"), 0xFFFB8C00, 0xFFFB8C00, sel, TextMenuAction::textColor),
       colourItem(QStringLiteral("高贵紫"), 0xFF8E24AA, 0xFF8E24AA, sel, TextMenuAction::textColor), divider(),
       colourItem(QStringLiteral("恢复默认字色"), std::nullopt, 0, sel, TextMenuAction::clearTextColor)}));
  out.push_back(divider());
  // The two "tesk" entries differ in the last argument alone, which asks for the table form.
  out.push_back(submenu(
      QStringLiteral("智能学习标注"),
      {annotationItem(QStringLiteral("添加「联」(衍生关联)"), keys(Qt::ALT | Qt::Key_P), 0xFF3B82F6, QStringLiteral("vok"), false),
       annotationItem(QStringLiteral("添加「要」(要点汇整)"), keys(Qt::ALT | Qt::Key_N), 0xFF10B981, QStringLiteral("tesk"), false),
       annotationItem(QStringLiteral("添加「要」(要点表格)"), keys(Qt::ALT | Qt::SHIFT | Qt::Key_N), 0xFF10B981, QStringLiteral("tesk"), true),
       annotationItem(QStringLiteral("添加「散」(发散构想)"), keys(Qt::ALT | Qt::Key_C), 0xFFF59E0B, QStringLiteral("kivrel"), false),
       annotationItem(QStringLiteral("添加「推」(推理链条)"), keys(Qt::ALT | Qt::Key_S), 0xFF8B5CF6, QStringLiteral("ravel"), false)}));
  TextMenuEntry ai = item(aiExplainLabel(c.selectedText), {}, hasText, TextMenuAction::aiExplain);
  ai.iconColor = 0xFF2563EB;
  out.push_back(ai);
  if (canMakeFlashcards) {
    TextMenuEntry cards = item(QStringLiteral("将选中考点制成复习闪卡"), {}, hasText, TextMenuAction::flashcards);
    cards.iconColor = 0xFF059669;
    out.push_back(cards);
  }
  return out;
}

namespace {

// Replaces start..end with `insert`, the caret after it; inserted characters take the
// controller's style rule.
void replaceRange(MarkdownColorTextEditingController& controller, int start, int end, const QString& insert) {
  const QString text = controller.text();
  const int len = static_cast<int>(text.size());
  // The text is read afresh and may be shorter than when the menu opened, so the range is clamped
  // again: 10 to 14 in a text now 12 long becomes 10 to 12. `start` has to come first, because it
  // is the lower bound for `end`, and std::clamp requires a lower bound that does not exceed the
  // upper one.
  start = std::clamp(start, 0, len);
  end = std::clamp(end, start, len);
  TextEditingValue v;
  v.text = text.left(start) + insert + text.mid(end);
  // Replacing 2 to 5 with a two-character text puts the caret at 4.
  v.selection = TextSelection::collapsed(start + static_cast<int>(insert.size()));
  controller.setValue(v);
}

}  // namespace

TextMenuEffect runTextMenuCommand(MarkdownColorTextEditingController& controller, const TextMenuCapture& c,
                                  const TextMenuCommand& command, const std::optional<QString>& clipboard) {
  TextMenuEffect fx;
  // The controller's formatting calls take no range, so the captured selection is put back before
  // each of them; otherwise they would act on whatever selection the controller holds by now.
  // textChanged is set without checking whether the operation altered anything.
  const auto formatting = [&](auto&& op) {
    controller.setSelection(TextSelection{c.start, c.end});
    op();
    fx.textChanged = true;
  };
  switch (command.action) {
    case TextMenuAction::cut:
      // Leaving early returns an empty effect, so a cut without text neither edits the field nor
      // overwrites the clipboard.
      if (c.selectedText.isEmpty()) break;
      fx.clipboardText = c.selectedText;
      replaceRange(controller, c.start, c.end, {});
      fx.textChanged = true;
      break;
    case TextMenuAction::copy:
      if (c.selectedText.isEmpty()) break;
      fx.clipboardText = c.selectedText;
      fx.toast = QStringLiteral("已复制选中文本");
      break;
    case TextMenuAction::paste:
    case TextMenuAction::pastePlain: {
      // A missing clipboard text and an empty one are treated alike: the captured selection stays
      // as it is instead of being deleted.
      if (!clipboard || clipboard->isEmpty()) break;
      const QString insert = command.action == TextMenuAction::pastePlain ? stripPastedMarkup(*clipboard) : *clipboard;
      replaceRange(controller, c.start, c.end, insert);
      fx.textChanged = true;
      break;
    }
    case TextMenuAction::selectAll:
      // Measures the controller's present text, not the capture. No text changes, so only the
      // focus is asked for and no undo step results.
      controller.setSelection(TextSelection{0, static_cast<int>(controller.text().size())});
      fx.refocus = true;
      break;
    case TextMenuAction::deleteSelection:
      if (c.selectedText.isEmpty()) break;
      replaceRange(controller, c.start, c.end, {});
      fx.textChanged = true;
      break;
    case TextMenuAction::bold: formatting([&] { controller.toggleBold(); }); break;
    case TextMenuAction::italic: formatting([&] { controller.toggleItalic(); }); break;
    case TextMenuAction::underline: formatting([&] { controller.toggleUnderline(); }); break;
    case TextMenuAction::strikethrough: formatting([&] { controller.toggleStrikethrough(); }); break;
    case TextMenuAction::superscript: formatting([&] { controller.toggleTagSpan(QStringLiteral("<sup>")); }); break;
    case TextMenuAction::subscript: formatting([&] { controller.toggleTagSpan(QStringLiteral("<sub>")); }); break;
    case TextMenuAction::clearFormatting: formatting([&] { controller.clearAllFormatting(); }); break;
    case TextMenuAction::highlight: formatting([&] { controller.applyBgColorSpan(command.color); }); break;
    // The flag of clearColorSpan picks the layer: true clears the background colour, false, as
    // used for clearTextColor below, the text colour.
    case TextMenuAction::clearHighlight: formatting([&] { controller.clearColorSpan(true); }); break;
    case TextMenuAction::textColor: formatting([&] { controller.applyColorSpan(command.color); }); break;
    case TextMenuAction::clearTextColor: formatting([&] { controller.clearColorSpan(false); }); break;
    // These return the default effect; the caller has to recognise the action and act on it.
    case TextMenuAction::none:
    case TextMenuAction::annotation:
    case TextMenuAction::aiExplain:
    case TextMenuAction::flashcards: break;
  }
  return fx;
}

}  // namespace hz::mindmap
