#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace hzb {

// The largest document the parse route reads, as the hosted backend; a package may unpack
// to no more.
inline constexpr std::size_t kLargestDocument = 52428800;

// Thrown when a package unpacks to more than the document limit.
struct DocumentTooLarge : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A PDF of more pages than the limit: what() is the message for the user.
struct DocumentTooManyPages : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A reading that went past its time budget.
struct DocumentOverBudget : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most pages the parse route reads of one PDF (a whole textbook), and the time one
// request may read for before its worker is freed.
inline constexpr std::size_t kLargestPageCount = 10000;
inline constexpr int kDocumentSeconds = 120;

struct DocumentLimits {
  std::size_t largestPageCount = kLargestPageCount;
  // Asked between pages and while a page is read: true ends the reading.
  std::function<bool()> expired;
};
// What a reading did: the pages it read.
struct DocumentReading {
  std::size_t pagesRead = 0;
};

// The text of an Office package (".docx", ".pptx", ".xlsx"), a line per paragraph, shared
// string or table row. Word paragraphs keep the structure they carry: a heading (by its
// style's name or outline level, or its own outline level) becomes a Markdown heading line
// ("# ", "## ", ...; a title paragraph one level above the first heading), a list paragraph
// a "- " line indented two spaces per list level. The parts are inflated with a running
// count: more than `largestUnpacked` bytes in all throws DocumentTooLarge, whatever sizes the
// package declares. Throws std::runtime_error for a package that cannot be read.
std::string officeDocumentText(const std::string& bytes, const std::string& ext, std::size_t largestUnpacked);

// The text of a PDF page by page, each page after a "--- Page <n> ---" line. Lines set in a
// larger font than the body, or short bold lines, become Markdown heading lines, a level per
// heading size from the largest down; a line that begins with a bullet becomes a "- " line,
// indented by how far its bullet is indented; lines repeated at the top or bottom of most
// pages (running heads, page numbers) are left out. Throws std::runtime_error for a file
// that is not a readable PDF, DocumentTooManyPages (before a page is read) for one of more
// pages than the limit, and DocumentOverBudget when the limits' budget ran out. Its time is
// linear in the pages.
std::string pdfDocumentText(const std::string& bytes, const DocumentLimits& limits = {}, DocumentReading* reading = nullptr);

}  // namespace hzb
