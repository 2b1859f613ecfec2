#pragma once

// The part of the watermark that works on the PDF objects through qpdf. Kept free of Qt and
// of C++20 (qpdf's headers of this Debian release do not build as C++20).
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hz::pdf::qpdf_overlay {

struct Job {
  const char* data = nullptr;
  std::size_t size = 0;
  // Document information entries (name without the slash, UTF-8 value), set before drawing.
  std::vector<std::pair<std::string, std::string>> info;
  // Draws one page of marks per size given (width, height in points, as shown) and returns
  // that PDF.
  std::function<std::string(const std::vector<std::pair<double, double>>& sizes)> drawMarks;
  // Steps done of all steps; may throw to stop the run.
  std::function<void(int done, int total)> progress;
};

// Places the marks of each page's size over that page, keeping its own content as it is,
// and returns the written PDF. Throws std::runtime_error when the PDF cannot be read or written.
std::string apply(const Job& job);

}  // namespace hz::pdf::qpdf_overlay
