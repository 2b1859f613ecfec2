// The hub over the real stream against the stand-in: a draft shown live and replaced by the
// final result is withdrawn from a map that had taken it in.
#include "ai/ai_stand_in.h"
#include "docimport/core/late_fields_hub.h"

namespace hz::docimport::test {
namespace {

using base::Json;
using hz::test::awaitTask;
using mindmap::RavelNode;

class LateFieldsStandIn : public ai::test::AiStandIn {};

QStringList cards(const RavelNode& node) {
  QStringList out;
  for (const mindmap::QeltAnnotation& a : node.qeltAnnotations)
    out << QStringLiteral("%1:%2").arg(mindmap::qeltTypeName(a.type), a.content);
  return out;
}

TEST_F(LateFieldsStandIn, ADraftShownLiveIsWithdrawnByTheFinalMerge) {
  ai::MedicalAiParserService gateway(gatewayDeps());
  LateFieldsHub hub(gateway);
  RavelNode root(QStringLiteral("r"), QStringLiteral("心衰"));
  root.children.emplace_back(QStringLiteral("a"), QStringLiteral("病因"));
  // What an open editor would have taken in from the first partial line.
  QString live = base::dumpJsonText(Json{{"rootNode", root.toJson()}});
  QObject::connect(&hub, &LateFieldsHub::updated, [&live](const LateFieldsUpdate& u) {
    if (!u.isFinal && u.result.contains("r")) live = LateFieldsHub::applyFinalToJson(live, LateFieldsResult{{}, u.result, {}});
  });
  const LateFieldsResult result =
      awaitTask(hub.run(root, QStringLiteral("心衰 #STANDIN:RETRACT"), {}, QStringLiteral("内科学")));
  EXPECT_EQ(result.nodeCount(), 2);
  EXPECT_EQ(result.retract, Json::parse(R"({"r":{"vok":"初稿关联：心衰","tesk_list":["初稿要点：心衰"]}})"));
  EXPECT_EQ(LateFieldsHub::summary(result), QStringLiteral("关联 2、要点 2、推理 2"));
  const RavelNode merged =
      RavelNode::fromJson(base::parseJson(LateFieldsHub::applyFinalToJson(live, result))->at("rootNode"));
  // One sub-topic makes no mnemonic.
  EXPECT_EQ(cards(merged), (QStringList{"ravel:心衰 → 病因", "vok:衍生关联：心衰", "tesk:- 心衰"}));
  EXPECT_EQ(cards(merged.children[0]).size(), 3);
}

}  // namespace
}  // namespace hz::docimport::test
