/*
 * Keeps one entry per id by overwriting a repeated answer in place, then serialises the whole map,
 * leaving the caller to store the returned text.
 */
#include "trainers/core/answer_map.h"

#include "base/json.h"

#include <algorithm>

namespace hz::trainers {

QString recordAnswerIn(AnswerMap& answers, const QString& id, bool correct) {
  auto it = std::find_if(answers.begin(), answers.end(), [&](const auto& e) { return e.first == id; });
  if (it != answers.end()) it->second = correct;
  else answers.emplace_back(id, correct);
  base::Json map = base::Json::object();
  for (const auto& [key, value] : answers) map[base::toStd(key)] = value;
  return base::dumpJsonText(map);
}

}  // namespace hz::trainers
