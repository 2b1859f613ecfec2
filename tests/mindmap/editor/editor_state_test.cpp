/*
 * Drives an EditorDocumentState through opening, editing, undo, redo, saving and stored history,
 * and checks the JSON text it reports at each point. Tests edit the live document in place through
 * document(), and a change becomes a step of the undo stack when commit() finds a difference. Many
 * of them start from one small opened map and compare currentText(), so equal bytes stand for
 * equal states. History is written by a worker, so those tests wait for it and run the event loop
 * before they count writes. The shared-state tests look below the text and check which parts of
 * two snapshots are the same.
 */
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/map_samples.h"
#include "support/test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace hz::mindmap;

namespace {

// The literals hold Chinese text and arrows, so they are decoded as UTF-8; a Latin-1 conversion
// would turn each such character into several.
QString qs(const char* s) { return QString::fromUtf8(s); }

// Splits an arrow chain into a line of steps, the way the annotation feature's builder does.
std::optional<RavelNode> chainBuilder(const QString& title, const QString& text) {
  // A copy, because replace() edits the string in place and the argument is const.
  QString t = text;
  // Every arrow becomes a line break, so mixed arrows and real line breaks split alike: "缺血 -> 缺氧
  // → 坏死" gives three steps.
  for (const char* arrow : {"→", "->", "=>", "⇒"}) t.replace(qs(arrow), qs("\n"));
  QStringList steps;
  for (const QString& part : t.split(QLatin1Char('\n'))) {
    // Blank parts are dropped, so an arrow at either end of the text, or two in a row, adds no
    // empty topic.
    if (!part.trimmed().isEmpty()) steps << part.trimmed();
  }
  // One step is no chain. Returning nothing here lets ordinary text be opened in another way, as
  // the plain_text case expects.
  if (steps.size() < 2) return std::nullopt;
  RavelNode root(qs("chain-root"), title);
  // Points at the topic that takes the next step. It moves down after each insertion and the list
  // it came from is not touched again, so the pointer stays valid. Three steps give root, step-0,
  // step-1, step-2 in a single line, which is why chain cases expect one child below the root.
  RavelNode* at = &root;
  for (int i = 0; i < steps.size(); ++i) {
    at->children.emplace_back(QStringLiteral("step-%1").arg(i), steps[i]);
    at = &at->children.back();
  }
  return root;
}

// The ids are fixed, so two calls with the same text give equal documents. Tests rely on this to
// rebuild the opened map and to make variants that differ in one topic.
MindMapDocument smallDocument(const QString& rootText) {
  MindMapDocument d;
  d.title = rootText;
  d.rootNode = RavelNode(qs("root"), rootText);
  d.rootNode.children.emplace_back(qs("a"), qs("A"));
  d.rootNode.children.emplace_back(qs("b"), qs("B"));
  return d;
}

// The two titles differ on purpose: a case's expected root text and title then show which of them
// was used.
LoadOptions options(SavedState state = SavedState::saved) {
  LoadOptions o;
  o.title = qs("编辑器标题");
  o.fallbackTitle = qs("文件名");
  o.buildSubMap = chainBuilder;
  o.savedState = state;
  return o;
}

// A state with a small map opened as the note's content.
struct Opened {
  EditorDocumentState state;
  // Uses EXPECT, since the ASSERT macros return from the function and cannot stand in a
  // constructor. A failed load is therefore reported, but the test body still runs.
  Opened() {
    const OpenResult r = state.loadFromContent(QString::fromUtf8(smallDocument(qs("心脏")).toJsonText()), options());
    EXPECT_TRUE(r.ok());
  }
  // One command: renames the first child.
  void rename(const QString& text) {
    // Edits the live document first and commits after. Giving the topic the text it already has
    // leaves nothing to record, so callers that count steps use a new text each time.
    state.document().rootNode.children[0].text = text;
    state.commit();
  }
  QString firstChild() const { return state.document().rootNode.children[0].text; }
};

// ---------------------------------------------------------------- opening content

struct ShapeCase {
  const char* name;
  QByteArray content;
  OpenedShape shape;
  bool qmind;
  QString rootText;  // what the root reads afterwards
  QString title;     // the document title afterwards
  int children;      // the root's children afterwards
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShapeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class OpeningShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(OpeningShapes, EveryShapeOpensAsAFreshUnmodifiedDocument) {
  const ShapeCase& c = GetParam();
  EditorDocumentState state;
  // Something to undo and redo before, so that the load's reset shows.
  state.document().rootNode.text = qs("旧");
  state.commit();
  state.undo();
  ASSERT_TRUE(state.canRedo());
  // Created after the undo above, because undo emits documentReplaced too; the single signal
  // expected below then belongs to the load.
  QSignalSpy replaced(&state, &EditorDocumentState::documentReplaced);

  const OpenResult r = state.loadFromContent(QString::fromUtf8(c.content), options());
  ASSERT_TRUE(r.ok()) << (r.error ? r.error->what() : "");
  EXPECT_EQ(r.shape, c.shape);
  EXPECT_EQ(r.qmindWrapper, c.qmind);
  EXPECT_EQ(state.document().rootNode.text, c.rootText);
  EXPECT_EQ(state.document().title.value_or(QString()), c.title);
  EXPECT_EQ(static_cast<int>(state.document().rootNode.children.size()), c.children);
  // The count includes the current state: 1 means the opened document alone, with nothing beneath
  // it to go back to.
  EXPECT_EQ(state.undoCount(), 1);
  EXPECT_FALSE(state.canUndo());
  EXPECT_FALSE(state.canRedo());
  EXPECT_FALSE(state.isModified());
  EXPECT_EQ(replaced.count(), 1);
  EXPECT_EQ(state.snapshot()->text(), state.currentText());
}

// The wrapper's meta title differs from the map's own, so the qmind case, which expects the map's
// title, fails if the wrapper's title is taken.
QByteArray qmindOf(const MindMapDocument& d) {
  hz::base::Json j = hz::base::Json::object();
  j["format"] = "qmind";
  j["meta"] = {{"title", "不用的标题"}};
  j["mindMap"] = d.toJson();
  return compactJsonText(j);
}

// The last three fields show where root text and title come from. A bare node gives its text to
// both, and a chain written as plain text takes the fallback title for both. Markdown takes the
// root from its heading and the title from the options. The plain line has no arrow, so it becomes
// one child below a root named by the fallback title. The name of a case becomes part of the test
// name, which allows letters, digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OpeningShapes,
    ::testing::Values(
        ShapeCase{"document", smallDocument(qs("心脏")).toJsonText(), OpenedShape::document, false, qs("心脏"),
                  qs("心脏"), 2},
        ShapeCase{"qmind", qmindOf(smallDocument(qs("肺"))), OpenedShape::document, true, qs("肺"), qs("肺"), 2},
        ShapeCase{"bare_node", R"({"id":"n1","text":"肝","children":[{"id":"n2","text":"叶"}]})",
                  OpenedShape::bareNode, false, qs("肝"), qs("肝"), 1},
        ShapeCase{"chain_in_lone_node", R"({"id":"n1","text":"缺血 -> 缺氧 → 坏死"})", OpenedShape::arrowChain,
                  false, qs("机制推导"), qs("机制推导"), 1},
        ShapeCase{"chain_text", "休克 => 灌注不足", OpenedShape::arrowChain, false, qs("文件名"), qs("文件名"), 1},
        ShapeCase{"markdown", "# 肾\n- 皮质\n- 髓质\n", OpenedShape::markdownOutline, false, qs("肾"),
                  qs("编辑器标题"), 2},
        ShapeCase{"plain_text", "只是一行字", OpenedShape::markdownOutline, false, qs("文件名"), qs("编辑器标题"),
                  1}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// The contents fail at different depths: an object cut off before its closing braces, a wrong type
// in the document, in a nested topic, in the wrapper and in a bare node. All of them begin as JSON
// objects, so the error has to be returned instead of the text being read as markdown.
TEST(OpeningContent, ATypedReadFailureChangesNothingAndNeverBecomesAnOutline) {
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"damaged_json_object", R"({"rootNode":{"id":"r","text":"x")"},
      {"wrong_type_in_document", R"({"rootNode":{"id":"r","text":"x"},"canvasGridStyle":"wide"})"},
      {"wrong_type_in_node", R"({"rootNode":{"id":"r","text":"x","colorIndex":"red"}})"},
      {"qmind_without_object", R"({"format":"qmind","mindMap":"text"})"},
      {"bare_node_with_bad_text", R"({"id":"r","text":7})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    // Gives the state an undo step and an unsaved change, so that a load which resets anything
    // before it fails would show.
    o.rename(qs("改过"));
    const QByteArray before = o.state.currentText();
    const int undo = o.state.undoCount();
    QSignalSpy replaced(&o.state, &EditorDocumentState::documentReplaced);
    const OpenResult r = o.state.loadFromContent(QString::fromUtf8(c.content), options());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(o.state.currentText(), before);
    EXPECT_EQ(o.state.undoCount(), undo);
    EXPECT_TRUE(o.state.canUndo());
    EXPECT_TRUE(o.state.isModified());
    EXPECT_EQ(replaced.count(), 0);
  }
}

// The opened note stays the reference for isModified(). Loading as unsaved does not set the flag
// by itself: the texts are compared, so a draft equal to the note counts as unmodified.
TEST(OpeningContent, AnUnsavedLoadKeepsWhatTheNoteHoldsAsTheSavedState) {
  struct Case {
    const char* name;
    QByteArray content;
    bool modified;
  } cases[] = {
      {"other_map", smallDocument(qs("文件里的图")).toJsonText(), true},
      // A draft equal to the note is nothing to save.
      {"same_as_note", smallDocument(qs("心脏")).toJsonText(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_TRUE(o.state.loadFromContent(QString::fromUtf8(c.content), options(SavedState::unsaved)).ok());
    EXPECT_EQ(o.state.isModified(), c.modified);
    // The undo stack starts anew for an unsaved load as well; the note's content cannot be reached
    // by undo.
    EXPECT_FALSE(o.state.canUndo());
  }
}

// A document read together with the text it writes (written while it was read): the text
// serves the opened state and no other.
TEST(OpeningContent, TheTextWrittenWithTheReadingServesOnlyTheOpenedState) {
  const QString content = QString::fromUtf8(smallDocument(qs("心脏")).toJsonText());
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(EditorDocumentState&);
    bool sameText;  // the text written ahead is the current text
  } cases[] = {
      {"unchanged", [](EditorDocumentState&) {}, true},
      {"a topic renamed",
       [](EditorDocumentState& s) {
         s.document().rootNode.children[0].text = qs("左心");
         s.commit();
       },
       false},
      {"renamed and undone",
       [](EditorDocumentState& s) {
         s.document().rootNode.children[0].text = qs("左心");
         s.commit();
         s.undo();
       },
       true},
      {"changed without a commit", [](EditorDocumentState& s) { s.document().rootNode.text = qs("肺"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = openDocument(content, EditorDocumentState::openOptions(options()));
    ASSERT_TRUE(read.ok());
    // Has to be written before the reading is moved into the state below.
    const QByteArray written = read->document.toJsonText();
    EditorDocumentState state;
    ASSERT_TRUE(state.loadRead(std::move(read), SavedState::saved, written).ok());
    c.change(state);
    const QByteArray now = state.currentText();
    // Holds in every case: whether or not the text written ahead is reused, the result must be
    // what the live document writes.
    EXPECT_EQ(now, state.document().toJsonText());
    // QByteArray shares its buffer between copies, and constData() does not detach it, so equal
    // pointers mean that the very text passed to loadRead came back. In "renamed and undone" the
    // opened state still has that text. In "changed without a commit" the live document has moved
    // on from its last recorded state, so the old text must not be given out.
    EXPECT_EQ(now.constData() == written.constData(), c.sameText) << "whether the text was written again";
    EXPECT_EQ(now == written, c.sameText);
  }
}

// ---------------------------------------------------------------- undo and redo

TEST(UndoRedo, AnUnchangedDocumentIsRecordedOnceAndWritesNoHistory) {
  Opened o;
  QStringList written;
  int writes = 0;
  o.state.setHistorySink([&](const QStringList& stack) {
    written = stack;
    ++writes;
  });
  QSignalSpy edited(&o.state, &EditorDocumentState::edited);
  QSignalSpy committed(&o.state, &EditorDocumentState::committed);
  o.rename(qs("一"));
  o.state.commit();  // nothing changed since
  // The opened document and the rename; the second commit found no difference and added nothing.
  EXPECT_EQ(o.state.undoCount(), 2);
  EXPECT_EQ(edited.count(), 1);
  EXPECT_EQ(committed.count(), 1);
  ASSERT_TRUE(hz::test::waitUntil([&] { return writes == 1; }));
  // The worker finishes first and the events run after it, so that a second write still on its way
  // would be delivered and counted here.
  o.state.waitForHistoryWorker();
  QCoreApplication::processEvents();
  EXPECT_EQ(writes, 1);
  ASSERT_EQ(written.size(), 2);
  // The stack is passed oldest first, with the current state at the end.
  EXPECT_EQ(written.back().toUtf8(), o.state.currentText());
}

TEST(UndoRedo, AnUnchangedCommitKeepsRedoAndAnEffectiveOneEmptiesIt) {
  Opened o;
  o.rename(qs("一"));
  o.rename(qs("二"));
  ASSERT_TRUE(o.state.undo());
  // The live document equals the state undo has just restored, so there is nothing to record and
  // the redo step stays.
  o.state.commit();
  EXPECT_TRUE(o.state.canRedo());
  o.rename(qs("三"));
  EXPECT_FALSE(o.state.canRedo());
  EXPECT_EQ(o.firstChild(), qs("三"));
}

TEST(UndoRedo, TheFiftyFirstCommitDropsTheOldestState) {
  Opened o;
  const QByteArray opened = o.state.currentText();
  // With N for kMaxUndo, the opened state and N + 1 commits make N + 2 states. N are kept, so the
  // opened state and step 1 fall out and steps 2 to N + 1 remain.
  for (int i = 1; i <= EditorDocumentState::kMaxUndo + 1; ++i) o.rename(QStringLiteral("第%1步").arg(i));
  EXPECT_EQ(o.state.undoCount(), EditorDocumentState::kMaxUndo);
  QStringList seen;
  while (o.state.canUndo()) {
    ASSERT_TRUE(o.state.undo());
    seen << o.firstChild();
  }
  // Back through the kept states to step 2, then to the document as opened; step 1 is gone.
  ASSERT_EQ(seen.size(), EditorDocumentState::kMaxUndo);
  // N - 1 undos lead from step N + 1 down to step 2, and one more to the document as opened, so
  // step 2 is the last but one seen.
  EXPECT_EQ(seen[seen.size() - 2], qs("第2步"));
  EXPECT_FALSE(seen.contains(qs("第1步")));
  EXPECT_EQ(o.state.currentText(), opened);
  EXPECT_FALSE(o.state.isModified());
}

TEST(UndoRedo, UndoThenRedoGivesTheIdenticalTextOnALargeMap) {
  std::mt19937 rng(7);
  EditorDocumentState state;
  // The seed is fixed, so every run builds the same map of this size.
  state.replaceDocument(test::randomDocument(rng, 400), SavedState::saved);
  const QByteArray opened = state.currentText();
  state.document().rootNode.children.front().text = qs("改");
  // A floating topic lies outside the root's tree, so this commit has to restore a second part of
  // the document as well.
  state.document().floatingNodes.emplace_back(qs("f"), qs("浮动"));
  state.commit();
  const QByteArray edited = state.currentText();
  ASSERT_NE(opened, edited);
  ASSERT_TRUE(state.undo());
  EXPECT_EQ(state.currentText(), opened);
  ASSERT_TRUE(state.redo());
  EXPECT_EQ(state.currentText(), edited);
  // The redo stack is empty now, and redo() reports that by returning false.
  EXPECT_FALSE(state.redo());
}

TEST(UndoRedo, ModifiedFollowsTheTextOfTheLastSave) {
  struct Step {
    const char* action;  // "edit:<text>", "save", "undo", "redo"
    bool modified;
  };
  // Traced: saving at 一 makes that text the reference. 二 is modified, and undo returns to 一, which
  // is not. A further undo reaches the opening text, which differs from the save and is modified
  // again, until redo brings 一 back.
  const std::vector<Step> steps = {
      {"edit:一", true}, {"save", false}, {"edit:二", true}, {"undo", false}, {"redo", true},
      {"undo", false},   {"undo", true},  {"redo", false},
  };
  Opened o;
  for (const Step& s : steps) {
    const QString action = qs(s.action);
    SCOPED_TRACE(s.action);
    // Skips the five characters of "edit:" and uses the rest as the new text.
    if (action.startsWith(QLatin1String("edit:"))) o.rename(action.mid(5));
    else if (action == QLatin1String("save")) o.state.markSaved();
    else if (action == QLatin1String("undo")) ASSERT_TRUE(o.state.undo());
    else ASSERT_TRUE(o.state.redo());
    EXPECT_EQ(o.state.isModified(), s.modified);
  }
}

TEST(UndoRedo, UndoBackToTheOpeningContentIsUnsavedWhenALaterVersionWasSaved) {
  // Enough steps that the opening state itself fell out of the stack: undo then goes back
  // to the document as opened, which is no longer what the note holds.
  struct Case {
    const char* name;
    // One commit leaves the opening state in the stack. With kMaxUndo + 3 it has been dropped, and
    // the last undo has to take it from elsewhere.
    int commitsBeforeSave;
  } cases[] = {{"short_history", 1}, {"opening_state_dropped", EditorDocumentState::kMaxUndo + 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    const QByteArray opened = o.state.currentText();
    for (int i = 0; i < c.commitsBeforeSave; ++i) o.rename(QStringLiteral("版本%1").arg(i));
    o.state.markSaved();
    ASSERT_FALSE(o.state.isModified());
    while (o.state.canUndo()) o.state.undo();
    EXPECT_EQ(o.state.currentText(), opened);
    EXPECT_TRUE(o.state.isModified());
    // Redo all the way returns to the saved version.
    while (o.state.canRedo()) o.state.redo();
    EXPECT_FALSE(o.state.isModified());
  }
}

TEST(UndoRedo, ASaveOfAnEarlierStateKeepsLaterEditsModified) {
  Opened o;
  o.rename(qs("写入中"));
  // Holds the state the save is writing. Marking by this snapshot keeps the later rename from
  // being taken as saved, as it would be if the current state were marked.
  const SnapshotPtr beingSaved = o.state.snapshot();
  o.rename(qs("又改了"));  // typed while the save ran
  o.state.markSaved(beingSaved);
  EXPECT_TRUE(o.state.isModified());
  o.state.undo();
  EXPECT_FALSE(o.state.isModified());
}

TEST(UndoRedo, UndoAndRedoKeepTheCurrentPasswordLock) {
  const QString digest = qs("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
  struct Case {
    const char* name;
    bool lockAfterEdit;    // the lock is set after the edit (undo must not unlock)
    bool unlockAfterEdit;  // a locked map is unlocked after the edit (undo must not relock)
  } cases[] = {{"lock_kept", true, false}, {"unlock_kept", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    if (c.unlockAfterEdit) {
      // Recorded before the edit, so that the states undo returns to were stored with the lock
      // set; restoring them unchanged would lock the map again.
      o.state.document().passwordHash = digest;
      o.state.commit();
    }
    o.rename(qs("编辑"));
    o.state.document().passwordHash = c.lockAfterEdit ? std::optional<QString>(digest) : std::nullopt;
    o.state.commit();
    const auto lock = o.state.document().passwordHash;
    // Runs until nothing is left instead of a fixed number of times, so the test does not depend
    // on whether a change of the lock alone counts as a step.
    while (o.state.canUndo()) {
      o.state.undo();
      EXPECT_EQ(o.state.document().passwordHash, lock);
    }
    EXPECT_NE(o.firstChild(), qs("编辑"));  // the edit itself was undone
    while (o.state.canRedo()) {
      o.state.redo();
      EXPECT_EQ(o.state.document().passwordHash, lock);
    }
    EXPECT_EQ(o.firstChild(), qs("编辑"));
  }
}

TEST(UndoRedo, ACommitMadeWhileAStateIsRestoredRecordsNothing) {
  Opened o;
  o.rename(qs("一"));
  // A table edit written back while undo shows the earlier state.
  QObject::connect(&o.state, &EditorDocumentState::documentReplaced, &o.state, [&] {
    o.state.document().rootNode.children[1].text = qs("表格写回");
    // Runs inside undo(). Had this commit been recorded, it would have raised the undo count to 2
    // and emptied the redo stack; the counts of 1 and 1 below show that it was not, although the
    // live document keeps the new text.
    o.state.commit();
  });
  ASSERT_TRUE(o.state.undo());
  EXPECT_EQ(o.state.undoCount(), 1);
  EXPECT_EQ(o.state.redoCount(), 1);
  EXPECT_TRUE(o.state.isModified());  // the write-back is a change against the note
}

TEST(UndoRedo, StoredHistoryGoesBelowTheOpenedDocument) {
  Opened o;
  const QByteArray opened = o.state.currentText();
  MindMapDocument older = smallDocument(qs("心脏"));
  older.rootNode.children[0].text = qs("更早");
  MindMapDocument oldest = smallDocument(qs("心脏"));
  oldest.rootNode.children[0].text = qs("最早");
  // The stored stack ends with the note's own state, as it does after a save.
  o.state.appendStoredHistory({QString::fromUtf8(oldest.toJsonText()), QString::fromUtf8(older.toJsonText()),
                               QString::fromUtf8(opened)});
  // Three states, not four: the last stored text equals the opened document and is merged with it,
  // leaving 最早, 更早 and the opened one.
  EXPECT_EQ(o.state.undoCount(), 3);
  o.state.commit();  // the opened document is still the top state
  EXPECT_EQ(o.state.undoCount(), 3);
  ASSERT_TRUE(o.state.undo());
  EXPECT_EQ(o.firstChild(), qs("更早"));
  // The saved reference is still the opened note, so a state that comes from the stored history
  // counts as modified.
  EXPECT_TRUE(o.state.isModified());
  ASSERT_TRUE(o.state.undo());
  EXPECT_EQ(o.firstChild(), qs("最早"));
  ASSERT_TRUE(o.state.redo());
  ASSERT_TRUE(o.state.redo());
  EXPECT_EQ(o.state.currentText(), opened);
  EXPECT_FALSE(o.state.isModified());
}

// Reopened after one edit: the stored stack ends with the note as opened. Undo reaches the
// state before the edit and stops there; redo comes back to the note as opened.
TEST(UndoRedo, AStoredHistoryEndsAtItsOldestStateAndRedoesToTheOpenedOne) {
  Opened o;
  const QByteArray opened = o.state.currentText();
  MindMapDocument before = smallDocument(qs("心脏"));
  before.rootNode.children[0].text = qs("编辑前");
  o.state.appendStoredHistory({QString::fromUtf8(before.toJsonText()), QString::fromUtf8(opened)});
  ASSERT_TRUE(o.state.undo());
  EXPECT_EQ(o.firstChild(), qs("编辑前"));
  // The stored stack's oldest state is the bottom here. Undo does not go on to the document as
  // opened, which is the newest state in this stack.
  EXPECT_FALSE(o.state.canUndo());
  EXPECT_FALSE(o.state.undo());
  ASSERT_TRUE(o.state.redo());
  EXPECT_EQ(o.state.currentText(), opened);
  EXPECT_FALSE(o.state.isModified());
  EXPECT_FALSE(o.state.canRedo());
}

TEST(UndoRedo, ADamagedStoredStateLeavesTheDocumentAsItIs) {
  Opened o;
  o.state.appendStoredHistory({qs("{not json")});
  const QByteArray opened = o.state.currentText();
  // The step is still taken: undo() returns true and a redo becomes possible, while the unreadable
  // entry leaves the live document's text as it was.
  ASSERT_TRUE(o.state.undo());
  EXPECT_EQ(o.state.currentText(), opened);
  EXPECT_TRUE(o.state.canRedo());
}

TEST(UndoRedo, TheHistorySinkReceivesTheStackAfterUndoAndOnFlush) {
  Opened o;
  QList<QStringList> writes;
  o.state.setHistorySink([&](const QStringList& stack) { writes << stack; });
  o.rename(qs("一"));
  o.rename(qs("二"));
  o.state.undo();
  o.state.flushHistory();
  // The flush answers at once with the stack as it stands; a slower worker result is dropped.
  ASSERT_FALSE(writes.isEmpty());
  // The opened state and 一, since 二 has been undone. Just the last write is checked, because the
  // worker may have delivered earlier ones before the flush.
  EXPECT_EQ(writes.back().size(), 2);
  EXPECT_EQ(writes.back().back().toUtf8(), o.state.currentText());
  const int afterFlush = writes.size();
  o.state.waitForHistoryWorker();
  QCoreApplication::processEvents();
  // A worker result older than the flush must not arrive after it, or the sink would be left with
  // an outdated stack.
  EXPECT_EQ(writes.size(), afterFlush);
  o.rename(qs("三"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return writes.size() == afterFlush + 1; }));
  // The opened state, 一 and 三: the new commit dropped the undone 二. It also shows that a flush
  // does not stop later writes.
  EXPECT_EQ(writes.back().size(), 3);
  EXPECT_EQ(writes.back().back().toUtf8(), o.state.currentText());
}

TEST(UndoRedo, OldStatesKeptAsTextStillRestore) {
  std::mt19937 rng(11);
  EditorDocumentState state;
  state.replaceDocument(test::randomDocument(rng, 200), SavedState::saved);
  int writes = 0;
  state.setHistorySink([&](const QStringList&) { ++writes; });
  // Begins with the opened text, so texts[i] is the text after i commits.
  QList<QByteArray> texts{state.currentText()};
  for (int i = 0; i < 8; ++i) {
    state.document().rootNode.text = QStringLiteral("根%1").arg(i);
    state.commit();
    texts << state.currentText();
    // Let each write land, so that older states are reduced to their text.
    ASSERT_TRUE(hz::test::waitUntil([&] { return writes == i + 1; }));
  }
  // Nine texts are held and the newest is current, so eight undos visit indexes 7 down to 0.
  for (int i = texts.size() - 2; i >= 0; --i) {
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.currentText(), texts[i]) << i;
  }
}

}  // namespace

// ---------------------------------------------------------------- shared states

namespace {

// Lists every topic, parents before their children: the root's tree, then the floating topics,
// then the summary topics. The pointers lead into the document itself, so they hold while its
// topic lists stay as they are.
std::vector<RavelNode*> allTopics(MindMapDocument& d) {
  std::vector<RavelNode*> out;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(RavelNode&)> walk = [&](RavelNode& n) {
    out.push_back(&n);
    for (RavelNode& c : n.children) walk(c);
  };
  walk(d.rootNode);
  for (RavelNode& f : d.floatingNodes) walk(f);
  for (RavelSummary& s : d.summaries) walk(s.summaryNode);
  return out;
}

}  // namespace

TEST(SharedStates, ACommitRecordsOnlyTheChangedTopicsAndTheirAncestors) {
  Opened o;
  o.state.document().rootNode.children[0].children.emplace_back(qs("a1"), qs("A1"));
  o.state.document().rootNode.children[1].children.emplace_back(qs("b1"), qs("B1"));
  o.state.commit();
  const SnapshotPtr before = o.state.snapshot();
  // Changes a1, two levels below the root, so that the path from the root through a has to be
  // recorded anew while b and b1 stay out of it.
  o.state.document().rootNode.children[0].children[0].text = qs("改");
  o.state.commit();
  const SnapshotPtr after = o.state.snapshot();
  ASSERT_NE(before, after);
  const SharedDocument& b = *before->shared();
  const SharedDocument& a = *after->shared();
  EXPECT_NE(a.root, b.root);                            // an ancestor of the change
  EXPECT_NE(a.root->children[0], b.root->children[0]);  // the changed branch
  EXPECT_EQ(a.root->children[1], b.root->children[1]);  // the untouched branch is shared
  EXPECT_EQ(a.rest, b.rest);                            // so are the other parts
  // A topic inserted in front shifts the places: the branches behind it are still shared.
  o.state.document().rootNode.children.insert(o.state.document().rootNode.children.begin(), RavelNode(qs("n"), qs("N")));
  o.state.commit();
  const SharedDocument& c = *o.state.snapshot()->shared();
  // The old branches a and b now stand at places 1 and 2. A comparison by place alone would find
  // both changed and record them again.
  EXPECT_EQ(c.root->children[1], a.root->children[0]);
  EXPECT_EQ(c.root->children[2], a.root->children[1]);
}

namespace {

// Random edits of a 300-topic map, each one commit, then undone and redone to the texts they
// had. With `nameTopics` each commit names the topic it edited: only the change of that
// topic's fields is looked for, yet every edit is recorded.
void randomEditsRoundTrip(bool nameTopics) {
  std::mt19937 rng(2024);
  EditorDocumentState state;
  state.replaceDocument(test::randomDocument(rng, 300), SavedState::saved);
  QList<QByteArray> recorded{state.currentText()};
  // Guarantees one summary whatever the random map holds, because one of the edits below uses
  // summaries.front().
  state.document().summaries.push_back(RavelSummary{qs("s"), state.document().rootNode.id, qs("x"), qs("y"),
                                                    RavelNode(qs("sn"), qs("概要"))});
  state.commit();
  recorded << state.currentText();
  int fresh = 0;
  // Needs n above zero, as it divides by it. The topic list has at least the root, and the erasing
  // edit checks for children first.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int step = 0; step < 45; ++step) {
    MindMapDocument& d = state.document();
    // Collected again at each step, since the previous edit may have added, removed or moved
    // topics.
    std::vector<RavelNode*> topics = allTopics(d);
    RavelNode& t = *topics[pick(topics.size())];
    // Three of the edits (a floating topic, the grid style, a summary's child) change something
    // other than the fields of the picked topic. With named topics the commit names just the
    // picked one, so these show that such changes are recorded all the same.
    switch (rng() % 8) {
      case 0: t.text += qs("改"); break;
      case 1: t.children.emplace_back(QStringLiteral("new%1").arg(++fresh), qs("新")); break;
      case 2:
        if (!t.children.empty()) t.children.erase(t.children.begin() + static_cast<long>(pick(t.children.size())));
        break;
      case 3:
        // Moves the last child to the front: a, b, c becomes c, a, b. With fewer than two children
        // the order could not change.
        if (t.children.size() > 1) std::rotate(t.children.begin(), t.children.end() - 1, t.children.end());
        break;
      case 4: d.floatingNodes.emplace_back(QStringLiteral("float%1").arg(++fresh), qs("浮")); break;
      case 5: d.canvasGridStyle = (d.canvasGridStyle + 1) % 4; break;
      case 6: d.summaries.front().summaryNode.children.emplace_back(QStringLiteral("sc%1").arg(++fresh), qs("子")); break;
      default: t.isExpanded = !t.isExpanded; break;
    }
    const QSet<QString> named{t.id};
    state.commit(nameTopics ? &named : nullptr);
    // Some edits do nothing, such as erasing from a topic without children. The commit then adds
    // no step, so the list grows only when the text differs and stays level with the undo stack.
    if (state.currentText() != recorded.back()) recorded << state.currentText();
    ASSERT_EQ(state.snapshot()->text(), state.currentText()) << step;
  }
  // At most 47 states: the opened map, the summary and 45 edits. The count can match only while
  // kMaxUndo is not exceeded, so raise the number of steps with that limit in mind.
  ASSERT_EQ(state.undoCount(), recorded.size());
  for (int i = static_cast<int>(recorded.size()) - 2; i >= 0; --i) {
    ASSERT_TRUE(state.undo());
    ASSERT_EQ(state.currentText(), recorded[i]) << i;
  }
  for (int i = 1; i < recorded.size(); ++i) {
    ASSERT_TRUE(state.redo());
    ASSERT_EQ(state.currentText(), recorded[i]) << i;
  }
}

}  // namespace

TEST(SharedStates, RandomEditsAreRecordedAndRestoredExactly) { randomEditsRoundTrip(false); }

TEST(SharedStates, RandomEditsOfNamedTopicsAreRecordedAndRestoredExactly) { randomEditsRoundTrip(true); }

// Naming the changed topics: a named topic left as it was adds no step; the change of a named
// topic shares every other branch with the state before.
TEST(SharedStates, NamedTopicsAreTheOnlyOnesCompared) {
  Opened o;
  const QSet<QString> a{qs("a")};
  o.state.commit(&a);
  // Naming a topic is a hint where to look, not a claim that it changed: a reads as before, so the
  // opened state remains the single one.
  EXPECT_EQ(o.state.undoCount(), 1);
  const SnapshotPtr before = o.state.snapshot();
  o.state.document().rootNode.children[0].text = qs("改");
  o.state.commit(&a);
  ASSERT_EQ(o.state.undoCount(), 2);
  const SharedDocument& b = *before->shared();
  const SharedDocument& c = *o.state.snapshot()->shared();
  EXPECT_NE(c.root->children[0], b.root->children[0]);
  EXPECT_EQ(c.root->children[1], b.root->children[1]);
  o.state.undo();
  EXPECT_EQ(o.state.document().rootNode.children[0].text, qs("A"));
}

TEST(OpeningContent, AnEditorWithoutContentStartsFromItsTitle) {
  struct Case {
    const char* title;
    // Empty leaves the choice to the title: an ordinary title gives treeRight, while the 机制推导
    // title and the one with arrows give logicDown.
    std::optional<MindMapLayout> requested;
    MindMapLayout layout;
    // The title with arrows yields three steps in one line, hence a single child, and the root
    // keeps the whole title. "机制推导：休克" has no arrow and so no steps, although it gets the chain
    // layout.
    int children;  // the chain's steps hang below the root
    const char* rootText;
  } cases[] = {
      {"心脏", std::nullopt, MindMapLayout::treeRight, 0, "心脏"},
      {"心脏", MindMapLayout::right, MindMapLayout::right, 0, "心脏"},
      {"机制推导：休克", std::nullopt, MindMapLayout::logicDown, 0, "机制推导：休克"},
      {"缺血 → 缺氧 -> 坏死", std::nullopt, MindMapLayout::logicDown, 1, "缺血 → 缺氧 -> 坏死"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    LoadOptions o = options();
    o.title = qs(c.title);
    o.requestedLayout = c.requested;
    EditorDocumentState state;
    state.replaceDocument(documentFromTitle(o), SavedState::saved);
    EXPECT_EQ(state.document().layout, c.layout);
    EXPECT_EQ(state.document().rootNode.text, qs(c.rootText));
    EXPECT_EQ(static_cast<int>(state.document().rootNode.children.size()), c.children);
    EXPECT_FALSE(state.document().rootNode.id.isEmpty());
    EXPECT_FALSE(state.isModified());
    EXPECT_FALSE(state.canUndo());
  }
}

TEST(UndoRedo, ASavedTextIsRecognisedWhetherOrNotThisStateWroteIt) {
  struct Case {
    const char* name;
    bool fromCurrentText;  // the save stored what currentText() gave
  } cases[] = {{"written_here", true}, {"text_from_elsewhere", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    o.rename(qs("保存中"));
    // The two sources differ in who produced the text: the state's own currentText() or the
    // snapshot. Either way only a string is handed back, not a snapshot.
    const QString stored = c.fromCurrentText ? QString::fromUtf8(o.state.currentText())
                                             : QString::fromUtf8(o.state.snapshot()->text());
    o.rename(qs("保存时又改"));
    // At this point the text belongs to an earlier state and not to the current one, so it has to
    // be recognised by its content once undo returns there.
    o.state.markSavedText(stored);
    EXPECT_TRUE(o.state.isModified());
    o.state.undo();
    EXPECT_FALSE(o.state.isModified());
    o.state.undo();
    EXPECT_TRUE(o.state.isModified());  // the opening content is no longer what the note holds
    o.state.redo();
    EXPECT_FALSE(o.state.isModified());
  }
}
