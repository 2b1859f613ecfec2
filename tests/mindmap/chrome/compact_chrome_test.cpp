/*
 * Drives the compact layout's state and lookup functions without any widgets. The docked panel's
 * state object is put through sequences of taps from a fresh start, and its open flag, tab, style
 * bar and file page are compared afterwards. The toolbar choice, the button lists and the tab
 * sections are plain functions of their arguments. The topic style commands are looked up by name
 * and then applied to a single topic, where both the return value and the resulting fields count.
 */
#include "mindmap/chrome/compact_chrome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace hz::mindmap;

namespace {

// The state takes tabs as plain ints, which is what lets the cases below also tap an index that
// names no tab.
constexpr int kFormatTab = static_cast<int>(CompactTab::format);
constexpr int kInsertTab = static_cast<int>(CompactTab::insert);
constexpr int kLayoutTab = static_cast<int>(CompactTab::layout);

// One row: the taps made on a fresh state, then the three values expected after the last of them.
struct DockCase {
  const char* name;
  std::function<void(CompactDockState&)> taps;
  bool open;
  // Checked for closed panels too, because the tab is remembered while the panel is shut.
  int tab;
  bool styleBar;
};

}  // namespace

// What opens and closes the docked panel and the style bar, and the tab it shows.
TEST(CompactDockState, TapsOpenAndCloseThePanelOnItsTabs) {
  // The comma expressions run their taps from left to right. For "detail panel again reopens on
  // insert": togglePanel opens insert, the first toggleDetailPanel closes the panel but keeps the
  // tab, and the second opens it on insert again.
  const DockCase cases[] = {
      {"nothing tapped", [](CompactDockState&) {}, false, 0, false},
      {"a tab button opens its tab", [](CompactDockState& s) { s.togglePanel(kLayoutTab); }, true, kLayoutTab, false},
      {"the same button again closes it",
       [](CompactDockState& s) { s.togglePanel(kLayoutTab), s.togglePanel(kLayoutTab); }, false, kLayoutTab, false},
      {"another button switches the tab",
       [](CompactDockState& s) { s.togglePanel(kLayoutTab), s.togglePanel(kInsertTab); }, true, kInsertTab, false},
      {"style once: bar and format tab", [](CompactDockState& s) { s.toggleStyleBar(); }, true, kFormatTab, true},
      {"style twice: both gone", [](CompactDockState& s) { s.toggleStyleBar(), s.toggleStyleBar(); }, false, kFormatTab,
       false},
      {"detail panel closes the insert tab",
       [](CompactDockState& s) { s.togglePanel(kInsertTab), s.toggleDetailPanel(); }, false, kInsertTab, false},
      {"detail panel again reopens on insert",
       [](CompactDockState& s) { s.togglePanel(kInsertTab), s.toggleDetailPanel(), s.toggleDetailPanel(); }, true, kInsertTab,
       false},
      {"the strip switches tabs", [](CompactDockState& s) { s.toggleStyleBar(), s.tapTab(4); }, true, 4, true},
      {"an unknown tab is ignored", [](CompactDockState& s) { s.togglePanel(kInsertTab), s.tapTab(9); }, true, kInsertTab, false},
      {"collapse keeps the tab", [](CompactDockState& s) { s.togglePanel(kLayoutTab), s.collapse(); }, false, kLayoutTab, false},
      {"clearing the selection closes both",
       [](CompactDockState& s) { s.toggleStyleBar(), s.selectionCleared(); }, false, kFormatTab, false},
  };
  // The checks are EXPECTs that carry the case name, so one failing row does not hide the rows
  // after it.
  for (const DockCase& c : cases) {
    CompactDockState s;
    c.taps(s);
    EXPECT_EQ(s.panelOpen(), c.open) << c.name;
    EXPECT_EQ(s.tab(), c.tab) << c.name;
    EXPECT_EQ(s.styleBarWanted(), c.styleBar) << c.name;
  }
}

