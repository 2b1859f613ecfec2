// The parse route's PDF reading on its own: the pages it reads, against the page limit and
// the time budget, counted instead of timed.
#include "backend_document_text.h"
#include "many_page_pdf.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentText, APdfPastThePageLimitIsRefusedBeforeAPageIsRead) {
  const std::string pdf = hz::test::manyPagePdf(60);
  hzb::DocumentLimits limits;
  limits.largestPageCount = 59;
  hzb::DocumentReading reading;
  try {
    hzb::pdfDocumentText(pdf, limits, &reading);
    ADD_FAILURE() << "read a PDF past the limit";
  } catch (const hzb::DocumentTooManyPages& e) {
    EXPECT_EQ(std::string(e.what()), "文档共 60 页，超过可读取的上限 59 页，请拆分后再上传");
  }
  EXPECT_EQ(reading.pagesRead, 0u);
  limits.largestPageCount = 60;
  const std::string text = hzb::pdfDocumentText(pdf, limits, &reading);
  EXPECT_EQ(reading.pagesRead, 60u);
  EXPECT_NE(text.find("--- Page 60 ---\nCardiac output 60 is stroke volume times rate."), std::string::npos);
  EXPECT_NE(text.find("--- Page 6 ---\n# Chapter 2\n"), std::string::npos);
}

// The budget is asked between pages and while a page is read; once it is spent the reading
// ends, whatever page it is on.
TEST(DocumentText, AReadingEndsWhenItsBudgetIsSpent) {
  const std::string pdf = hz::test::manyPagePdf(40);
  for (const int allowed : {0, 1, 7, 25}) {
    SCOPED_TRACE(allowed);
    int asked = 0;
    hzb::DocumentLimits limits;
    limits.expired = [&] { return ++asked > allowed; };
    hzb::DocumentReading reading;
    EXPECT_THROW(hzb::pdfDocumentText(pdf, limits, &reading), hzb::DocumentOverBudget);
    EXPECT_LE(reading.pagesRead, static_cast<size_t>(allowed));
    EXPECT_EQ(asked, allowed + 1);  // not asked again once spent
  }
}

}  // namespace
