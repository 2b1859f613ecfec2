// The floating text toolbar and the node property panel, driven as a user would; each change is checked in the topic (or annotation) it must reach.
#include "kit/core/system_font_manager.h"
#include "kit/kit_test_host.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/ui/toolbar_parts.h"
#include "mindmap/widgets/node_property_panel.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using richtext::MarkdownColorTextEditingController;
using richtext::TextSelection;

namespace {

// Clicks the centre of a widget. The null check returns from this helper alone, so after a failed
// lookup the test records a fatal failure but goes on with its next line.
void tap(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// What the controller alone makes of an operation on the same text and selection: the
// widgets must write exactly that.
QString expectedMarkup(const QString& markup, TextSelection sel,
                       const std::function<void(MarkdownColorTextEditingController&)>& op) {
  // The selection is set before the operation runs because the operation acts on it. Offsets count
  // characters of the controller's text(), where marks such as ** don't appear but cloze braces
  // do.
  MarkdownColorTextEditingController c(markup);
  c.setSelection(sel);
  op(c);
  return c.markdownText();
}

// State shared by the toolbar and panel tests. GoogleTest builds a new fixture for each test, so
// stored preferences and the change counter start afresh. Widgets are created as children of the
// host, which deletes those still alive when it goes.
class WidgetsFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Needs dir to be declared first: members are built in order, the store takes its path from dir,
  // and prefs is then built on the store. Reordering them would use an unbuilt member.
  platform::PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
  MindMapPreferencesService prefs{store};
  int changes = 0;
  kit::test::Host host{false, QSize(1000, 800)};
  // The custom colour list is reset through a static call and isn't a member of the fixture, so it
  // is cleared on both sides of a test to keep one test's colours out of the next.
  void SetUp() override { hz::kit::RecentCustomColors::resetForTests(); }
  void TearDown() override { hz::kit::RecentCustomColors::resetForTests(); }
};

// --- Floating text toolbar -----------------------------------------------------------------

class ToolbarTest : public WidgetsFixture {
 protected:
  // The topic and the controller start with equal text but are separate objects. Comparing both
  // after an action shows whether an edit stayed in the controller or was also written to the
  // topic.
  RavelNode node{QStringLiteral("n1"), QStringLiteral("心脏 解剖")};
  MarkdownColorTextEditingController controller{QStringLiteral("心脏 解剖")};
  MindMapFloatingTextToolbar* bar = nullptr;
  QList<bool> collapsed;
  QStringList numbering, aligns;

