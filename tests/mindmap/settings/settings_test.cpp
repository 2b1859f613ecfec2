/*
 * Checks the stored settings of the mind map and its mnemonic library, both on a real preference
 * store in a temporary directory that each test gets afresh. The preference tests write raw keys
 * or use the setters, then start another service on the same store to see what a later run would
 * read. The mnemonic tests join three sources: entries parsed from a shipped or downloaded JSON
 * file, the account's own list in the store, and sample entries for an empty list. A service keeps
 * what it has loaded, so several tests depend on the order of writing, loading and creating a new
 * service.
 */
#include "base/json.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "platform/preference_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::platform::PreferenceStore;

namespace {

// The directory is declared first, so it exists before the store opens its file in it and is
// removed only after the store is gone.
class Preferences : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
};

TEST_F(Preferences, NothingStoredGivesTheDefaults) {
  MindMapPreferencesService p(store);
  p.init();
  EXPECT_TRUE(p.isInitialized());
  EXPECT_EQ(p.themeColor(), 0xFF4C758Fu);
  EXPECT_TRUE(p.syncSystemColor());
  EXPECT_EQ(p.gradientAngle(), 45.0);
  EXPECT_EQ(p.defaultLayout(), MindMapLayout::treeRight);
  EXPECT_FALSE(p.showActionPill());
  EXPECT_EQ(p.floatingAiModel(), QStringLiteral("qwen-plus"));
  EXPECT_EQ(p.floatingTextColor(), 0xFFE11D48u);
  EXPECT_EQ(p.floatingHighlightColor(), 0xFFFEF08Au);
  EXPECT_EQ(p.aiVokLevel(), QStringLiteral("medium"));
  EXPECT_EQ(p.aiTeskLevel(), QStringLiteral("medium"));
  EXPECT_EQ(p.aiRavelLevel(), QStringLiteral("medium"));
}

TEST_F(Preferences, StoredLayoutsReadByNameOrLabel) {
  struct Case {
    const char* stored;
    MindMapLayout layout;
  };
  // Both labels in the first row mean treeRight. Names are matched with their case, so "TreeRight"
  // counts as unknown. Unknown text gives logicRight, which is not the treeRight used when nothing
  // is stored.
  const Case cases[] = {{"树状向下", MindMapLayout::treeRight}, {"大纲向右", MindMapLayout::treeRight},
                        {"树状向右", MindMapLayout::logicRight}, {"逻辑向下", MindMapLayout::logicDown},
                        {"up", MindMapLayout::up},               {"TreeRight", MindMapLayout::logicRight},
                        {"whatever", MindMapLayout::logicRight}};
  for (const auto& c : cases) {
    store.setString(QStringLiteral("mind_map_default_layout"), QString::fromUtf8(c.stored));
    // A new service for each case, because one that has loaded does not read the store again.
    MindMapPreferencesService p(store);
    p.init();
    EXPECT_EQ(p.defaultLayout(), c.layout) << c.stored;
  }
  MindMapPreferencesService p(store);
  p.setDefaultLayout(MindMapLayout::treeRight);
  // Written as the name and not as the label, so reading it back does not depend on the display
  // text.
  EXPECT_EQ(store.getString(QStringLiteral("mind_map_default_layout")), QStringLiteral("treeRight"));
  MindMapPreferencesService next(store);
  next.init();
  EXPECT_EQ(next.defaultLayout(), MindMapLayout::treeRight);
}

