// The user's own pictures: stored items with their defaults, the copies, the conversion into
// questions, each bank's merge into its catalog, and deletes that stay inside the folder.
#include "banks/core/bank_service.h"
#include "banks/core/bank_user_items.h"
#include "support/prefs_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::base::Json;

namespace {

// Starts from an empty object so the bank's defaults fill the remaining fields, then sets the ones
// a merge looks at. created stays 0 in the merge table, so the order of its results comes from the
// place in the list and not from a date.
UserItem item(BankKind kind, const QString& id, const QString& key, const QString& systemName, const QString& topic,
              qint64 created = 0) {
  UserItem i = UserItem::fromJson(kind, Json::object(), created);
  i.id = id;
  i.systemKey = key;
  i.systemDisplayName = systemName;
  i.topicName = topic;
  i.diseaseDiagnosis = QStringLiteral("诊断") + id;
  return i;
}

BankCategory system(BankKind kind, const QString& key, const QString& name,
                    std::vector<std::pair<QString, QStringList>> topics) {
  BankCategory c;
  c.kind = kind;
  c.systemKey = key;
  c.systemDisplayName = name;
  for (auto& [topicName, ids] : topics) {
    BankTopic t;
    // The bank_ prefix marks topics made here, so an expected string shows whether a merge kept
    // the topic's id or built a new one.
    t.topicId = QStringLiteral("bank_") + topicName;
    t.displayName = topicName;
    t.rawName = topicName;
    for (const QString& id : ids) {
      BankQuestion q;
      q.kind = kind;
      q.id = id;
      t.questions.push_back(q);
    }
    // 99 never matches these short topics. A topic the merge leaves alone still prints 99, and one
    // it changes prints its real count: bank_脑梗死 with u1 and b1 gives 2, while the untouched
    // bank_出血 stays at 99.
    t.questionCount = 99;  // declared, not counted
    c.topics.push_back(t);
  }
  return c;
}

// "system: topicId [ids] count | ..." for comparing whole catalogs.
QString shape(const std::vector<BankCategory>& systems) {
  QStringList parts;
  for (const auto& s : systems) {
    QStringList topics;
    for (const auto& t : s.topics) {
      QStringList ids;
      for (const auto& q : t.questions) ids << q.id;
      topics << QStringLiteral("%1 [%2] %3").arg(t.topicId, ids.join(','), QString::number(t.questionCount));
    }
    parts << s.systemDisplayName + QStringLiteral(": ") + topics.join(QStringLiteral("; "));
  }
  return parts.join(QStringLiteral(" | "));
}

class BankStore : public hz::test::PrefsFixture {
 protected:
  qint64 now = 1000;
  QString folder() const { return dir.filePath(QStringLiteral("custom")); }
  // The clock gives a larger value on every reading, so two items added in a row differ in age
  // without waiting. The lambda holds the fixture's pointer, so a store must not outlive the
  // fixture.
  UserItemStore store(BankKind kind) { return UserItemStore(kind, *prefs, folder(), [this] { return now++; }); }
  // Writes plain bytes and not a real picture, because the store is expected to copy the file
  // without decoding it.
  QString picked(const QString& name, int bytes = 300) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return path;
  }
  UserItemFields fields(const QString& topic) {
    UserItemFields f;
    f.systemKey = QStringLiteral("04_心律失常");
    f.systemDisplayName = QStringLiteral("心律失常与传导异常");
    f.topicName = topic;
    f.diseaseDiagnosis = QStringLiteral("心房颤动");
    return f;
  }
};

}  // namespace

