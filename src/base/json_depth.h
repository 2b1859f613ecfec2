#pragma once

#include "base/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <cstddef>
#include <string>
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

// The same over text held elsewhere (a database row), without a copy.
std::optional<Json> parseDocumentJson(std::string_view utf8);

// Why a text did not read: the byte where reading stopped, and the parser's words (or the
// depth limit's, for a text nested deeper than it).
struct JsonFault {
  std::size_t byte = 0;
  std::string what;
};
// As parseJson() up to `deepest` levels, with the fault of a text that does not read (for a
// message, or to salvage what came before it).
std::optional<Json> parseJsonReporting(std::string_view utf8, JsonFault* fault, int deepest = kDeepestJson);

}  // namespace hz::base
