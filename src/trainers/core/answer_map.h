#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace hz::trainers {

// A trainer's last answer to each item, in the order the items were first answered.
using AnswerMap = std::vector<std::pair<QString, bool>>;

// Sets the answer to `id` (a first answer goes last) and answers the map's stored text, a
// JSON object of id to whether it was right.
QString recordAnswerIn(AnswerMap& answers, const QString& id, bool correct);

}  // namespace hz::trainers
