/*
 * Hands out citation numbers by title and finds the cited entry again in an answer's source list.
 */
#include "assistant/retrieval/source_refs.h"

#include "base/json.h"

#include <cstdint>

namespace hz::assistant {

int SourceRefs::assign(QHash<QString, int>& refs, const QString& title, int base) {
  const auto it = refs.constFind(title);
  if (it != refs.constEnd()) return it.value();
  // With base 100 and two titles stored, the third gets 103. Removing a title from `refs` would
  // let a number be given twice.
  const int number = base + static_cast<int>(refs.size()) + 1;
  refs.insert(title, number);
  return number;
}

int SourceRefs::indexOf(const base::Json& sources, int ref) {
  if (!sources.is_array()) return -1;
  int index = 0;
  for (const base::Json& entry : sources) {
    std::int64_t number = index + 1;
    if (entry.is_object()) {
      auto it = entry.find("ref");
      if (it != entry.end() && it->is_number_integer()) number = it->get<std::int64_t>();
    }
    if (number == ref) return index;
    ++index;
  }
  return -1;
}

}  // namespace hz::assistant