  // Wires the toolbar to the fixture: the callbacks only record what they were told, and findNode
  // answers for this one topic and gives null for other ids. With external set, edits are expected
  // to stay out of the topic.
  FloatingTextToolbarParams params(bool external = false) {
    FloatingTextToolbarParams p;
    p.nodeId = node.id;
    p.findNode = [this](const QString& id) { return id == node.id ? &node : nullptr; };
    p.controller = &controller;
    p.onChanged = [this] { ++changes; };
    p.onCollapsedChanged = [this](bool c) { collapsed << c; };
    p.onTextAlign = [this](const QString& a) { aligns << a; };
    p.isExternalText = external;
    p.preferences = &prefs;
    p.prefs = &store;
    return p;
  }
  // The toolbar keeps its own params, so a test that changes its copy afterwards must hand it over
  // again with setParams.
  void make(FloatingTextToolbarParams p) {
    bar = new MindMapFloatingTextToolbar(std::move(p), &host);
    bar->move(100, 100);
    bar->show();
  }
};

TEST_F(ToolbarTest, CaretOnlyInTopicModeChangesNothing) {
  make(params());
  controller.setSelection(TextSelection::collapsed(1));
  // Lambdas rather than widget pointers, so each button is looked up at the moment it is tapped
  // and not before the earlier taps have run.
  const std::function<void()> actions[] = {
      [&] { tap(bar->button(QStringLiteral("加粗"))); },
      [&] { tap(bar->button(QStringLiteral("斜体"))); },
      [&] { tap(bar->button(QStringLiteral("下划线"))); },
      [&] { tap(bar->button(QStringLiteral("删除线"))); },
      [&] { tap(bar->textColorButton()->mainPart()); },
      [&] { tap(bar->highlightButton()->mainPart()); },
      [&] { tap(bar->button(QStringLiteral("清除文本格式"))); },
      [&] { tap(bar->button(QStringLiteral("设为闪卡挖空 ({{...}})"))); },
  };
  for (const auto& act : actions) act();
  EXPECT_EQ(node.text, QStringLiteral("心脏 解剖"));
  EXPECT_EQ(controller.markdownText(), QStringLiteral("心脏 解剖"));
  // One counter covers the whole run of eight actions: a single stray onChanged from one of them
  // is enough to fail.
  EXPECT_EQ(changes, 0);
}

// Runs each mark button against the controller's own result. The rounds build on each other: the
// second starts from the markup that the first left behind, so the marks pile up on the same word.
TEST_F(ToolbarTest, MarksApplyToTheSelection) {
  make(params());
  const TextSelection word{0, 2};
  const struct {
    const char* tip;
    const char* mark;
  } cases[] = {{"加粗", "**"}, {"斜体", "*"}, {"下划线", "<u>"}, {"删除线", "~~"}, {"设为闪卡挖空 ({{...}})", "{{"}};
  for (const auto& c : cases) {
    const QString before = controller.markdownText();
    // The selection is set again each round, since the previous tap rewrote the markup. {0, 2}
    // covers 心脏, and the style marks don't shift it because they aren't part of the counted text.
    controller.setSelection(word);
    const QString want = expectedMarkup(before, word, [&](auto& ctl) { ctl.toggleTagSpan(QString::fromLatin1(c.mark)); });
    const int was = changes;
    tap(bar->button(QString::fromUtf8(c.tip)));
    // Guards the comparison below: if the toggle left the markup as it was, a button that did
    // nothing would pass too.
    EXPECT_NE(want, before) << c.tip;
    EXPECT_EQ(node.text, want) << c.tip;
    EXPECT_EQ(changes, was + 1) << c.tip;
  }
  // The cloze now wraps the word: the button shows it and takes the braces away again.
  controller.setSelection(TextSelection{2, 4});
  // Braces do count as text: after the last round the text begins with {{心脏}}, so the word has
  // moved from {0, 2} to {2, 4}.
  ASSERT_TRUE(controller.isSelectionCloze());
  // The button is found by its tooltip, which changes with the state. Finding it under the removal
  // wording already shows that the toolbar followed the new selection.
  hz::kit::ToolbarIconButton* cloze = bar->button(QStringLiteral("取消闪卡挖空"));
  ASSERT_NE(cloze, nullptr);
  EXPECT_TRUE(cloze->isSelected());
  tap(cloze);
  EXPECT_FALSE(controller.text().contains(QStringLiteral("{{")));
  EXPECT_TRUE(bar->button(QStringLiteral("加粗"))->isSelected() == controller.isSelectionBold());
}

TEST_F(ToolbarTest, ExternalTextTakesTheWholeTextAndLeavesTheTopic) {
  make(params(true));
  controller.setSelection(TextSelection::collapsed(0));
  const QString before = controller.markdownText();
  // Although only a caret is set, the expected range runs from 0 to the text's length, here {0,
  // 5}. The same caret in topic mode changes nothing.
  const QString want = expectedMarkup(before, {0, static_cast<int>(controller.text().size())},
                                      [](auto& c) { c.toggleTagSpan(QStringLiteral("**")); });
  tap(bar->button(QStringLiteral("加粗")));
  EXPECT_EQ(controller.markdownText(), want);
  EXPECT_EQ(node.text, QStringLiteral("心脏 解剖"));
  EXPECT_EQ(changes, 1);
  // With the text emptied there is no range to mark, so the tap must not report a change and the
  // counter stays at 1.
  controller.setMarkdownText(QString());
  tap(bar->button(QStringLiteral("加粗")));
  EXPECT_EQ(changes, 1);
}

TEST_F(ToolbarTest, ShownDefaultsAndSizeSteps) {
  make(params());
  // The stored name stays; the box names the family that draws it where it is missing.
  EXPECT_EQ(bar->familyBox()->value().toString(), QStringLiteral("Microsoft YaHei"));
  EXPECT_EQ(bar->familyBox()->displayLabel(), kit::SystemFontManager::familyLabel(QStringLiteral("Microsoft YaHei")));
  EXPECT_EQ(bar->sizeBox()->displayLabel(), QStringLiteral("13"));
  // Without characters selected, a step moves the topic's size by 1 within 8 to 72. An unset size
  // counts as the shown 13, so it becomes 14, while 72 and 8 stay where they are.
  const struct {
    std::optional<double> size;
    const char* tip;
    std::optional<double> want;
  } cases[] = {
      {std::nullopt, "放大字号", 14.0}, {72.0, "放大字号", 72.0}, {8.0, "缩小字号", 8.0}, {20.0, "缩小字号", 19.0},
  };
  for (const auto& c : cases) {
    node.fontSize = c.size;
    controller.setSelection(TextSelection::collapsed(0));
    // The size was written straight into the topic, so the toolbar is given its params again to
    // pick up the new value before the tap.
    bar->setParams(params());
    tap(bar->button(QString::fromUtf8(c.tip)));
    EXPECT_EQ(node.fontSize, c.want) << c.tip;
  }
  // Selected characters move by the controller's own step of 2.
  controller.setSelection(TextSelection{0, 2});
  const QString want = expectedMarkup(controller.markdownText(), {0, 2}, [](auto& c) { c.adjustFontSize(2); });
  tap(bar->button(QStringLiteral("放大字号")));
  EXPECT_EQ(node.text, want);
  // Still the 20 - 1 = 19 left by the last case: with characters selected, the step goes into the
  // markup and the topic's own size is left alone.
  EXPECT_EQ(node.fontSize, 19.0);
}

TEST_F(ToolbarTest, AlignmentCollapseAndNumbering) {
  auto p = params();
  make(p);
  // The numbering button depends on its callback: params() leaves onNumbering unset, so the button
  // is hidden until the callback is supplied further down.
  EXPECT_FALSE(bar->button(QStringLiteral("标题编号"))->isVisibleTo(bar));
  tap(bar->button(QStringLiteral("居中对齐")));
  EXPECT_EQ(node.textAlign, QStringLiteral("center"));
  EXPECT_EQ(aligns, QStringList{QStringLiteral("center")});
  EXPECT_TRUE(bar->button(QStringLiteral("居中对齐"))->isSelected());
  tap(bar->button(QStringLiteral("收起为小符号")));
  // The tap on the collapse button only reports the wish through onCollapsedChanged. The owner has
  // to send isCollapsed back through setParams, and the test plays that owner in both directions.
  p.isCollapsed = true;
  p.onNumbering = [this](const QString& k) { numbering << k; };
  bar->setParams(p);
  EXPECT_TRUE(bar->badge()->isVisibleTo(bar));
  tap(bar->badge());
  EXPECT_EQ(collapsed, (QList<bool>{true, false}));
  p.isCollapsed = false;
  bar->setParams(p);
  ASSERT_TRUE(bar->button(QStringLiteral("标题编号"))->isVisibleTo(bar));
  hz::kit::ContextMenu* menu = bar->openNumberingMenu();
  ASSERT_TRUE(kit::test::routeOpen(menu));
  ASSERT_EQ(menu->entriesAt(0).size(), 9);
  // Rows count from 0, so row 8 is the last of the nine entries, the one that reports "clear".
  QWidget* clear = menu->panels()[0]->row(8);
  QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
  EXPECT_EQ(numbering, QStringList{QStringLiteral("clear")});
}

TEST_F(ToolbarTest, DropdownColourGoesToTheSavedSelection) {
  make(params());
  controller.setSelection(TextSelection{3, 5});
  auto* panel = bar->openColorDropdown(false);
  ASSERT_TRUE(kit::test::routeOpen(panel));
  // Opening the drop-down stores the current selection in the controller as persistentSelection.
  // {3, 5} covers 解剖, the two characters after the space.
  EXPECT_EQ(controller.persistentSelection(), (TextSelection{3, 5}));
  controller.setSelection(TextSelection::collapsed(0));  // the field lost its selection meanwhile
  // Worked out before the tap, while the controller still holds the old markup, and for {3, 5}
  // instead of the caret. The test therefore fails if the colour follows the live selection.
  const QString want = expectedMarkup(controller.markdownText(), {3, 5}, [](auto& c) { c.applyColorSpan(0xFFFF0000); });
  hz::kit::ColorSwatch* red = nullptr;
  for (hz::kit::ColorSwatch* s : panel->swatches()) {
    if (s->color() == 0xFFFF0000) red = s;
  }
  // If no swatch has this exact colour, red is still null and tap reports it. A choice writes the
  // markup, remembers the colour and releases the saved selection, all as one change.
  tap(red);
  EXPECT_EQ(node.text, want);
  EXPECT_EQ(prefs.floatingTextColor(), 0xFFFF0000u);
  EXPECT_EQ(bar->textColorButton()->barColor(), QColor(Qt::red));
  EXPECT_FALSE(controller.persistentSelection().has_value());
  EXPECT_EQ(changes, 1);
}

TEST_F(ToolbarTest, AutomaticColourWithTableCellCallbackChangesNothing) {
  auto p = params(true);
  QList<Argb> cellColors;
  // Set before make, because the toolbar works from the params it was given. With this callback in
  // place, picked colours are reported to the owner.
  p.onTextColor = [&](Argb c) { cellColors << c; };
  make(p);
  controller.setSelection(TextSelection{0, 2});
  const QString before = controller.markdownText();
  auto* panel = bar->openColorDropdown(false);
  ASSERT_TRUE(kit::test::routeOpen(panel));
  // No value stands for the automatic colour. It must neither reach the callback, which takes a
  // plain colour, nor replace the remembered one.
  panel->chooseColor(std::nullopt);
  EXPECT_EQ(controller.markdownText(), before);
  EXPECT_TRUE(cellColors.isEmpty());
  EXPECT_EQ(prefs.floatingTextColor(), 0xFFE11D48u);
  // The main part sends the remembered colour. The store is new and nothing was saved, so this is
  // the default that was checked just above.
  tap(bar->textColorButton()->mainPart());
  EXPECT_EQ(cellColors, QList<Argb>{0xFFE11D48});
}

// A markup text field as the PDF editors have it.
class FakePlainField : public richtext::PlainMarkupText {
 public:
  QString value;
  TextSelection sel;
  // Counts writes, so a test can tell an untouched field from one that was rewritten with the same
  // text.
  int sets = 0;
  QString text() const override { return value; }
  TextSelection selection() const override { return sel; }
  void setValue(const QString& t, TextSelection s) override {
    value = t;
    sel = s;
    ++sets;
  }
  // Here offsets count the markup itself, marks included, unlike the selections of the controller.
  QString selected() const { return value.mid(sel.start(), sel.end() - sel.start()); }
};

TEST_F(ToolbarTest, PlainMarkupFieldIsEditedDirectly) {
  FakePlainField field;
  auto p = params();
  p.controller = nullptr;
  p.plain = &field;
  make(p);
  // Puts a text in the field and selects the first occurrence of part. For word in 看 **word** 吧
  // that gives {4, 8}, and for **word** it gives {2, 10}.
  auto select = [&](const QString& text, const QString& part) {
    field.value = text;
    const int at = static_cast<int>(text.indexOf(part));
    field.sel = TextSelection{at, at + static_cast<int>(part.size())};
  };
  // Bold is taken off whether its marks lie just outside the selection or inside it, and the bare
  // word stays selected afterwards. A second colour joins the existing font tag instead of nesting
  // a new one, and colours are written as lower-case hex without alpha.
  const struct {
    const char* text;
    const char* select;
    std::function<void(MindMapFloatingTextToolbar*)> act;
    const char* want;
    const char* wantSelected;
  } cases[] = {
      {"看 word 吧", "word", [](auto* b) { tap(b->button(QStringLiteral("加粗"))); }, "看 **word** 吧", "word"},
      {"看 **word** 吧", "word", [](auto* b) { tap(b->button(QStringLiteral("加粗"))); }, "看 word 吧", "word"},
      {"看 **word** 吧", "**word**", [](auto* b) { tap(b->button(QStringLiteral("加粗"))); }, "看 word 吧", "word"},
      {"a <font color=\"#ff0000\">w</font>", "w", [](auto* b) { b->applyInlineColor(0xFFFFFF00, true); },
       "a <font color=\"#ff0000\" bgcolor=\"#ffff00\">w</font>", "w"},
      {"x <u>**word**</u>", "word", [](auto* b) { tap(b->button(QStringLiteral("清除文本格式"))); }, "x word", "word"},
      {"x word", "word", [](auto* b) { tap(b->textColorButton()->mainPart()); },
       "x <font color=\"#e11d48\">word</font>", "word"},
  };
  for (const auto& c : cases) {
    select(QString::fromUtf8(c.text), QString::fromUtf8(c.select));
    c.act(bar);
    EXPECT_EQ(field.value, QString::fromUtf8(c.want)) << c.text;
    EXPECT_EQ(field.selected(), QString::fromUtf8(c.wantSelected)) << c.text;
    // The field is edited in topic mode, so its new text must arrive in the topic as well.
    EXPECT_EQ(node.text, field.value) << c.text;
  }
  EXPECT_EQ(changes, 6);
  // The cloze button knows braces around the selection in the markup.
  select(QStringLiteral("看{{答案}}吧"), QStringLiteral("答案"));
  // The field was changed directly, so the toolbar needs setParams to look at it again and offer
  // the button that removes the cloze.
  bar->setParams(p);
  ASSERT_NE(bar->button(QStringLiteral("取消闪卡挖空")), nullptr);
  tap(bar->button(QStringLiteral("取消闪卡挖空")));
  EXPECT_EQ(field.value, QStringLiteral("看答案吧"));
  // A caret alone in topic mode does nothing.
  const int sets = field.sets;
  field.sel = TextSelection::collapsed(1);
  tap(bar->button(QStringLiteral("加粗")));
  tap(bar->button(QStringLiteral("格式刷")));
  EXPECT_EQ(field.sets, sets);
}

// --- Node property panel -------------------------------------------------------------------

class PanelTest : public WidgetsFixture {
 public:
  RavelNode a{QStringLiteral("a"), QStringLiteral("甲")}, b{QStringLiteral("b"), QStringLiteral("乙")},
      c{QStringLiteral("c"), QStringLiteral("丙")};
  NodePropertyPanel* panel = nullptr;
  QStringList numbering;

