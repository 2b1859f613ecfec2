#pragma once

#include "backend_tokens.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hzb {

// The core topic of a document from its file name: no extension, leading chapter numbering
// or trailing version suffix.
std::string treeRootTitle(const std::string& fileName);

// The deterministic knowledge tree of a text: "# ", "## " and "### " lines open topics at
// their level, every other non-blank line is a topic of its own under the nearest heading.
// `progress` hears the fraction of the text read now and then.
Json textTree(std::string_view text, const std::string& fileName,
              const std::function<void(double)>& progress = {});

// Cuts a text at line ends into pieces of at most `maxChars` characters (a longer line stays
// whole).
std::vector<std::string> cutAtLines(std::string_view text, size_t maxChars);

}  // namespace hzb
