// The node rewrite route of the stand-in: what each kind of instruction does to the groups,
// and the faults the client must meet.
#include "standin_fixture.h"

using namespace hz;
using namespace hz::test;

namespace {

using RewriteRoute = StandInTest;

const char* kRwDedupe = "【本次只做去重整合，不调整结构和顺序】\n合并重复";
const char* kRwOrder = "【本次只做逻辑重排和重新归属，不删减、不改写】\n重排";

Json rwNode(const char* title, const char* content = "", Json children = Json::array()) {
  return Json{{"title", title}, {"content", content}, {"children", std::move(children)}};
}

// "A[c](B,C)" per node: the title, its content when set, its children.
std::string rwShape(const Json& nodes) {
  std::string out;
  for (const Json& n : nodes) {
    if (!out.empty()) out += ",";
    out += n.value("title", std::string());
    const std::string content = n.value("content", std::string());
    if (!content.empty()) out += "[" + content + "]";
    if (n.contains("children") && !n["children"].empty()) out += "(" + rwShape(n["children"]) + ")";
  }
  return out;
}

}  // namespace

TEST_F(RewriteRoute, DispatchAndFaults) {
  const Account ann = signUp(QStringLiteral("rewrite@example.com"));
  const Json nodes = Json::array({rwNode("钠 通道", "快", Json::array({rwNode("开放")})), rwNode("钾通道"), rwNode("钠通道", "失活")});
  struct Case {
    const char* name;
    std::string instruction;
    const char* pathEnd;
    int status;
    std::string groups;  // "<id>:<shape>|…"
    std::string warnings;
  };
  const Case cases[] = {
      {"dedupe merges repeated titles and their contents", kRwDedupe, "离子", 200, "g0:钠 通道[快；失活](开放),钾通道",
       "合并了 1 个重复主题"},
      {"reorder reverses, every title once", kRwOrder, "离子", 200, "g0:钠通道[失活],钾通道,钠 通道[快](开放)", ""},
      {"a user's request regroups under the parent", "归为一类", "离子", 200,
       "g0:归纳：离子(钠 通道[快](开放),钾通道,钠通道[失活])", ""},
      {"a request to add warns", "请补充遗漏", "离子", 200, "g0:归纳：离子(钠 通道[快](开放),钾通道,钠通道[失活])",
       "补充的内容来自 AI，请核实"},
      {"a dropped title", kRwOrder, "离子 #STANDIN:DROPTITLE", 200, "g0:钾通道,钠 通道[快](开放)", ""},
      {"an empty group", kRwOrder, "离子 #STANDIN:EMPTYNODES", 200, "g0:", ""},
      {"an unknown group", kRwOrder, "离子 #STANDIN:UNKNOWNID", 200, "g0:钠通道[失活],钾通道,钠 通道[快](开放)|unknown:多余", ""},
      {"400 with detail", kRwOrder, "离子 #STANDIN:400", 400, "", ""},
      {"502 with a list", "归为一类 #STANDIN:502", "离子", 502, "", ""},
      {"a dedupe-only fault spares the order pass", kRwOrder, "离子 #STANDIN:DEDUPE502", 200, "g0:钠通道[失活],钾通道,钠 通道[快](开放)", ""},
      {"a dedupe-only fault", kRwDedupe, "离子 #STANDIN:DEDUPE502", 502, "", ""},
      {"an order-only fault", kRwOrder, "离子 #STANDIN:ORDER502", 502, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json body{{"instruction", c.instruction},
                    {"groups", Json::array({Json{{"id", "g0"}, {"path", Json::array({"生理", c.pathEnd})}, {"nodes", nodes}}})}};
    const Reply r = call("POST", QStringLiteral("/api/rewrite_nodes"), body, as(ann));
    ASSERT_EQ(r.status, c.status) << r.body.toStdString();
    const auto json = r.json();
    ASSERT_TRUE(json);
    if (c.status == 400) {
      EXPECT_TRUE(json->is_object() && json->contains("detail") && !json->contains("error"));
      continue;
    }
    if (c.status == 502) {
      EXPECT_TRUE(json->is_array());
      continue;
    }
    std::string groups, warnings;
    for (const Json& g : (*json)["groups"]) groups += (groups.empty() ? "" : "|") + g["id"].get<std::string>() + ":" + rwShape(g["nodes"]);
    for (const Json& w : (*json)["warnings"]) warnings += w.get<std::string>();
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(warnings, c.warnings);
  }
  // Only a signed-in user is served.
  EXPECT_EQ(call("POST", QStringLiteral("/api/rewrite_nodes"), Json{{"instruction", kRwOrder}, {"groups", Json::array()}}, anon()).status,
            401);
}
