#pragma once

// The command registry of a window, for pages made in a test without one: a page refuses to
// be made without its window's registry. The widget standing for the window holds it in a
// property, which Qt frees after the widget's children, so the pages on it go first.
#include "engine/command_registry.h"

#include <QObject>
#include <QVariant>

#include <memory>

namespace hz::test {

inline engine::CommandRegistry& windowRegistryOf(QObject& window) {
  constexpr const char* kName = "testWindowCommands";
  auto held = window.property(kName).value<std::shared_ptr<engine::CommandRegistry>>();
  if (!held) {
    held = std::make_shared<engine::CommandRegistry>();
    window.setProperty(kName, QVariant::fromValue(held));
  }
  return *held;
}

}  // namespace hz::test