TEST(BankUserItems, DefaultsDifferPerBankAndConversionFillsTheOptions) {
  struct Case {
    BankKind kind;
    const char* systemKey;
    const char* diagnosis;
    size_t options;
    const char* optionB;
  } cases[] = {
      {BankKind::Atlas, "other_system", "待定病变", 4, "正常影像表现"},
      {BankKind::Ecg, "04_心律失常", "心电图异常", 4, "正常窦性心律"},
      {BankKind::Pathology, "04_炎症", "病理形态学改变", 5, "正常组织形态对照"},
  };
  for (const Case& c : cases) {
    const UserItem i = UserItem::fromJson(c.kind, Json::object(), 77);
    EXPECT_EQ(i.systemKey, QString::fromUtf8(c.systemKey));
    EXPECT_EQ(i.diseaseDiagnosis, QString::fromUtf8(c.diagnosis));
    EXPECT_EQ(i.createdAt, 77);
    EXPECT_EQ(i.id.size(), 36);  // a fresh UUID
    const BankQuestion q = i.toQuestion();
    ASSERT_EQ(q.options.size(), c.options);
    EXPECT_EQ(q.options[0].text, i.diseaseDiagnosis);
    EXPECT_EQ(q.options[1].text, QString::fromUtf8(c.optionB));
    EXPECT_EQ(q.correctOptionLabel(), QStringLiteral("A"));
    EXPECT_EQ(q.id, i.id);
    EXPECT_EQ(*q.originalId, Json(i.id.toStdString()));
  }
  // A missing createdAt takes the fallback passed in, 77 in the loop above, but one of the wrong
  // type is an error.
  EXPECT_THROW(UserItem::fromJson(BankKind::Ecg, Json::parse(R"({"createdAt":"x"})"), 0), BankReadError);
  // features is absent from this JSON, yet the question gets f, the same text as featureName.
  UserItem noDiagnosis = UserItem::fromJson(BankKind::Ecg, Json::parse(R"({"diseaseDiagnosis":"","featureName":"f"})"), 0);
  EXPECT_EQ(noDiagnosis.toQuestion().featureName, QStringLiteral("f"));
  EXPECT_EQ(noDiagnosis.toQuestion().features, QStringLiteral("f"));
  // Thirteen keys, in field order, read back the same.
  const Json j = noDiagnosis.toJson();
  EXPECT_EQ(j.size(), 13u);
  // The first key is id because the object keeps insertion order; sorted by name, diseaseDiagnosis
  // would come before it.
  EXPECT_EQ(j.begin().key(), "id");
  EXPECT_EQ(UserItem::fromJson(BankKind::Ecg, j, 0).toJson(), j);
}