// The file tab's save-as page stays while the panel shows the file tab (closed and opened
// again too) and gives way to the sections once another tab was shown.
TEST(CompactDockState, TheSaveAsPageLastsAsLongAsTheFileTab) {
  // Not constexpr at file level like the other tabs, since only this test needs it; the lambdas
  // can use it without a capture because it is a constant.
  constexpr int file = static_cast<int>(CompactTab::file);
  const struct {
    const char* name;
    std::function<void(CompactDockState&)> after;
    int page;
  } cases[] = {
      {"still on the file tab", [](CompactDockState&) {}, kCompactSaveAsPage},
      {"closed and opened on it again", [](CompactDockState& s) { s.togglePanel(file), s.togglePanel(file); }, kCompactSaveAsPage},
      {"the strip's other tab", [](CompactDockState& s) { s.tapTab(kLayoutTab); }, kCompactFileSections},
      {"a toolbar's other tab", [](CompactDockState& s) { s.togglePanel(kInsertTab); }, kCompactFileSections},
      {"the style button", [](CompactDockState& s) { s.toggleStyleBar(); }, kCompactFileSections},
  };
  for (const auto& c : cases) {
    CompactDockState s;
    // The panel is put on the file tab before the page is opened, so each case starts with the
    // save-as page in view. In "closed and opened on it again" the first further toggle therefore
    // closes the panel and the second opens it.
    s.togglePanel(file);
    s.openFilePage(kCompactSaveAsPage);
    c.after(s);
    EXPECT_EQ(s.filePage(), c.page) << c.name;
    // The study content choice is expected to be on in each case: leaving the save-as page resets
    // the page, not this choice.
    EXPECT_TRUE(s.saveAsIncludesStudyContent()) << c.name;
  }
}

// Multi-select mode wins even with nothing selected, and two selected topics give the same toolbar
// without the mode. Otherwise a target topic brings the node toolbar, also when the selected count
// is 0, and without a target the global one shows.
TEST(CompactToolbar, TheSelectionChoosesTheToolbar) {
  struct Case {
    bool multiMode;
    int selected;
    bool target;
    CompactToolbar expected;
  };
  const Case cases[] = {
      {false, 0, false, CompactToolbar::global},      {false, 1, true, CompactToolbar::node},
      {false, 0, true, CompactToolbar::node},         {true, 1, true, CompactToolbar::multiSelect},
      {true, 0, false, CompactToolbar::multiSelect},  {false, 2, true, CompactToolbar::multiSelect},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compactToolbarFor(c.multiMode, c.selected, c.target), c.expected)
        << c.multiMode << " " << c.selected << " " << c.target;

  // Reduces the buttons to their labels, so the checks do not depend on order or on the other
  // fields.
  auto labels = [](const QList<CompactButton>& buttons) {
    QStringList out;
    for (const CompactButton& b : buttons) out << b.label;
    return out;
  };
  // The argument tells whether the topic is the root: false lists the sibling and delete buttons,
  // true leaves both out.
  EXPECT_TRUE(labels(nodeToolbarButtons(false)).contains(QStringLiteral("同级")));
  EXPECT_TRUE(labels(nodeToolbarButtons(false)).contains(QStringLiteral("删除")));
  EXPECT_FALSE(labels(nodeToolbarButtons(true)).contains(QStringLiteral("同级"))) << "the root has no sibling";
  EXPECT_FALSE(labels(nodeToolbarButtons(true)).contains(QStringLiteral("删除"))) << "the root is not deleted";
  // Every panel tab has a body, and every button there runs a command, but the file tab's
  // 另存为, which leads to its save-as page.
  for (int tab = 0; tab < kCompactTabCount; ++tab) {
    // An ASSERT, because with an empty list the loops below would check nothing and pass.
    ASSERT_FALSE(compactTabSections(tab).isEmpty()) << tab;
    for (const CompactSection& section : compactTabSections(tab))
      for (const CompactButton& b : section.buttons) {
        // Tab and label both have to match, so a button with the same label on another tab would
        // still need a command.
        const bool savesAs = tab == static_cast<int>(CompactTab::file) && b.label == QStringLiteral("另存为");
        EXPECT_EQ(b.command.isEmpty(), savesAs) << b.label.toStdString();
        // A file page of -1 stands for a button that leads to no page.
        EXPECT_EQ(b.filePage, savesAs ? kCompactSaveAsPage : -1) << b.label.toStdString();
      }
  }
  // The index just past the last tab gives an empty list.
  EXPECT_TRUE(compactTabSections(kCompactTabCount).isEmpty());
}

