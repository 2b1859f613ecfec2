// The knowledge absorber over a small library of our own teaching maps: which nodes a
// fragment is offered for and why, and what absorbing it writes into the stored map.
#include "extensions/core/knowledge_absorber.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;
using hz::mindmap::RavelNode;
using hz::test::awaitTask;
using Record = std::tuple<QString, QString, QString, Json>;

namespace {

RavelNode node(const char* id, const char* text, std::vector<RavelNode> children = {}, const char* content = "") {
  RavelNode n(QString::fromUtf8(id), QString::fromUtf8(text));
  n.content = QString::fromUtf8(content);
  n.children = std::move(children);
  return n;
}

// Teaching samples: three small maps of our own.
std::vector<Record> library() {
  const RavelNode diarrhoea = node("d0", "小儿腹泻",
                                   {node("d1", "病因：轮状病毒"), node("d2", "发病机制", {}, "病毒破坏小肠绒毛上皮，双糖酶不足"),
                                    node("d3", "临床表现"), node("d4", "治疗")});
  const RavelNode failure = node("h0", "心力衰竭", {node("h1", "病因"), node("h2", "临床表现：水肿"), node("h3", "治疗")});
  const RavelNode pneumonia = node("p0", "肺炎", {node("p1", "大叶性肺炎"), node("p2", "支原体肺炎")});
  const auto record = [](const RavelNode& root, bool bare = false) {
    Json doc = bare ? root.toJson() : Json{{"rootNode", root.toJson()}, {"layout", "right"}};
    return Json{{"ravel", doc.dump()}};
  };
  return {{"儿科学", "消化系统疾病", "小儿腹泻", record(diarrhoea)},
          {"内科学", "", "心力衰竭", record(failure, true)},
          {"内科学", "", "肺炎", record(pneumonia)},
          {"内科学", "", "已删除", Json{{"ravel", record(pneumonia)["ravel"]}, {"is_deleted", true}}},
          {"内科学", "", "坏图", Json{{"ravel", "{not json"}}}};
}

RetrievedChunk noteChunk() {
  return {"我的笔记 - 儿科学/消化系统疾病/小儿腹泻", "", "发病机制：病毒破坏小肠绒毛上皮，双糖酶不足，导致吸收障碍"};
}

}  // namespace

TEST(KnowledgeAbsorber, TokensEntitiesAndKeywords) {
  EXPECT_EQ(absorber::tokens("轮状病毒破坏小肠绒毛，导致脂肪吸收障碍"), (QStringList{"轮状病毒", "小肠绒毛", "脂肪吸收障碍"}));
  EXPECT_EQ(absorber::coreEntities("轮状病毒 -> 小肠绒毛 -> 脂肪吸收障碍 轮状病毒"),
            (QStringList{"脂肪吸收障碍", "轮状病毒", "小肠绒毛"}));
  const QStringList words = absorber::keywords("心衰 由于 排出");
  EXPECT_EQ(words, (QStringList{"心衰", "循环系统", "心力衰竭", "水肿", "内科"}));
  EXPECT_LE(absorber::keywords("病毒性肠炎导致小儿腹泻与脂肪吸收不良以及小肠绒毛萎缩").size(), 30);
}

