#pragma once

#include "base/json.h"

#include <QStringList>

namespace hz::engine {

enum class StartPath { PrimaryMain, ReadOnlyCapableMain, SecondaryMindMap };

struct LaunchInfo {
  StartPath path = StartPath::PrimaryMain;
  QString windowId;                       // read, not used
  base::Json windowArgs = base::Json::object();  // the window's argument map
  bool isReadOnlyWindow = false;
  QStringList arguments;                  // as given

  bool isPrimary() const { return path == StartPath::PrimaryMain; }
  bool isMainType() const { return path != StartPath::SecondaryMindMap; }
};

// Chooses the start path: no leading "multi_window" is the primary main window; with it,
// a map whose "type" is "main" is a further main window (read-only when "readOnly" is
// true), anything else (an empty or broken map included) a secondary mind-map window.
LaunchInfo parseLaunchArguments(const QStringList& arguments);

}  // namespace hz::engine
