#include "editing/core/snapshot_history.h"

#include "support/test_env.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using hz::test::waitUntil;

namespace {

// The smallest snapshot: a text.
struct TextState {
  QString text;
};
using History = hz::editing::SnapshotHistory<TextState>;
using Ptr = History::Ptr;

Ptr state(const QString& text) { return std::make_shared<const TextState>(TextState{text}); }

QString shown(const History& h) { return h.current() ? h.current()->text : QString(); }

// Runs a script on a history opened at "o" (limit 3): "a" records a state named a, "u"
// undoes, "r" redoes.
History run(const QString& script) {
  History h(3);
  h.reset(state(QStringLiteral("o")), true);
  for (const QChar c : script) {
    if (c == QLatin1Char('u')) h.undo();
    else if (c == QLatin1Char('r')) h.redo();
    else h.record(state(QString(c)));
  }
  return h;
}

TEST(SnapshotHistoryTest, UndoAndRedo) {
  struct Case {
    const char* script;
    const char* shown;
    int undo;
    int redo;
    bool canUndo;
    bool canRedo;
  };
  const Case cases[] = {
      {"", "o", 1, 0, false, false},
      {"a", "a", 2, 0, true, false},
      {"abu", "a", 2, 1, true, true},
      {"abuu", "o", 1, 2, false, true},
      {"abuuu", "o", 1, 2, false, true},  // nothing left to undo: nothing moves
      {"abuur", "a", 2, 1, true, true},
      {"abuurr", "b", 3, 0, true, false},
      {"abuc", "c", 3, 0, true, false},  // a new state drops the redo states
      {"abcd", "d", 3, 0, true, false},  // the limit drops the oldest
      // Past the limit an undo still reaches the state shown at the opening.
      {"abcduuu", "o", 1, 3, false, true},
      {"abcduuurrrr", "d", 3, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const History h = run(QString::fromLatin1(c.script));
    EXPECT_EQ(shown(h), QString::fromLatin1(c.shown));
    EXPECT_EQ(h.undoCount(), c.undo);
    EXPECT_EQ(h.redoCount(), c.redo);
    EXPECT_EQ(h.canUndo(), c.canUndo);
    EXPECT_EQ(h.canRedo(), c.canRedo);
  }
}

// The saved state is the very snapshot the store holds: an equal copy is not it.
TEST(SnapshotHistoryTest, SavedStateIsKnownByIdentity) {
  History h(10);
  const Ptr opened = state(QStringLiteral("o"));
  h.reset(opened, true);
  EXPECT_TRUE(h.isSaved(opened));
  EXPECT_FALSE(h.isSaved(state(QStringLiteral("o"))));

  const Ptr edited = state(QStringLiteral("a"));
  h.record(edited);
  EXPECT_FALSE(h.isSaved(h.current()));
  h.markSaved(edited);
  EXPECT_TRUE(h.isSaved(h.current()));
  EXPECT_FALSE(h.isSaved(opened));
  // Undo shows the opened state again; the store still holds the edited one.
  EXPECT_EQ(h.undo(), opened);
  EXPECT_FALSE(h.isSaved(h.current()));

  // A replacement not in the store leaves the saved mark; one from the store moves it.
  const Ptr file = state(QStringLiteral("f"));
  h.reset(file, false);
  EXPECT_EQ(h.saved(), edited);
  const Ptr cloud = state(QStringLiteral("c"));
  h.reset(cloud, true);
  EXPECT_TRUE(h.isSaved(cloud));

  // A state made whole again takes the place of the old one in the stacks.
  h.record(state(QStringLiteral("x")));
  const Ptr whole = state(QStringLiteral("x"));
  h.substitute(h.current(), whole);
  EXPECT_EQ(h.current(), whole);
}

TEST(SnapshotHistoryTest, StoredStatesGoBelowTheRecordedOnes) {
  const auto same = [](const TextState& a, const TextState& b) { return a.text == b.text; };
  struct Case {
    const char* name;
    std::vector<const char*> stored;
    QStringList stack;
  };
  const Case cases[] = {
      {"nothing stored", {}, {"o"}},
      {"older states", {"x", "y"}, {"x", "y", "o"}},
      {"repeated neighbours once", {"x", "x", "y"}, {"x", "y", "o"}},
      {"the newest stored equals the opened state", {"x", "o"}, {"x", "o"}},
      {"beyond the limit", {"v", "w", "x", "y"}, {"x", "y", "o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History h(3);
    const Ptr opened = state(QStringLiteral("o"));
    h.reset(opened, true);
    std::vector<Ptr> stored;
    for (const char* t : c.stored) stored.push_back(state(QString::fromLatin1(t)));
    h.placeBelow(std::move(stored), same);
    QStringList stack;
    for (const Ptr& s : h.undoStack()) stack.append(s->text);
    EXPECT_EQ(stack, c.stack);
    // The opened state stays the one shown.
    EXPECT_EQ(h.current(), opened);
    // Undo walks down to the oldest state kept and stops there.
    for (int i = 1; i < stack.size(); ++i) ASSERT_TRUE(h.undo());
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(h.current()->text, stack.front());
  }
}

// The history's store as a test sees it.
class FakeStore final : public hz::editing::SnapshotStore {
 public:
  std::vector<QStringList> writes;
  void store(const QStringList& stack) override { writes.push_back(stack); }
};

QStringList textsOf(const History& h) {
  QStringList out;
  for (const Ptr& s : h.undoStack()) out.append(s->text);
  return out;
}

TEST(SnapshotHistoryTest, StackIsPersistedThroughItsStore) {
  hz::base::Lane lane(QStringLiteral("history"), 2);
  QObject context;
  auto store = std::make_shared<FakeStore>();
  History h(10);
  h.reset(state(QStringLiteral("o")), true);
  hz::editing::SnapshotHistoryWriter<TextState> writer(&lane, &context, [](const TextState& s) { return s.text; });

  // Without a store nothing is written.
  writer.write(h.undoStack());
  writer.wait();
  QCoreApplication::processEvents();
  EXPECT_FALSE(writer.hasStore());

  writer.setStore(store);
  // A burst of writes: the store ends with the newest stack, written no more often than asked.
  for (const char* t : {"a", "b", "c"}) {
    h.record(state(QString::fromLatin1(t)));
    writer.write(h.undoStack());
  }
  ASSERT_TRUE(waitUntil([&] { return !store->writes.empty() && store->writes.back() == textsOf(h); }));
  EXPECT_LE(store->writes.size(), 3u);
  EXPECT_EQ(store->writes.back(), (QStringList{"o", "a", "b", "c"}));

  // A flush writes at once, on this thread.
  h.undo();
  const auto before = store->writes.size();
  writer.flush(h.undoStack());
  EXPECT_EQ(store->writes.size(), before + 1);
  EXPECT_EQ(store->writes.back(), (QStringList{"o", "a", "b"}));
}

// Without a lane there is no worker: each write reaches the store at once, on this thread.
TEST(SnapshotHistoryTest, WithoutALaneEachWriteIsStoredAtOnce) {
  QObject context;
  auto store = std::make_shared<FakeStore>();
  History h(10);
  h.reset(state(QStringLiteral("o")), true);
  hz::editing::SnapshotHistoryWriter<TextState> writer(nullptr, &context, [](const TextState& s) { return s.text; });
  writer.setStore(store);
  h.record(state(QStringLiteral("a")));
  writer.write(h.undoStack());
  ASSERT_EQ(store->writes.size(), 1u);
  EXPECT_EQ(store->writes.back(), (QStringList{"o", "a"}));
  h.record(state(QStringLiteral("b")));
  writer.write(h.undoStack());
  writer.wait();
  ASSERT_EQ(store->writes.size(), 2u);
  EXPECT_EQ(store->writes.back(), (QStringList{"o", "a", "b"}));
}

// A write still on its way when the writer goes is dropped, not delivered to a dead writer.
TEST(SnapshotHistoryTest, WriteAfterTheWriterWentIsDropped) {
  hz::base::Lane lane(QStringLiteral("history"), 2);
  QObject context;
  auto store = std::make_shared<FakeStore>();
  {
    hz::editing::SnapshotHistoryWriter<TextState> writer(&lane, &context, [](const TextState& s) { return s.text; });
    writer.setStore(store);
    writer.write({state(QStringLiteral("o"))});
    writer.wait();  // the texts are made; the delivery is queued on the context
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(store->writes.empty());
}

}  // namespace
