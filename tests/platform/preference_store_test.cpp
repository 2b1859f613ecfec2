#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using hz::platform::PreferenceStore;

TEST(PreferenceStore, TypedValuesAndAnyKey) {
  QTemporaryDir dir;
  PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
  ASSERT_TRUE(store.isOpen());
  const QString slashKey = QStringLiteral("mind_map_content_u_abc_内科/心脏_第一章_节点");
  EXPECT_TRUE(store.setBool(QStringLiteral("b"), true));
  EXPECT_TRUE(store.setInt(QStringLiteral("i"), 1LL << 40));
  EXPECT_TRUE(store.setDouble(QStringLiteral("d"), 60.0));
  EXPECT_TRUE(store.setString(slashKey, QStringLiteral("值")));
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
  EXPECT_EQ(seen, QStringList({QStringLiteral("x"), QStringLiteral("x")}));
}
