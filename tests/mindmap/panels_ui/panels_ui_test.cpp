// The editor's dialogs and panels driven as a user does, offscreen: keys and clicks in, what
// they answer and what they hand to the editor out.
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/literal_find_engine.h"
#include "mindmap/panels/find_panel_engine.h"
#include "mindmap/panels_ui/mind_map_find_replace_dialog.h"
#include "mindmap/panels_ui/mind_map_node_dialogs.h"
#include "kit/ui/context_menu.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "mindmap/panels_ui/panel_parts.h"
#include "platform/preference_store.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/await_task.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using hz::kit::test::action;
using hz::kit::test::Host;
using hz::kit::test::routeOpen;
using hz::kit::test::Running;
using hz::test::click;
using hz::test::typeText;
using hz::test::waitUntil;

namespace {

// Waits up to two seconds for a route on host, then passes it to routeOpen. Both a missing route
// and one that does not open come back as nullptr, so callers need just one ASSERT_NE. The
// predicate assigns r itself, so the route that ended the wait is the one returned.
kit::GlassRoute* openRoute(QWidget* host) {
  kit::GlassRoute* r = nullptr;
  waitUntil([&] { return (r = kit::GlassRoute::topRoute(host)) != nullptr; }, 2000);
  return routeOpen(r) ? r : nullptr;
}

// Finds a dialog or field by its type alone. findChild searches the whole subtree under host and
// returns the first hit, so W should occur once there; an earlier dialog must be gone before the
// same type is looked up again.
template <class W>
W* shown(QWidget* host) {
  W* w = nullptr;
  waitUntil([&] { return (w = host->findChild<W*>()) != nullptr && w->isVisible(); }, 2000);
  return w;
}

// Keeps the order of the chips, so the comparisons below check order as well as content.
QStringList chipTexts(const QList<TagChip*>& chips) {
  QStringList out;
  for (const TagChip* c : chips) out << c->text();
  return out;
}

// ------------------------------------------------------------------ tag editor

TEST(TagEditDialogUi, TypingChipsHistoryAndSave) {
  Host host;
  // The second argument is the topic's present tags, the third the history. The history holds B
  // twice on purpose.
  Running<std::optional<QStringList>> run(
      showMindMapTagEditDialog(&host, {QStringLiteral("A"), QStringLiteral("B")}, {"B", "C", "B"}));
  ASSERT_NE(openRoute(&host), nullptr);
  auto* dlg = shown<MindMapTagEditDialog>(&host);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->countLabel()->text(), QStringLiteral("已添加的标签 (2)："));
  // {B, C, B} folds to two chips, each at the place of its first occurrence.
  EXPECT_EQ(chipTexts(dlg->historyChips()), (QStringList{"B", "C"}));
  // B is among the topic's tags, so its history chip starts out selected.
  EXPECT_TRUE(dlg->historyChips()[0]->isSelected());

  // The blanks around the word are dropped on Return: the chip checked further down reads just 心衰.
  typeText(dlg->input(), QStringLiteral("  心衰 "));
  QTest::keyClick(dlg->input(), Qt::Key_Return);
  EXPECT_TRUE(dlg->input()->text().isEmpty());
  typeText(dlg->input(), QStringLiteral("   "));
  click(dlg->addButton());
  EXPECT_EQ(dlg->input()->text(), QStringLiteral("   "));  // blanks stay, nothing added
  EXPECT_EQ(chipTexts(dlg->selectedChips()), (QStringList{"A", "B", "心衰"}));

  // A history chip toggles. Switching B off takes it out of the middle of A, B, 心衰; switching C on
  // appends it at the end, which gives A, 心衰, C.
  click(dlg->historyChips()[0]);  // B off
  click(dlg->historyChips()[1]);  // C on
  EXPECT_EQ(chipTexts(dlg->selectedChips()), (QStringList{"A", "心衰", "C"}));
  click(dlg->selectedChips()[0]);  // the close mark removes A
  // The field still holds the three blanks from above, so it is emptied before the next word is
  // typed.
  dlg->input()->clear();
  // This text is never confirmed with Return or the add button. Saving takes it along as the last
  // tag, after 心衰 and C.
  typeText(dlg->input(), QStringLiteral("未提交"));
  click(action(&host, QStringLiteral("确定保存")));
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(run.result(), (QStringList{"心衰", "C", "未提交"}));
}

// Tells the two empty-looking answers apart: cancelling gives no value at all, while saving after
// "clear all" gives a value holding an empty list. A caller that mixed them up would wipe the tags
// on cancel or keep them on save.
TEST(TagEditDialogUi, CancelClearAllAndEmptyHint) {
  Host host;
  {
    Running<std::optional<QStringList>> run(showMindMapTagEditDialog(&host, {QStringLiteral("A")}, {}));
    ASSERT_NE(openRoute(&host), nullptr);
    auto* dlg = shown<MindMapTagEditDialog>(&host);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->historyChips().isEmpty());
    click(dlg->clearAllLink());
    EXPECT_TRUE(dlg->emptyHint()->isVisible());
    EXPECT_FALSE(dlg->clearAllLink()->isVisible());
    // Text is pending in the field and a tag has been cleared when the dialog is cancelled;
    // neither may reach the result.
    typeText(dlg->input(), QStringLiteral("X"));
    click(action(&host, QStringLiteral("取消")));
    ASSERT_TRUE(run.wait());
    EXPECT_FALSE(run.result().has_value());
  }
  // The next block searches the same host, so the first dialog needs time to go away; otherwise
  // openRoute or shown could pick up the old one.
  QTest::qWait(400);
  {
    Running<std::optional<QStringList>> run(showMindMapTagEditDialog(&host, {QStringLiteral("A")}, {}));
    auto* route = openRoute(&host);
    ASSERT_NE(route, nullptr);
    auto* dlg = shown<MindMapTagEditDialog>(&host);
    click(dlg->clearAllLink());
    click(action(&host, QStringLiteral("确定保存")));
    ASSERT_TRUE(run.wait());
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(run.result().has_value());
    EXPECT_TRUE(run.result()->isEmpty());
  }
}

