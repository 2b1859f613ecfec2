#pragma once

// How the extension centre runs an automation in front of the user; the automations area
// (registered after the centre) provides it in the window's engine.
#include "base/task.h"
#include "extensions/core/extension_item.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::extensions {

struct AutomationRunHook {
  // Runs the automation over `from`, opening its run's detail when the run completes;
  // answers the message of a run that failed, none otherwise.
  std::function<base::Task<std::optional<QString>>(QWidget* from, ExtensionItem item)> run;
};

}  // namespace hz::extensions
