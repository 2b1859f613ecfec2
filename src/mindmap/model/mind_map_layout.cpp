/*
 * Converts layouts to and from their stored names. One table serves both directions: a layout's
 * numeric value is its index there, and reading a name searches the table for an exact,
 * case-sensitive match.
 */
#include "mindmap/model/mind_map_layout.h"

#include "base/json.h"

namespace hz::mindmap {

namespace {

// The order must match the enum: layoutName() indexes by value and layoutFromName() casts the
// index back.
constexpr std::array<const char*, 9> kNames = {"right", "left", "balancedRight", "balancedLeft", "down",
                                               "up",    "treeRight", "logicRight", "logicDown"};

}  // namespace

const char* layoutName(MindMapLayout layout) { return kNames[static_cast<size_t>(layout)]; }

QString layoutNameText(MindMapLayout layout) { return QString::fromLatin1(layoutName(layout)); }

std::optional<MindMapLayout> layoutFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) return static_cast<MindMapLayout>(i);
  }
  return std::nullopt;
}

std::optional<MindMapLayout> layoutFromName(const QString& name) { return layoutFromName(name.toStdString()); }

std::optional<MindMapLayout> layoutFromDocumentValue(const base::Json& value) {
  // The type check has to come first, as get_ref throws on a value that is not a string.
  if (!value.is_string()) return std::nullopt;
  const auto& s = value.get_ref<const std::string&>();
  if (auto l = layoutFromName(std::string_view(s))) return l;
  // Labels written by older versions.
  if (s == "逻辑向下") return MindMapLayout::logicDown;
  if (s == "逻辑向右" || s == "树状向右") return MindMapLayout::logicRight;
  if (s == "树状向下" || s == "大纲向右") return MindMapLayout::treeRight;
  return std::nullopt;
}

}  // namespace hz::mindmap