  NodePropertyPanelParams params(QList<RavelNode*> selected = {}) {
    NodePropertyPanelParams p;
    p.nodeId = a.id;
    for (const RavelNode* n : selected) p.selectedIds << n->id;
    // Hands out the addresses of the fixture's members. Assigning a new RavelNode to a, b or c
    // keeps those addresses valid, which lets a test reset a topic under a live panel.
    p.findNode = [this](const QString& id) -> RavelNode* {
      for (RavelNode* n : {&a, &b, &c})
        if (n->id == id) return n;
      return nullptr;
    };
    p.onChanged = [this] { ++changes; };
    p.onApplyNumbering = [this](const QString& id) { numbering << id; };
    p.preferences = &prefs;
    p.prefs = &store;
    return p;
  }
  void make(NodePropertyPanelParams p) {
    panel = new NodePropertyPanel(std::move(p), &host);
    panel->setGeometry(0, 0, 300, 780);
    panel->show();
  }
  // Picks the first entry with this label, as a user reads it. A missing label adds a failure but
  // doesn't stop the test, so the checks after it still run.
  void choose(hz::kit::ToolbarDropdown* box, const QString& label) {
    for (int i = 0; i < box->items().size(); ++i) {
      if (box->items()[i].label == label) return box->choose(i);
    }
    ADD_FAILURE() << "no entry " << label.toStdString();
  }
};

TEST_F(PanelTest, NodeChangesReachEverySelectedTopicOncePerAction) {
  const struct {
    const char* name;
    std::function<void(PanelTest&)> act;
    std::function<bool(const RavelNode&)> applied;
  } cases[] = {
      {"shape", [](PanelTest& t) { t.choose(t.panel->shapeBox(), QStringLiteral("椭圆")); },
       [](const RavelNode& n) { return n.shape == QStringLiteral("ellipse"); }},
      {"connector", [](PanelTest& t) { t.choose(t.panel->connectorBox(), QStringLiteral("直线连接")); },
       [](const RavelNode& n) { return n.connectorStyle == QStringLiteral("straight"); }},
      {"position", [](PanelTest& t) { tap(t.panel->control(QStringLiteral("顶部"))); },
       [](const RavelNode& n) { return n.qeltPosition == QStringLiteral("top"); }},
      {"width", [](PanelTest& t) { tap(t.panel->control(QStringLiteral("450"))); },
       [](const RavelNode& n) { return n.qeltCustomWidth == 450.0; }},
  };
  // Each action runs twice: with no selected ids, where only the panel's own topic a may change,
  // and with three, where b and c must follow.
  for (const bool many : {false, true}) {
    for (const auto& cs : cases) {
      a = RavelNode(QStringLiteral("a"), QStringLiteral("甲"));
      b = RavelNode(QStringLiteral("b"), QStringLiteral("乙"));
      c = RavelNode(QStringLiteral("c"), QStringLiteral("丙"));
      changes = 0;
      make(params(many ? QList<RavelNode*>{&a, &b, &c} : QList<RavelNode*>{}));
      cs.act(*this);
      EXPECT_TRUE(cs.applied(a)) << cs.name;
      EXPECT_EQ(cs.applied(b), many) << cs.name;
      EXPECT_EQ(cs.applied(c), many) << cs.name;
      // One action is one change, even when it has written to three topics.
      EXPECT_EQ(changes, 1) << cs.name;
      // Removes the panel from the host before the next round makes its own, so panels don't pile
      // up on top of each other.
      delete panel;
    }
  }
}

TEST_F(PanelTest, BoldAcrossTopicsAndOnSelectedCharacters) {
  // A mixed start: a is plain and b is bold. The first tap makes both bold instead of flipping
  // each, and only the second tap clears them.
  b.isBold = true;
  make(params({&a, &b}));
  tap(panel->control(QStringLiteral("加粗")));
  EXPECT_TRUE(a.isBold && b.isBold);
  tap(panel->control(QStringLiteral("加粗")));
  EXPECT_FALSE(a.isBold || b.isBold);
  EXPECT_EQ(changes, 2);

  // One topic, bold as a whole, two characters selected in its title.
  a = RavelNode(QStringLiteral("a"), QStringLiteral("心脏解剖"));
  a.isBold = true;
  MarkdownColorTextEditingController title(a.text);
  title.setSelection(TextSelection{0, 2});
  const QString want = expectedMarkup(a.text, {0, 2}, [](auto& ctl) { ctl.toggleTagSpan(QStringLiteral("**")); });
  changes = 0;
  auto p = params();
  // Passing the title's controller is what lets the panel see selected characters. The panel then
  // edits the markup of those two and drops the bold flag of the whole topic.
  p.nodeTextController = &title;
  panel->setParams(p);
  tap(panel->control(QStringLiteral("加粗")));
  EXPECT_FALSE(a.isBold);
  EXPECT_EQ(a.text, want);
  EXPECT_EQ(changes, 1);
}

TEST_F(PanelTest, ColoursFromTheDropdown) {
  a.text = QStringLiteral("心脏解剖");
  MarkdownColorTextEditingController title(a.text);
  title.setSelection(TextSelection{1, 3});
  auto p = params();
  p.nodeTextController = &title;
  make(p);
  const QString want = expectedMarkup(a.text, {1, 3}, [](auto& ctl) { ctl.applyColorSpan(0xFFFF0000); });
  auto* dd = panel->openColorDropdown(false);
  ASSERT_TRUE(kit::test::routeOpen(dd));
  dd->chooseColor(0xFFFF0000);
  EXPECT_EQ(a.text, want);
  // The colour went to the two selected characters as markup, so the topic's own colour must stay
  // unset.
  EXPECT_FALSE(a.textColor.has_value());
  EXPECT_EQ(prefs.floatingTextColor(), 0xFFFF0000u);
  EXPECT_EQ(panel->textColorButton()->barColor(), QColor(Qt::red));

  // Clearing without a character selection removes the colour from every selected topic.
  a.textColor = 0xFF00FF00;
  b.textColor = 0xFF0000FF;
  // These params carry no text controller, so there is no character selection and the colour
  // actions go to the topics themselves.
  panel->setParams(params({&a, &b}));
  auto* again = panel->openColorDropdown(false);
  ASSERT_TRUE(kit::test::routeOpen(again));
  again->clearFormatting();
  EXPECT_FALSE(a.textColor.has_value());
  EXPECT_FALSE(b.textColor.has_value());
  // Clearing takes the colour off the topics but doesn't forget it: red is still remembered and is
  // what the next tap applies.
  EXPECT_EQ(prefs.floatingTextColor(), 0xFFFF0000u);
  // The left zone applies the remembered colour to the topics.
  tap(panel->textColorButton()->mainPart());
  EXPECT_EQ(a.textColor, std::optional<Argb>(0xFFFF0000));
}

TEST_F(PanelTest, SizesWidthsAndShownValues) {
  // The panel's steps are 1 as well, but its upper limit is 200: 199.5 + 1 would be 200.5 and is
  // cut to 200. The lower limit is 8, and an unset size counts as 13.
  const struct {
    std::optional<double> size;
    const char* tip;
    double want;
  } steps[] = {{8.0, "缩小字号", 8}, {std::nullopt, "放大字号", 14}, {199.5, "放大字号", 200}};
  make(params());
  for (const auto& s : steps) {
    a.fontSize = s.size;
    panel->setParams(params());
    tap(panel->control(QString::fromUtf8(s.tip)));
    EXPECT_EQ(a.fontSize, s.want) << s.tip;
  }
  // An unset shape and an unknown connector name must both show a default entry, not an empty box.
  a.shape.reset();
  a.connectorStyle = QStringLiteral("zigzag");
  panel->setParams(params());
  EXPECT_EQ(panel->shapeBox()->displayLabel(), QStringLiteral("圆角矩形"));
  EXPECT_EQ(panel->connectorBox()->displayLabel(), QStringLiteral("平滑曲线"));
  EXPECT_EQ(panel->lineHeightBox()->displayLabel(), QStringLiteral("1.25x"));

  // An unset width counts as 220, hence 240 and 200. Results are held within 60 to 2000: 70 - 20 =
  // 50 becomes 60, and 1990 + 20 = 2010 becomes 2000.
  const struct {
    std::optional<double> from;
    const char* chip;
    double want;
  } widths[] = {{std::nullopt, "+20", 240}, {std::nullopt, "-20", 200}, {70, "-20", 60}, {60, "-20", 60}, {1990, "+20", 2000}};
  for (const auto& w : widths) {
    a.qeltCustomWidth = w.from;
    panel->setParams(params());
    tap(panel->control(QString::fromUtf8(w.chip)));
    EXPECT_EQ(a.qeltCustomWidth, w.want);
  }
  // The caption rounds to whole pixels, and a preset is marked active when the width is merely
  // close: 321.4 lights 320 but not 220.
  a.qeltCustomWidth = 321.4;
  panel->setParams(params());
  EXPECT_EQ(panel->widthCaption(), QStringLiteral("321 px"));
  EXPECT_TRUE(panel->control(QStringLiteral("320"))->property("active").toBool());
  EXPECT_FALSE(panel->control(QStringLiteral("220"))->property("active").toBool());
  a.qeltCustomHeight = 80;
  panel->setParams(params());
  tap(panel->control(QStringLiteral("重置自适应")));
  // Tests whether the values are present, not their size. One reset drops both width and height,
  // and the button goes away once neither is set.
  EXPECT_FALSE(a.qeltCustomWidth || a.qeltCustomHeight);
  EXPECT_EQ(panel->control(QStringLiteral("重置自适应")), nullptr);
  EXPECT_EQ(panel->widthCaption(), QStringLiteral("自适应"));
}

// Every commit of the map rebuilds the panel: the family box's labels ask the font database for
// each family's fallback, so they are made once for the families and kept across rebuilds.
TEST_F(PanelTest, FamilyLabelsAreMadeOnceAcrossRebuilds) {
  const struct {
    const char* name;
    std::function<void(PanelTest&)> rebuild;
  } ways[] = {
      {"same topic", [](PanelTest& t) { t.panel->setParams(t.params()); }},
      {"several topics", [](PanelTest& t) { t.panel->setParams(t.params({&t.a, &t.b})); }},
      {"a size changed", [](PanelTest& t) {
         t.a.fontSize = 20;
         t.panel->setParams(t.params());
       }},
      {"a family chosen", [](PanelTest& t) { t.choose(t.panel->familyBox(), t.panel->familyBox()->items().last().label); }},
  };
  make(params());
  const QStringList& families = kit::SystemFontManager::preferredFamilies();
  // The ways run one after another on the same panel, so the size set by one is still there for
  // the next.
  for (const auto& w : ways) {
    w.rebuild(*this);
    const auto items = panel->familyBox()->items();
    ASSERT_EQ(items.size(), families.size()) << w.name;
    for (int i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].value.toString(), families[i]) << w.name;
      EXPECT_EQ(items[i].label, kit::SystemFontManager::familyLabel(families[i])) << w.name;
    }
    // Still 1 after the first build and the rebuilds so far: the count belongs to the panel and
    // rises only when labels are made anew.
    EXPECT_EQ(panel->familyLabelings(), 1) << w.name;
  }
  EXPECT_EQ(a.fontFamily, families.last());
}

