/*
 * Exercises a typed key-value store kept in a database file, each test on a file in its own
 * temporary folder. Values go in through the setters and come back through the getter of the same
 * type, while a second store on the same path shows what has really reached the file. That second
 * view is what separates a deferred string, held in the store until the flush or the close, from a
 * plain write, which the other connection sees at once.
 */
#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using hz::platform::PreferenceStore;

TEST(PreferenceStore, TypedValuesAndAnyKey) {
  QTemporaryDir dir;
  // The folder is declared before the store and so destroyed after it: the database is closed
  // before its file is removed.
  PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
  ASSERT_TRUE(store.isOpen());
  // Slashes and Chinese characters in the key must not be taken for a path or a group; the same
  // key has to find the value again.
  const QString slashKey = QStringLiteral("mind_map_content_u_abc_内科/心脏_第一章_节点");
  EXPECT_TRUE(store.setBool(QStringLiteral("b"), true));
  // 1 << 40 is 1,099,511,627,776, too large for 32 bits, so a narrowing anywhere on the way to the
  // file or back would show.
  EXPECT_TRUE(store.setInt(QStringLiteral("i"), 1LL << 40));
  // A double without a fraction must still come back as Double; typeOf below would tell if it had
  // been kept as an integer.
  EXPECT_TRUE(store.setDouble(QStringLiteral("d"), 60.0));
  EXPECT_TRUE(store.setString(slashKey, QStringLiteral("值")));
  // The empty entry in the middle and the quotes inside the last one must survive: three entries
  // go in and three come out, in the same order.
  EXPECT_TRUE(store.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("\"q\"")}));
  EXPECT_EQ(store.getBool(QStringLiteral("b")), true);
  EXPECT_EQ(store.getInt(QStringLiteral("i")), 1LL << 40);
  EXPECT_EQ(store.getDouble(QStringLiteral("d")), 60.0);
  EXPECT_EQ(store.getString(slashKey), QStringLiteral("值"));
  EXPECT_EQ(store.getStringList(QStringLiteral("l")),
            QStringList({QStringLiteral("a"), QString(), QStringLiteral("\"q\"")}));
  const std::pair<QString, PreferenceStore::Type> types[] = {{QStringLiteral("b"), PreferenceStore::Type::Bool},
                                                              {QStringLiteral("i"), PreferenceStore::Type::Int},
                                                              {QStringLiteral("d"), PreferenceStore::Type::Double},
                                                              {slashKey, PreferenceStore::Type::String},
                                                              {QStringLiteral("l"), PreferenceStore::Type::StringList}};
  for (const auto& [key, type] : types) EXPECT_EQ(store.typeOf(key), type) << key.toStdString();
  EXPECT_FALSE(store.typeOf(QStringLiteral("missing")));
  // A read of another type finds nothing; an overwrite changes the type.
  EXPECT_FALSE(store.getString(QStringLiteral("i")));
  EXPECT_TRUE(store.setString(QStringLiteral("i"), QStringLiteral("now text")));
  // The key held an integer until the overwrite; the old number must not be found beside the new
  // text.
  EXPECT_FALSE(store.getInt(QStringLiteral("i")));
  EXPECT_TRUE(store.remove(QStringLiteral("b")));
  EXPECT_FALSE(store.containsKey(QStringLiteral("b")));
  EXPECT_FALSE(store.getBool(QStringLiteral("missing")));
}

TEST(PreferenceStore, SurvivesReopeningAndIsSharedBetweenConnections) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
  {
    PreferenceStore a(path);
    PreferenceStore b(path);
    a.setString(QStringLiteral("k"), QStringLiteral("from a"));
    // Store b was opened before a wrote, so it has to look at the file again and not at what it
    // read when it was opened.
    EXPECT_EQ(b.getString(QStringLiteral("k")), QStringLiteral("from a"));
  }
  PreferenceStore reopened(path);
  EXPECT_EQ(reopened.getString(QStringLiteral("k")), QStringLiteral("from a"));
  EXPECT_EQ(reopened.keys(), QStringList{QStringLiteral("k")});
}

TEST(PreferenceStore, ChangedSignalNamesTheKey) {
  QTemporaryDir dir;
  PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
  QStringList seen;
  QObject::connect(&store, &PreferenceStore::changed, [&](const QString& k) { seen << k; });
  store.setInt(QStringLiteral("x"), 1);
  store.remove(QStringLiteral("x"));
  // Setting and removing each report once, with the same key, so a listener has to read the store
  // to learn which of the two happened.
  EXPECT_EQ(seen, QStringList({QStringLiteral("x"), QStringLiteral("x")}));
}

// A deferred string is read back at once from the store that holds it, reaches the file at
// the flush (or when the store closes), and a plain write or removal of its key wins.
TEST(PreferenceStore, DeferredStringsAreReadAtOnceAndWrittenAtTheFlush) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
  const QString k = QStringLiteral("archive");
  {
    PreferenceStore store(path);
    PreferenceStore disk(path);  // another connection: what the file holds
    store.setString(k, QStringLiteral("old"));
    ASSERT_TRUE(store.setStringDeferred(k, QStringLiteral("new")));
    EXPECT_EQ(store.getString(k), QStringLiteral("new"));
    EXPECT_EQ(store.typeOf(k), PreferenceStore::Type::String);
    EXPECT_EQ(disk.getString(k), QStringLiteral("old"));
    store.setStringDeferred(QStringLiteral("only_deferred"), QStringLiteral("v"));
    EXPECT_TRUE(store.containsKey(QStringLiteral("only_deferred")));
    // The key k is now both in the file, as "old", and among the deferred values, yet it is listed
    // once; the key that is only deferred is listed as well.
    EXPECT_EQ(store.keys(), (QStringList{k, QStringLiteral("only_deferred")}));
    EXPECT_FALSE(disk.containsKey(QStringLiteral("only_deferred")));
    store.flushDeferred();
    EXPECT_EQ(disk.getString(k), QStringLiteral("new"));
    EXPECT_EQ(disk.getString(QStringLiteral("only_deferred")), QStringLiteral("v"));

    // Later plain changes of the key are not undone by an older deferred value.
    store.setStringDeferred(k, QStringLiteral("deferred"));
    // The plain write has to drop the waiting value. If it stayed, the flush below would put
    // "deferred" over "plain".
    store.setString(k, QStringLiteral("plain"));
    store.setStringDeferred(QStringLiteral("only_deferred"), QStringLiteral("w"));
    // Here the file holds "v" and "w" is waiting; the removal must take both, or the flush would
    // bring the key back.
    store.remove(QStringLiteral("only_deferred"));
    store.flushDeferred();
    EXPECT_EQ(disk.getString(k), QStringLiteral("plain"));
    EXPECT_FALSE(disk.containsKey(QStringLiteral("only_deferred")));

    // No flush follows: the end of the block destroys the store, and that alone must write the
    // value for the reopened store to find.
    store.setStringDeferred(k, QStringLiteral("at close"));
  }
  PreferenceStore reopened(path);
  EXPECT_EQ(reopened.getString(k), QStringLiteral("at close"));
}
