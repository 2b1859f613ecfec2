/*
 * Turns a small JSON description of a document into the path of a local PDF. The two source
 * builders write the shape that prepare reads back, and the collection name in it selects the
 * service. A summary table travels as its whole item, while a note carries just its relative path.
 * Incomplete or unknown sources give nullopt; a service's refusal reaches the caller as a
 * runtime_error with its message.
 */
#include "materials/core/material_files.h"

#include "base/json.h"
#include "materials/core/valuable_pdf_service.h"
#include "notes/core/content_cloud_service.h"

#include <stdexcept>

namespace hz::materials {

namespace {

const char* kTables = "summary_tables";
const char* kHandwritten = "handwritten_notes";
const char* kFeatured = "featured_notes";

}  // namespace

base::Json summaryTableSource(const ValuablePdfItem& item) {
  return base::Json{{"collection", kTables}, {"item", item.toJson()}};
}

base::Json noteSource(NotesCollection collection, const NoteFileItem& note) {
  return base::Json{{"collection", collection == NotesCollection::handwritten ? kHandwritten : kFeatured},
                    {"relPath", base::toStd(note.relPath)}};
}

base::Task<std::optional<QString>> MaterialFiles::prepare(base::Json source, bool forceRedownload, Progress progress) {
  const QString collection = base::jsonString(source, "collection");
  if (collection == QLatin1String(kTables)) {
    const auto it = source.find("item");
    if (it == source.end() || !it->is_object()) co_return std::nullopt;
    const ValuablePdfItem item = ValuablePdfItem::fromJson(*it);
    if (item.id.isEmpty()) co_return std::nullopt;
    std::optional<QString> file;
    try {
      auto preparing = tables_.preparePdfFile(item, forceRedownload, progress);
      file = co_await preparing;
    } catch (const PreparationRefused& e) {
      // Rethrown as a standard exception holding the UTF-8 message, so callers need not know the
      // service's own type.
      throw std::runtime_error(e.message().toStdString());
    }
    co_return file;
  }
  NotesCatalogService* notes = collection == QLatin1String(kHandwritten) ? &handwritten_
                               : collection == QLatin1String(kFeatured)  ? &featured_
                                                                         : nullptr;
  if (!notes) co_return std::nullopt;
  // The note as its catalog lists it: an unknown path prepares nothing.
  const QString relPath = base::jsonString(source, "relPath");
  std::optional<NoteFileItem> found;
  // Held in a local because allSubjects returns pointers into this vector, which the loop below
  // follows.
  const std::vector<NoteCategoryGroup> catalog = notes->loadCatalog();
  // The loop does not stop at a match, so with a duplicated path the last entry wins.
  for (const NoteSubjectGroup* subject : allSubjects(catalog))
    for (const NoteFileItem& note : subject->files)
      if (!relPath.isEmpty() && note.relPath == relPath) found = note;
  if (!found) co_return std::nullopt;
  QString file;
  try {
    auto preparing = notes->prepareNoteFile(*found, progress, forceRedownload);
    file = co_await preparing;
  } catch (const notes::NoteAccessException& e) {
    throw std::runtime_error(e.message().toStdString());
  }
  co_return file;
}

}  // namespace hz::materials