TEST(KnowledgeAbsorber, MatchingOverTheLibrary) {
  const std::vector<AbsorberNote> notes = absorber::notesFromListing(library());
  ASSERT_EQ(notes.size(), 3u);  // the deleted note and the unreadable map are left out
  struct Case {
    const char* name;
    const char* fragment;
    std::vector<RetrievedChunk> chunks;
    QStringList nodes;  // the candidates' node texts, in rank order
    const char* firstType;
    const char* firstReasonStart;
  };
  const std::vector<Case> cases = {
      {"an entity in a node ranks first", "轮状病毒破坏小肠绒毛导致脂肪吸收障碍", {}, {"病因：轮状病毒"}, "local", "命中「轮状病毒"},
      {"a retrieved note chunk aligned with its node", "这段讲的是什么", {noteChunk()}, {"发病机制"}, "rag",
       "云空间已有 RAG 命中导图《小儿腹泻》+ 实体对齐"},
      {"retrieval and the local match meet", "发病机制", {noteChunk()}, {"发病机制"}, "hybrid", "云空间已有 RAG 命中导图"},
      {"only the map title is near", "心衰病人出现下肢水肿", {}, {"心力衰竭"}, "local", "相关主题导图智能推荐"},
      {"nothing near at all", "今天天气很好", {}, {}, "", ""},
      {"blank text", "   ", {noteChunk()}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<KnowledgeCandidate> found = absorber::match(QString::fromUtf8(c.fragment), notes, c.chunks);
    QStringList texts;
    for (const auto& k : found) texts << k.nodeText;
    EXPECT_EQ(texts.mid(0, c.nodes.size()), c.nodes) << texts.join(" | ").toStdString();
    if (c.nodes.isEmpty()) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].matchType, QString::fromUtf8(c.firstType));
    EXPECT_TRUE(found[0].reason.startsWith(QString::fromUtf8(c.firstReasonStart))) << found[0].reason.toStdString();
    EXPECT_GE(found[0].score, 0.4);
    EXPECT_LE(found[0].score, 0.99);
    EXPECT_LE(found.size(), 5u);
  }
  // A hybrid takes the higher score plus 0.05, never above 0.99.
  const auto hybrid = absorber::match("发病机制", notes, {noteChunk()});
  EXPECT_DOUBLE_EQ(hybrid[0].score, 0.99);
  // The fallback proposes whole maps at 0.4…0.7.
  const auto near = absorber::match("心衰病人出现下肢水肿", notes, {});
  ASSERT_EQ(near.size(), 1u);
  EXPECT_DOUBLE_EQ(near[0].score, 0.4 + 0.3 * 0.5);
  EXPECT_TRUE(absorber::match("小儿腹泻", {}, {}).empty());  // no maps: no fallback either
}

