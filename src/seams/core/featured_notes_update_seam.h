#pragma once

// The featured-notes catalog as a content update replaces it. Provided by the materials area.
#include "base/json_fwd.h"

namespace hz::seams {

// The featured-notes catalog, replaced by the "featured_notes" part of a content update.
class FeaturedNotesUpdateSeam {
 public:
  virtual ~FeaturedNotesUpdateSeam() = default;
  // Stores the catalog (written crash-safely) and answers how many notes it holds; 0 when
  // it could not be stored.
  virtual int applyRemoteHotUpdateCatalog(const base::Json& catalog) = 0;
};

}  // namespace hz::seams
