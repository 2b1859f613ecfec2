#pragma once

// Lenient reads of an object's fields, for replies whose fields may be absent or of any type.
#include "base/json_fwd.h"

#include <QString>

#include <optional>

namespace hz::base {

// The value under a key of an object; null for a missing key or a value that is no object.
const Json* jsonMember(const Json& obj, const char* key);
// A field's text form: missing and null give an empty text.
QString jsonFieldText(const Json& obj, const char* key);
// The same, with none for a missing or null field.
std::optional<QString> jsonOptionalText(const Json& obj, const char* key);

}  // namespace hz::base
