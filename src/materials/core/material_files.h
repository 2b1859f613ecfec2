#pragma once

// The local PDF of a study-material document for the pages that were opened without one:
// a summary table through its service, a handwritten or featured note through its catalog.
// Page arguments carry the document as JSON (`source`); a note is found again by its
// relative path in its catalog, so a path from the arguments alone never names a file.
#include "base/json.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/core/valuable_pdf_item.h"
#include "seams/core/material_files_seam.h"

namespace hz::materials {

class ValuablePdfService;

base::Json summaryTableSource(const ValuablePdfItem& item);
base::Json noteSource(NotesCollection collection, const NoteFileItem& note);

class MaterialFiles : public seams::MaterialFilesSeam {
 public:
  MaterialFiles(ValuablePdfService& tables, NotesCatalogService& handwritten, NotesCatalogService& featured)
      : tables_(tables), handwritten_(handwritten), featured_(featured) {}
  base::Task<std::optional<QString>> prepare(base::Json source, bool forceRedownload, Progress progress) override;

 private:
  ValuablePdfService& tables_;
  NotesCatalogService& handwritten_;
  NotesCatalogService& featured_;
};

}  // namespace hz::materials
