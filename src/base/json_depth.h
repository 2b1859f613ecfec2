#pragma once

#include "base/json.h"

#include <string_view>

namespace hz::base {

// Deepest nesting of arrays and objects that parseJson() and parseJsonObject() read from
// stored or downloaded text: copying, printing and comparing a value recurse once per level.
inline constexpr int kDeepestJson = 64;
// Mind-map documents, and the note records that carry them, nest deeper: a thousand node
// levels of two each, and the values inside a node.
inline constexpr int kDeepestDocumentJson = 2400;

// Whether `utf8` nests arrays and objects deeper than `deepest`, found without recursion.
bool nestsDeeperThan(const QByteArray& utf8, int deepest);

// As parseJson() and parseJsonObject(), up to kDeepestDocumentJson levels.
std::optional<Json> parseDocumentJson(const QByteArray& utf8);
std::optional<Json> parseDocumentJson(const QString& text);
std::optional<Json> parseDocumentJsonObject(const QString& text);

// The value nlohmann's parser reads from `utf8` at any depth (nullopt where it fails), read
// by the quick reading where it can follow the text: for texts that were always read whole.
std::optional<Json> parseJsonAnyDepth(std::string_view utf8);

}  // namespace hz::base
