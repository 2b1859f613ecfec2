#pragma once

#include "engine/command_registry.h"

#include <stdexcept>
#include <string>

namespace hz::engine {

// The window's registry that a page was given. A page has no registry of its own (its keys
// and menus would be missing from the window's), so a missing one is refused, naming the page.
inline CommandRegistry& windowRegistry(CommandRegistry* given, const char* page) {
  if (!given) throw std::invalid_argument(std::string(page) + " needs the window's command registry");
  return *given;
}

}  // namespace hz::engine