// ------------------------------------------------------------------ tags overview

struct OverviewMap {
  // The callbacks hand out the addresses of root and floating and capture this, so the object has
  // to stay in place and outlive the dialog. The tests declare it before the running task for that
  // reason.
  RavelNode root{QStringLiteral("r"), QStringLiteral("根")};
  std::vector<RavelNode> floating;
  QStringList jumps;
  QStringList log;

  // Three different tags in five entries: two on a, two on b (the same tag twice) and one on the
  // floating f. The tags are filled in before the nodes are put into the trees, because the trees
  // take copies and later changes to a, b or f would not reach them.
  OverviewMap() {
    RavelNode a(QStringLiteral("a"), QStringLiteral("**心脏**"));
    a.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
    RavelNode b(QStringLiteral("b"), QStringLiteral("瓣膜"));
    b.tags = {QStringLiteral("重点"), QStringLiteral("重点")};
    root.children = {a, b};
    RavelNode f(QStringLiteral("f"), QStringLiteral("自由"));
    f.tags = {QStringLiteral("浮")};
    floating.push_back(f);
  }
  // Looks through the main tree first, then the floating ones. The pointer leads into the stored
  // node, so changes made through it are seen by the next read of the trees.
  RavelNode* find(const QString& id) {
    if (RavelNode* n = root.findNode(id)) return n;
    for (RavelNode& f : floating) {
      if (RavelNode* n = f.findNode(id)) return n;
    }
    return nullptr;
  }
  // Plays the editor's part: the dialog reads the trees through c.trees and asks for changes
  // through the other callbacks, which alter this map directly and note each change in log or
  // jumps.
  TagsOverviewCallbacks callbacks() {
    TagsOverviewCallbacks c;
    c.trees = [this] { return MapTrees{&root, &floating}; };
    c.onJumpToNode = [this](const QString& id) { jumps << id; };
    // Takes off the first matching entry only, so b with 重点 twice keeps one. The id and the tag
    // must name an entry that exists, as neither lookup is checked.
    c.onRemoveTagFromNode = [this](const QString& id, const QString& tag) {
      log << QStringLiteral("remove %1 %2").arg(id, tag);
      RavelNode* n = find(id);
      n->tags.removeAt(n->tags.indexOf(tag));
    };
    c.onDeleteTagGlobally = [this](const QString& tag) {
      log << QStringLiteral("delete %1").arg(tag);
      // The lambda gets itself as the parameter self, since a lambda cannot call itself by name
      // while its own type is still being deduced. It drops each entry whose trimmed text equals
      // the tag, duplicates included, and then goes down into the children.
      const auto strip = [&](auto& self, RavelNode& n) -> void {
        n.tags.removeIf([&](const QString& t) { return t.trimmed() == tag; });
        for (RavelNode& c : n.children) self(self, c);
      };
      strip(strip, root);
      for (RavelNode& f : floating) strip(strip, f);
    };
    return c;
  }
};

// Rows are identified by their accessible name: a tag row carries the tag, a topic row the node's
// id.
QStringList rowNames(const QList<QWidget*>& rows) {
  QStringList out;
  for (const QWidget* w : rows) out << w->accessibleName();
  return out;
}

