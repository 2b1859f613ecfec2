#pragma once

#include "base/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace hz::base {

std::string toStd(const QString& s);
QString toQt(const std::string& s);

// Parses UTF-8 text; nullopt on any syntax error.
std::optional<Json> parseJson(const QByteArray& utf8);
std::optional<Json> parseJson(const QString& text);

// Parses and accepts only an object.
std::optional<Json> parseJsonObject(const QString& text);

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
