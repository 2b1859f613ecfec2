// The rules behind the editor's dialogs: opening links, the find histories, the tag dialogs'
// state, the text context menu and what the node dialogs write.
#include "mindmap/panels/find_history.h"
#include "mindmap/panels/link_opening.h"
#include "mindmap/panels/node_dialog_rules.h"
#include "mindmap/panels/node_text_menu.h"
#include "mindmap/panels/tags_dialog_state.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace hz::mindmap;
using hz::platform::PreferenceStore;

namespace {

// ---------------------------------------------------------------- links

struct LinkCase {
  const char* link;
  LinkKind kind;
  const char* url;  // what the desktop would receive; "" for none
};

TEST(LinkOpening, ClassifiesStoredLinks) {
  // The entries cover the borders between the kinds. Outer spaces are dropped, and scheme and host
  // become lower case. A path with ".." is resolved, so /home/u/../u gives /home/u. A file link
  // that names a server is refused, and so are relative names and drive letters: "C:" could
  // otherwise pass for a scheme.
  const LinkCase cases[] = {
      {"https://example.com/a?b=1", LinkKind::web, "https://example.com/a?b=1"},
      {"  http://example.com  ", LinkKind::web, "http://example.com"},
      {"HTTPS://Example.com", LinkKind::web, "https://example.com"},
      {"http://", LinkKind::invalid, ""},
      {"/home/u/notes.pdf", LinkKind::localFile, "file:///home/u/notes.pdf"},
      {"/home/u/../u/a b.pdf", LinkKind::localFile, "file:///home/u/a b.pdf"},
      {"file:///usr/bin/xterm", LinkKind::localFile, "file:///usr/bin/xterm"},
      {"file:///home/u/讲义 1.pdf", LinkKind::localFile, "file:///home/u/讲义 1.pdf"},
      {"file://server/share/a.pdf", LinkKind::invalid, ""},
      {"mailto:a@b.cn", LinkKind::otherScheme, "mailto:a@b.cn"},
      {"ftp://host/x", LinkKind::otherScheme, "ftp://host/x"},
      {"steam://run/1", LinkKind::otherScheme, "steam://run/1"},
      {"javascript:alert(1)", LinkKind::invalid, ""},
      {"data:text/html,<b>x</b>", LinkKind::invalid, ""},
      {"www.example.com", LinkKind::invalid, ""},
      {"notes.pdf", LinkKind::invalid, ""},
      {"C:\\Windows\\calc.exe", LinkKind::invalid, ""},
      {"   ", LinkKind::invalid, ""},
  };
  for (const LinkCase& c : cases) {
    const LinkTarget t = classifyLink(QString::fromUtf8(c.link));
    EXPECT_EQ(t.kind, c.kind) << c.link;
    // toString() shows spaces and Chinese characters decoded, which is why the expected addresses
    // contain them unescaped.
    EXPECT_EQ(t.url.toString(), QString::fromUtf8(c.url)) << c.link;
    // The path and the address are two forms of the same target. If they differed, a check made on
    // the path would say nothing about the file that gets opened.
    if (t.kind == LinkKind::localFile) {
      EXPECT_EQ(QUrl::fromLocalFile(t.path), t.url) << c.link;
    }
  }
}

TEST(LinkOpening, FilesThatWouldRunAreRecognised) {
  QTemporaryDir dir;
  // Creates a real file, because the execute bit can only be read from disk. The file is closed
  // before its permissions change, and without exec it has no execute bit, so the name alone
  // decides.
  const auto make = [&](const QString& name, bool exec) {
    const QString p = dir.filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    if (exec) f.setPermissions(f.permissions() | QFile::ExeOwner);
    return p;
  };
  struct Case {
    QString path;
    // The suffix is compared without regard to case, as "Setup.EXE" shows. A folder has execute
    // bits as well but is not runnable, and a file that does not exist is not either.
    bool runnable;
  } cases[] = {
      {make(QStringLiteral("notes.pdf"), false), false},
      {make(QStringLiteral("slides.PPTX"), false), false},
      {make(QStringLiteral("tool"), true), true},           // execute bit, no suffix
      {make(QStringLiteral("report.pdf"), true), true},     // execute bit beats the suffix
      {make(QStringLiteral("app.desktop"), false), true},   // launchers run their Exec line
      {make(QStringLiteral("setup.sh"), false), true},
      {make(QStringLiteral("Setup.EXE"), false), true},
      {make(QStringLiteral("x.AppImage"), false), true},
      {dir.path(), false},                                  // a folder opens in the file manager
      {dir.filePath(QStringLiteral("gone.pdf")), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRunnableFile(c.path), c.runnable) << c.path.toStdString();
}

// ---------------------------------------------------------------- histories

TEST(FindHistoryRules, PushKeepsEightNewestWithoutRepeats) {
  // A term is trimmed, taken out of its old place and put in front, and the list is then cut to
  // eight. Adding "9" to a full list pushes out "8", while "5" only moves forward and nothing is
  // lost. A blank term changes nothing, and "A" and "a" are different entries.
  struct Case {
    QStringList before;
    QString term;
    QStringList after;
  };
  const QStringList eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
  const Case cases[] = {
      {{}, QStringLiteral("心梗"), {QStringLiteral("心梗")}},
      {eight, QStringLiteral("9"), {"9", "1", "2", "3", "4", "5", "6", "7"}},
      {eight, QStringLiteral("5"), {"5", "1", "2", "3", "4", "6", "7", "8"}},
      {eight, QStringLiteral("  5 "), {"5", "1", "2", "3", "4", "6", "7", "8"}},
      {{"a", "b"}, QStringLiteral("   "), {"a", "b"}},
      {{"a", "b"}, QStringLiteral("b"), {"b", "a"}},
      {{"A"}, QStringLiteral("a"), {"a", "A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindHistory::pushed(c.before, c.term), c.after) << c.term.toStdString();
}

TEST(FindHistoryRules, ListsAreSharedThroughTheStoreAndKeptApart) {
  QTemporaryDir dir;
  PreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
  FindHistory first(&store);
  // Ten terms go in and eight remain. The newest comes first, so 10 down to 3 are left and 1 and 2
  // have dropped out.
  for (int i = 1; i <= 10; ++i) first.save(QString::number(i), false);
  // The flag selects the replace list; a mix-up would show up in either of the two lists read
  // below.
  first.save(QStringLiteral("换成"), true);
  // A second panel (another window, another account) reads the same lists.
  FindHistory second(&store);
  EXPECT_EQ(second.load(false), (QStringList{"10", "9", "8", "7", "6", "5", "4", "3"}));
  EXPECT_EQ(second.load(true), QStringList{QStringLiteral("换成")});
  // Reads the store directly: the limit has to hold for what is saved, not just for what load()
  // returns.
  EXPECT_EQ(store.getStringList(FindHistory::findKey())->size(), FindHistory::kMaxEntries);
  // The lists are stored under these names, so a changed key would leave the saved histories
  // unread.
  EXPECT_EQ(FindHistory::findKey(), QStringLiteral("mind_map_find_history_compact"));
  EXPECT_EQ(FindHistory::replaceKey(), QStringLiteral("mind_map_replace_history_compact"));
  // A list written by something else longer than 8, or with blanks and repeats, is read tidy.
  store.setStringList(FindHistory::replaceKey(), {"a", "", "a", "b", "c", "d", "e", "f", "g", "h", "i"});
  // Without the blank and the second "a" nine entries remain, a to i; the limit of eight then
  // drops "i".
  EXPECT_EQ(second.load(true), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
  // A value of another type counts as an empty list.
  store.setInt(FindHistory::findKey(), 3);
  EXPECT_TRUE(second.load(false).isEmpty());
  // Saving over a value of the wrong type starts a new list with this term alone.
  EXPECT_EQ(second.save(QStringLiteral("x"), false), QStringList{QStringLiteral("x")});
}

// ---------------------------------------------------------------- tag editor

TEST(TagEditRules, AddToggleAndRemove) {
  // The first list holds the topic's tags, the second the ones on offer. The offer loses its
  // repeats but keeps "B", although that tag is already selected.
  TagEditState s({QStringLiteral("A"), QStringLiteral("B")}, {"B", "C", "B", "D"});
  EXPECT_EQ(s.historyTags(), (QStringList{"B", "C", "D"}));
  struct Step {
    const char* add;
    // Tells the dialog whether to empty its input field. A tag that is already there is not added
    // again but still clears the field; a blank entry does not. The steps build on one another.
    bool clears;
    QStringList after;
  } steps[] = {
      {"  心衰  ", true, {"A", "B", "心衰"}},
      {"   ", false, {"A", "B", "心衰"}},
      {"A", true, {"A", "B", "心衰"}},
      {"a", true, {"A", "B", "心衰", "a"}},
  };
  for (const Step& st : steps) {
    EXPECT_EQ(s.addTag(QString::fromUtf8(st.add)), st.clears) << st.add;
    EXPECT_EQ(s.selectedTags(), st.after) << st.add;
  }
  // "B" is selected, so toggling removes it; "C" is not, so the next toggle adds it at the end.
  s.toggleTag(QStringLiteral("B"));
  EXPECT_EQ(s.selectedTags(), (QStringList{"A", "心衰", "a"}));
  s.toggleTag(QStringLiteral("C"));
  EXPECT_TRUE(s.isSelected(QStringLiteral("C")));
  s.removeAt(0);
  // An index past the end is ignored. Only "A", at index 0, has been removed.
  s.removeAt(9);
  EXPECT_EQ(s.selectedTags(), (QStringList{"心衰", "a", "C"}));
  s.clearAll();
  EXPECT_TRUE(s.selectedTags().isEmpty());
}

// ---------------------------------------------------------------- tags overview

RavelNode tagged(const char* id, const char* text, QStringList tags, std::vector<RavelNode> children = {}) {
  RavelNode n(QString::fromUtf8(id), QString::fromUtf8(text));
  n.tags = std::move(tags);
  n.children = std::move(children);
  return n;
}

TEST(TagsOverviewRules, StripFormatting) {
  // Only known formatting is removed, with tag names in either case. "a < b > c" stays whole,
  // since a pair of angle brackets alone does not make a tag. A text made of nothing but markup
  // becomes empty, and the paths in the next test depend on that.
  const std::pair<const char*, const char*> cases[] = {
      {"**心力衰竭**", "心力衰竭"},
      {"<font color=\"#ff0000\">红色</font>字", "红色字"},
      {"<FONT size=3>大</Font>", "大"},
      {"<u>下划</u>线 x<sup>2</sup>", "下划线 x2"},
      {"  ~~删除~~ `code` #标题  ", "删除 code 标题"},
      {"a < b > c", "a < b > c"},
      {"<u></u>**", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(TagsOverviewState::stripFormatting(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  }
}

TEST(TagsOverviewRules, MapPathsCountsAndSelection) {
  // The tags are placed to test the counting: " 考点 " has to be trimmed to join the other 考点, and
  // a1 carries the same tag twice.
  RavelNode root = tagged("r", "根", {"重点"},
                          {tagged("a", "**心脏**", {"重点", " 考点 "}, {tagged("a1", "瓣膜", {"考点", "考点"})}),
                           tagged("b", "<u></u>", {}, {tagged("b1", "x", {"重点"})})});
  std::vector<RavelNode> floating{tagged("f", "自由", {"浮"}, {tagged("f1", "子", {"浮"})})};
  TagsOverviewState s;
  s.rebuild(MapTrees{&root, &floating});
  ASSERT_EQ(s.tagCount(), 3);
  EXPECT_EQ(s.entries()[0].tag, QStringLiteral("重点"));
  EXPECT_EQ(s.entries()[1].tag, QStringLiteral("考点"));
  EXPECT_EQ(s.entries()[2].tag, QStringLiteral("浮"));
  // 重点 is on r, a and b1. 考点 is on a once and on a1 twice, each repeat counting. 浮 is on f and f1.
  EXPECT_EQ(s.occurrenceCount(), 3 + 3 + 2);
  EXPECT_EQ(s.selectedTag(), QStringLiteral("重点"));
  // Refers into the state's own entries, so it is read before the next rebuild replaces them.
  const auto& focus = s.entries()[0].items;
  // A path names the topics above an item and not the item itself, so the root's path is empty.
  // The names are stripped of markup: "**心脏**" is shown as 心脏, and b, whose text is only markup,
  // gets the placeholder. Items under a free topic start with its marker.
  EXPECT_EQ(focus[0].path, QString());
  EXPECT_EQ(focus[1].path, QStringLiteral("根"));
  EXPECT_EQ(focus[2].path, QStringLiteral("根 › (空白主题)"));
  EXPECT_EQ(s.entries()[1].items[1].path, QStringLiteral("根 › 心脏"));
  EXPECT_EQ(s.entries()[2].items[0].path, QStringLiteral("[自由主题]"));
  EXPECT_EQ(s.entries()[2].items[1].path, QStringLiteral("[自由主题] › 自由"));

  // The filter trims the query and matches part of a tag. It narrows only the list, not the
  // selection.
  s.setSearchQuery(QStringLiteral("  考 "));
  EXPECT_EQ(s.filteredTags(), QStringList{QStringLiteral("考点")});
  s.setSearchQuery(QStringLiteral("zz"));
  EXPECT_TRUE(s.filteredTags().isEmpty());
  EXPECT_EQ(s.selectedTag(), QStringLiteral("重点"));  // the right pane keeps its tag

  // The selected tag stays while it exists; once gone, the first remaining one is chosen.
  s.selectTag(QStringLiteral("浮"));
  // The tag 重点 is still on a and b1, so it remains and can be chosen once 浮 has disappeared with
  // the free topics.
  root.tags.clear();
  s.rebuild(MapTrees{&root, &floating});
  EXPECT_EQ(s.selectedTag(), QStringLiteral("浮"));
  floating.clear();
  s.rebuild(MapTrees{&root, &floating});
  EXPECT_EQ(s.selectedTag(), QStringLiteral("重点"));
  // Deleting the selected tag everywhere, with nothing left: no tag and no items.
  RavelNode bare("r", "根");
  // Drops the selection before the rebuild, as the tag is about to vanish. The rebuild then has no
  // free topics at all, passed as a null pointer, and finds no tag to choose instead.
  s.clearSelectionIf(QStringLiteral("重点"));
  s.rebuild(MapTrees{&bare, nullptr});
  EXPECT_EQ(s.tagCount(), 0);
  EXPECT_FALSE(s.selectedTag().has_value());
  EXPECT_TRUE(s.selectedItems().empty());
}

// ---------------------------------------------------------------- text context menu

const TextMenuEntry* findEntry(const std::vector<TextMenuEntry>& entries, const QString& label) {
  // Searches depth first by the exact label, so entries in submenus are found too. The result
  // points into the given list, which therefore has to outlive it, and is null when no label
  // matches.
  for (const TextMenuEntry& e : entries) {
    if (e.label == label) return &e;
    if (const TextMenuEntry* c = findEntry(e.children, label)) return c;
  }
  return nullptr;
}

TEST(NodeTextMenuRules, CaptureClampsAndCollapses) {
  using hz::richtext::TextSelection;
  struct Case {
    // Base and extent are given in the order of the drag. {5, 2} is turned round to 2..5, and
    // offsets outside the seven characters are moved to the nearest end: -1 becomes 0 and 99
    // becomes 7. Equal ends mean that nothing is selected.
    TextSelection sel;
    bool has;
    int start, end;
    const char* text;
  } cases[] = {
      {{2, 5}, true, 2, 5, "cde"},
      {{5, 2}, true, 2, 5, "cde"},
      {{3, 3}, false, 3, 3, ""},
      {{-1, -1}, false, 0, 0, ""},
      {{4, 99}, true, 4, 7, "efg"},
      {{99, 99}, false, 7, 7, ""},
  };
  for (const Case& c : cases) {
    const TextMenuCapture cap = captureTextMenuSelection(QStringLiteral("abcdefg"), c.sel);
    EXPECT_EQ(cap.hasSelection, c.has) << c.sel.baseOffset << "," << c.sel.extentOffset;
    EXPECT_EQ(cap.start, c.start);
    EXPECT_EQ(cap.end, c.end);
    EXPECT_EQ(cap.selectedText, QString::fromUtf8(c.text));
  }
}

TEST(NodeTextMenuRules, EntriesFollowTheSelection) {
  const TextMenuCapture caret{false, 3, 3, {}};
  // With only a caret, the commands that need text remain in the menu but are disabled, while
  // deleting and making a flashcard are left out altogether. The two loops and the two null checks
  // below tell these cases apart.
  const auto plain = buildNodeTextMenu(caret, false);
  for (const char* label : {"剪切", "复制", "加粗", "清除选中所有格式", "经典柠檬黄高亮", "警戒红", "恢复默认字色",
                            "呼叫芮可 AI 深入精讲"}) {
    const TextMenuEntry* e = findEntry(plain, QString::fromUtf8(label));
    // The next line reads through the pointer, so a missing entry must stop the test here.
    ASSERT_NE(e, nullptr) << label;
    EXPECT_FALSE(e->enabled) << label;
  }
  for (const char* label : {"粘贴", "保留纯文本粘贴", "全选", "添加「联」(衍生关联)", "添加「推」(推理链条)"}) {
    const TextMenuEntry* e = findEntry(plain, QString::fromUtf8(label));
    ASSERT_NE(e, nullptr) << label;
    EXPECT_TRUE(e->enabled) << label;
  }
  EXPECT_EQ(findEntry(plain, QStringLiteral("删除选中文字")), nullptr);
  EXPECT_EQ(findEntry(plain, QStringLiteral("将选中考点制成复习闪卡")), nullptr);

  const TextMenuCapture sel{true, 0, 10, QStringLiteral("急性心肌梗死的机制")};
  const auto full = buildNodeTextMenu(sel, true);
  const TextMenuEntry* del = findEntry(full, QStringLiteral("删除选中文字"));
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->destructive);
  ASSERT_NE(findEntry(full, QStringLiteral("将选中考点制成复习闪卡")), nullptr);
  // The label shows the first eight characters followed by dots. A text of exactly eight
  // characters is shown whole, as the "12345678" check below proves.
  const TextMenuEntry* ai = findEntry(full, QStringLiteral("呼叫芮可 AI 深入精讲「急性心肌梗死的机...」"));
  ASSERT_NE(ai, nullptr);
  EXPECT_TRUE(ai->enabled);
  const TextMenuEntry* lemon = findEntry(full, QStringLiteral("经典柠檬黄高亮"));
  // The colour shown in the menu and the colour the command applies are separate values; one must
  // not be used for the other.
  EXPECT_EQ(lemon->swatch, 0xFFFACC15u);
  EXPECT_EQ(lemon->command.color, 0xFFFFF176u);
  const TextMenuEntry* table = findEntry(full, QStringLiteral("添加「要」(要点表格)"));
  EXPECT_EQ(table->command.annotationKind, QStringLiteral("tesk"));
  EXPECT_TRUE(table->command.asTable);
  // The prompt carries the whole selected text; the shortening applies to the label alone.
  EXPECT_EQ(aiExplainPrompt(sel.selectedText),
            QStringLiteral("请以医学专业导师的角度，深入精讲「急性心肌梗死的机制」的病理生理机制、临床诊疗要点及高频执考陷阱。"));
  EXPECT_EQ(aiExplainLabel(QStringLiteral("12345678")), QStringLiteral("呼叫芮可 AI 深入精讲「12345678」"));

  // Shortcuts read as on a Linux desktop, in every submenu.
  const std::pair<const char*, const char*> keys[] = {
      {"剪切", "Ctrl+X"},           {"复制", "Ctrl+C"},           {"粘贴", "Ctrl+V"},
      {"保留纯文本粘贴", "Ctrl+Shift+V"}, {"全选", "Ctrl+A"},       {"加粗", "Ctrl+B"},
      {"添加「联」(衍生关联)", "Alt+P"}, {"添加「要」(要点表格)", "Alt+Shift+N"}};
  for (const auto& [label, want] : keys) {
    const TextMenuEntry* e = findEntry(full, QString::fromUtf8(label));
    ASSERT_NE(e, nullptr) << label;
    EXPECT_EQ(e->shortcut, QString::fromUtf8(want)) << label;
  }
  // A std::function, because a lambda cannot call itself by name before its own type is known. The
  // recursion takes in the submenus, where a shortcut would be easy to miss.
  std::function<void(const std::vector<TextMenuEntry>&)> noMacKeys = [&](const std::vector<TextMenuEntry>& entries) {
    for (const TextMenuEntry& e : entries) {
      for (const char* mac : {"⌘", "⇧", "⌥", "⌫", "⇥"})
        EXPECT_FALSE(e.shortcut.contains(QString::fromUtf8(mac))) << e.label.toStdString() << " " << e.shortcut.toStdString();
      noMacKeys(e.children);
    }
  };
  noMacKeys(full);
}

TEST(NodeTextMenuRules, CommandsEditTheCapturedRange) {
  using hz::richtext::MarkdownColorTextEditingController;
  using hz::richtext::TextSelection;
  struct Case {
    const char* name;
    TextSelection sel;
    TextMenuCommand cmd;
    // No value means that there was no text to paste, an empty string that the text was empty; a
    // paste leaves the field alone in both cases. "plain paste marks only" differs: the clipboard
    // had text, so the selection is replaced by what is left after stripping, which is nothing.
    std::optional<QString> clipboard;
    const char* markupAfter;
    bool changed;
    // What should be put on the clipboard afterwards. Only a cut or copy with a selection gives a
    // value; in the other cases the clipboard keeps its content.
    std::optional<QString> clipboardOut;
  } cases[] = {
      {"cut", {0, 2}, {TextMenuAction::cut}, std::nullopt, "心梗", true, QStringLiteral("急性")},
      {"cut caret", {2, 2}, {TextMenuAction::cut}, std::nullopt, "急性心梗", false, std::nullopt},
      {"copy", {2, 4}, {TextMenuAction::copy}, std::nullopt, "急性心梗", false, QStringLiteral("心梗")},
      {"paste at caret", {2, 2}, {TextMenuAction::paste}, QStringLiteral("ST段"), "急性ST段心梗", true, std::nullopt},
      {"paste over", {0, 2}, {TextMenuAction::paste}, QStringLiteral("慢性"), "慢性心梗", true, std::nullopt},
      {"paste empty", {0, 2}, {TextMenuAction::paste}, QString(), "急性心梗", false, std::nullopt},
      {"paste none", {0, 2}, {TextMenuAction::paste}, std::nullopt, "急性心梗", false, std::nullopt},
      {"plain paste", {4, 4}, {TextMenuAction::pastePlain}, QStringLiteral("**要点**<u>"), "急性心梗要点u", true,
       std::nullopt},
      {"plain paste marks only", {0, 2}, {TextMenuAction::pastePlain}, QStringLiteral("**~~"), "心梗", true,
       std::nullopt},
      {"delete", {2, 4}, {TextMenuAction::deleteSelection}, std::nullopt, "急性", true, std::nullopt},
      {"bold", {0, 2}, {TextMenuAction::bold}, std::nullopt, "**急性**心梗", true, std::nullopt},
  };
  for (const Case& c : cases) {
    MarkdownColorTextEditingController ctl(QStringLiteral("急性心梗"));
    ctl.setSelection(c.sel);
    // Taken before the selection moves, as it would be when the menu opens. A command that used
    // the live caret at 0 instead would cut or format nothing.
    const TextMenuCapture cap = captureTextMenuSelection(ctl.text(), ctl.selection());
    // The field's selection moved after the menu opened: the captured range still counts.
    ctl.setSelection(TextSelection::collapsed(0));
    const TextMenuEffect fx = runTextMenuCommand(ctl, cap, c.cmd, c.clipboard);
    // Compares the markup and not the displayed text; otherwise the bold case would show no
    // difference.
    EXPECT_EQ(ctl.markdownText(), QString::fromUtf8(c.markupAfter)) << c.name;
    EXPECT_EQ(fx.textChanged, c.changed) << c.name;
    EXPECT_EQ(fx.clipboardText, c.clipboardOut) << c.name;
  }
}

// ---------------------------------------------------------------- node dialogs

TEST(NodeDialogRules, NoteLinkFormulaAndAttachment) {
  RavelNode n("n", "主题");
  // The result says whether the note changed. It is trimmed before the comparison, so "要点 " equals
  // the stored note and gives false, while a text of white space only clears it.
  EXPECT_TRUE(applyTextNote(n, QStringLiteral("  要点\n")));
  EXPECT_EQ(n.content, QStringLiteral("要点"));
  EXPECT_FALSE(applyTextNote(n, QStringLiteral("要点 ")));
  EXPECT_TRUE(applyTextNote(n, QStringLiteral(" \n\t")));
  EXPECT_TRUE(n.content.isEmpty());

  // The address is trimmed but otherwise stored as typed. This one has no scheme, so classifyLink
  // calls it invalid, yet the dialog still keeps it.
  applyHyperlink(n, QStringLiteral("  www.example.com "));
  EXPECT_EQ(n.hyperlink, QStringLiteral("www.example.com"));
  applyHyperlink(n, QStringLiteral("   "));
  // A blank entry removes the link; it does not store an empty one. The formula below follows the
  // same rule and returns the matching message.
  EXPECT_FALSE(n.hyperlink.has_value());

  EXPECT_EQ(applyEquation(n, QStringLiteral(" E=mc^2 ")), QStringLiteral("已插入 LaTeX 公式"));
  EXPECT_EQ(n.equation, QStringLiteral("E=mc^2"));
  EXPECT_EQ(applyEquation(n, QStringLiteral("  ")), QStringLiteral("已清除公式"));
  EXPECT_FALSE(n.equation.has_value());

  // The link keeps the full path, while the message and the note show only the file name. The note
  // is written only if the topic has none, so the second attachment changes the link and leaves
  // the existing note.
  EXPECT_EQ(applyAttachment(n, QStringLiteral("/home/u/讲义.pdf")), QStringLiteral("已为节点关联附件：讲义.pdf"));
  EXPECT_EQ(n.hyperlink, QStringLiteral("/home/u/讲义.pdf"));
  EXPECT_EQ(n.content, QStringLiteral("📎 附件: 讲义.pdf"));
  n.content = QStringLiteral("已有备注");
  applyAttachment(n, QStringLiteral("/tmp/b.png"));
  EXPECT_EQ(n.content, QStringLiteral("已有备注"));
  EXPECT_EQ(n.hyperlink, QStringLiteral("/tmp/b.png"));
}

TEST(NodeDialogRules, ParagraphTargetsAndApply) {
  MindMapDocument doc;
  doc.rootNode = tagged("r", "根", {}, {tagged("a", "A", {}), tagged("b", "B", {}), tagged("c", "C", {})});
  struct Case {
    const char* node;
    // If the topic the dialog was opened on belongs to the selection, the whole selection is
    // changed; otherwise only that topic is, as with "r". Ids that are not in the map drop out,
    // which can leave the list empty.
    QStringList selected;
    QStringList targets;
  } cases[] = {
      {"b", {"a", "b", "c"}, {"a", "b", "c"}},
      {"c", {"b", "c"}, {"b", "c"}},
      {"r", {"a", "b", "c"}, {"r"}},
      {"a", {"a"}, {"a"}},
      {"a", {"a", "gone", "c"}, {"a", "c"}},
      {"gone", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paragraphTargetIds(doc, QString::fromUtf8(c.node), c.selected), c.targets) << c.node;
  }
  RavelNode& a = *doc.findNode(QStringLiteral("a"));
  // Set only so that the check below can see it go: applying settings that carry no width must
  // clear an earlier one.
  a.customWidth = 300;
  hz::richtext::ParagraphSettingsResult r;
  r.textAlign = QStringLiteral("justify");
  r.lineHeight = 1.8;
  r.firstLineIndent = 2;
  applyParagraphSettings(a, r);
  EXPECT_EQ(a.textAlign, QStringLiteral("justify"));
  EXPECT_EQ(a.lineHeight, 1.8);
  EXPECT_EQ(a.firstLineIndent, 2);
  EXPECT_FALSE(a.customWidth.has_value());
  // Opening the dialog again must start from the values just applied.
  EXPECT_EQ(paragraphDialogNode(a).textAlign, QStringLiteral("justify"));
  EXPECT_EQ(paragraphAppliedToast(1), QStringLiteral("已应用段落排版"));
  EXPECT_EQ(paragraphAppliedToast(3), QStringLiteral("已为 3 个主题应用段落排版"));
}

}  // namespace
