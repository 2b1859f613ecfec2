#pragma once

// Strict reads of content-pack data: a key of the wrong kind ends the whole read with a
// FormatError, so a damaged pack never yields half a catalog. Null counts as absent.
#include "base/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::trainers {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A pack's data file read as JSON within the shared nesting limit; throws FormatError saying
// what is wrong with a text that does not read.
base::Json readPackJson(const QByteArray& bytes);

// The member under `key`, or nothing when it is missing or null. Throws when `obj` is no object.
const base::Json* presentMember(const base::Json& obj, const char* key);
QString textOr(const base::Json& obj, const char* key, const QString& fallback);
std::optional<QString> optionalText(const base::Json& obj, const char* key);
std::optional<qint64> optionalInteger(const base::Json& obj, const char* key);
std::optional<double> optionalNumber(const base::Json& obj, const char* key);
std::optional<bool> optionalBool(const base::Json& obj, const char* key);
// The elements of an array member (empty when missing); each must be an object.
std::vector<const base::Json*> objectList(const base::Json& obj, const char* key);
// The elements of an array member as texts (empty when missing); each must be a text.
QStringList textList(const base::Json& obj, const char* key);
// An object member, or nothing when missing; throws when it is not an object.
const base::Json* optionalObject(const base::Json& obj, const char* key);

base::Json textOrNull(const std::optional<QString>& value);
base::Json numberOrNull(const std::optional<double>& value);

}  // namespace hz::trainers
