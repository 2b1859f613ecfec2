/*
 * Checks the graph editor's model by driving it as a user would and comparing what is left. Small
 * helpers build nodes and items, and Shape turns a graph into comparable text lists; the main test
 * puts a table of edits through the same steps of edit, undo and redo. Further tests cover block
 * placement, new ids, pending links, history depth, column layout and messages. The storage tests
 * follow a graph from its item or live text into an extension manager and back to its saved state.
 * Expected positions are exact numbers, so a change of spacing in the model shows up here.
 */
#include "automation/core/automation_graph.h"
#include "automation/core/automation_graph_store.h"
#include "automation/core/official_automations.h"
#include "base/json.h"
#include "extensions/core/extension_manager.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace hz::automation;
using hz::extensions::ExtensionItem;

namespace {

// An unknown type marks the test as failed but does not stop it; the caller goes on with an empty
// node.
WorkflowNode block(const QString& type) {
  for (const WorkflowNode& b : OfficialAutomations::availableBuildingBlocks())
    if (b.type == type) return b;
  ADD_FAILURE() << "no block " << type.toStdString();
  return {};
}

// The name is set to the id, which is why the expected messages quote blocks as 「A」.
WorkflowNode at(const QString& id, double x, double y) {
  WorkflowNode n = block(QStringLiteral("learning_flashcard"));
  return n.copyWith({.id = id, .name = id, .x = x, .y = y});
}

// The item is a non-official one with a user id, so opening it edits the user's own automation and
// not a template.
ExtensionItem userItem(std::vector<WorkflowNode> nodes, std::vector<WorkflowConnection> links) {
  ExtensionItem item;
  item.id = QStringLiteral("user.automation.mine");
  item.name = QStringLiteral("我的流程");
  item.category = hz::extensions::ExtensionCategory::automation;
  item.isOfficial = false;
  WorkflowDefinition d;
  d.nodes = std::move(nodes);
  d.connections = std::move(links);
  item.workflowDefinition = d;
  return item;
}

// A → B, and C alone.
ExtensionItem threeBlocks() {
  return userItem({at("A", 0, 0), at("B", 300, 0), at("C", 0, 200)}, {{"A", "B"}});
}

// The part of a graph that undo and redo must restore exactly. Selection and the pending link are
// left out, so the tests check those separately.
struct Shape {
  QStringList ids;
  QStringList links;
  QString name;
  QStringList positions;
  QStringList content;
  friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shapeOf(const AutomationGraph& g) {
  Shape s;
  for (const WorkflowNode& n : g.nodes()) {
    s.ids << n.id;
    s.positions << QStringLiteral("%1,%2").arg(n.x).arg(n.y);
    // Name and parameters are joined so that an inspector edit, which moves nothing and changes no
    // link, still makes two shapes differ.
    s.content << n.name + hz::base::toQt(n.params.dump());
  }
  for (const WorkflowConnection& c : g.connections()) s.links << c.fromNodeId + "->" + c.toNodeId;
  s.name = g.document().workflowName;
  return s;
}

// Used by the test framework to print a shape when a comparison fails. The content list is
// compared but not printed.
std::ostream& operator<<(std::ostream& os, const Shape& s) {
  return os << s.ids.join(',').toStdString() << " | " << s.links.join(',').toStdString() << " | "
            << s.positions.join(' ').toStdString() << " | " << s.name.toStdString();
}

struct EditCase {
  const char* name;
  std::function<void(AutomationGraph&)> edit;
  // What the edit leaves; checked again after undo then redo.
  std::function<void(const AutomationGraph&)> check;
  // False for an edit the graph refuses: the shape must stay equal, nothing may count as unsaved
  // and no undo step may appear.
  bool changes = true;
};

TEST(AutomationGraph, EveryEditIsOneUndoStepAndRedoBringsItBack) {
  const std::vector<EditCase> cases = {
      {"add without a source lands after the last block",
       [](AutomationGraph& g) { g.addBlock(block("output_notification"), std::nullopt); },
       [](const AutomationGraph& g) {
         ASSERT_EQ(g.nodes().size(), 4u);
         EXPECT_EQ(g.nodes().back().type, "output_notification");
         // The last block is C at 0,200, and the new one goes 40 to the right and 60 below it.
         EXPECT_EQ(g.nodes().back().x, 40);
         EXPECT_EQ(g.nodes().back().y, 260);
         EXPECT_EQ(g.selectedNodeId(), g.nodes().back().id);
         EXPECT_EQ(g.connections().size(), 1u);
       }},
      {"add from an output port is placed right of it and linked",
       [](AutomationGraph& g) { g.addBlock(block("output_daily_todo"), QStringLiteral("B")); },
       [](const AutomationGraph& g) {
         ASSERT_EQ(g.nodes().size(), 4u);
         // B stands at 300,0, so the linked block goes 300 to the right on the same row.
         EXPECT_EQ(g.nodes().back().x, 600);
         EXPECT_EQ(g.nodes().back().y, 0);
         ASSERT_EQ(g.connections().size(), 2u);
         EXPECT_EQ(g.connections().back(), (WorkflowConnection{"B", g.nodes().back().id}));
       }},
      {"connect by port then tap",
       [](AutomationGraph& g) {
         // Starting a link only marks B as its source; the tap on C completes the link and clears
         // the mark.
         g.startLink("B");
         auto m = g.tapNode("C");
         ASSERT_TRUE(m);
         EXPECT_EQ(m->text, "已连接节点");
       },
       [](const AutomationGraph& g) {
         EXPECT_EQ(shapeOf(g).links, (QStringList{"A->B", "B->C"}));
         EXPECT_FALSE(g.linkSourceNodeId());
       }},
      {"a link closing a cycle is refused",
       [](AutomationGraph& g) {
         // A→B exists already, so B→A would close a loop. The refusal also ends the pending link,
         // so the next tap does not try it again.
         g.startLink("B");
         auto m = g.tapNode("A");
         ASSERT_TRUE(m);
         EXPECT_EQ(m->kind, GraphMessage::Kind::error);
       },
       [](const AutomationGraph& g) {
         EXPECT_EQ(shapeOf(g).links, (QStringList{"A->B"}));
         EXPECT_FALSE(g.linkSourceNodeId());
       },
       false},
      {"keyboard delete takes the block's links",
       [](AutomationGraph& g) {
         g.select(QStringLiteral("A"));
         auto m = g.deleteSelected();
         ASSERT_TRUE(m);
         EXPECT_EQ(m->text, "已删除组块「A」");
       },
       [](const AutomationGraph& g) {
         EXPECT_EQ(shapeOf(g).ids, (QStringList{"B", "C"}));
         EXPECT_TRUE(g.connections().empty());
         EXPECT_FALSE(g.selectedNodeId());
       }},
      {"the card's close mark takes the block's links",
       [](AutomationGraph& g) { g.removeNode("B"); },
       [](const AutomationGraph& g) {
         EXPECT_EQ(shapeOf(g).ids, (QStringList{"A", "C"}));
         EXPECT_TRUE(g.connections().empty());
       }},
      {"paste places a copy with a new id and no links",
       [](AutomationGraph& g) {
         g.select(QStringLiteral("B"));
         // Each call takes the key of the other step, because the copy message tells how to paste
         // and the empty-clipboard message tells how to copy.
         g.copySelected(QStringLiteral("Ctrl+V"));
         g.paste(QStringLiteral("Ctrl+C"));
       },
       [](const AutomationGraph& g) {
         ASSERT_EQ(g.nodes().size(), 4u);
         const WorkflowNode& p = g.nodes().back();
         EXPECT_NE(p.id, "B");
         EXPECT_TRUE(p.id.startsWith("node_"));
         // The copy is offset by 40,50 from B at 300,0, so it does not hide the original.
         EXPECT_EQ(p.x, 340);
         EXPECT_EQ(p.y, 50);
         EXPECT_EQ(p.params, g.find("B")->params);
         EXPECT_EQ(g.connections().size(), 1u);
         EXPECT_EQ(g.selectedNodeId(), p.id);
       }},
      {"a drag at zoom 2 is one step and moves half the screen distance",
       [](AutomationGraph& g) {
         // Both moves belong to one drag until endMove. Screen distances are divided by the zoom:
         // x is (60 + 40) / 2 = 50, and y is 200 + 20 / 2 = 210.
         g.moveBy("C", 60, 0, 2.0);
         g.moveBy("C", 40, 20, 2.0);
         g.endMove();
       },
       [](const AutomationGraph& g) {
         EXPECT_EQ(g.find("C")->x, 50);
         EXPECT_EQ(g.find("C")->y, 210);
       }},
      {"an inspector edit replaces the block",
       [](AutomationGraph& g) {
         WorkflowNode edited = g.find("A")->copyWith({.name = QStringLiteral("早间闪卡"), .params = Json{{"count", 12}}});
         g.replaceNode(edited);
       },
       [](const AutomationGraph& g) {
         EXPECT_EQ(g.find("A")->name, "早间闪卡");
         EXPECT_EQ(g.find("A")->params, (Json{{"count", 12}}));
       }},
      {"automatic layout",
       [](AutomationGraph& g) { g.autoLayout(); },
       [](const AutomationGraph& g) {
         // A and C have no incoming link and share the first column, 150 apart; B depends on A and
         // goes one column, 320, to the right. The node list is regrouped by column as well, hence
         // A, C, B.
         EXPECT_EQ(shapeOf(g).positions, (QStringList{"60,80", "60,230", "380,80"}));
         EXPECT_EQ(shapeOf(g).ids, (QStringList{"A", "C", "B"}));
       }},
      {"rename", [](AutomationGraph& g) { EXPECT_TRUE(g.rename(QStringLiteral("  晚间复盘 "))); },
       [](const AutomationGraph& g) { EXPECT_EQ(g.document().workflowName, "晚间复盘"); }},
      {"loading a template", [](AutomationGraph& g) { g.loadTemplate(OfficialAutomations::all().at(2)); },
       [](const AutomationGraph& g) {
         EXPECT_EQ(g.document().workflowId, OfficialAutomations::all().at(2).id);
         EXPECT_EQ(g.nodes(), OfficialAutomations::all().at(2).workflowDefinition->nodes);
         EXPECT_TRUE(g.document().isOfficialTemplate);
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new graph for each case keeps history and selection from leaking between cases, and the
    // constant clock makes the new ids repeatable.
    AutomationGraph g([] { return qint64{1'700'000'012'345}; });
    g.open(threeBlocks());
    const Shape before = shapeOf(g);
    c.edit(g);
    // A fatal assertion inside the lambda leaves only the lambda, so the steps below still run for
    // that case.
    c.check(g);
    const Shape after = shapeOf(g);
    EXPECT_EQ(before != after, c.changes);
    EXPECT_EQ(g.hasUnsavedChanges(), c.changes);
    if (!c.changes) {
      EXPECT_FALSE(g.canUndo());
      continue;
    }
    // One undo must be enough to reach the opened state, and none may be left after it. This
    // catches an edit that records two steps, such as adding a block and then its link.
    ASSERT_TRUE(g.canUndo());
    EXPECT_TRUE(g.undo().text.startsWith("已撤销："));
    EXPECT_EQ(shapeOf(g), before);
    EXPECT_FALSE(g.hasUnsavedChanges()) << "undo returns to the saved state";
    EXPECT_FALSE(g.canUndo());
    EXPECT_TRUE(g.redo().text.startsWith("已重做："));
    EXPECT_EQ(shapeOf(g), after);
    // Runs the check again because it also looks at the selection and the pending link, which the
    // shape comparison cannot see.
    c.check(g);
    EXPECT_EQ(g.redo().text, "已重做到最新状态");
  }
}

// Blocks added from the library land in free space inside what the user sees: never on top of
// another card, never partly outside the view, nearest to where they would have gone.
TEST(AutomationGraph, AddedBlocksLandInFreeSpaceInsideTheView) {
  qint64 t = 1000;
  // The clock advances at each reading, so this test does not depend on how equal ids are
  // resolved.
  AutomationGraph g([&t] { return t++; });
  g.open(threeBlocks());
  const QRectF view(-40, -60, 1100, 640);
  const WorkflowNode quiz = block(QStringLiteral("learning_quiz_generate"));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Only the first block has a source; the other seven have to find room among all those placed
    // before them.
    g.addBlock(quiz, i == 0 ? std::optional<QString>(QStringLiteral("A")) : std::nullopt, view);
    const WorkflowNode& added = g.nodes().back();
    const QRectF card(added.x, added.y, AutomationGraph::kCardWidth, AutomationGraph::kCardHeight);
    EXPECT_TRUE(view.contains(card)) << "inside the view";
    // Stops before the last node, which is the added one and would overlap itself. Cards that
    // merely share an edge do not count as intersecting.
    for (size_t j = 0; j + 1 < g.nodes().size(); ++j) {
      const WorkflowNode& other = g.nodes()[j];
      EXPECT_FALSE(card.intersects(QRectF(other.x, other.y, AutomationGraph::kCardWidth, AutomationGraph::kCardHeight)))
          << "on " << other.id.toStdString();
    }
  }
  // Right of A was taken by B: the linked block still goes near A, in the free place nearest.
  EXPECT_EQ(g.connections().back().fromNodeId, QStringLiteral("A"));
  // Without a view the places are as before.
  AutomationGraph plain([&t] { return t++; });
  plain.open(threeBlocks());
  plain.addBlock(quiz, std::nullopt);
  EXPECT_EQ(plain.nodes().back().x, 40);
  EXPECT_EQ(plain.nodes().back().y, 260);
}

TEST(AutomationGraph, NewIdsNeverCollideEvenWhenTheClockRepeats) {
  qint64 now = 1'700'000'012'345;
  AutomationGraph g([&] { return now; });
  // The opened id carries the last five digits of the clock's value, so the first added block
  // would get the same id if the graph did not look for one that is free.
  g.open(userItem({at("node_12345", 0, 0)}, {}));
  g.addBlock(block("learning_quiz_generate"), std::nullopt);  // the same millisecond as the opened block
  g.addBlock(block("learning_quiz_generate"), std::nullopt);  // and again
  now += 100000;                                              // 100 s later: the same number
  g.addBlock(block("learning_quiz_generate"), std::nullopt);
  g.select(QStringLiteral("node_12345"));
  g.copySelected(QStringLiteral("Ctrl+V"));
  g.paste(QStringLiteral("Ctrl+C"));
  g.paste(QStringLiteral("Ctrl+C"));
  QSet<QString> ids;
  for (const WorkflowNode& n : g.nodes()) ids.insert(n.id);
  EXPECT_EQ(ids.size(), static_cast<qsizetype>(g.nodes().size()));
  // One opened block, three added and two pasted.
  EXPECT_EQ(g.nodes().size(), 6u);
  // Every graph it builds is one the engine accepts.
  WorkflowDefinition d;
  d.nodes = g.nodes();
  d.connections = g.connections();
  EXPECT_NO_THROW(d.resolveExecutableActions());
}

// A link whose source is gone would otherwise be completed by the next tap and point from a block
// that does not exist. Each way of losing the source must clear it.
TEST(AutomationGraph, RemovingTheSourceOfAPendingLinkCancelsIt) {
  using Remove = std::function<void(AutomationGraph&, const QString& source)>;
  const std::vector<std::pair<const char*, Remove>> removals = {
      {"close mark", [](AutomationGraph& g, const QString& s) { g.removeNode(s); }},
      {"keyboard delete",
       [](AutomationGraph& g, const QString& s) {
         g.select(s);
         g.deleteSelected();
       }},
      {"undo of its add", [](AutomationGraph& g, const QString&) { g.undo(); }},
  };
  for (const auto& [name, remove] : removals) {
    SCOPED_TRACE(name);
    AutomationGraph g([] { return qint64{5}; });
    g.open(userItem({at("B", 0, 0)}, {}));
    g.addBlock(block("learning_flashcard"), std::nullopt);
    const QString source = g.nodes().back().id;
    g.startLink(source);
    ASSERT_EQ(g.linkSourceNodeId(), source);
    remove(g, source);
    ASSERT_FALSE(g.find(source));
    EXPECT_FALSE(g.linkSourceNodeId());
    // With no link pending, the tap is an ordinary selection.
    g.tapNode("B");
    EXPECT_TRUE(g.connections().empty());
    EXPECT_EQ(g.selectedNodeId(), "B");
    // A block picked in the library for the vanished source is added unlinked.
    g.addBlock(block("output_notification"), source);
    EXPECT_TRUE(g.connections().empty());
  }
}

// Makes 31 deletions, one more than the history's thirty steps, so the last undo can only report
// that the earliest state is reached.
TEST(AutomationGraph, HistoryKeepsThirtySteps) {
  std::vector<WorkflowNode> nodes;
  for (int i = 0; i < 31; ++i) nodes.push_back(at(QStringLiteral("n%1").arg(i), 0, i * 10));
  AutomationGraph g;
  g.open(userItem(nodes, {}));
  for (int i = 0; i < 31; ++i) {
    // The front node changes after each deletion, so this empties the graph in list order.
    g.select(g.nodes().front().id);
    ASSERT_TRUE(g.deleteSelected());
  }
  EXPECT_TRUE(g.nodes().empty());
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(g.undo().text.startsWith("已撤销：删除「")) << i;
  EXPECT_EQ(g.undo().text, "已撤销到最早状态");
  // The oldest kept step is the opening: all 31 blocks are back.
  EXPECT_EQ(g.nodes().size(), 31u);
}

// A block's column is the length of the longest chain of links leading to it, and x is 60 + 320 ×
// column. In the diamond, C is linked straight from A but also through B, so it gets column 2 and
// x = 700. Rows in a column start at 80 and go down by 150.
TEST(AutomationGraph, AutoLayoutColumns) {
  struct Case {
    const char* name;
    std::vector<WorkflowNode> nodes;
    std::vector<WorkflowConnection> links;
    QStringList want;  // id@x,y in the new order
  };
  const std::vector<Case> cases = {
      {"diamond tail", {at("A", 0, 0), at("B", 0, 0), at("C", 0, 0)}, {{"A", "B"}, {"A", "C"}, {"B", "C"}},
       {"A@60,80", "B@380,80", "C@700,80"}},
      {"first block is a target", {at("B", 0, 0), at("A", 0, 0)}, {{"A", "B"}}, {"B@380,80", "A@60,80"}},
      {"a cycle stays in column 0", {at("A", 0, 0), at("B", 0, 0)}, {{"A", "B"}, {"B", "A"}}, {"A@60,80", "B@60,230"}},
      {"links to missing blocks are ignored", {at("A", 0, 0)}, {{"A", "Z"}, {"Z", "A"}}, {"A@60,80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList got;
    for (const WorkflowNode& n : AutomationGraph::layoutColumns(c.nodes, c.links))
      got << QStringLiteral("%1@%2,%3").arg(n.id).arg(n.x).arg(n.y);
    EXPECT_EQ(got, c.want);
  }
}

// Follows a template through saving: the item gets an id of its own, made from the template's, and
// keeps the link to it in localConfig. A template official.automation.x becomes
// user.automation.from.x.
TEST(AutomationGraph, SavingATemplateStoresTheUsersCopy) {
  const ExtensionItem& official = OfficialAutomations::all().front();
  AutomationGraph g;
  g.open(official);
  EXPECT_FALSE(g.hasUnsavedChanges());
  g.addBlock(block("output_notification"), std::nullopt);
  EXPECT_TRUE(g.hasUnsavedChanges());
  ExtensionItem saved = g.itemToSave();
  EXPECT_EQ(saved.id, "user.automation.from." + official.id.mid(QStringLiteral("official.automation.").size()));
  EXPECT_EQ(saved.localConfig, (Json{{"basedOn", official.id.toStdString()}}));
  EXPECT_FALSE(saved.isOfficial);
  EXPECT_EQ(saved.source, hz::extensions::ExtensionSource::userCustom);
  ASSERT_TRUE(saved.workflowDefinition);
  EXPECT_EQ(saved.workflowDefinition->nodes, g.nodes());
  EXPECT_EQ(saved.workflowDefinition->targetScope, official.summary);
  // Tells the graph the id it was stored under; from then on it is that copy, and itemToSave no
  // longer derives a new one.
  EXPECT_TRUE(g.markSaved(saved.id, true).text.startsWith("已保存为「我的自动化」"));
  EXPECT_FALSE(g.hasUnsavedChanges());
  EXPECT_EQ(g.itemToSave().id, saved.id) << "later saves overwrite the same copy";
  // Undoing past the save is an unsaved change again; redo returns to the saved state.
  g.undo();
  EXPECT_TRUE(g.hasUnsavedChanges());
  g.redo();
  EXPECT_FALSE(g.hasUnsavedChanges());

  ExtensionItem blank = userItem({}, {});
  // An empty summary is replaced by a default text in the saved item, while targetScope keeps the
  // empty value.
  blank.summary.clear();
  g.open(blank);
  EXPECT_EQ(g.nodes(), AutomationGraph::defaultNodes()) << "an empty definition opens the default graph";
  EXPECT_EQ(g.itemToSave().summary, "自定义医学自动化流");
  EXPECT_EQ(g.itemToSave().workflowDefinition->targetScope, "");
}

// The extension manager of one account, on preferences of its own.
struct Manager {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  std::unique_ptr<hz::extensions::ExtensionManager> manager;
  Manager() {
    hz::extensions::ExtensionManager::Services s;
    s.builtinAutomations = [] { return OfficialAutomations::all(); };
    // A constant time makes records written by two managers comparable as whole texts.
    s.nowMillis = [] { return qint64(7); };
    manager = std::make_unique<hz::extensions::ExtensionManager>(
        hz::extensions::ExtensionStorageService(prefs, QStringLiteral("u1")), s);
    manager->init();
  }
  QString stored() const {
    Json all = Json::array();
    for (const ExtensionItem& item : manager->userCustomItems()) all.push_back(item.toJson());
    return hz::base::dumpJsonText(all);
  }
};

// The graph stored through the editing frame's store port is stored as a save of the graph
// always was: every template, edited, reads back from its stored form as it was given, and the
// user's automations then hold the same record as the manager's own save of the graph's item;
// the graph takes the stored identity (a template becomes the user's copy) and says so.
TEST(AutomationGraphStore, TheGraphIsStoredAsItsOwnSaveStoresIt) {
  for (const ExtensionItem& t : OfficialAutomations::all()) {
    SCOPED_TRACE(t.id.toStdString());
    AutomationGraph g;
    g.open(t);
    g.addBlock(block(QStringLiteral("output_notification")), std::nullopt);
    // The uneven distances and zoom give positions with long fractions, which must survive the
    // trip through text. There is no endMove here, so the drag is still open.
    g.moveBy(g.nodes().back().id, 13.25, -7.5, 1.3);
    AutomationGraphDocument doc(g);
    EXPECT_TRUE(doc.isModified()) << "a drag still running is unsaved";
    doc.flushPendingText(true);
    const QString text = doc.liveText();
    const std::optional<Json> json = hz::base::parseJsonObject(text);
    ASSERT_TRUE(json);
    EXPECT_EQ(ExtensionItem::fromJson(*json).toJson(), *json);

    Manager direct, through;
    // itemToSave is taken before the document is marked saved, while the graph still has the
    // template's identity; both managers thus start from the same state.
    direct.manager->saveUserCustomItem(g.itemToSave());
    AutomationGraphStore store(*through.manager);
    EXPECT_EQ(hz::test::awaitTask(store.save(text)), std::nullopt);
    EXPECT_EQ(through.stored(), direct.stored());
    EXPECT_FALSE(through.manager->isEnabled(t.id)) << "the template it replaces is switched off";

    // The spy has to exist before markSaved, or it would miss the signal.
    QSignalSpy saved(&doc, &AutomationGraphDocument::saved);
    doc.markSaved(text);
    EXPECT_FALSE(doc.isModified());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).value<GraphMessage>().text.startsWith(QStringLiteral("已保存为「我的自动化」")));
    EXPECT_EQ(g.itemToSave().id, through.manager->userCopyOf(t.id)->id);
  }
  // What is not an automation is refused and stores nothing; a save of an older text than the
  // graph's leaves the graph unsaved.
  Manager m;
  AutomationGraphStore store(*m.manager);
  // The text is valid JSON but an array and not an object, so save returns an error instead of
  // nullopt.
  EXPECT_TRUE(hz::test::awaitTask(store.save(QStringLiteral("[1, 2]"))).has_value());
  EXPECT_TRUE(m.manager->userCustomItems().empty());
  AutomationGraph g;
  g.open(threeBlocks());
  AutomationGraphDocument doc(g);
  const QString before = doc.liveText();
  g.removeNode(QStringLiteral("C"));
  // The saved text still contains C. The document compares it with the current graph, so a save
  // that finishes late cannot hide an edit made meanwhile.
  doc.markSaved(before);
  EXPECT_TRUE(doc.isModified());
}

}  // namespace

// The copy and paste messages name the keys the page passes (its bindings), and none without.
TEST(AutomationGraph, CopyAndPasteMessagesNameTheKeysGiven) {
  struct Case {
    const char* name;
    QString copyKey, pasteKey;
    QString empty, copied;
  };
  const Case cases[] = {
      {"bound", QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+V"), QStringLiteral("剪贴板为空，请先按 Ctrl+C 复制组块"),
       QStringLiteral("已复制组块「A」（按 Ctrl+V 快速粘贴）")},
      {"no keys", {}, {}, QStringLiteral("剪贴板为空，请先复制组块"), QStringLiteral("已复制组块「A」")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qint64 now = 1'700'000'000'000;
    AutomationGraph g([&] { return ++now; });
    g.open(threeBlocks());
    EXPECT_EQ(g.paste(c.copyKey).text, c.empty);
    g.select(QStringLiteral("A"));
    EXPECT_EQ(g.copySelected(c.pasteKey).text, c.copied);
  }
}