TEST(TagsOverviewUi, ListsRemovesDeletesAndJumps) {
  Host host(false, QSize(1000, 700));
  OverviewMap map;
  // The lambda takes the host and callbacks as parameters instead of capturing them. Parameters
  // are copied into the coroutine's frame, while captures would live in the temporary lambda,
  // which is gone after this statement though the coroutine is still suspended. The co_return
  // gives Running a result to wait for.
  Running<bool> run([](QPointer<QWidget> h, TagsOverviewCallbacks c) -> base::Task<bool> {
    co_await showTagsOverviewDialog(h, c);
    co_return true;
  }(&host, map.callbacks()));
  ASSERT_NE(openRoute(&host), nullptr);
  auto* dlg = shown<MindMapTagsOverviewDialog>(&host);
  ASSERT_NE(dlg, nullptr);
  // 3 is the number of different tags; 5 counts entries, 2 on a, 2 on b and 1 on f, so a repeated
  // tag counts twice.
  EXPECT_EQ(dlg->headerCounts()->text(), QStringLiteral("共统计到 3 个标签，关联 5 个节点引用"));
  EXPECT_EQ(rowNames(dlg->tagRows()), (QStringList{"重点", "考点", "浮"}));
  // The first tag, 重点, is selected at the start. There is one row for each entry, which is why b
  // appears twice.
  EXPECT_EQ(rowNames(dlg->nodeRows()), (QStringList{"a", "b", "b"}));
  EXPECT_EQ(dlg->rightTitle()->text(), QStringLiteral("拥有「重点」标签的主题节点 (3)，点击直达："));

  // The search narrows the tag list on the left only.
  typeText(dlg->searchField(), QStringLiteral("考"));
  EXPECT_EQ(rowNames(dlg->tagRows()), QStringList{QStringLiteral("考点")});
  typeText(dlg->searchField(), QStringLiteral("zz"));
  EXPECT_TRUE(dlg->leftEmpty()->isVisible());
  EXPECT_EQ(rowNames(dlg->nodeRows()), (QStringList{"a", "b", "b"}));  // the right pane keeps its tag
  dlg->searchField()->clear();

  // "移除标签" on b takes exactly one entry off b: the editor removes it, the dialog reads again.
  QWidget* bRow = dlg->nodeRows()[1];
  // The button is found inside its own row by object name, as the rows share that name. The rows
  // are fetched anew after the click, because the list follows the changed map.
  click(bRow->findChild<QWidget*>(QStringLiteral("removeTag")));
  EXPECT_EQ(map.log, QStringList{QStringLiteral("remove b 重点")});
  EXPECT_EQ(map.find(QStringLiteral("b"))->tags, QStringList{QStringLiteral("重点")});
  // One of the two entries on b is left, so b still has one row.
  EXPECT_EQ(rowNames(dlg->nodeRows()), (QStringList{"a", "b"}));

  // Deleting a tag everywhere asks first; "取消" changes nothing.
  click(dlg->tagRows()[1]);
  EXPECT_EQ(dlg->state().selectedTag(), QStringLiteral("考点"));
  click(dlg->tagRows()[1]->findChild<QWidget*>(QStringLiteral("deleteTag")));
  // The confirmation is a second route above the overview. Waiting for the count comes first:
  // until it is there, topRoute would still return the overview.
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::routesOf(&host).size() == 2; }));
  ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&host)));
  // Searches the top route rather than the whole host, so that the button pressed belongs to the
  // confirmation.
  click(action(kit::GlassRoute::topRoute(&host), QStringLiteral("取消")));
  // The cancelled confirmation has to be gone before delete is pressed again, or the next wait for
  // two routes would be met by the old one.
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::routesOf(&host).size() == 1; }));
  // Still just the "remove b 重点" entry from before.
  EXPECT_EQ(map.log.size(), 1);
  click(dlg->tagRows()[1]->findChild<QWidget*>(QStringLiteral("deleteTag")));
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::routesOf(&host).size() == 2; }));
  ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&host)));
  click(action(kit::GlassRoute::topRoute(&host), QStringLiteral("删除")));
  ASSERT_TRUE(waitUntil([&] { return map.log.size() == 2; }));
  EXPECT_EQ(map.log.last(), QStringLiteral("delete 考点"));
  EXPECT_EQ(rowNames(dlg->tagRows()), (QStringList{"重点", "浮"}));
  // The deleted tag was the selected one; the selection falls back to the first tag left.
  EXPECT_EQ(dlg->state().selectedTag(), QStringLiteral("重点"));

  // A tap on a topic row closes the overview and jumps.
  QTest::qWait(350);
  // With 重点 selected again the first row is topic a. The jump is checked after the task has ended,
  // so the order of closing and jumping does not matter to the test.
  click(dlg->nodeRows()[0]);
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(map.jumps, QStringList{QStringLiteral("a")});
}

TEST(TagsOverviewUi, EmptyMap) {
  Host host(false, QSize(1000, 700));
  RavelNode root(QStringLiteral("r"), QStringLiteral("根"));
  TagsOverviewCallbacks c;
  // A map may have no floating list at all, given as a null pointer; the counts and both panes
  // must cope with that.
  c.trees = [&] { return MapTrees{&root, nullptr}; };
  // The dialog is on the stack though host is its parent. It is declared after host, so it is
  // destroyed first and takes itself off the parent's list; the other order would have host delete
  // a stack object.
  MindMapTagsOverviewDialog dlg(c, {}, &host);
  dlg.show();
  EXPECT_EQ(dlg.headerCounts()->text(), QStringLiteral("共统计到 0 个标签，关联 0 个节点引用"));
  EXPECT_TRUE(dlg.leftEmpty()->isVisible());
  EXPECT_TRUE(dlg.rightEmpty()->isVisible());
  EXPECT_EQ(dlg.size(), QSize(760, 520));
}

// ------------------------------------------------------------------ link and note dialogs