TEST(BankUserItems, EachBankMergesAfterItsOwnRule) {
  const BankKind E = BankKind::Ecg, A = BankKind::Atlas, P = BankKind::Pathology;
  // The expected strings can be followed by hand. In the first row 肺炎 is contained in 大叶性肺炎, so u3
  // goes in front of b2 and u1 in front of u3; u2 names an unknown system and opens a topic in the
  // first one. ECG puts its items oldest first, u0 then u1, ahead of b1, and gives the topic a new
  // id. Pathology appends in list order, b1 then u3 then u1, and the first item with key 77_新
  // names the new system, so 新章乙 is not shown.
  struct Case {
    const char* name;
    BankKind kind;
    std::vector<BankCategory> systems;
    std::vector<UserItem> items;  // newest first
    QString expected;
  } cases[] = {
      {"atlas: topic by containment, else a new topic in front, unknown system to the first", A,
       {system(A, "n", "神经", {{"脑梗死", {"b1"}}}), system(A, "r", "呼吸系统", {{"大叶性肺炎", {"b2"}}})},
       {item(A, "u3", "", "呼吸系统", "肺炎"), item(A, "u2", "", "不存在", "硬膜外血肿"),
        item(A, "u1", "", "呼吸系统", "肺炎")},
       "神经: custom_topic_硬膜外血肿 [u2] 1; bank_脑梗死 [b1] 99 | 呼吸系统: bank_大叶性肺炎 [u1,u3,b2] 3"},
      {"atlas: an empty topic name joins the first topic", A,
       {system(A, "n", "神经", {{"脑梗死", {"b1"}}, {"出血", {}}})},
       {item(A, "u1", "", "神经", "")},
       "神经: bank_脑梗死 [u1,b1] 2; bank_出血 [] 99"},
      {"ecg: rebuilt by key, items oldest first ahead of the bank's; an unknown key, named or not, becomes a system", E,
       {system(E, "04", "心律失常", {{"房颤", {"b1"}}}), system(E, "01", "正常", {{"窦律", {"b2"}}})},
       {item(E, "u5", "02_心房和心室异常", "心房和心室异常", "心房颤动"), item(E, "u3", "04", "", "房扑"),
        item(E, "u2", "99", "", "x"), item(E, "u1", "04", "", "房颤"), item(E, "u0", "04", "", "房颤")},
       "心律失常: topic_custom_房颤 [u0,u1,b1] 3; topic_custom_房扑 [u3] 1 | 正常: bank_窦律 [b2] 99"
       " | 心房和心室异常: topic_custom_心房颤动 [u5] 1 | 未归类: topic_custom_x [u2] 1"},
      {"atlas: a bank without systems keeps its items under 未归类", A, {},
       {item(A, "u1", "", "呼吸系统", "肺炎")}, "未归类: custom_topic_肺炎 [u1] 1"},
      {"pathology: an item without a key or a name goes to 未归类", P,
       {system(P, "04_炎症", "炎症", {{"阑尾炎", {"b1"}}})}, {item(P, "u1", "", "", "t")},
       "炎症: bank_阑尾炎 [b1] 99 | 未归类: topic__t [u1] 1"},
      {"pathology: appended after the bank's, unknown keys become systems at the end", P,
       {system(P, "04_炎症", "炎症", {{"阑尾炎", {"b1"}}})},
       {item(P, "u4", "77_新", "新章甲", "t2"), item(P, "u3", "04_炎症", "", "阑尾炎"),
        item(P, "u2", "77_新", "新章乙", "t1"), item(P, "u1", "04_炎症", "", "阑尾炎")},
       "炎症: topic_04_炎症_阑尾炎 [b1,u3,u1] 3 | 新章甲: topic_77_新_t2 [u4] 1; topic_77_新_t1 [u2] 1"},
  };
  for (const Case& c : cases) {
    const QString before = shape(c.systems);
    EXPECT_EQ(shape(mergeUserItems(c.kind, c.systems, c.items)), c.expected) << c.name;
    EXPECT_EQ(shape(c.systems), before) << c.name << ": the input is unchanged";
    // With no items the result equals the input down to the count 99, so nothing is recounted or
    // given a new id.
    EXPECT_EQ(shape(mergeUserItems(c.kind, c.systems, {})), before) << c.name;
  }
}

TEST_F(BankStore, EcgItemsAreAddedCopiedListedNewestFirstAndDeleted) {
  auto s = store(BankKind::Ecg);
  const UserItem first = s.addItem(fields("房颤"), picked("strip.PNG"));
  const UserItem second = s.addItem(fields("房扑"), picked("noext"));
  EXPECT_TRUE(first.id.startsWith("custom_ecg_"));
  EXPECT_EQ(first.id.size(), QStringLiteral("custom_ecg_").size() + 36);
  EXPECT_TRUE(QFileInfo(first.localImagePath).fileName().endsWith(".PNG"));
  EXPECT_TRUE(second.localImagePath.endsWith(".png"));
  // The file name has eight characters after the prefix, not the 36 of the id, so the copy has to
  // be found through localImagePath.
  EXPECT_EQ(QFileInfo(first.localImagePath).fileName().size(), QStringLiteral("custom_ecg_12345678.PNG").size());
  // ECG records the copy's name here, whereas the atlas keeps the name of the picked file,
  // scan.jpeg.
  EXPECT_EQ(first.originalFileName, QFileInfo(first.localImagePath).fileName());
  EXPECT_EQ(QFile(first.localImagePath).size(), 300);

  const auto listed = s.loadItems();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, second.id);
  EXPECT_EQ(prefs->getStringList("custom_ecg_slices_list")->size(), 2);

  // The answer is true even for an id that is not stored; the atlas store returns false in that
  // case.
  EXPECT_TRUE(s.deleteItem("unknown"));  // rewrites the list unchanged
  EXPECT_EQ(s.loadItems().size(), 2u);
  EXPECT_TRUE(s.deleteItem(first.id));
  EXPECT_FALSE(QFile::exists(first.localImagePath));
  EXPECT_EQ(s.loadItems().size(), 1u);

  // The merged catalog shows the item in its chapter.
  auto merged = mergeUserItems(BankKind::Ecg, {system(BankKind::Ecg, "04_心律失常", "心律失常", {})}, s.loadItems());
  // fields() uses the name 心律失常与传导异常, yet the item lands in 心律失常: the key decides, and the bank's
  // own name is kept.
  EXPECT_EQ(shape(merged), QStringLiteral("心律失常: topic_custom_房扑 [%1] 1").arg(second.id));
}

