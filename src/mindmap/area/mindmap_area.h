#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace hz::engine { class Engine; }

namespace hz::mindmap {

// What a test sets instead of the real folders and addresses.
struct MindMapOverrides {
  QString appDataDir;                   // empty: the application's data folder
  std::optional<QUrl> starterMapUrl;    // none: the build's setting
};

// The mind-map file services of one window's engine: preferences (loaded at start-up), the
// edit lease, the text of new map files, node pictures (NodePictureSource,
// MindMapImageService), the starter map (filling the account hooks' seam), the maps open in
// its editor pages (MapOpenDocuments) and their edits as mindmap.* operations.
void registerCore(engine::Engine& engine, MindMapOverrides overrides = {});

}  // namespace hz::mindmap