TEST(NodeDialogsUi, HyperlinkAndNote) {
  // Three dialogs one after another on the same host, each in its own block so that its task is
  // finished and destroyed before the next one starts.
  Host host;
  {
    Running<std::optional<QString>> run(showHyperlinkDialog(&host, QStringLiteral("https://old")));
    ASSERT_NE(openRoute(&host), nullptr);
    auto* field = shown<kit::AppGlassTextField>(&host);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("https://old"));
    // Selects the old address so that the typing replaces it.
    field->lineEdit()->selectAll();
    typeText(field->lineEdit(), QStringLiteral(" example.com "));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // Lets the event loop run, so that a close set off by Enter would have happened by the time of
    // the check.
    QTest::qWait(50);
    EXPECT_FALSE(run.done());  // Enter does not close
    click(action(&host, QStringLiteral("确定")));
    ASSERT_TRUE(run.wait());
    // The address comes back just as typed: blanks kept and no scheme put in front.
    EXPECT_EQ(run.result(), QStringLiteral(" example.com "));
  }
  QTest::qWait(400);
  {
    Running<std::optional<QString>> run(showHyperlinkDialog(&host, QString()));
    ASSERT_NE(openRoute(&host), nullptr);
    click(action(&host, QStringLiteral("取消")));
    ASSERT_TRUE(run.wait());
    EXPECT_FALSE(run.result().has_value());
  }
  QTest::qWait(400);
  {
    Running<std::optional<QString>> run(showTextNoteDialog(&host, QStringLiteral("旧备注")));
    ASSERT_NE(openRoute(&host), nullptr);
    auto* field = shown<kit::AppGlassTextField>(&host);
    ASSERT_NE(field, nullptr);
    // An ASSERT, because the steps below work on textEdit(), the multi-line editor.
    ASSERT_TRUE(field->isMultiline());
    EXPECT_EQ(field->text(), QStringLiteral("旧备注"));
    field->textEdit()->selectAll();
    typeText(field->textEdit(), QStringLiteral("第一行"));
    QTest::keyClick(field->textEdit(), Qt::Key_Return);
    typeText(field->textEdit(), QStringLiteral("**第二行**"));
    click(action(&host, QStringLiteral("保存")));
    ASSERT_TRUE(run.wait());
    // Here Return adds a line break instead of confirming, and the Markdown marks are handed back
    // as plain characters.
    EXPECT_EQ(run.result(), QStringLiteral("第一行\n**第二行**"));
  }
}

// ------------------------------------------------------------------ opening links

TEST(LinkOpeningUi, OnlyWebOpensAtOnceAndNothingRuns) {
  QTemporaryDir dir;
  // Creates an empty file, so only its name, its permissions and its existence can decide the
  // outcome. EXPECT is used because ASSERT expands to a plain return, which a lambda returning a
  // QString does not allow.
  const auto file = [&](const QString& name, bool exec) {
    const QString p = dir.filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    if (exec) f.setPermissions(f.permissions() | QFile::ExeOwner);
    return p;
  };
  // The name has a space and non-ASCII characters, so the way from path to URL is tested too. The
  // same file is given below once as a path and once as a file URL.
  const QString pdf = file(QStringLiteral("讲义 1.pdf"), false);
  struct Case {
    // The cases by outcome: a web address opens without a question; an existing document, mailto
    // and an unknown scheme ask first. A file is refused as runnable for its execute bit (tool) or
    // for its suffix alone (a.desktop and run.sh have no such bit). A missing file, a javascript
    // link and an address without a scheme end at once, with no question.
    QString link;
    const char* answer;  // the confirmation's button to press; nullptr: no confirmation expected
    LinkOpenOutcome outcome;
    QString opened;      // the address the desktop receives; empty: nothing
  } cases[] = {
      {QStringLiteral("https://example.com/x"), nullptr, LinkOpenOutcome::opened, QStringLiteral("https://example.com/x")},
      {pdf, "打开", LinkOpenOutcome::opened, QUrl::fromLocalFile(pdf).toString()},
      {QUrl::fromLocalFile(pdf).toString(), "取消", LinkOpenOutcome::cancelled, QString()},
      {QStringLiteral("mailto:a@b.cn"), "打开", LinkOpenOutcome::opened, QStringLiteral("mailto:a@b.cn")},
      {QStringLiteral("steam://run/1"), "取消", LinkOpenOutcome::cancelled, QString()},
      {file(QStringLiteral("tool"), true), nullptr, LinkOpenOutcome::refusedRunnable, QString()},
      {file(QStringLiteral("a.desktop"), false), nullptr, LinkOpenOutcome::refusedRunnable, QString()},
      {file(QStringLiteral("run.sh"), false), nullptr, LinkOpenOutcome::refusedRunnable, QString()},
      {dir.filePath(QStringLiteral("gone.pdf")), nullptr, LinkOpenOutcome::missingFile, QString()},
      {QStringLiteral("javascript:alert(1)"), nullptr, LinkOpenOutcome::invalidLink, QString()},
      {QStringLiteral("www.example.com"), nullptr, LinkOpenOutcome::invalidLink, QString()},
  };
  Host host;
  for (const Case& c : cases) {
    QStringList opened;
    // Stands in for the desktop: it records the address and reports success, so the test starts no
    // program. The list is declared before the task that writes to it and so outlives it.
    Running<LinkOpenOutcome> run(openNodeLink(&host, c.link, [&opened](const QUrl& u) {
      opened << u.toString();
      return true;
    }));
    if (c.answer) {
      // The task must be waiting for an answer here; being done already would mean that it decided
      // without asking.
      ASSERT_FALSE(run.done()) << c.link.toStdString();
      kit::GlassRoute* r = openRoute(&host);
      ASSERT_NE(r, nullptr) << c.link.toStdString();
      EXPECT_TRUE(opened.isEmpty()) << "opened before the user agreed";
      click(action(r, QString::fromUtf8(c.answer)));
    }
    // For the cases without an answer this is also the check that no question came up, since
    // nobody would press its button and the task would not end.
    ASSERT_TRUE(run.wait()) << c.link.toStdString();
    EXPECT_EQ(run.result(), c.outcome) << c.link.toStdString();
    EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList{} : QStringList{c.opened}) << c.link.toStdString();
    // Only a confirmation leaves a route behind that has to be gone before the next case looks for
    // its own.
    QTest::qWait(c.answer ? 350 : 0);
  }
}