TEST_F(PanelTest, AnnotationTextKeepsItsOwnStyle) {
  // The colour is 0xFF0000FF written in decimal. It doesn't fit a signed 32-bit integer, which is
  // why it is read back as qint64 below.
  a.qeltAnnotations.push_back(
      QeltAnnotation::fromJson(base::Json::parse(R"({"id":"q1","type":"kivrel","content":"联想","textColor":4278190335})")));
  auto p = params({&a, &b});
  // Index into the annotations of topic a. Topic b is selected too, to show that edits of an
  // annotation's text don't spread to the selection or to the topic's own style.
  p.textAnnotation = 0;
  make(p);
  EXPECT_EQ(panel->sizeBox()->displayLabel(), QStringLiteral("15"));
  EXPECT_NE(panel->findChild<QWidget*>(), nullptr);
  bool labelShown = false;
  for (QWidget* w : panel->findChildren<QWidget*>()) labelShown = labelShown || w->accessibleName() == QStringLiteral("发散构想");
  EXPECT_TRUE(labelShown);
  tap(panel->control(QStringLiteral("加粗")));
  // The JSON form tells a property that was set from one that is inherited: only set ones appear
  // as keys.
  const base::Json ann = a.qeltAnnotations[0].toJson();
  EXPECT_EQ(ann.value("isBold", false), true);
  EXPECT_FALSE(a.isBold);
  EXPECT_FALSE(b.isBold);
  EXPECT_FALSE(ann.contains("fontSize"));  // untouched properties stay inherited
  EXPECT_FALSE(ann.contains("italic"));
  EXPECT_EQ(ann["textColor"].get<qint64>(), 4278190335);
  // Without an annotation a title shows 13.
  a.qeltAnnotations.clear();
  panel->setParams(params());
  EXPECT_EQ(panel->sizeBox()->displayLabel(), QStringLiteral("13"));
}

