// A PDF's text layer read back page by page: Chinese and Latin lines in reading order, an empty
// page kept as its marker, and files that are no readable PDF refused.
#include "ai/core/pdf_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <stdexcept>

namespace hz::ai {
namespace {

// One page per entry, each line drawn below the one before; an empty entry is a blank page.
void writePdf(const QString& path, const QList<QStringList>& pages) {
  QPdfWriter writer(path);
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 14));
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    for (qsizetype line = 0; line < pages[i].size(); ++line) {
      painter.drawText(QPoint(60, 80 + static_cast<int>(line) * 30), pages[i][line]);
    }
  }
}

TEST(PdfText, PagesComeBackInOrderWithTheirMarkers) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("讲义.pdf"));
  // No character whose glyph the font shares with a radical: the writer names such glyphs by
  // the radical's code point, and the reader returns what the file says.
  writePdf(path, {{QStringLiteral("急性肌梗死的动态演变"), QStringLiteral("Troponin 与溶栓指征")},
                  {},
                  {QStringLiteral("第三部分：肺部听诊")}});
  EXPECT_EQ(pdfPagesText(path), QStringLiteral("--- Page 1 ---\n急性肌梗死的动态演变\nTroponin 与溶栓指征\n\n"
                                               "--- Page 2 ---\n\n\n"
                                               "--- Page 3 ---\n第三部分：肺部听诊\n\n"));
}

TEST(PdfText, UnreadableFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QByteArray bytes;  // null: no file at all
  };
  const Case cases[] = {
      {"missing.pdf", {}},
      {"empty.pdf", ""},
      {"plain.pdf", "this is no PDF, only a text file with the wrong name"},
      {"header-only.pdf", "%PDF-1.4\n%%EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (!c.bytes.isNull()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    try {
      pdfPagesText(path);
      ADD_FAILURE() << "read as a PDF";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("无法读取 PDF: "))) << e.what();
    }
  }
}

}  // namespace
}  // namespace hz::ai