// ------------------------------------------------------------------ find panel

class FindPanelUi : public ::testing::Test {
 protected:
  // The store's file lies in this directory, so dir comes first: it exists before the store opens
  // the file and is removed after the store is destroyed. Each test gets its own directory and
  // therefore starts without history.
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
  Host host{false, QSize(900, 700)};
  RavelNode root{QStringLiteral("r"), QStringLiteral("心脏 heart")};
  std::vector<RavelNode> floating;
  QStringList navigated;
  int commits = 0;
  DocumentFindEngine engine{nullptr};
  MindMapFindReplacePanel* panel = nullptr;

  // The texts are chosen for their hits: "ab" occurs twice, both in b; "heart" occurs once in the
  // root and once in a. The three floating topics give the locate tab its count.
  void SetUp() override {
    RavelNode a(QStringLiteral("a"), QStringLiteral("心衰 heart failure"));
    RavelNode b(QStringLiteral("b"), QStringLiteral("xabab"));
    root.children = {a, b};
    floating.emplace_back(QStringLiteral("f1"), QStringLiteral("浮动"));
    floating.emplace_back(QStringLiteral("f2"), QStringLiteral("浮动二"));
    floating.emplace_back(QStringLiteral("f3"), QStringLiteral("浮动三"));
  }
  // Builds the panel on callbacks that work on this fixture's trees. selected is captured by
  // value, because the parameter is gone when the panel asks for it. The host, as parent, owns the
  // panel.
  void open(FindReplaceTab tab, QString selected = {}) {
    FindPanelHost h;
    h.trees = [this] { return MapTrees{&root, &floating}; };
    h.selectedNodeId = [selected] { return selected; };
    h.navigateToNode = [this](const QString& id) { navigated << id; };
    // Looks in the main tree only, so a replace test has to hit topics under root.
    h.replaceNodeText = [this](const QString& id, const QString& t) { root.findNode(id)->text = t; };
    h.commit = [this] { ++commits; };
    panel = new MindMapFindReplacePanel(h, &engine, &store, tab, {}, {}, &host);
    panel->move(20, 20);
    panel->show();
    // Lets the first frame run, in which the panel takes over the selected topic's text as its
    // term.
    QTest::qWait(30);
  }
};

TEST_F(FindPanelUi, TypingEnterAndTheResultList) {
  open(FindReplaceTab::find);
  EXPECT_FALSE(panel->findField()->historyButton()->isVisible());  // no history yet
  EXPECT_FALSE(panel->findField()->clearButton()->isVisible());
  typeText(panel->findField()->edit(), QStringLiteral("ab"));
  EXPECT_TRUE(panel->findField()->clearButton()->isVisible());
  QTest::keyClick(panel->findField()->edit(), Qt::Key_Return);
  // The search finishes later than the key press, so the test waits for the matches. Both lie in
  // the one topic "xabab".
  ASSERT_TRUE(waitUntil([&] { return panel->model().matches().size() == 2; }));
  EXPECT_EQ(panel->matchCount()->text(), QStringLiteral("匹配: 2"));
  EXPECT_EQ(navigated.last(), QStringLiteral("b"));
  // Return again with an unchanged term searches nothing new; it steps from match 0 to match 1.
  QTest::keyClick(panel->findField()->edit(), Qt::Key_Return);
  EXPECT_EQ(panel->model().currentMatchIndex(), 1);
  EXPECT_TRUE(panel->findField()->historyButton()->isVisible());
  // Two presses of Return with the same term leave a single history entry.
  EXPECT_EQ(store.getStringList(FindHistory::findKey()), QStringList{QStringLiteral("ab")});

  EXPECT_FALSE(panel->resultList()->isVisible());
  // The count label is also the switch that opens the result list.
  click(panel->matchCount());
  EXPECT_TRUE(panel->resultList()->isVisible());
  // One row for each match, not for each topic: both rows belong to b.
  ASSERT_EQ(panel->resultRows().size(), 2);
  click(panel->resultRows()[0]);
  EXPECT_EQ(panel->model().currentMatchIndex(), 0);

  // The clear mark empties the field and searches: no results.
  click(panel->findField()->clearButton());
  ASSERT_TRUE(waitUntil([&] { return panel->model().matches().empty(); }));
  EXPECT_TRUE(panel->noResults()->isVisible());
}

TEST_F(FindPanelUi, EnterWithASecondTermSearchesIt) {
  open(FindReplaceTab::find);
  typeText(panel->findField()->edit(), QStringLiteral("ab"));
  QTest::keyClick(panel->findField()->edit(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return panel->matchCount()->text() == QStringLiteral("匹配: 2"); }));
  // The counts must differ from one search to the next (2, 0, 2). The loop waits for the label's
  // text, so a step expecting the same count as the one before would be satisfied by the old
  // label.
  struct Step {
    const char* term;
    const char* count;
    QString navigatedTo;  // empty: no topic reached
  } steps[] = {{"zzz", "匹配: 0", {}}, {"heart", "匹配: 2", QStringLiteral("r")}};
  for (const Step& s : steps) {
    // Drops the jumps of the step before, so the comparison below sees only this step's.
    navigated.clear();
    // Selects the old term so that the typing replaces it.
    QTest::keyClick(panel->findField()->edit(), Qt::Key_A, Qt::ControlModifier);
    typeText(panel->findField()->edit(), QString::fromUtf8(s.term));
    QTest::keyClick(panel->findField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return panel->matchCount()->text() == QString::fromUtf8(s.count); })) << s.term;
    // "heart" is found in r and a, yet the search goes to the first hit only; "zzz" goes nowhere.
    EXPECT_EQ(navigated, s.navigatedTo.isEmpty() ? QStringList{} : QStringList{s.navigatedTo}) << s.term;
  }
}

