#pragma once

// The extension centre's official plug-ins, as the areas that use their data or tools reach
// them. Provided by the extensions area.
#include "base/task.h"

#include <QString>

#include <functional>

namespace hz::seams {

// Window commands of the plug-in tools that the workspace tab offers while they can run.
namespace workspace_tools {
inline constexpr const char* kImageArchiver = "banks.imageArchiver";
}

// The extension centre's registry of official plug-ins, as the areas that use their data or
// tools reach it.
class ExtensionSeam {
 public:
  virtual ~ExtensionSeam() = default;
  // Installed, switched on, and its package is on disk.
  virtual bool isOfficialPluginInstalled(const QString& pluginId) = 0;
  // Fetches, checks and unpacks an official plug-in's package and records it in the
  // registry, so the centre lists it as installed; reports 0..1. Throws with the user's
  // message (the working install stays).
  virtual base::Task<> installOfficialPlugin(QString pluginId, std::function<void(double)> progress) = 0;
};

}  // namespace hz::seams