TEST(KnowledgeAbsorber, AbsorbingWritesOnlyTheTextIntoTheMapAsStoredNow) {
  std::vector<Record> store = library();
  int ids = 0;
  KnowledgeAbsorberService::Ports p;
  p.listNotes = [&store]() -> hz::base::Task<std::vector<Record>> { co_return store; };
  p.loadRecord = [&store](QString book, QString chapter, QString title) -> hz::base::Task<std::optional<Json>> {
    for (const auto& [b, c, t, r] : store)
      if (b == book && c == chapter && t == title) co_return r;
    co_return std::nullopt;
  };
  p.saveMap = [&store](QString book, QString chapter, QString title, Json ravel) -> hz::base::Task<> {
    for (auto& [b, c, t, r] : store)
      if (b == book && c == chapter && t == title) r["ravel"] = ravel;
    co_return;
  };
  p.newId = [&ids] { return QStringLiteral("new-%1").arg(++ids); };
  KnowledgeAbsorberService service(p);
  const auto stored = [&store](const char* title) {
    for (const auto& [b, c, t, r] : store)
      if (t == QString::fromUtf8(title)) return Json::parse(r["ravel"].get<std::string>());
    return Json();
  };

  const auto found = awaitTask(service.findCandidates(QStringLiteral("轮状病毒破坏小肠绒毛导致脂肪吸收障碍")));
  ASSERT_FALSE(found.empty());
  // Meanwhile another window renames a topic of the same map.
  {
    Json doc = stored("小儿腹泻");
    doc["rootNode"]["children"][3]["text"] = "治疗原则";
    std::get<3>(store[0])["ravel"] = doc.dump();
  }
  const QString mnemonic1 = QStringLiteral("轮状病毒秋冬多");
  EXPECT_TRUE(awaitTask(service.absorbToNode(found[0], absorber::kTagMnemonic, mnemonic1)));
  EXPECT_TRUE(awaitTask(service.absorbToNode(found[0], absorber::kTagMnemonic, QStringLiteral("  蛋花汤样便  "))));
  const QString longLine = QStringLiteral("补液是治疗小儿腹泻脱水最关键的一步，口服补液盐为首选方案");
  EXPECT_TRUE(awaitTask(service.absorbToNode(found[0], absorber::kTagHighlight, longLine + QStringLiteral("\n第二行"))));
  EXPECT_TRUE(awaitTask(service.absorbToNode(found[0], absorber::kTagHighlight, QStringLiteral("重点：等渗性脱水最常见"))));
  EXPECT_FALSE(awaitTask(service.absorbToNode(found[0], absorber::kTagKnowledge, QStringLiteral("   "))));
  EXPECT_EQ(service.recordCount(), 4);

  const Json doc = stored("小儿腹泻");
  EXPECT_EQ(doc["layout"], "right");                              // the rest of the document stays
  EXPECT_EQ(doc["rootNode"]["children"][3]["text"], "治疗原则");  // the other window's edit stays
  const RavelNode root = RavelNode::fromJson(doc["rootNode"]);
  const RavelNode* target = root.findNode(QStringLiteral("d1"));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->tags, (QStringList{absorber::kTagMnemonic, absorber::kTagHighlight}));
  ASSERT_EQ(target->qeltAnnotations.size(), 1u);
  EXPECT_EQ(target->qeltAnnotations[0].type, hz::mindmap::QeltType::kivrel);
  EXPECT_EQ(target->qeltAnnotations[0].content, mnemonic1 + QStringLiteral("\n\n蛋花汤样便"));
  ASSERT_EQ(target->children.size(), 2u);
  EXPECT_EQ(target->children[0].text, QStringLiteral("⭐ 老师重点：") + longLine.left(18) + QStringLiteral("..."));
  EXPECT_EQ(target->children[0].content, longLine + QStringLiteral("\n第二行"));
  EXPECT_EQ(target->children[1].text, QStringLiteral("重点：等渗性脱水最常见"));

  // A bare stored node is stored back bare; a node that is gone is not written.
  const auto heart = awaitTask(service.findCandidates(QStringLiteral("临床表现：水肿")));
  const auto edema = std::find_if(heart.begin(), heart.end(), [](const KnowledgeCandidate& k) { return k.nodeId == "h2"; });
  ASSERT_NE(edema, heart.end());
  EXPECT_TRUE(awaitTask(service.absorbToNode(*edema, absorber::kTagKnowledge, QStringLiteral("右心衰以体循环淤血为主"))));
  const Json bare = stored("心力衰竭");
  EXPECT_FALSE(bare.contains("rootNode"));
  EXPECT_EQ(bare["children"][1]["qeltAnnotations"][0]["type"], "vok");
  KnowledgeCandidate gone = *edema;
  gone.nodeId = QStringLiteral("no-such-node");
  EXPECT_FALSE(awaitTask(service.absorbToNode(gone, absorber::kTagKnowledge, QStringLiteral("文字"))));
}

