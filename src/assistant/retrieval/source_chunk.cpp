/*
 * Converts a passage from and to JSON. Reading is lenient, falling back member by member, and
 * writing leaves out the optional members that are unset, so that they read back as unset.
 */
#include "assistant/retrieval/source_chunk.h"

#include "base/json.h"

#include <climits>
#include <cstdint>

namespace hz::assistant {

namespace {

QString textOr(const base::Json& json, const char* key) { return base::jsonString(json, key); }

// Null, a number or a missing key gives nullopt, but an empty string stays a set value, and toJson
// then writes it out again.
std::optional<QString> optionalText(const base::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return base::toQt(it->get<std::string>());
}

}  // namespace

SourceChunk SourceChunk::fromJson(const base::Json& json) {
  SourceChunk c;
  if (!json.is_object()) return c;
  c.id = textOr(json, "id");
  c.sourceId = textOr(json, "source_id");
  // Only a whole number is a page; a real or a text is the wrong type.
  auto page = json.find("page_or_slide");
  if (page != json.end() && page->is_number_integer()) {
    // Read as 64 bits so that the range is checked before narrowing: 3000000000 does not fit an
    // int and leaves the page at 0 instead of a wrapped number.
    const auto v = page->get<std::int64_t>();
    if (v >= INT_MIN && v <= INT_MAX) c.pageOrSlide = static_cast<int>(v);
  }
  c.headingPath = optionalText(json, "heading_path");
  c.text = textOr(json, "text");
  c.embeddingRef = optionalText(json, "embedding_ref");
  c.sourceType = optionalText(json, "source_type");
  c.sourceTitle = optionalText(json, "source_title");
  c.sourceExtra = optionalText(json, "source_extra");
  return c;
}

base::Json SourceChunk::toJson() const {
  base::Json j = base::Json::object();
  j["id"] = base::toStd(id);
  j["source_id"] = base::toStd(sourceId);
  // Written even when it is 0, so a page that was missing on reading appears as 0 here.
  j["page_or_slide"] = pageOrSlide;
  if (headingPath) j["heading_path"] = base::toStd(*headingPath);
  j["text"] = base::toStd(text);
  if (embeddingRef) j["embedding_ref"] = base::toStd(*embeddingRef);
  if (sourceType) j["source_type"] = base::toStd(*sourceType);
  if (sourceTitle) j["source_title"] = base::toStd(*sourceTitle);
  if (sourceExtra) j["source_extra"] = base::toStd(*sourceExtra);
  return j;
}

}  // namespace hz::assistant
