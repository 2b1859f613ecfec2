// Test-only SourceChunk JSON form until the record's own implementation lands on this branch.
#include "assistant/core/source_chunk.h"
#include "base/json.h"

namespace hz::assistant {

namespace {

// A missing key, a null and a value of another type all read as unset and do not throw. An empty
// string counts as set.
std::optional<QString> optionalText(const base::Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return base::toQt(it->get<std::string>());
}

}  // namespace

SourceChunk SourceChunk::fromJson(const base::Json& json) {
  SourceChunk c;
  if (!json.is_object()) return c;
  c.id = base::jsonString(json, "id");
  c.sourceId = base::jsonString(json, "source_id");
  const auto page = json.find("page_or_slide");
  // A page given as 3.5 or as the text "3" is not an integer in JSON, so the field keeps its
  // default.
  if (page != json.end() && page->is_number_integer()) c.pageOrSlide = page->get<int>();
  c.headingPath = optionalText(json, "heading_path");
  c.text = base::jsonString(json, "text");
  c.embeddingRef = optionalText(json, "embedding_ref");
  c.sourceType = optionalText(json, "source_type");
  c.sourceTitle = optionalText(json, "source_title");
  c.sourceExtra = optionalText(json, "source_extra");
  return c;
}

// The id, source id, page and text are written each time, the optional members only when set.
// Since fromJson reads an absent key as unset, an unset member survives the round trip as unset.
base::Json SourceChunk::toJson() const {
  base::Json j{{"id", base::toStd(id)}, {"source_id", base::toStd(sourceId)}, {"page_or_slide", pageOrSlide}};
  if (headingPath) j["heading_path"] = base::toStd(*headingPath);
  j["text"] = base::toStd(text);
  if (embeddingRef) j["embedding_ref"] = base::toStd(*embeddingRef);
  if (sourceType) j["source_type"] = base::toStd(*sourceType);
  if (sourceTitle) j["source_title"] = base::toStd(*sourceTitle);
  if (sourceExtra) j["source_extra"] = base::toStd(*sourceExtra);
  return j;
}

}  // namespace hz::assistant