// The guide map every account receives is stored as a .qmind file (its map under
// "mindMap"): its topics are offered like any other map's, and absorbing keeps the file's form.
TEST(KnowledgeAbsorber, AMapStoredAsAQmindFileIsMatchedAndKeepsItsForm) {
  const RavelNode guide = node("g0", "研学指南", {node("g1", "智能复习 · 艾宾浩斯抗遗忘"), node("g2", "思维导图编辑器")});
  const Json wrapped{{"format", "qmind"}, {"version", 1}, {"mindMap", Json{{"rootNode", guide.toJson()}, {"layout", "balancedRight"}}}};
  std::vector<Record> store = {{"", "", "研学指南", Json{{"ravel", wrapped.dump()}}}};
  KnowledgeAbsorberService::Ports p;
  p.listNotes = [&store]() -> hz::base::Task<std::vector<Record>> { co_return store; };
  // Stored without a book, as the guide map is: it shows under "未分类" and is written back where it is.
  p.loadRecord = [&store](QString book, QString chapter, QString title) -> hz::base::Task<std::optional<Json>> {
    if (!book.isEmpty() || !chapter.isEmpty() || title != QStringLiteral("研学指南")) co_return std::nullopt;
    co_return std::get<3>(store[0]);
  };
  p.saveMap = [&store](QString book, QString, QString, Json ravel) -> hz::base::Task<> {
    if (!book.isEmpty()) throw std::runtime_error("written under another book");
    std::get<3>(store[0])["ravel"] = ravel;
    co_return;
  };
  KnowledgeAbsorberService service(p);
  const auto found = awaitTask(service.findCandidates(QStringLiteral("艾宾浩斯抗遗忘：按遗忘曲线安排复习间隔")));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].bookTitle, QStringLiteral("未分类"));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].nodeId, QStringLiteral("g1"));
  EXPECT_EQ(found[0].path, QStringLiteral("研学指南 > 智能复习 · 艾宾浩斯抗遗忘"));
  ASSERT_TRUE(awaitTask(service.absorbToNode(found[0], absorber::kTagKnowledge, QStringLiteral("间隔逐次拉长"))));
  const Json doc = Json::parse(std::get<3>(store[0])["ravel"].get<std::string>());
  EXPECT_EQ(doc["format"], "qmind");
  EXPECT_EQ(doc["mindMap"]["layout"], "balancedRight");
  EXPECT_FALSE(doc.contains("rootNode"));
  const RavelNode root = RavelNode::fromJson(doc["mindMap"]["rootNode"]);
  const RavelNode* target = root.findNode(QStringLiteral("g1"));
  ASSERT_TRUE(target);
  ASSERT_EQ(target->qeltAnnotations.size(), 1u);
  EXPECT_EQ(target->qeltAnnotations[0].content, QStringLiteral("间隔逐次拉长"));
}

// A library large enough to be read and compared in pieces: the notes keep the listing's
// order, and the best topic is found wherever its piece lies.
TEST(KnowledgeAbsorber, ALargeLibraryIsReadAndMatchedInPiecesWithTheSameResult) {
  std::vector<Record> records;
  for (int n = 0; n < 45; ++n) {
    RavelNode root(QStringLiteral("n%1").arg(n), QStringLiteral("练习图%1").arg(n));
    for (int k = 0; k < 60; ++k) root.children.push_back(node("", "普通要点"));
    for (int k = 0; k < 60; ++k) root.children[k].id = QStringLiteral("n%1_%2").arg(n).arg(k);
    if (n == 41) root.children[37].text = QStringLiteral("肾小球滤过膜损伤");
    records.push_back({"内科学", "", QStringLiteral("练习图%1").arg(n), Json{{"ravel", Json{{"rootNode", root.toJson()}}.dump()}}});
  }
  const std::vector<AbsorberNote> serial = absorber::notesFromListing(records);
  const std::vector<AbsorberNote> pieces = absorber::notesFromListingInParallel(records);
  ASSERT_EQ(pieces.size(), serial.size());
  for (size_t i = 0; i < serial.size(); ++i) EXPECT_EQ(pieces[i].noteTitle, serial[i].noteTitle);
  const std::vector<KnowledgeCandidate> found = absorber::match(QStringLiteral("肾小球滤过膜损伤导致蛋白尿"), pieces, {});
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].nodeId, QStringLiteral("n41_37"));
  EXPECT_EQ(found[0].noteTitle, QStringLiteral("练习图41"));
  ASSERT_TRUE(found[0].rootNode);
  EXPECT_EQ(found[0].rootNode->children.size(), 60u);
}

