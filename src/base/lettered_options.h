#pragma once

// The lettered options of a question our generators write (the banks' pictures, the sound
// banks' recordings).
#include "base/json.h"

#include <QString>
#include <QStringList>

namespace hz::base {

// The first three wrong answers with the right one put in at `position` % 4, lettered A to D:
// [{"label": "A", "text": …}, …].
Json letteredOptions(const QString& right, const QStringList& wrong, int position);

}  // namespace hz::base