TEST_F(FindPanelUi, TabsOptionsAndSummary) {
  open(FindReplaceTab::find);
  // Taken before the switch: the replace row must appear without changing the panel's preferred
  // height.
  const int findHeight = panel->sizeHint().height();
  EXPECT_FALSE(panel->replaceRow()->isVisible());
  click(panel->tabButton(FindReplaceTab::replace));
  EXPECT_TRUE(panel->replaceRow()->isVisible());
  EXPECT_EQ(panel->sizeHint().height(), findHeight);
  EXPECT_NE(panel->actionButton(QStringLiteral("全部替换")), nullptr);
  // actionButton gives nullptr for a label the current tab does not offer.
  EXPECT_EQ(panel->actionButton(QStringLiteral("突出高亮")), nullptr);

  EXPECT_EQ(panel->optionsLine()->text(), QStringLiteral("选项: 常规,区分半角"));
  EXPECT_FALSE(panel->optionGrid()->isVisible());
  click(panel->advancedButton());
  ASSERT_TRUE(panel->optionGrid()->isVisible());
  // The box is named by the FindOptions member it sets, so the test does not depend on its label.
  click(panel->optionBox(&FindOptions::caseSensitive));
  ASSERT_TRUE(waitUntil([&] { return panel->model().options().caseSensitive; }));
  click(panel->tabButton(FindReplaceTab::find));
  click(panel->actionButton(QStringLiteral("范围")));
  click(panel->actionButton(QStringLiteral("范围")));
  ASSERT_TRUE(waitUntil([&] { return panel->model().searchScope() == 2; }));
  // The summary follows both the options and the scope: 大小写 for the box ticked above, 浮动 for scope
  // 2, reached with two clicks.
  EXPECT_EQ(panel->optionsLine()->text(), QStringLiteral("选项: 大小写,浮动"));

  click(panel->tabButton(FindReplaceTab::locate));
  // Going to the locate tab also closes the advanced options opened earlier.
  EXPECT_FALSE(panel->model().showAdvancedOptions());
  EXPECT_TRUE(panel->locateBody()->isVisible());
  ASSERT_EQ(panel->locateTiles().size(), 3);
  // The third tile stands for the floating topics; its "3个" counts the three from SetUp, and a
  // click goes to the first of them.
  const auto notes = panel->locateTiles()[2]->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](QLabel* l) { return l->text() == QStringLiteral("3个"); }));
  click(panel->locateTiles()[2]);
  EXPECT_EQ(navigated.last(), QStringLiteral("f1"));
  EXPECT_NE(panel->actionButton(QStringLiteral("立即定位")), nullptr);
}

TEST_F(FindPanelUi, ReplaceWithEnterAndReplaceAllConfirmation) {
  open(FindReplaceTab::replace, QStringLiteral("b"));
  // The selected topic's text became the term; the first frame searched it.
  EXPECT_EQ(panel->findField()->edit()->text(), QStringLiteral("xabab"));
  // The term taken from the topic is the whole "xabab", which has to go before "ab" is typed.
  panel->findField()->edit()->clear();
  typeText(panel->findField()->edit(), QStringLiteral("ab"));
  typeText(panel->replaceField()->edit(), QStringLiteral("Z"));
  QTest::keyClick(panel->replaceField()->edit(), Qt::Key_Return);
  // Return in the replace field replaces the current match only: "xabab" becomes "xZab" with one
  // commit, and one "ab" is left for the step below.
  ASSERT_TRUE(waitUntil([&] { return commits == 1; }));
  EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("xZab"));

  panel->replaceField()->edit()->clear();
  // The field was emptied by code, not by keys, so the model is given the empty text directly as
  // well.
  panel->model().setReplaceText(QString());
  click(panel->actionButton(QStringLiteral("全部替换")));
  kit::GlassRoute* r = openRoute(&host);
  ASSERT_NE(r, nullptr);
  // The confirmation has to spell out an empty replacement as a deletion and give the number of
  // places, here the one "ab" left in "xZab".
  const auto labels = r->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel* l) { return l->text() == QStringLiteral("（空内容/删除）"); }));
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text() == QStringLiteral("是否将当前匹配的 1 处内容全部替换？");
  }));
  click(action(r, QStringLiteral("确定替换 (1处)")));
  ASSERT_TRUE(waitUntil([&] { return commits == 2; }));
  // The last "ab" is replaced by nothing: "xZab" becomes "xZ".
  EXPECT_EQ(root.findNode(QStringLiteral("b"))->text, QStringLiteral("xZ"));
  // The empty replacement is not kept in the history; only Z is.
  EXPECT_EQ(store.getStringList(FindHistory::replaceKey()), QStringList{QStringLiteral("Z")});
}

// ------------------------------------------------------------------ text context menu

// The index of a top-level entry by its label, -1 when absent.
int entryIndex(hz::kit::ContextMenu* menu, const QString& label) {
  const QList<hz::kit::ContextMenuItem> items = menu->entriesAt(0);
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].label == label) return i;
  }
  return -1;
}

