#pragma once

#include "editing/core/document_kind.h"

namespace hz::test {

// The mind map's kind, as the mind-map editor names itself to the editing frame.
inline editing::DocumentKind mapKind() {
  return {QStringLiteral("mind_map"), QStringLiteral("mindmap"), QStringLiteral("导图"), QStringLiteral("MindMap")};
}

}  // namespace hz::test
