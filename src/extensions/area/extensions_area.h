#pragma once

// The extension centre's services in a window's engine: the install of the official content
// packs, the registry of the account's extensions, and the extension seam over it, the one
// road by which any area installs a pack and has it recorded in that registry.
#include "engine/engine_fwd.h"

#include <QString>


namespace hz::extensions {

// Provides the content-pack installer (unless the window brought its own), the extension
// registry and the extension seam over it. The composition root calls it before the areas
// that install packs.
void registerCore(engine::Engine& engine);

// Where the content hot update keeps its files.
QString hotUpdateFolder(const engine::Engine& engine);
// Whether the window's backend is on this computer (the stand-in), whose packs are signed with
// the development key.
bool backendOnLoopback(engine::Engine& engine);

}  // namespace hz::extensions
