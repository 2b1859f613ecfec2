#pragma once

// The mistake book's folders beyond the question bank: each trainer or picture bank that
// keeps its own wrong answers registers how to read them here, so that the book and the
// automations read every folder through one operation ("mistakes.all").
#include "base/json.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace hz::engine {

struct MistakeEntry {
  QString group;        // the folder's group: a body system, a category or a group name
  base::Json question;  // in the question bank's form (`mistakeQuestion`), under the item's own id
  // False where the question needs its picture or sound, which only its own module shows.
  bool replayable = true;
};

struct MistakeSource {
  QString module;  // the trainer module's id
  QString folder;  // the folder's title in the mistake book
  // The wrong answers in the module's order; empty when its data is missing.
  std::function<base::Task<std::vector<MistakeEntry>>()> read;
};

class MistakeSourceRegistry {
 public:
  // A later source of the same module replaces the earlier one.
  void add(MistakeSource source) {
    for (MistakeSource& s : sources_)
      if (s.module == source.module) {
        s = std::move(source);
        return;
      }
    sources_.push_back(std::move(source));
  }
  const std::vector<MistakeSource>& sources() const { return sources_; }
  const MistakeSource* find(const QString& module) const {
    for (const MistakeSource& s : sources_)
      if (s.module == module) return &s;
    return nullptr;
  }

 private:
  std::vector<MistakeSource> sources_;
};

// A trainer's question in the question bank's map form (options as their JSON text).
inline base::Json mistakeQuestion(const QString& id, const QString& book, const QString& chapter, const QString& node,
                                  const QString& text, const std::vector<std::pair<QString, QString>>& options,
                                  const QString& correctLabel, const QString& explanation) {
  base::Json list = base::Json::array();
  for (const auto& [label, optionText] : options)
    list.push_back(base::Json{{"label", base::toStd(label)}, {"text", base::toStd(optionText)}});
  return base::Json{{"id", base::toStd(id)},
                    {"bookTitle", base::toStd(book)},
                    {"chapterTitle", base::toStd(chapter)},
                    {"nodeTitle", base::toStd(node)},
                    {"questionText", base::toStd(text)},
                    {"options", base::dumpJson(list).toStdString()},
                    {"correctAnswer", base::toStd(correctLabel)},
                    {"aiExplanation", base::toStd(explanation)},
                    {"collectionId", ""},
                    {"createdAt", 0}};
}

}  // namespace hz::engine
