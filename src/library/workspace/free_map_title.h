#pragma once

// The name a map made in the workspace is stored under when its root's text is taken.
#include "base/task.h"

#include <QString>

namespace hz::notes { class StorageService; }

namespace hz::library {

// "<title>", else "<title> (2)", "(3)"… whichever no live note of the subject has.
base::Task<QString> freeMapTitle(notes::StorageService& store, QString subject, QString title);

}  // namespace hz::library
