#include "engine/command_binding.h"

#include <gtest/gtest.h>

#include <memory>

using hz::engine::Command;
using hz::engine::CommandBinding;
using hz::engine::CommandRegistry;

namespace {

Command bindingCommand(const char* id, std::function<void()> run, std::function<bool()> enabled = {},
                       std::function<bool()> checked = {}) {
  Command c;
  c.id = QString::fromLatin1(id);
  c.label = c.id;
  c.run = std::move(run);
  c.enabled = std::move(enabled);
  c.checked = std::move(checked);
  return c;
}

}  // namespace

// The binding reads and runs the commands of its own scope (a page's command shadows the
// window's), even while another scope is active, and a disabled command does not run.
TEST(CommandBinding, RunsAndReadsTheCommandsOfItsScope) {
  CommandRegistry registry;
  int windowRuns = 0, pageRuns = 0;
  bool allowed = true, on = false;
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, bindingCommand("bold", [&] { ++windowRuns; })));
  const auto page = registry.addScope(QStringLiteral("page"));
  ASSERT_TRUE(registry.add(page, bindingCommand("bold", [&] { ++pageRuns, on = !on; }, [&] { return allowed; },
                                                [&] { return on; })));
  const auto other = registry.addScope(QStringLiteral("other"));
  registry.activate(other);

  CommandBinding binding;
  binding.bind(&registry, page, {});
  const QStringList ids{QStringLiteral("bold")};
  EXPECT_EQ(binding.states(ids), (QList<bool>{true, false}));
  EXPECT_TRUE(binding.run(QStringLiteral("bold")));
  EXPECT_EQ(binding.states(ids), (QList<bool>{true, true}));
  allowed = false;
  EXPECT_FALSE(binding.run(QStringLiteral("bold")));
  EXPECT_EQ(binding.states(ids), (QList<bool>{false, true}));
  EXPECT_FALSE(binding.isEnabled(QStringLiteral("missing")));
  EXPECT_EQ(pageRuns, 1);
  EXPECT_EQ(windowRuns, 0);
}

// A row redraws only when what it shows changed; unbinding stops the reports, and so do its
// scope going (its page is being torn down) and the registry going first, after which
// nothing is enabled and nothing runs.
TEST(CommandBinding, ReportsChangesUntilUnboundOrTheRegistryGoes) {
  auto registry = std::make_unique<CommandRegistry>();
  bool allowed = true;
  int runs = 0;
  ASSERT_TRUE(registry->add(CommandRegistry::kWindowScope,
                            bindingCommand("save", [&] { ++runs; }, [&] { return allowed; })));
  const QStringList ids{QStringLiteral("save")};
  CommandBinding binding;
  int redraws = 0;
  binding.bind(registry.get(), CommandRegistry::kWindowScope, [&] {
    if (!binding.changed(binding.states(ids))) return;
    ++redraws;
    binding.drawn(binding.states(ids));
  });
  binding.drawn(binding.states(ids));

  registry->notifyChanged();
  EXPECT_EQ(redraws, 0) << "nothing changed";
  allowed = false;
  registry->notifyChanged();
  EXPECT_EQ(redraws, 1);
  registry->notifyChanged();
  EXPECT_EQ(redraws, 1);

  binding.unbind();
  allowed = true;
  registry->notifyChanged();
  EXPECT_EQ(redraws, 1) << "unbound";
  EXPECT_FALSE(binding.isEnabled(QStringLiteral("save")));

  const auto page = registry->addScope(QStringLiteral("page"));
  binding.bind(registry.get(), page, [&] { ++redraws; });
  registry->notifyChanged();
  EXPECT_EQ(redraws, 2);
  registry->removeScope(page);
  EXPECT_EQ(redraws, 2) << "the scope went: no report to a page on its way out";
  EXPECT_FALSE(binding.bound());
  EXPECT_FALSE(binding.isEnabled(QStringLiteral("save"))) << "not even the window's command";

  binding.bind(registry.get(), CommandRegistry::kWindowScope, [&] { ++redraws; });
  EXPECT_TRUE(binding.bound());
  registry->notifyChanged();
  EXPECT_EQ(redraws, 3) << "one report: binding again leaves no listener behind";
  registry.reset();
  EXPECT_FALSE(binding.bound());
  EXPECT_FALSE(binding.run(QStringLiteral("save")));
  EXPECT_TRUE(binding.shortcuts(QStringLiteral("save")).isEmpty());
  EXPECT_EQ(runs, 0);
  // Destroying the binding after its registry must not touch the registry.
}
