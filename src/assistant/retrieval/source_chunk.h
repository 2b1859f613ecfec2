#pragma once

// One retrievable passage: of a notebook source, a textbook or another store. The same JSON
// form is used in the backend's replies and in the local chunk index.
#include "base/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace hz::assistant {

struct SourceChunk {
  QString id;
  QString sourceId;
  int pageOrSlide = 0;
  std::optional<QString> headingPath;
  QString text;
  std::optional<QString> embeddingRef;
  std::optional<QString> sourceType;
  std::optional<QString> sourceTitle;
  std::optional<QString> sourceExtra;

  // Missing or wrong-typed members take their defaults.
  static SourceChunk fromJson(const base::Json& json);
  // Keys "id", "source_id", "page_or_slide", ("heading_path"), "text", ("embedding_ref"),
  // ("source_type"), ("source_title"), ("source_extra"); the optional ones only when set.
  base::Json toJson() const;
  bool operator==(const SourceChunk&) const = default;
};

using SourceChunks = std::vector<SourceChunk>;

}  // namespace hz::assistant
