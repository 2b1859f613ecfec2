/*
 * Rewrites a PDF in memory with the document information set and a form of marks placed on each
 * page. apply first groups the pages by shown size, asks the job for one marks page per group, and
 * copies each as a form into the target document. Each page then gets its own content wrapped and
 * the form placed after it, and the writer produces the result. Progress counts two steps per
 * page, the first half for placing and the second for writing, and an exception from a callback
 * ends the run.
 */
#include "pdf/export/qpdf_overlay.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace hz::pdf::qpdf_overlay {

namespace {

// The page as shown: its crop box, turned by its rotation.
std::pair<double, double> shownSize(QPDFPageObjectHelper& page) {
  // getCropBox falls back to the media box when the page has no crop box of its own.
  const QPDFObjectHandle::Rectangle box = page.getCropBox().getArrayAsRectangle();
  double w = std::abs(box.urx - box.llx), h = std::abs(box.ury - box.lly);
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  // Brings the angle into 0 to 359, negative values included: -90 gives -90 + 360 = 270. A 612 ×
  // 792 page turned that way is therefore shown as 792 × 612.
  const int angle = rotate.isInteger() ? ((rotate.getIntValueAsInt() % 360) + 360) % 360 : 0;
  if (angle == 90 || angle == 270) std::swap(w, h);
  return {w, h};
}

std::pair<long long, long long> sizeKey(std::pair<double, double> s) {
  return {std::llround(s.first * 100), std::llround(s.second * 100)};
}

class WriteProgress : public QPDFWriter::ProgressReporter {
 public:
  WriteProgress(const Job& job, int pages) : job_(job), pages_(pages) {}
  void reportProgress(int percent) override {
    // Covers the second half of the steps. With 10 pages, 50 percent is 10 + 5 = 15 of 20;
    // multiplying before dividing keeps the whole-number result from dropping to zero.
    if (job_.progress) job_.progress(pages_ + pages_ * percent / 100, pages_ * 2);
  }

 private:
  const Job& job_;
  int pages_;
};

}  // namespace

std::string apply(const Job& job) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so job.data must stay valid until the writer
    // has finished.
    pdf.processMemoryFile("export.pdf", job.data, job.size);
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      // The trailer must refer to the information dictionary indirectly, hence the indirect
      // object. An existing dictionary is kept, and only the keys named by the job are replaced.
      info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    for (const auto& [key, value] : job.info) info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty()) throw std::runtime_error("PDF 没有页面");
    // The marks of each page size are drawn once and placed on every page of that size.
    std::map<std::pair<long long, long long>, std::size_t> sizeIndex;
    std::vector<std::pair<double, double>> sizes;
    std::vector<std::size_t> pageSize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const auto s = shownSize(pages[i]);
      // try_emplace adds an index only for a new size. Pages of A4, A4 and A5 give two sizes and
      // pageSize 0, 0, 1.
      auto [it, added] = sizeIndex.try_emplace(sizeKey(s), sizes.size());
      if (added) sizes.push_back(s);
      pageSize[i] = it->second;
    }
    const std::string markBytes = job.drawMarks(sizes);
    // markBytes and marks must outlive the write below, since the copied streams may still read
    // their data from them.
    QPDF marks;
    marks.setSuppressWarnings(true);
    marks.processMemoryFile("marks.pdf", markBytes.data(), markBytes.size());
    std::vector<QPDFPageObjectHelper> markPages = QPDFPageDocumentHelper(marks).getAllPages();
    if (markPages.size() != sizes.size()) throw std::runtime_error("水印页绘制失败");
    std::vector<QPDFObjectHandle> forms(sizes.size());

    const int total = static_cast<int>(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      QPDFObjectHandle& form = forms[pageSize[i]];
      // Copied on the first page of each size and then shared, so the marks are stored once per
      // size however many pages use them.
      if (!form.isInitialized()) form = pdf.copyForeignObject(markPages[pageSize[i]].getFormXObjectForPage());
      QPDFPageObjectHelper& page = pages[i];
      // With true, resources that are inherited or shared are copied to this page first, so adding
      // a name does not change other pages.
      QPDFObjectHandle resources = page.getAttribute("/Resources", true);
      if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
      }
      QPDFObjectHandle xobjects = resources.getKey("/XObject");
      if (!xobjects.isDictionary()) xobjects = QPDFObjectHandle::newDictionary();
      else if (xobjects.isIndirect()) xobjects = xobjects.shallowCopy();  // may be shared with other pages
      resources.replaceKey("/XObject", xobjects);
      int suffix = 0;
      // Picks a name not yet in use: a page that already holds /HzMarks0 gets /HzMarks1.
      const std::string name = resources.getUniqueResourceName("/HzMarks", suffix);
      xobjects.replaceKey(name, form);
      const std::string place = page.placeFormXObject(form, name, page.getCropBox().getArrayAsRectangle());
      // The page's own content keeps whatever state it leaves behind inside q ... Q.
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
      // The leading newline keeps Q apart from the last token of the page's content. The marks
      // follow Q, so a scale or colour left behind by the page does not affect them.
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + place), false);
      if (job.progress) job.progress(static_cast<int>(i) + 1, total * 2);
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDecodeLevel(qpdf_dl_none);  // the pages' own streams are copied as they are
    writer.registerProgressReporter(std::make_shared<WriteProgress>(job, total));
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
  } catch (const QPDFExc& e) {
    // Uses the message detail alone, which leaves out the made-up name given to processMemoryFile.
    // Exceptions of other types pass through as they are.
    throw std::runtime_error(std::string("PDF 无法读取: ") + e.getMessageDetail());
  }
}

}  // namespace hz::pdf::qpdf_overlay