TEST_F(PanelTest, SectionsNumberingAndCollapse) {
  make(params({&a, &b, &c}));
  EXPECT_EQ(panel->numberingTitle(), QStringLiteral("标题编号 (3 个主题)"));
  tap(panel->control(QStringLiteral("一、二、")));
  tap(panel->control(QStringLiteral("清除编号")));
  // Two taps give two reports although three topics are selected: the panel passes on the scheme
  // once and leaves applying it to the owner.
  EXPECT_EQ(numbering, (QStringList{QStringLiteral("chinese_dun"), QStringLiteral("clear")}));
  EXPECT_EQ(panel->control(QStringLiteral("清除编号"))->toolTip(), QStringLiteral("清除已有序号前缀"));
  panel->toggleSection(QStringLiteral("字体"));
  auto p = params();
  p.nodeId = b.id;
  panel->setParams(p);
  // The collapsed state belongs to the panel and not to the topic, so it survives the move from a
  // to b. Controls of a collapsed section can't be looked up and come back null.
  EXPECT_FALSE(panel->isSectionExpanded(QStringLiteral("字体")));
  EXPECT_EQ(panel->control(QStringLiteral("加粗")), nullptr);
  EXPECT_EQ(panel->numberingTitle(), QStringLiteral("标题编号"));
}

}  // namespace