TEST_F(Preferences, ChoosingAThemeColourTurnsFollowingBackOn) {
  MindMapPreferencesService p(store);
  p.init();
  QSignalSpy colour(&p, &MindMapPreferencesService::themeColorChanged);
  QSignalSpy follow(&p, &MindMapPreferencesService::syncSystemColorChanged);
  p.setSyncSystemColor(false);
  p.setSyncSystemColor(false);  // unchanged: no second signal
  p.setDefaultThemeColor(0xFF6B8E80);
  // One signal for switching off and one for the switch back on that choosing a colour causes. The
  // repeated false in between gave none.
  EXPECT_EQ(follow.count(), 2);
  EXPECT_EQ(colour.count(), 1);
  EXPECT_TRUE(p.syncSystemColor());
  EXPECT_EQ(store.getBool(QStringLiteral("mind_map_sync_system_color")), true);
  // The colour is kept as a positive 64-bit number: with its alpha byte of FF it is too large for
  // a signed 32-bit one.
  EXPECT_EQ(store.getInt(QStringLiteral("mind_map_default_color")), 0xFF6B8E80LL);
  MindMapPreferencesService next(store);
  next.init();
  EXPECT_EQ(next.themeColor(), 0xFF6B8E80u);
}

TEST_F(Preferences, AValueOfTheWrongTypeStopsLoadingAndTheNextInitTriesAgain) {
  store.setString(QStringLiteral("mind_map_default_layout"), QStringLiteral("up"));
  store.setInt(QStringLiteral("mind_map_default_color"), 0xFFA67177LL);
  // The angle is stored as text where a number is expected. Loading goes key by key: layout and
  // colour come before the angle and keep their stored values, while the action pill comes after
  // it and is never reached.
  store.setString(QStringLiteral("mind_map_gradient_angle"), QStringLiteral("90"));
  store.setBool(QStringLiteral("mind_map_show_action_pill"), true);
  MindMapPreferencesService p(store);
  p.init();
  EXPECT_FALSE(p.isInitialized());
  EXPECT_EQ(p.defaultLayout(), MindMapLayout::up);
  EXPECT_EQ(p.themeColor(), 0xFFA67177u);
  EXPECT_EQ(p.gradientAngle(), 45.0);
  // True is in the store, but loading stopped before this key, so the default still shows.
  EXPECT_FALSE(p.showActionPill());
  store.setDouble(QStringLiteral("mind_map_gradient_angle"), 90.0);
  // The failed first call left the service uninitialized, so this one reads from the start and
  // gets past the corrected angle.
  p.init();
  EXPECT_TRUE(p.isInitialized());
  EXPECT_EQ(p.gradientAngle(), 90.0);
  EXPECT_TRUE(p.showActionPill());
  // Once loaded, another window's later writes are not picked up.
  store.setDouble(QStringLiteral("mind_map_gradient_angle"), 10.0);
  p.init();
  EXPECT_EQ(p.gradientAngle(), 90.0);
}

TEST_F(Preferences, TablesNameColoursModelsAndLayouts) {
  EXPECT_EQ(MindMapPreferencesService::getColorName(0xFF6B8E80), QStringLiteral("鼠尾草绿"));
  // The whole value is looked up, alpha included: the same colour with alpha 80 has no name of its
  // own.
  EXPECT_EQ(MindMapPreferencesService::getColorName(0x806B8E80), QStringLiteral("自定义色"));
  EXPECT_EQ(MindMapPreferencesService::getAiModelName(QStringLiteral("deepseek-reasoner")), QStringLiteral("DeepSeek-R1"));
  // An unknown model is shown by its id, not by an empty or general name.
  EXPECT_EQ(MindMapPreferencesService::getAiModelName(QStringLiteral("gpt-x")), QStringLiteral("gpt-x"));
  EXPECT_EQ(MindMapPreferencesService::getLayoutTitle(MindMapLayout::treeRight), QStringLiteral("树状向下"));
  EXPECT_EQ(MindMapPreferencesService::colorOptions().size(), 10u);
  // The first layout on offer is logicRight, although an empty store gives treeRight.
  EXPECT_EQ(MindMapPreferencesService::layoutOptions().front().layout, MindMapLayout::logicRight);
}

