#pragma once

// A PDF of many small pages made in a test (a few hundred bytes a page): each page one line of
// text in Helvetica, every fifth page a larger heading above it, and a classic
// cross-reference table of two objects a page.
#include <string>

namespace hz::test {

std::string manyPagePdf(int pages);

}  // namespace hz::test
