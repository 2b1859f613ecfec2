#pragma once

#include <QString>

namespace hz::base {

// Whether a stored book title fits a chosen subject: the title, trimmed, holds the subject or
// lies within it ("内科学（第9版）" and "内科" both fit "内科学"); an empty title fits none.
// The card store narrows its answer by it and the automations keep cards by it, so both agree.
inline bool titleFitsSubject(const QString& title, const QString& subject) {
  const QString t = title.trimmed();
  if (t.isEmpty()) return false;
  return t.contains(subject) || subject.contains(t);
}

}  // namespace hz::base