TEST_F(BankStore, TheAtlasStoreKeepsItsListAndItsOrder) {
  auto s = store(BankKind::Atlas);
  EXPECT_TRUE(s.loadItems().empty());
  const UserItem a = s.addItem(fields("肺炎"), picked("scan.jpeg"));
  const UserItem b = s.addItem(fields("气胸"), picked("scan2"));
  EXPECT_TRUE(a.id.startsWith("custom_img_"));
  EXPECT_EQ(a.originalFileName, QStringLiteral("scan.jpeg"));
  EXPECT_TRUE(b.localImagePath.endsWith(".jpg"));
  // The atlas keeps one JSON array in a single string, while the other two banks keep a string
  // list with one JSON text per item.
  const Json stored = Json::parse(prefs->getString("user_custom_atlas_items_v1")->toStdString());
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].at("id"), b.id.toStdString());  // new items first
  EXPECT_FALSE(s.deleteItem("unknown"));
  EXPECT_TRUE(s.deleteItem(a.id));
  EXPECT_EQ(s.loadItems().size(), 1u);
  EXPECT_FALSE(QFile::exists(a.localImagePath));
}

TEST_F(BankStore, UnreadableStoredItemsAreNotLostByALaterWrite) {
  prefs->setString("user_custom_atlas_items_v1", "{broken");
  auto atlas = store(BankKind::Atlas);
  EXPECT_TRUE(atlas.loadItems().empty());
  // This write replaces the main value. The text that could not be parsed is kept under the same
  // key with .unreadable added, so it can still be recovered.
  atlas.addItem(fields("x"), picked("p.jpg"));
  EXPECT_EQ(prefs->getString("user_custom_atlas_items_v1.unreadable").value(), QStringLiteral("{broken"));

  prefs->setStringList("custom_pathology_slices_list", {"not json", R"({"id":"k","createdAt":5})"});
  auto pathology = store(BankKind::Pathology);
  ASSERT_EQ(pathology.loadItems().size(), 1u);
  EXPECT_TRUE(pathology.deleteItem("k"));
  // The entry that was skipped on loading is still there after its neighbour is deleted. Rewriting
  // the list from the loaded items alone would drop it.
  EXPECT_EQ(prefs->getStringList("custom_pathology_slices_list").value(), QStringList{"not json"});
}

TEST_F(BankStore, ADeleteNeverRemovesAFileOutsideTheStoresFolder) {
  const QString outside = picked("precious.txt");
  // The name begins with that of the store's folder, custom, so a comparison of path text without
  // a separator would take custom_other for a part of it.
  const QString sibling = dir.filePath(QStringLiteral("custom_other"));
  QDir().mkpath(sibling);
  QFile(outside).copy(sibling + "/x.png");
  QDir().mkpath(folder());
  QFile::link(outside, folder() + "/link.png");
  // Six paths a stored item might hold: a file outside the folder, a way out through the parent, a
  // file in the sibling, the folder itself, a link inside it that points out, and a relative name.
  const QString hostile[] = {outside, folder() + "/../precious.txt", sibling + "/x.png", folder(),
                             folder() + "/link.png", QStringLiteral("precious.txt")};
  for (const QString& path : hostile) {
    prefs->setStringList("custom_ecg_slices_list", {hz::base::dumpJsonText(Json{{"id", "h"}, {"localImagePath", path.toStdString()}})});
    auto s = store(BankKind::Ecg);
    // The entry leaves the list and the call reports success although the file stays, so an item
    // with such a path can still be got rid of.
    EXPECT_TRUE(s.deleteItem("h"));
    EXPECT_TRUE(QFile::exists(outside)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(sibling + "/x.png")) << path.toStdString();
    EXPECT_TRUE(s.loadItems().empty());
  }
  EXPECT_TRUE(QFileInfo(folder()).isDir());
}