// The stored map texts read straight into trees give the trees their JSON values give, for a
// document, a bare topic, a document whose root is no object, a map stored as a value, and
// texts that are no map at all.
TEST(KnowledgeAbsorber, MapTextsReadAsTheirJsonValuesRead) {
  const RavelNode tree = node("t0", "肾病综合征", {node("t1", "大量蛋白尿", {}, "尿蛋白>3.5g/d"), node("t2", "低白蛋白血症")});
  const Json bare = tree.toJson();
  Json rootless = bare;
  rootless["rootNode"] = "不是对象";
  const std::vector<Json> ravels = {Json{{"rootNode", bare}, {"layout", "right"}}.dump(), bare.dump(), rootless.dump(),
                                    Json{{"rootNode", bare}}, "[1,2]", "{\"rootNode\":", "\"文本\""};
  std::vector<Record> records;
  for (size_t i = 0; i < ravels.size(); ++i) records.push_back({"内科学", "", QStringLiteral("图%1").arg(i), Json{{"ravel", ravels[i]}}});
  // The reading by JSON value, written out here as the reference.
  std::vector<std::pair<QString, Json>> expected;
  for (const auto& [book, chapter, title, record] : records) {
    const Json& ravel = record.at("ravel");
    std::optional<Json> doc = ravel.is_string() ? hz::base::parseJson(QByteArray::fromStdString(ravel.get<std::string>()))
                                                : std::optional<Json>(ravel);
    if (!doc || !doc->is_object()) continue;
    const Json& nodeJson = doc->contains("rootNode") && (*doc)["rootNode"].is_object() ? (*doc)["rootNode"] : *doc;
    try {
      expected.emplace_back(title, RavelNode::fromJson(nodeJson).toJson());
    } catch (const std::exception&) {
    }
  }
  const std::vector<AbsorberNote> notes = absorber::notesFromListing(records);
  ASSERT_EQ(notes.size(), expected.size());
  ASSERT_EQ(notes.size(), 4u);
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(expected[i].first.toStdString());
    EXPECT_EQ(notes[i].noteTitle, expected[i].first);
    EXPECT_EQ(notes[i].root->toJson(), expected[i].second);
  }
}

