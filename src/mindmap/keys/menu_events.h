#pragma once

#include <QStringList>

namespace hz::mindmap::keys {

// The menu bar's events an editor page takes, in the order it subscribes to them. Each runs
// the page's command of the same id.
const QStringList& editorMenuEvents();

}  // namespace hz::mindmap::keys
