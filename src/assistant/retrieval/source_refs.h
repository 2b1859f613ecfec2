#pragma once

// Citation numbers of a turn's passages: one numbering per kind of passage, notebook
// sources from 101 and textbook sources from 201.
#include "base/json_fwd.h"

#include <QHash>
#include <QString>

namespace hz::assistant {

struct SourceRefs {
  static constexpr int kNotebookBase = 100;
  static constexpr int kTextbookBase = 200;

  // The title's number in `refs`; a title not seen yet gets base + size + 1, stored for it.
  static int assign(QHash<QString, int>& refs, const QString& title, int base);

  // Position in an answer's source list of the entry cited as `ref`: an entry's number is its
  // integer "ref" member, else its 1-based position; the first match wins; -1 when none.
  static int indexOf(const base::Json& sources, int ref);
};

}  // namespace hz::assistant
