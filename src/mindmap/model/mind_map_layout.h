#pragma once

#include "base/json_fwd.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace hz::mindmap {

// Branch layouts, in their fixed order; stored by name everywhere.
enum class MindMapLayout { right, left, balancedRight, balancedLeft, down, up, treeRight, logicRight, logicDown };

inline constexpr std::array<MindMapLayout, 9> kAllLayouts = {
    MindMapLayout::right,     MindMapLayout::left, MindMapLayout::balancedRight,
    MindMapLayout::balancedLeft, MindMapLayout::down, MindMapLayout::up,
    MindMapLayout::treeRight, MindMapLayout::logicRight, MindMapLayout::logicDown};

const char* layoutName(MindMapLayout layout);
QString layoutNameText(MindMapLayout layout);
// The layout whose name is exactly `name`.
std::optional<MindMapLayout> layoutFromName(std::string_view name);
std::optional<MindMapLayout> layoutFromName(const QString& name);

inline bool isLogicLayout(MindMapLayout layout) {
  return layout == MindMapLayout::logicRight || layout == MindMapLayout::logicDown;
}

// A document's stored layout value: a name, or one of the older Chinese labels; nothing for
// anything else (the readers then apply their own fallback).
std::optional<MindMapLayout> layoutFromDocumentValue(const base::Json& value);

}  // namespace hz::mindmap