// The format tab's whole-topic changes: the size bounds, the level presets, the swatches,
// and false for a tap that leaves the topic as it was.
TEST(TopicStyle, ChangesTheTopicAndTellsWhetherItChanged) {
  // One row: start prepares a blank topic, command names the action, changed is the expected
  // return value, and check looks at the topic afterwards.
  struct Case {
    const char* name;
    std::function<void(RavelNode&)> start;
    const char* command;
    bool changed;
    std::function<bool(const RavelNode&)> check;
  };
  // A topic without a size counts as 14, so one step gives 15 or 13. At the bounds 36 and 10 a
  // further step returns false and leaves the size alone. A level preset sets size and boldness
  // together: topic_level_3 turns a bold topic into 12 and not bold, and a second use finds
  // nothing to change.
  const Case cases[] = {
      {"plus from no size", [](RavelNode&) {}, "topic_font_bigger", true,
       [](const RavelNode& n) { return n.fontSize == 15.0; }},
      {"minus from no size", [](RavelNode&) {}, "topic_font_smaller", true,
       [](const RavelNode& n) { return n.fontSize == 13.0; }},
      {"plus stops at 36", [](RavelNode& n) { n.fontSize = 36; }, "topic_font_bigger", false,
       [](const RavelNode& n) { return n.fontSize == 36.0; }},
      {"minus stops at 10", [](RavelNode& n) { n.fontSize = 10; }, "topic_font_smaller", false,
       [](const RavelNode& n) { return n.fontSize == 10.0; }},
      {"body text on a bold topic", [](RavelNode& n) { n.isBold = true; }, "topic_level_3", true,
       [](const RavelNode& n) { return n.fontSize == 12.0 && !n.isBold; }},
      {"body text again", [](RavelNode& n) { n.fontSize = 12; }, "topic_level_3", false,
       [](const RavelNode& n) { return n.fontSize == 12.0 && !n.isBold; }},
      {"root preset", [](RavelNode&) {}, "topic_level_0", true,
       [](const RavelNode& n) { return n.fontSize == 20.0 && n.isBold; }},
      {"bold toggles", [](RavelNode& n) { n.isBold = true; }, "topic_bold", true,
       [](const RavelNode& n) { return !n.isBold; }},
      {"strike toggles", [](RavelNode&) {}, "topic_strike", true, [](const RavelNode& n) { return n.isStrikethrough; }},
      {"crimson text", [](RavelNode&) {}, "topic_text_color_1", true,
       [](const RavelNode& n) { return n.textColor == 0xFFEF4444u; }},
      {"no fill on a topic without fill", [](RavelNode&) {}, "topic_fill_0", false,
       [](const RavelNode& n) { return !n.fillColor; }},
      {"no fill clears a fill", [](RavelNode& n) { n.fillColor = 0xFFFEE2E2u; }, "topic_fill_0", true,
       [](const RavelNode& n) { return !n.fillColor; }},
      {"light blue fill", [](RavelNode&) {}, "topic_fill_4", true,
       [](const RavelNode& n) { return n.fillColor == 0xFFDBEAFEu; }},
  };
  for (const Case& c : cases) {
    RavelNode node;
    node.id = QStringLiteral("n");
    c.start(node);
    const TopicStyleAction* action = topicStyleAction(QString::fromLatin1(c.command));
    // The lookup gives a pointer that is dereferenced next, so an unknown command has to end the
    // test here.
    ASSERT_TRUE(action) << c.name;
    EXPECT_EQ(applyTopicStyle(node, *action), c.changed) << c.name;
    EXPECT_TRUE(c.check(node)) << c.name;
    // Stepping and toggling are left out, as they have no fixed value to show as active:
    // topic_bold on a bold topic ends with bold off. Presets and swatches set a value, so they
    // must read as active even when nothing changed.
    if (action->kind != TopicStyleKind::bigger && action->kind != TopicStyleKind::smaller &&
        action->kind != TopicStyleKind::bold && action->kind != TopicStyleKind::strike) {
      EXPECT_TRUE(topicStyleActive(node, *action)) << c.name << ": the swatch or preset shows as the topic's";
    }
  }
  RavelNode plain;
  // The effective size of a topic that has none of its own, the base for the 15 and 13 above.
  EXPECT_EQ(topicFontSize(plain), 14);
}
