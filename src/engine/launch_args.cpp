/*
 * Turns the argument list into a start path in stages, each return leaving the later fields at
 * their defaults, so a malformed window map ends as a secondary window and not as an error.
 */
#include "engine/launch_args.h"

namespace hz::engine {

LaunchInfo parseLaunchArguments(const QStringList& arguments) {
  LaunchInfo info;
  info.arguments = arguments;
  if (arguments.isEmpty() || arguments.first() != QLatin1String("multi_window")) {
    info.path = StartPath::PrimaryMain;
    return info;
  }
  if (arguments.size() > 1) info.windowId = arguments.at(1);
  if (arguments.size() >= 3 && !arguments.at(2).isEmpty()) {
    if (auto map = base::parseJsonObject(arguments.at(2))) info.windowArgs = std::move(*map);
  }
  const auto type = info.windowArgs.find("type");
  // The type is tested before the value is read, so {"type": 1} counts as not main. readOnly is
  // handled the same way: the text "true" leaves the window writable.
  const bool isMain = type != info.windowArgs.end() && type->is_string() && type->get<std::string>() == "main";
  if (!isMain) {
    info.path = StartPath::SecondaryMindMap;
    return info;
  }
  info.path = StartPath::ReadOnlyCapableMain;
  const auto ro = info.windowArgs.find("readOnly");
  info.isReadOnlyWindow = ro != info.windowArgs.end() && ro->is_boolean() && ro->get<bool>();
  return info;
}

}  // namespace hz::engine