// The proposals over a small fixture, as the matching rules rank them: which topics, in which
// order, with which score, kind, reason and path. Topics repeat ids across maps, titles differ
// from their roots, texts carry spaces and a heading before a colon, so that a faster reading
// of the same rules (per-topic hits, paths built only when shown) must give exactly this.
TEST(KnowledgeAbsorber, RankingOfAFixtureFollowsTheRules) {
  const RavelNode kidney = node("a0", "肾病综合征",
                                {node("a1", "病理生理：大量蛋白尿",
                                      {node("a11", "低白蛋白血症", {}, "蛋白尿导致血浆白蛋白减少"),
                                       node("a12", "水肿", {}, "血浆胶体渗透压下降")},
                                      "肾小球滤过膜通透性增加"),
                                 node("a2", "发病机制", {}, "免疫损伤破坏滤过屏障"), node("a3", "  治疗（激素）  "),
                                 node("a4", "", {}, "补充白蛋白")});
  const RavelNode heart = node("b0", "心衰总论",
                               {node("b1", "临床表现：水肿、呼吸困难",
                                     {node("b11", "左心衰：肺循环淤血"), node("b12", "右心衰：体循环淤血", {}, "下肢水肿")}),
                                node("b2", "病因", {node("b21", "心肌损害"), node("b22", "负荷过重")}), node("b3", "病理生理机制")});
  // The same ids again in another map: one candidate per id.
  const RavelNode child = node("c0", "小儿腹泻", {node("a12", "脱水与水肿"), node("c2", "病因：轮状病毒")});
  const auto record = [](const RavelNode& root) { return Json{{"ravel", Json{{"rootNode", root.toJson()}}.dump()}}; };
  const std::vector<AbsorberNote> notes = absorber::notesFromListing(
      {{"内科学", "泌尿系统", "肾病综合征", record(kidney)},
       {"内科学", "循环系统", "心力衰竭", record(heart)},
       {"", "", "小儿腹泻", record(child)}});
  ASSERT_EQ(notes.size(), 3u);
  struct Case {
    const char* fragment;
    std::vector<RetrievedChunk> chunks;
    QStringList expected;  // "id score kind reason path", in rank order
  };
  const std::vector<Case> cases = {
      {"肾小球滤过膜损伤导致大量蛋白尿，引起低白蛋白血症与水肿",
       {},
       {"a1 0.9900 local 命中「大量蛋白尿、因果推导链」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿",
        "a11 0.9900 local 命中「大量蛋白尿、低白蛋白血症」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 低白蛋白血症",
        "a12 0.9900 local 命中「大量蛋白尿、水肿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 水肿"}},
      {"右心衰时体循环淤血 -> 下肢水肿",
       {},
       {"b12 0.9900 local 命中「右心衰、心衰、心力衰竭」等医学核心特征 心力衰竭 > 临床表现：水肿、呼吸困难 > 右心衰：体循环淤血",
        "b11 0.7120 local 命中「心衰、心力衰竭、水肿」等医学核心特征 心力衰竭 > 临床表现：水肿、呼吸困难 > 左心衰：肺循环淤血",
        "a12 0.5800 local 命中「水肿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 水肿"}},
      {"心衰病人的病理生理机制",
       {},
       {"b3 0.9900 local 命中「病理生理机制、心力衰竭」等医学核心特征 心力衰竭 > 病理生理机制",
        "a1 0.9000 local 命中「病理生理」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿",
        "a12 0.5000 local 命中「水肿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 水肿",
        "b11 0.5000 local 命中「心衰、心力衰竭、水肿」等医学核心特征 心力衰竭 > 临床表现：水肿、呼吸困难 > 左心衰：肺循环淤血",
        "b12 0.5000 local 命中「心衰、心力衰竭、水肿」等医学核心特征 心力衰竭 > 临床表现：水肿、呼吸困难 > 右心衰：体循环淤血"}},
      {"水肿",
       {},
       {"a12 0.9900 local 命中「水肿」等医学核心特征 / 命中「水肿」等医学核心特征 小儿腹泻 > 脱水与水肿",
        "b1 0.5000 local 命中「水肿」等医学核心特征 心力衰竭 > 临床表现：水肿、呼吸困难"}},
      {"大量蛋白尿",
       {},
       {"a1 0.9900 local 命中「大量蛋白尿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿",
        "a11 0.7800 local 命中「大量蛋白尿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 低白蛋白血症",
        "a12 0.6560 local 命中「大量蛋白尿」等医学核心特征 肾病综合征 > 病理生理：大量蛋白尿 > 水肿"}},
      {"治疗",
       {},
       {"a3 0.9900 local 命中「治疗」等医学核心特征 肾病综合征 > 治疗（激素）"}},
      {"这一段说的是淤血",
       {{"我的笔记 - 内科学/心力衰竭", "", "右心衰：体循环淤血，下肢水肿"}},
       {"b12 0.9800 rag 云空间已有 RAG 命中导图《心力衰竭》+ 实体对齐 心力衰竭 > 临床表现：水肿、呼吸困难 > 右心衰：体循环淤血"}},
      {"腹泻儿童",
       {},
       {"c0 0.6250 local 相关主题导图智能推荐 小儿腹泻"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    QStringList got;
    for (const KnowledgeCandidate& k : absorber::match(QString::fromUtf8(c.fragment), notes, c.chunks))
      got << QStringLiteral("%1 %2 %3 %4 %5").arg(k.nodeId).arg(k.score, 0, 'f', 4).arg(k.matchType, k.reason, k.path);
    EXPECT_EQ(got, c.expected) << got.join("\n").toStdString();
  }
}

// A reason names whole words: no 2- or 3-character piece cut out of a longer word ("性黄").
TEST(KnowledgeAbsorber, AReasonNamesWholeWordsOnly) {
  const RavelNode liver = node("j0", "黄疸", {node("j1", "溶血性黄疸", {}, "间接胆红素升高"), node("j2", "梗阻性黄疸")});
  const std::vector<AbsorberNote> notes =
      absorber::notesFromListing({{"内科学", "消化系统", "黄疸", Json{{"ravel", Json{{"rootNode", liver.toJson()}}.dump()}}}});
  const auto found = absorber::match(QStringLiteral("新生儿病理性黄疸伴胆红素升高"), notes, {});
  ASSERT_FALSE(found.empty());
  for (const KnowledgeCandidate& k : found)
    for (const char* piece : {"性黄", "理性", "病理性黄", "红素升"})
      EXPECT_FALSE(k.reason.contains(QString::fromUtf8(piece))) << k.reason.toStdString();
}

