#pragma once

#include "materials/core/notes_catalog_service.h"

#include <QString>

namespace hz::engine { class Engine; }

namespace hz::materials {

// The two note catalogs of a window (one type each, so the engine keeps both).
class HandwrittenNotesService : public NotesCatalogService {
 public:
  using NotesCatalogService::NotesCatalogService;
};
class FeaturedNotesService : public NotesCatalogService {
 public:
  using NotesCatalogService::NotesCatalogService;
};

// The catalogs that ship with the application.
QString shippedHandwrittenCatalog();
QString shippedFeaturedCatalog();

// Provides the summary-table service and the two note catalogs of a window, their files
// under the application data (or `supportDir` when given). Seed folders come from the
// environment (HZ_SEED_VALUABLE, HZ_SEED_HANDWRITTEN, HZ_SEED_FEATURED); none by default.
void registerCore(engine::Engine& engine, const QString& supportDir = {});

}  // namespace hz::materials