// An entry's index is also its row's index in the first panel. A failed ASSERT leaves only this
// helper, not the test that called it.
void clickMenuEntry(hz::kit::ContextMenu* menu, const QString& label) {
  const int i = entryIndex(menu, label);
  ASSERT_GE(i, 0) << label.toStdString();
  QWidget* row = menu->panels().value(0)->row(i);
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
}

// Answers false for an absent entry too, so a false result alone does not show that the entry is
// in the menu.
bool entryEnabled(hz::kit::ContextMenu* menu, const QString& label) {
  const int i = entryIndex(menu, label);
  return i >= 0 && menu->entriesAt(0)[i].enabled;
}

TEST(NodeTextMenuUi, CutPasteAndDisabledEntries) {
  Host host;
  struct Case {
    // The text has four characters. {0, 2} cuts 急性 and leaves 心梗; {2, 2} is a caret in the middle,
    // where AMI goes in; {0, 4} copies everything and counts no edit.
    richtext::TextSelection selection;
    QString entry;
    QString clipboardBefore;
    QString textAfter;
    QString clipboardAfter;
    int edits;
  } cases[] = {
      {{0, 2}, QStringLiteral("剪切"), QStringLiteral("x"), QStringLiteral("心梗"), QStringLiteral("急性"), 1},
      {{2, 2}, QStringLiteral("粘贴"), QStringLiteral("AMI"), QStringLiteral("急性AMI心梗"), QStringLiteral("AMI"), 1},
      {{0, 4}, QStringLiteral("复制"), QStringLiteral("x"), QStringLiteral("急性心梗"), QStringLiteral("急性心梗"), 0},
  };
  for (const Case& c : cases) {
    richtext::MarkdownColorTextEditingController ctl(QStringLiteral("急性心梗"));
    ctl.setSelection(c.selection);
    // Set to a known text first, so the check afterwards shows whether the entry wrote to the
    // clipboard or left it alone.
    QApplication::clipboard()->setText(c.clipboardBefore);
    int edits = 0;
    QStringList open;
    NodeTextMenuRequest req;
    // Only the address is passed on; the controller is declared before the task and so outlives
    // it.
    req.controller = &ctl;
    req.afterEdit = [&] { ++edits; };
    req.setMenuOpen = [&](bool o) { open << (o ? QStringLiteral("open") : QStringLiteral("closed")); };
    Running<bool> run([](QPointer<QWidget> h, NodeTextMenuRequest r) -> base::Task<bool> {
      co_await showNodeTextContextMenu(h, h->mapToGlobal(QPoint(40, 40)), r);
      co_return true;
    }(&host, req));
    hz::kit::ContextMenu* menu = nullptr;
    // The && keeps routeOpen from being called until a menu has been found.
    ASSERT_TRUE(waitUntil([&] { return (menu = openTextMenu()) != nullptr && routeOpen(menu); }));
    // The delete entry is in the menu only with a real selection; in the paste case, where start
    // equals end, it is missing.
    EXPECT_EQ(entryIndex(menu, QStringLiteral("删除选中文字")) >= 0, c.selection.start() != c.selection.end());
    clickMenuEntry(menu, c.entry);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(ctl.markdownText(), c.textAfter) << c.entry.toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), c.clipboardAfter) << c.entry.toStdString();
    EXPECT_EQ(edits, c.edits) << c.entry.toStdString();
    // The callback fires once on opening and once on closing, also when an entry was chosen.
    EXPECT_EQ(open, (QStringList{"open", "closed"}));
  }
  // With only a caret, cut and the AI entry are disabled; dismissing runs nothing.
  richtext::MarkdownColorTextEditingController ctl(QStringLiteral("急性心梗"));
  ctl.setSelection(richtext::TextSelection::collapsed(1));
  NodeTextMenuRequest req;
  req.controller = &ctl;
  int edits = 0;
  req.afterEdit = [&] { ++edits; };
  Running<bool> run([](QPointer<QWidget> h, NodeTextMenuRequest r) -> base::Task<bool> {
    co_await showNodeTextContextMenu(h, h->mapToGlobal(QPoint(40, 40)), r);
    co_return true;
  }(&host, req));
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = openTextMenu()) != nullptr && routeOpen(menu); }));
  EXPECT_FALSE(entryEnabled(menu, QStringLiteral("剪切")));
  EXPECT_FALSE(entryEnabled(menu, QStringLiteral("呼叫芮可 AI 深入精讲")));
  EXPECT_TRUE(entryEnabled(menu, QStringLiteral("粘贴")));
  // A tap on a disabled entry does nothing; a tap outside closes the menu.
  clickMenuEntry(menu, QStringLiteral("剪切"));
  // Still open after the click on the disabled entry; the tap outside is then made by calling the
  // barrier's handler directly.
  EXPECT_FALSE(menu->isClosing());
  menu->barrierTapped();
  ASSERT_TRUE(run.wait());
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(ctl.markdownText(), QStringLiteral("急性心梗"));
}

// ------------------------------------------------------------------ screenshots

