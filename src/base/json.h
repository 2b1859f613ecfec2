#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace hz::base {

// Every JSON that is stored, hashed or sent keeps its key order and the
// integer/real distinction.
using Json = nlohmann::ordered_json;

std::string toStd(const QString& s);
QString toQt(const std::string& s);

// Deepest nesting of arrays and objects read from stored or downloaded text: copying,
// printing and comparing a value recurse once per level.
inline constexpr int kDeepestJson = 64;
// Mind-map documents, and the note records that carry them, nest deeper: a thousand node
// levels of two each, and the values inside a node.
inline constexpr int kDeepestDocumentJson = 2400;

// Whether `utf8` nests arrays and objects deeper than `deepest`, found without recursion.
bool nestsDeeperThan(const QByteArray& utf8, int deepest);

// Parses UTF-8 text; nullopt on any syntax error and on nesting deeper than `deepest`.
std::optional<Json> parseJson(const QByteArray& utf8, int deepest = kDeepestJson);
std::optional<Json> parseJson(const QString& text, int deepest = kDeepestJson);

// Parses and accepts only an object.
std::optional<Json> parseJsonObject(const QString& text, int deepest = kDeepestJson);

// Compact (indent < 0) or indented text, UTF-8 kept as is.
QByteArray dumpJson(const Json& value, int indent = -1);
QString dumpJsonText(const Json& value, int indent = -1);

// Typed reads that never throw: a missing key or another type gives the fallback.
QString jsonString(const Json& obj, const char* key, const QString& fallback = {});
bool jsonBool(const Json& obj, const char* key, bool fallback = false);
qint64 jsonInt(const Json& obj, const char* key, qint64 fallback = 0);
double jsonDouble(const Json& obj, const char* key, double fallback = 0.0);
// A value's text form: strings as they are, numbers and booleans printed, null as empty.
QString jsonValueText(const Json& value);

}  // namespace hz::base
