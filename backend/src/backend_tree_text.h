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

// The deterministic knowledge tree of a text. Markdown heading lines ("# " to "###### ")
// open topics at their level; a text without them takes numbered headings ("第一章",
// "第一节", "一、", "（一）", "1.1", "1.1.1") in that order of depth. List lines ("- ",
// indented two spaces a level) nest under the item above them, every other non-blank line is
// a topic of its own under the nearest heading. Page markers ("--- Page 3 ---") and lines that
// begin or end most pages are no topics; one short line before the first heading is the
// document's title, and so is a lone topic above all the others.
// `progress` hears the fraction of the text read now and then.
Json textTree(std::string_view text, const std::string& fileName,
              const std::function<void(double)>& progress = {});

// Cuts a text at line ends into pieces of at most `maxChars` characters (a longer line stays
// whole).
std::vector<std::string> cutAtLines(std::string_view text, size_t maxChars);

}  // namespace hzb
