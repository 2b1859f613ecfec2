/*
 * Checks that operations can be added, listed and called by id, and that unusable or duplicate
 * ones are refused with a reason. Calls return tasks, which awaitTask runs to their result.
 */
#include "base/json.h"
#include "engine/operation_registry.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using hz::base::Json;
using hz::engine::OperationError;
using hz::engine::OperationRegistry;
using hz::test::awaitTask;

namespace {

// Puts the arguments under "got", so the result shows that they reached the handler. They are
// taken by value, so the coroutine frame has its own copy.
OperationRegistry::Handler echo() {
  return [](Json arguments) -> hz::base::Task<Json> { co_return Json{{"got", arguments}}; };
}

TEST(OperationRegistry, RegistersNamedOperationsAndRefusesWhatCannotBeCalled) {
  OperationRegistry ops;
  QString why;
  EXPECT_TRUE(ops.add({QStringLiteral("area.echo"), QStringLiteral("echoes"), echo()}));
  const struct {
    const char* name;
    OperationRegistry::Operation op;
  } refused[] = {
      {"no id", {QString(), QString(), echo()}},
      {"no handler", {QStringLiteral("area.none"), QString(), {}}},
      {"an id held", {QStringLiteral("area.echo"), QString(), echo()}},
  };
  for (const auto& r : refused) {
    // Cleared in each round, so a text found afterwards comes from this refusal.
    why.clear();
    EXPECT_FALSE(ops.add(r.op, &why)) << r.name;
    EXPECT_FALSE(why.isEmpty()) << r.name;
  }
  // The refused entries leave no trace, and the first holder of area.echo keeps its description.
  EXPECT_EQ(ops.ids(), QStringList{QStringLiteral("area.echo")});
  EXPECT_EQ(ops.description(QStringLiteral("area.echo")), QStringLiteral("echoes"));
  EXPECT_EQ(awaitTask(ops.call(QStringLiteral("area.echo"), Json{{"n", 3}})), Json::parse(R"({"got":{"n":3}})"));
  EXPECT_THROW(awaitTask(ops.call(QStringLiteral("area.missing"), Json::object())), OperationError);
}

}  // namespace
