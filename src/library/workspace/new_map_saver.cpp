/*
 * Stores a map under its root topic's text and follows that text when it changes. A save compares
 * the wanted name with the last title, checks that a new name is free, writes the note, then
 * deletes the one under the old title if this saver had stored it. Title and saved state are
 * remembered between calls, so the saves of one map must go through one instance.
 */
#include "library/workspace/new_map_saver.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "notes/core/storage_service.h"

#include <cstring>

namespace hz::library {

// A rootNode that is not an object gives empty text, without trying the outer "text"; save then
// keeps the current title.
QString NewMapSaver::rootText(const QString& json) {
  const std::optional<base::Json> doc = base::parseJsonObject(json);
  if (!doc) return {};
  if (auto root = doc->find("rootNode"); root != doc->end()) {
    return root->is_object() ? base::jsonString(*root, "text").trimmed() : QString();
  }
  if (auto text = doc->find("text"); text != doc->end()) return base::jsonValueText(*text).trimmed();
  return {};
}

base::Task<QString> NewMapSaver::freeTitle(notes::StorageService& store, QString subject, QString title) {
  QString candidate = title;
  for (int n = 2; (co_await store.loadContent(subject, QString(), candidate)).has_value(); ++n)
    candidate = QStringLiteral("%1 (%2)").arg(title).arg(n);
  co_return candidate;
}

base::Task<std::optional<QString>> NewMapSaver::save(QString json) {
  QString name = rootText(json);
  if (name.isEmpty()) name = title_;
  try {
    const bool renamed = name != title_;
    // A first save, or a rename, must not land on a note the subject already has.
    if ((renamed || !saved_) && (co_await store_.loadContent(subject_, QString(), name)).has_value()) {
      co_return QStringLiteral("保存失败: 「%1」中已有同名导图「%2」，请修改中心主题后再保存").arg(subject_, name);
    }
    notes::NotePatch patch;
    patch.ravel = base::Json(base::toStd(json));
    patch.hasRavel = true;
    // Before its first save this saver has stored nothing under the old title, so there is nothing
    // to carry over or delete.
    if (renamed && saved_) {
      // The parts the note gathered meanwhile (questions, cards, pins) move with it.
      if (std::optional<base::Json> old = co_await store_.loadContent(subject_, QString(), title_)) {
        for (const char* part : {"vok", "tesk", "kivrel", "flashcards", "quiz"}) {
          auto it = old->find(part);
          if (it == old->end() || it->is_null()) continue;
          base::Json value = *it;
          if (!std::strcmp(part, "vok")) patch.vok = value;
          else if (!std::strcmp(part, "tesk")) patch.tesk = value;
          else if (!std::strcmp(part, "kivrel")) patch.kivrel = value;
          else if (!std::strcmp(part, "flashcards")) patch.flashcards = value;
          else patch.quiz = value;
        }
      }
    }
    // The new record is written before the old one goes: a failed save leaves the old one.
    co_await store_.mergeSaveContent(subject_, QString(), name, std::move(patch));
    if (renamed && saved_) co_await store_.deleteContent(subject_, QString(), title_);
    // Reached only when the store calls did not throw; after a failure the next save compares with
    // the old title again.
    title_ = name;
    saved_ = true;
  } catch (...) {
    co_return QStringLiteral("保存失败: ") + base::describeException(std::current_exception());
  }
  co_return std::nullopt;
}

}  // namespace hz::library
