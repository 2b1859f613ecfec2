/*
 * Checks the object that holds an editor's selection: the chosen ids with a primary one, the
 * edited node, the multi-select mode, a text range in one node and the regions on document pages.
 * Most tests are tables: each row prepares a fresh owner, attaches signal spies, runs one step and
 * compares the state and the signal counts. The parts share one owner but signal separately, so
 * the tests also check that changing one leaves the others alone. A signal is expected when state
 * really changed, either at once or, inside a batch, at the outermost end.
 */
#include "editing/core/selection_owner.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using hz::editing::SelectionOwner;

namespace {

// The order of the list matters, since the owner's ids are compared as an ordered list.
QStringList ids(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* id : list) out << QString::fromLatin1(id);
  return out;
}

// Ids the document still has: "gone" stands for a node an undo or a delete removed.
bool exists(const QString& id) { return !id.startsWith(QLatin1String("gone")); }

// A step on an owner holding a, b, c (c primary), what it holds afterwards and how often the
// selection signal fired.
struct Step {
  const char* name;
  std::function<void(SelectionOwner&)> act;
  QStringList ids;
  QString primary;
  // Zero marks a step that leaves both the ids and the primary as they were.
  int signals;
};

TEST(SelectionOwner, StepsGiveTheIdsThePrimaryAndOneSignalPerChange) {
  const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
  // Each row starts again from a, b, c. A change of the primary alone counts as a change:
  // extending by a leaves the ids as they are but signals once, because the primary moves from c
  // to a. Toggling off c leaves a, b, and the last one left, b, becomes primary. Setting d, a, d
  // and an empty id keeps d, a: the first place of a repeated id counts and the empty one is
  // dropped.
  const std::vector<Step> steps = {
      {"select one", [&](SelectionOwner& s) { s.selectSingle(b); }, ids({"b"}), b, 1},
      {"select nothing clears", [&](SelectionOwner& s) { s.selectSingle({}); }, {}, {}, 1},
      {"extend adds and leads", [&](SelectionOwner& s) { s.extend(d); }, ids({"a", "b", "c", "d"}), d, 1},
      {"extend by a selected id keeps its place", [&](SelectionOwner& s) { s.extend(a); }, ids({"a", "b", "c"}), a, 1},
      {"extend by the primary id is no change", [&](SelectionOwner& s) { s.extend(c); }, ids({"a", "b", "c"}), c, 0},
      {"toggle on", [&](SelectionOwner& s) { s.toggle(d); }, ids({"a", "b", "c", "d"}), d, 1},
      {"toggle off falls back to the last", [&](SelectionOwner& s) { s.toggle(a); }, ids({"b", "c"}), c, 1},
      {"toggle off the primary", [&](SelectionOwner& s) { s.toggle(c); }, ids({"a", "b"}), b, 1},
      {"deselect a non-primary id keeps the primary", [&](SelectionOwner& s) { s.deselect(a); }, ids({"b", "c"}), c, 1},
      {"deselect an unselected id is no change", [&](SelectionOwner& s) { s.deselect(d); }, ids({"a", "b", "c"}), c, 0},
      {"clear", [&](SelectionOwner& s) { s.clear(); }, {}, {}, 1},
      {"set the same is no change", [&](SelectionOwner& s) { s.set(ids({"a", "b", "c"}), c); }, ids({"a", "b", "c"}), c, 0},
      {"set keeps repeated ids once", [&](SelectionOwner& s) { s.set(ids({"d", "a", "d", ""}), a); }, ids({"d", "a"}), a, 1},
      {"a primary outside the ids", [&](SelectionOwner& s) { s.setPrimary(d); }, ids({"a", "b", "c"}), d, 1},
      {"several changes, several signals",
       [&](SelectionOwner& s) {
         // Without a batch each call signals by itself: the ids go from a, b, c to a, then a, b,
         // then none, which makes three.
         s.selectSingle(a);
         s.toggle(b);
         s.clear();
       },
       {}, {}, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    SelectionOwner s;
    // Set before the spies are attached, so that this change is not counted.
    s.set(ids({"a", "b", "c"}), c);
    QSignalSpy changed(&s, &SelectionOwner::selectionChanged);
    QSignalSpy editing(&s, &SelectionOwner::editingChanged);
    step.act(s);
    EXPECT_EQ(s.ids(), step.ids);
    EXPECT_EQ(s.primaryId(), step.primary);
    EXPECT_EQ(changed.count(), step.signals);
    // No step on the selection may report a change of the edited node.
    EXPECT_EQ(editing.count(), 0);
  }
}

// When the primary goes, the last id left takes its place: a, b, gone1 with gone1 as primary
// becomes a, b with b. When nothing is left the primary is empty too.
TEST(SelectionOwner, NodesThatAreGoneLeaveTheSelection) {
  struct Case {
    const char* name;
    QStringList before;
    QString primary;
    QStringList after;
    QString afterPrimary;
    int signals;
  };
  const std::vector<Case> cases = {
      {"nothing gone", ids({"a", "b"}), QStringLiteral("b"), ids({"a", "b"}), QStringLiteral("b"), 0},
      {"a selected node gone", ids({"a", "gone1", "b"}), QStringLiteral("a"), ids({"a", "b"}), QStringLiteral("a"), 1},
      {"the primary gone", ids({"a", "b", "gone1"}), QStringLiteral("gone1"), ids({"a", "b"}), QStringLiteral("b"), 1},
      {"everything gone", ids({"gone1", "gone2"}), QStringLiteral("gone2"), {}, {}, 1},
      {"a primary outside the ids gone", ids({"a"}), QStringLiteral("gone1"), ids({"a"}), QStringLiteral("a"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionOwner s;
    s.set(c.before, c.primary);
    QSignalSpy changed(&s, &SelectionOwner::selectionChanged);
    // The primary is tested even when it is not among the ids: with ids a and primary gone1 the
    // list stays the same, yet the primary becomes a and one signal fires.
    s.keepOnly(exists);
    EXPECT_EQ(s.ids(), c.after);
    EXPECT_EQ(s.primaryId(), c.afterPrimary);
    EXPECT_EQ(changed.count(), c.signals);
  }
}

TEST(SelectionOwner, EditingAndTheModeChangeApartFromTheSelection) {
  SelectionOwner s;
  s.selectSingle(QStringLiteral("a"));
  QSignalSpy changed(&s, &SelectionOwner::selectionChanged);
  QSignalSpy editing(&s, &SelectionOwner::editingChanged);
  QSignalSpy mode(&s, &SelectionOwner::multiSelectModeChanged);

  s.setEditingId(QStringLiteral("a"));
  // Setting the same id again must not signal, so the count below stays at one.
  s.setEditingId(QStringLiteral("a"));
  EXPECT_EQ(s.editingId(), QStringLiteral("a"));
  EXPECT_EQ(editing.count(), 1);
  // Clearing the selection or dropping gone nodes leaves the open text editor to its view.
  s.clear();
  // Refuses every id, yet the selection is already empty, so this adds no selection signal and the
  // edited node still stays.
  s.keepOnly([](const QString&) { return false; });
  EXPECT_EQ(s.editingId(), QStringLiteral("a"));
  // An empty id ends the editing, which is the second change counted.
  s.setEditingId({});
  EXPECT_EQ(editing.count(), 2);

  s.setMultiSelectMode(true);
  s.setMultiSelectMode(true);
  EXPECT_TRUE(s.multiSelectMode());
  // Stops the test when the count is wrong, because the next check reads the first recorded
  // signal.
  ASSERT_EQ(mode.count(), 1);
  // The signal carries the new mode as its first argument.
  EXPECT_TRUE(mode.at(0).at(0).toBool());
  EXPECT_EQ(changed.count(), 1);  // the clear only
}

// Follows one owner through a sequence of calls, so each signal count below includes the earlier
// ones.
TEST(SelectionOwner, TheTextRangeIsKeptInOrderApartFromTheSelection) {
  SelectionOwner s;
  s.selectSingle(QStringLiteral("a"));
  s.setEditingId(QStringLiteral("a"));
  QSignalSpy range(&s, &SelectionOwner::textRangeChanged);
  QSignalSpy changed(&s, &SelectionOwner::selectionChanged);
  QSignalSpy editing(&s, &SelectionOwner::editingChanged);
  EXPECT_FALSE(s.textRange().has_value());

  // A range selected backwards is held from its lower end; the same range again is no change.
  const QString a = QStringLiteral("a");
  // Given as 7 to 2 and held as 2 to 7.
  s.setTextRange(a, 7, 2);
  ASSERT_TRUE(s.textRange().has_value());
  EXPECT_EQ(s.textRange()->start, 2);
  EXPECT_EQ(s.textRange()->end, 7);
  s.setTextRange(a, 2, 7);
  EXPECT_EQ(range.count(), 1);
  // Equal ends are still a range, held as 3 to 3; it does not count as having none.
  s.setTextRange(a, 3, 3);
  EXPECT_EQ(s.textRange(), (SelectionOwner::TextRange{a, 3, 3}));
  EXPECT_EQ(range.count(), 2);

  // The node selection and the edited node leave the range alone.
  s.selectSingle(QStringLiteral("b"));
  s.setEditingId({});
  EXPECT_EQ(s.textRange(), (SelectionOwner::TextRange{a, 3, 3}));
  EXPECT_EQ(range.count(), 2);

  // Only the first clear changes anything: the third range signal follows those for 2 to 7 and 3
  // to 3.
  s.clearTextRange();
  s.clearTextRange();
  EXPECT_FALSE(s.textRange().has_value());
  EXPECT_EQ(range.count(), 3);
  // These single signals come from selecting b and from ending the editing, both after the spies
  // were attached; the range calls add none.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(editing.count(), 1);
}

// A range held in node "a" (or "gone1"), from 2 to 5: what a step leaves, what each node's
// text is answered, and how often the range signal fired.
TEST(SelectionOwner, ATextRangeIsOfOneNode) {
  using Range = SelectionOwner::TextRange;
  const QString a = QStringLiteral("a"), b = QStringLiteral("b"), gone = QStringLiteral("gone1");
  struct Case {
    const char* name;
    // The node the starting range is in. It is gone1 in the rows where keepOnly has to drop the
    // range.
    QString in;
    std::function<void(SelectionOwner&)> act;
    // Empty when the step should leave no range at all.
    std::optional<Range> after;
    int signals;
  };
  const std::vector<Case> cases = {
      {"another range in the same node", a, [&](SelectionOwner& s) { s.setTextRange(a, 4, 1); }, Range{a, 1, 4}, 1},
      {"the same range, ends swapped, is no change", a, [&](SelectionOwner& s) { s.setTextRange(a, 5, 2); },
       Range{a, 2, 5}, 0},
      {"the same ends in another node replace it", a, [&](SelectionOwner& s) { s.setTextRange(b, 2, 5); },
       Range{b, 2, 5}, 1},
      {"a range of no node is none", a, [&](SelectionOwner& s) { s.setTextRange({}, 0, 3); }, std::nullopt, 1},
      {"its node still there keeps it", a, [&](SelectionOwner& s) { s.keepOnly(exists); }, Range{a, 2, 5}, 0},
      {"its node gone drops it", gone, [&](SelectionOwner& s) { s.keepOnly(exists); }, std::nullopt, 1},
      {"a node gone that is not its node keeps it", a,
       [&](SelectionOwner& s) { s.keepOnly([](const QString& id) { return id != QLatin1String("b"); }); },
       Range{a, 2, 5}, 0},
      {"a batch that drops its node and sets another signals once", gone,
       [&](SelectionOwner& s) {
         // Dropping the range of gone1 and setting one in b are two changes. The batch compares
         // only its start, gone1 from 2 to 5, with its end, b from 0 to 1, and so signals once.
         // The guard ends the batch when the step returns, before the count is read.
         SelectionOwner::Batch batch(s);
         s.keepOnly(exists);
         s.setTextRange(b, 0, 1);
       },
       Range{b, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionOwner s;
    // Both nodes are selected, so keepOnly removes gone1 from the ids in the same call that may
    // drop the range. Only the range signal is watched here.
    s.set(ids({"a", "gone1"}), a);
    s.setTextRange(c.in, 2, 5);
    QSignalSpy range(&s, &SelectionOwner::textRangeChanged);
    c.act(s);
    EXPECT_EQ(s.textRange(), c.after);
    EXPECT_EQ(range.count(), c.signals);
    // Each node is answered only its own range.
    for (const QString& node : {a, b, gone}) {
      // The test of c.after comes first because the comparison reads through it, and some rows
      // expect no range.
      const bool own = c.after && c.after->nodeId == node;
      EXPECT_EQ(s.textRangeIn(node), own ? c.after : std::nullopt) << node.toStdString();
    }
    // An empty node id matches nothing, even while a range is held.
    EXPECT_FALSE(s.textRangeIn({}).has_value());
  }
}

}  // namespace

// A batch holds the signals until its end: then each signal whose state differs from the
// start of the batch fires once, and its listeners read the final selection. Nested batches
// wait for the outermost end.
TEST(SelectionOwner, ABatchSignalsOnceAtItsEndWithTheFinalSelection) {
  // Each row starts with a alone selected, nothing edited, the mode not yet switched on and no
  // text range. The ids and the primary are those expected after the batch has ended.
  struct Case {
    const char* name;
    std::function<void(SelectionOwner&)> inside;
    QStringList ids;
    QString primary;
    int selection, editing, mode, range;  // signals at the end
  };
  const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
  const std::vector<Case> cases = {
      {"nothing changes", [](SelectionOwner&) {}, ids({"a"}), a, 0, 0, 0, 0},
      {"several changes, one signal",
       [&](SelectionOwner& s) {
         // The ids go from b to b, c and then b, c, a. A node toggled on joins at the end and
         // becomes primary, so a, selected at the start, comes back in last place.
         s.selectSingle(b);
         s.extend(c);
         s.toggle(a);
       },
       ids({"b", "c", "a"}), a, 1, 0, 0, 0},
      {"changed and changed back is no change",
       [&](SelectionOwner& s) {
         // The comparison is with the state at the start, not with the previous call. Selecting b
         // and then a again, or editing b and then nothing, ends where it began, so neither signal
         // fires.
         s.selectSingle(b);
         s.selectSingle(a);
         s.setEditingId(b);
         s.setEditingId({});
       },
       ids({"a"}), a, 0, 0, 0, 0},
      {"each kind once",
       [&](SelectionOwner& s) {
         // Two changes of the edited node and two of the range give one signal each. The four
         // kinds are compared separately, so each still reports its own change.
         s.setEditingId(a);
         s.setEditingId(b);
         s.setMultiSelectMode(true);
         s.setTextRange(a, 1, 3);
         s.setTextRange(a, 2, 4);
         s.set(ids({"b", "c"}), b);
       },
       ids({"b", "c"}), b, 1, 1, 1, 1},
      {"a nested batch waits for the outer end",
       [&](SelectionOwner& s) {
         s.selectSingle(b);
         // The guard around the step has already begun a batch, so this is the second level. Its
         // end leaves the outer one open: inBatch still holds and the signals keep waiting.
         s.beginBatch();
         s.extend(c);
         s.endBatch();
         EXPECT_TRUE(s.inBatch());
       },
       ids({"b", "c"}), c, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SelectionOwner s;
    // Selected before the spies and the listener are attached, so that it is neither counted nor
    // seen.
    s.selectSingle(a);
    QSignalSpy selection(&s, &SelectionOwner::selectionChanged);
    QSignalSpy editing(&s, &SelectionOwner::editingChanged);
    QSignalSpy mode(&s, &SelectionOwner::multiSelectModeChanged);
    QSignalSpy range(&s, &SelectionOwner::textRangeChanged);
    QStringList seen;
    // Copies the ids at the moment of the signal, which shows what a listener reads, not just what
    // the owner holds afterwards.
    QObject::connect(&s, &SelectionOwner::selectionChanged, [&] { seen = s.ids(); });
    {
      // The braces end the guard's life, and with it the batch, before the checks that follow.
      SelectionOwner::Batch batch(s);
      k.inside(s);
      // Read while the guard still lives: the step has made its changes, but no signal of any kind
      // may have fired.
      EXPECT_EQ(selection.count() + editing.count() + mode.count() + range.count(), 0);
    }
    EXPECT_FALSE(s.inBatch());
    EXPECT_EQ(s.ids(), k.ids);
    EXPECT_EQ(s.primaryId(), k.primary);
    EXPECT_EQ(selection.count(), k.selection);
    EXPECT_EQ(editing.count(), k.editing);
    EXPECT_EQ(mode.count(), k.mode);
    EXPECT_EQ(range.count(), k.range);
    // Without a selection signal the listener never ran and seen is still empty, so there is
    // nothing to compare.
    if (k.selection > 0) EXPECT_EQ(seen, k.ids);
    if (k.mode > 0) EXPECT_TRUE(mode.at(0).at(0).toBool());
  }
  // Outside a batch every change signals at once again, and an end without a begin is no change.
  SelectionOwner s;
  // The unmatched end must not upset the nesting, or the change below would not signal at once.
  s.endBatch();
  QSignalSpy selection(&s, &SelectionOwner::selectionChanged);
  s.selectSingle(a);
  EXPECT_EQ(selection.count(), 1);
}

// The regions selected on a paged document's pages: held in the order given with their corners
// in order, without those of no area or no page, apart from the ids and the text range; a
// region of a page that went is dropped; inside a batch they signal once at its end.
TEST(SelectionOwner, PageRegionsAreKeptInPageCoordinatesApartFromTheIds) {
  using Region = SelectionOwner::PageRegion;
  // The signal count covers the whole step, so a row with two effective calls outside a batch
  // expects two.
  struct Case {
    const char* name;
    std::function<void(SelectionOwner&)> act;
    std::vector<Region> after;
    int signals;
  };
  // Runs from (10, 20) to (110, 60). Building a rectangle from these corners swapped gives width
  // -100 and height -40, which the owner has to turn back into this one.
  const QRectF clip(10, 20, 100, 40);
  // Setting regions replaces the whole earlier set. A rectangle of zero width has no area, and
  // page 0 counts as no page, so of the three regions in that row only the clip on page 1 is held.
  const std::vector<Case> cases = {
      {"one area", [&](SelectionOwner& s) { s.setPageRegion(2, clip); }, {Region{2, clip}}, 1},
      {"dragged up and left: its corners in order",
       [&](SelectionOwner& s) { s.setPageRegion(2, QRectF(clip.bottomRight(), clip.topLeft())); }, {Region{2, clip}}, 1},
      {"the lines of a text selection, in order",
       [&](SelectionOwner& s) {
         s.setPageRegions({{3, QRectF(50, 100, 400, 14)}, {3, QRectF(0, 116, 300, 14)}});
       },
       {Region{3, QRectF(50, 100, 400, 14)}, Region{3, QRectF(0, 116, 300, 14)}}, 1},
      {"no area and no page are left out",
       [&](SelectionOwner& s) { s.setPageRegions({{1, QRectF(5, 5, 0, 30)}, {0, clip}, {1, clip}}); }, {Region{1, clip}},
       1},
      {"the same set again is no change",
       [&](SelectionOwner& s) {
         // The first call changes the set and the second repeats it, so one signal is expected.
         s.setPageRegion(2, clip);
         s.setPageRegion(2, clip);
       },
       {Region{2, clip}}, 1},
      {"a page that went drops its regions",
       [&](SelectionOwner& s) {
         // Two signals: one for setting both regions, one for dropping page 5, which fails the
         // test page < 4.
         s.setPageRegions({{2, clip}, {5, clip}});
         s.keepPages([](int page) { return page < 4; });
       },
       {Region{2, clip}}, 2},
      {"cleared", [&](SelectionOwner& s) {
         // Setting and the first clear signal; clearing an empty set does not, which makes two.
         s.setPageRegion(2, clip);
         s.clearPageRegions();
         s.clearPageRegions();
       },
       {}, 2},
      {"a batch signals once",
       [&](SelectionOwner& s) {
         // The region on page 2 replaces the one on page 1, which no listener gets to hear of.
         SelectionOwner::Batch batch(s);
         s.setPageRegion(1, clip);
         s.setPageRegion(2, clip);
       },
       {Region{2, clip}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionOwner s;
    // The note and its text range are there to be left untouched by every step. They are set
    // before the spies, so any count on those two signals comes from the step itself.
    s.selectSingle(QStringLiteral("note1"));
    s.setTextRange(QStringLiteral("note1"), 1, 4);
    QSignalSpy regions(&s, &SelectionOwner::pageRegionsChanged);
    QSignalSpy selection(&s, &SelectionOwner::selectionChanged);
    QSignalSpy range(&s, &SelectionOwner::textRangeChanged);
    c.act(s);
    EXPECT_EQ(s.pageRegions(), c.after);
    EXPECT_EQ(regions.count(), c.signals);
    // The notes, masks and pictures selected by id, and the text range, are left alone.
    EXPECT_EQ(s.ids(), ids({"note1"}));
    EXPECT_TRUE(s.textRangeIn(QStringLiteral("note1")).has_value());
    EXPECT_EQ(selection.count() + range.count(), 0);
    // Covers the pages that expected regions lie on and others without any, which must answer with
    // an empty list.
    for (int page : {1, 2, 3}) {
      std::vector<Region> on;
      for (const Region& r : c.after)
        if (r.page == page) on.push_back(r);
      // The order counts here too: regions of one page come back in the order they were given.
      EXPECT_EQ(s.regionsOn(page), on) << page;
    }
  }
}
