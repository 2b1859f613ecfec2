// Any bytes as a Word file, and as the picture part of one shown three times: read, and its
// pictures decoded once each within a small budget of pixels; never a crash, never past it.
#include "document/core/docx_pictures.h"
#include "document/core/docx_reader.h"
#include "document/docx_fixture.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A package whose body shows word/media/image1.png, holding `picture`, three times.
QByteArray packageShowing(const QByteArray& picture) { return hz::test::docxShowingPicture(picture, 3); }

void readAndShow(const QByteArray& file) {
  constexpr qint64 kBudget = 2'000'000;
  const hz::document::DocxDocument doc = hz::document::DocxParserService::parseDocxBytes(file, QStringLiteral("f"));
  const hz::document::DocxPictureSet set(doc.blocks, 690, 2.0, kBudget);
  if (set.decodedPixels() > kBudget) std::abort();
  for (size_t i = 0; i < doc.blocks.size(); ++i)
    if (set.pictureOf(i) >= static_cast<int>(set.pictures().size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (bytes.startsWith("PK")) readAndShow(bytes);
  else readAndShow(packageShowing(bytes));
  return 0;
}
