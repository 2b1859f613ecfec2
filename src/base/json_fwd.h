#pragma once

// The JSON type's name only, for headers that pass it around without touching its members;
// the sources that read or build JSON include base/json.h.
#include <nlohmann/json_fwd.hpp>

namespace hz::base {

// Every JSON that is stored, hashed or sent keeps its key order and the
// integer/real distinction.
using Json = nlohmann::ordered_json;

}  // namespace hz::base