class Mnemonics : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
  QString scope = QStringLiteral("u1");
  QString shipped = dir.filePath(QStringLiteral("tcm_mnemonics.json"));
  // The account is asked for through the lambda at each use, so assigning scope switches accounts
  // on the same service. The members above must be declared before it, since its initializer uses
  // them.
  QeltMnemonicService service{store, [this] { return scope; }, dir.path(), shipped};

  // The file is closed when f goes out of scope, so the content is on disk before the caller lets
  // a service read it.
  void writeFile(const QString& path, const QByteArray& body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
  static QeltMnemonic user(const QString& id, const QString& keyword, const QStringList& aliases = {}) {
    QeltMnemonic m;
    m.id = id;
    m.keyword = keyword;
    m.content = QStringLiteral("c-") + id;
    m.specialty = QStringLiteral("药理学");
    m.aliases = aliases;
    return m;
  }
};

TEST_F(Mnemonics, BuiltInEntriesAreReadWithTheirKind) {
  // Five entries, of which the one with an empty keyword is skipped. K takes its kind from the
  // category, which is also put before the text in brackets. L has no category and becomes an
  // association, T states its own kind and keeps it, and Z falls back to jingle and the general
  // specialty.
  const auto list = parseMnemonicLibraries(Json::parse(R"({"libraries":[
      {"specialty":"方剂学","entries":[{"keyword":"K","mnemonic":"M","category":"谐音"},
                                      {"keyword":"","mnemonic":"skipped"},
                                      {"keyword":"L","mnemonic":"一幅画面","aliases":["l1"]},
                                      {"keyword":"T","mnemonic":"x","mnemonicType":"custom"}]},
      {"entries":[{"keyword":"Z","mnemonic":"z"}]}]})"));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, QStringLiteral("builtin_方剂学_K"));
  EXPECT_EQ(list[0].content, QStringLiteral("[谐音] M"));
  EXPECT_EQ(list[0].mnemonicType, QStringLiteral("homophone"));
  EXPECT_EQ(list[1].mnemonicType, QStringLiteral("association"));
  EXPECT_EQ(list[1].aliases, QStringList{QStringLiteral("l1")});
  EXPECT_EQ(list[2].mnemonicType, QStringLiteral("custom"));
  EXPECT_EQ(list[3].specialty, QStringLiteral("综合"));
  EXPECT_EQ(list[3].mnemonicType, QStringLiteral("jingle"));
  // An entry that is not an object throws, unlike one with an empty keyword, so a damaged library
  // is refused as a whole.
  EXPECT_THROW(parseMnemonicLibraries(Json::parse(R"({"libraries":[{"entries":[1]}]})")), std::runtime_error);

  EXPECT_EQ(mnemonicCategoryFromString(QStringLiteral("首字法")), MnemonicCategoryType::keyword);
  EXPECT_EQ(mnemonicCategoryFromString(QStringLiteral("情境")), MnemonicCategoryType::story);
  // This word is not known as a category and falls back to jingle, although an entry with it in
  // its text became an association above.
  EXPECT_EQ(mnemonicCategoryFromString(QStringLiteral("画面")), MnemonicCategoryType::jingle);
  EXPECT_EQ(mnemonicCategoryFromString(QStringLiteral(" Homophone ")), MnemonicCategoryType::homophone);
}

TEST_F(Mnemonics, MatchingIsPlainContainmentBuiltInFirst) {
  writeFile(shipped, R"({"libraries":[{"specialty":"药理学","entries":[{"keyword":"阿托品化","mnemonic":"内置"}]}]})");
  int syncs = 0;
  service.startBackgroundSync = [&] { ++syncs; };
  // Has the same keyword as the shipped entry, so the first lookup shows which source wins.
  service.saveMnemonic(user(QStringLiteral("a"), QStringLiteral("阿托品化")));
  // The empty alias has to be skipped: each text contains the empty string, so it would make this
  // entry match any topic.
  service.saveMnemonic(user(QStringLiteral("b"), QStringLiteral("ATP"), {QString(), QStringLiteral("三磷酸")}));
  EXPECT_EQ(service.matchMnemonicForNode(QStringLiteral("阿托品化的表现"))->content, QStringLiteral("内置"));
  // Containment goes one way only: the topic must contain the keyword, and this one is shorter
  // than it. Case counts too, so "atp" does not find "ATP".
  EXPECT_FALSE(service.matchMnemonicForNode(QStringLiteral("  阿托品  ")));
  EXPECT_FALSE(service.matchMnemonicForNode(QStringLiteral("atp")));
  EXPECT_EQ(service.matchMnemonicForNode(QStringLiteral("三磷酸腺苷"))->id, QStringLiteral("b"));
  EXPECT_FALSE(service.matchMnemonicForNode(QStringLiteral("   ")));
  // Five lookups, one of them with a blank topic, led to a single request.
  EXPECT_EQ(syncs, 1);  // the download is asked for once a run
}

