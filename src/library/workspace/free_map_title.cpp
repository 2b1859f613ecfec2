/*
 * Probes the store name by name: with "A" and "A (2)" taken, n reaches 3 and "A (3)" is returned.
 */
#include "library/workspace/free_map_title.h"

#include "notes/core/storage_service.h"

namespace hz::library {

base::Task<QString> freeMapTitle(notes::StorageService& store, QString subject, QString title) {
  QString candidate = title;
  for (int n = 2; (co_await store.loadContent(subject, QString(), candidate)).has_value(); ++n)
    candidate = QStringLiteral("%1 (%2)").arg(title).arg(n);
  co_return candidate;
}

}  // namespace hz::library
