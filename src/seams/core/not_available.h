#pragma once

// What an entry does while the area that serves it is not built yet: it says so, in the log
// and to the user, instead of doing nothing.
#include <QString>

namespace hz::seams {

// Logs that `entry` (its label as the user saw it) is not available yet and answers the
// text of the toast that tells the user.
QString notAvailableYet(const QString& entry);

}  // namespace hz::seams