TEST_F(Mnemonics, TheUsersListKeepsOrderAndBelongsToOneAccount) {
  service.saveMnemonic(user(QStringLiteral("a"), QStringLiteral("A")));
  service.saveMnemonic(user(QStringLiteral("b"), QStringLiteral("B")));
  QeltMnemonic changed = user(QStringLiteral("a"), QStringLiteral("A2"));
  // An entry with a known id is replaced where it stands, so A2 keeps the first place and the list
  // does not grow.
  service.saveMnemonic(changed);
  auto list = service.getAllMnemonics();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].keyword, QStringLiteral("A2"));
  service.loadMockData();  // not empty: nothing added
  EXPECT_EQ(service.getAllMnemonics().size(), 2u);
  service.deleteMnemonic(QStringLiteral("a"));
  EXPECT_EQ(service.getAllMnemonics().size(), 1u);

  // From here on the same service works for another account: the list of u1 is out of sight, in
  // lookups as well.
  scope = QStringLiteral("u2");
  EXPECT_TRUE(service.getAllMnemonics().empty());
  EXPECT_FALSE(service.matchMnemonicForNode(QStringLiteral("B")));
  service.loadMockData();
  list = service.getAllMnemonics();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].id, QStringLiteral("mock_homophone_1"));
  EXPECT_EQ(list[4].mnemonicType, QStringLiteral("jingle"));

  // An entry without its required fields throws instead of being dropped, so a damaged list is not
  // mistaken for a shorter one.
  store.setStringList(service.userListKey(), {QStringLiteral(R"({"id":"x"})")});
  EXPECT_THROW(service.getAllMnemonics(), std::runtime_error);
}

TEST_F(Mnemonics, ADownloadIsCheckedBeforeItReplacesTheLibrary) {
  writeFile(shipped, R"({"libraries":[{"entries":[{"keyword":"旧","mnemonic":"m"}]}]})");
  // Loads the shipped library before any download is offered, so the later lookups show whether
  // the loaded copy was really replaced.
  EXPECT_TRUE(service.matchMnemonicForNode(QStringLiteral("旧")));
  EXPECT_FALSE(service.acceptDownloadedLibrary("<html>bad gateway</html>"));
  // Well-formed JSON of the wrong shape is refused just like the HTML page, and neither leaves a
  // file behind.
  EXPECT_FALSE(service.acceptDownloadedLibrary(R"({"libraries":"x"})"));
  EXPECT_FALSE(QFile::exists(service.syncedLibraryPath()));
  EXPECT_TRUE(service.matchMnemonicForNode(QStringLiteral("旧")));
  EXPECT_TRUE(service.acceptDownloadedLibrary(R"({"libraries":[{"entries":[{"keyword":"新","mnemonic":"m"}]}]})"));
  // The running service uses the new library at once. It replaces the old one rather than adding
  // to it, so 旧 is no longer found.
  EXPECT_TRUE(service.matchMnemonicForNode(QStringLiteral("新")));
  EXPECT_FALSE(service.matchMnemonicForNode(QStringLiteral("旧")));
  // A damaged synced copy falls back to the shipped file.
  writeFile(service.syncedLibraryPath(), "{");
  // A new service has loaded nothing yet, so it must read the files itself: it meets the damaged
  // copy first and then goes on to the shipped one.
  QeltMnemonicService fresh(store, [] { return QStringLiteral("u1"); }, dir.path(), shipped);
  EXPECT_TRUE(fresh.matchMnemonicForNode(QStringLiteral("旧")));
}

}  // namespace