// Screenshots for a look (only with HZ_SHOT_DIR set).
TEST(PanelScreenshots, LightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath(QStringLiteral("p.sqlite")));
  // Fills the search history beforehand. The store is shared by both themes, while the host and
  // the maps are made anew for each.
  store.setStringList(FindHistory::findKey(), {QStringLiteral("心衰"), QStringLiteral("heart")});
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Host host(dark, QSize(1000, 700));
    OverviewMap map;
    // Grabs the dialog the task opened, then closes it and waits for the task to end.
    const auto grabAndClose = [&](auto& run, const QString& name) {
      ASSERT_NE(openRoute(&host), nullptr);
      QTest::qWait(300);
      host.grab().save(out + QStringLiteral("/%1_%2.png").arg(name, theme));
      kit::GlassRoute::topRoute(&host)->close();
      ASSERT_TRUE(run.wait());
      QTest::qWait(400);
    };
    {
      Running<std::optional<QStringList>> run(
          showMindMapTagEditDialog(&host, {QStringLiteral("重点"), QStringLiteral("心衰")}, {"重点", "考点", "高频", "浮"}));
      ASSERT_NE(openRoute(&host), nullptr);
      QTest::qWait(300);
      host.grab().save(out + QStringLiteral("/tag_edit_%1.png").arg(theme));
      click(action(&host, QStringLiteral("取消")));
      ASSERT_TRUE(run.wait());
      QTest::qWait(400);
    }
    {
      Running<bool> run([](QPointer<QWidget> h, TagsOverviewCallbacks c) -> base::Task<bool> {
        co_await showTagsOverviewDialog(h, c);
        co_return true;
      }(&host, map.callbacks()));
      grabAndClose(run, QStringLiteral("tags_overview"));
    }
    {
      Running<std::optional<QString>> run(showHyperlinkDialog(&host, QStringLiteral("https://example.com")));
      grabAndClose(run, QStringLiteral("hyperlink"));
    }
    {
      Running<std::optional<QString>> run(showTextNoteDialog(&host, QStringLiteral("心衰的**代偿机制**")));
      grabAndClose(run, QStringLiteral("text_note"));
    }
    hz::test::LiteralEngine engine;
    RavelNode root(QStringLiteral("r"), QStringLiteral("心力衰竭 heart failure"));
    root.children = {RavelNode(QStringLiteral("a"), QStringLiteral("左心衰 heart")),
                     RavelNode(QStringLiteral("b"), QStringLiteral("右心衰 Heart"))};
    std::vector<RavelNode> floating{RavelNode(QStringLiteral("f"), QStringLiteral("浮动"))};
    // A prepared answer for the AI search shown further down; it points at topic a.
    engine.semanticAnswer = {{QStringLiteral("a"), QStringLiteral("AI关联词: 心衰"), 1, 3}};
    // Only the trees are supplied; the other callbacks stay empty.
    FindPanelHost h;
    h.trees = [&] { return MapTrees{&root, &floating}; };
    for (FindReplaceTab tab : {FindReplaceTab::find, FindReplaceTab::replace, FindReplaceTab::locate}) {
      auto* panel = new MindMapFindReplacePanel(h, &engine, &store, tab, {}, {}, &host);
      panel->move(30, 30);
      panel->show();
      panel->findField()->edit()->setText(QStringLiteral("heart"));
      // The search runs on the model's term, so the model is set along with the visible field to
      // keep the two alike.
      panel->model().setFindText(QStringLiteral("heart"));
      if (tab == FindReplaceTab::find) {
        panel->model().toggleAdvancedOptions();
        panel->model().toggleResults();
      }
      // Runs the search to its end, so the picture shows its results.
      hz::test::awaitTask(panel->model().performSearch());
      QTest::qWait(100);
      // Indexed by the tab's enum value, so the names must stay in the order of FindReplaceTab.
      static const char* names[] = {"find", "replace", "locate"};
      host.grab().save(out + QStringLiteral("/find_panel_%1_%2.png").arg(QString::fromLatin1(names[int(tab)]), theme));
      if (tab == FindReplaceTab::replace) {
        // Switched on after the plain replace picture has been saved, so that one still shows the
        // normal mode.
        hz::test::awaitTask(panel->model().setAiMode(true));
        QTest::qWait(100);
        host.grab().save(out + QStringLiteral("/find_panel_ai_%1.png").arg(theme));
      }
      // The panel has to go now and not with the host: the next one is put at the same place, and
      // the engine and trees it points to are declared after the host and so destroyed before it.
      delete panel;
    }
    {
      richtext::MarkdownColorTextEditingController ctl(QStringLiteral("急性心肌梗死的病理机制"));
      // Selects the first six characters, 急性心肌梗死.
      ctl.setSelection({0, 6});
      NodeTextMenuRequest req;
      req.controller = &ctl;
      req.canMakeFlashcards = true;
      Running<bool> run([](QPointer<QWidget> h, NodeTextMenuRequest r) -> base::Task<bool> {
        co_await showNodeTextContextMenu(h, h->mapToGlobal(QPoint(420, 60)), r);
        co_return true;
      }(&host, req));
      hz::kit::ContextMenu* menu = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (menu = openTextMenu()) != nullptr && routeOpen(menu); }));
      // Hovers over the entry rather than clicking it, so no command runs and the menu is still
      // open for the picture.
      menu->hoverEntry(0, entryIndex(menu, QStringLiteral("重点荧光笔")));
      QTest::qWait(300);
      host.grab().save(out + QStringLiteral("/text_menu_%1.png").arg(theme));
      menu->barrierTapped();
      ASSERT_TRUE(run.wait());
      QTest::qWait(300);
    }
  }
}

}  // namespace
