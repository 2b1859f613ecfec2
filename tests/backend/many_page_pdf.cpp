/*
 * Writes a small PDF by hand as one string, noting the byte offset of each object as it is added
 * so that the cross-reference table can be built at the end.
 */
#include "many_page_pdf.h"

#include <cstdio>
#include <vector>

namespace hz::test {

std::string manyPagePdf(int pages) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  // Objects are numbered by call order, so the fixed references 1, 2 and 3 hold only while
  // catalog, page tree and font are added first.
  auto add = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Page i is object 4 + 2i and its content 5 + 2i: 4 and 5, then 6 and 7.
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  add("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    std::string text = "BT /F1 11 Tf 20 150 Td (Cardiac output " + std::to_string(i + 1) + " is stroke volume times rate.) Tj ET";
    if (i % 5 == 0) text = "BT /F1 18 Tf 20 200 Td (Chapter " + std::to_string(i / 5 + 1) + ") Tj ET " + text;
    add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t offset : offsets) {
    // Each entry must be exactly 20 bytes, including the space before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

}  // namespace hz::test
