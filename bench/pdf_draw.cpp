// Pages of a PDF drawn at 96 dpi through Qt PDF, as the reader's renderer draws them, each
// written as a PPM file: the application's side of the process-to-process comparison with
// `mutool draw` and `pdftoppm` (pdf_open_bench starts it as they are started).
//
//   hz_pdf_draw FILE.pdf FIRST LAST OUT_PREFIX      (pages counted from 1; writes PREFIX-N.ppm)
#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: hz_pdf_draw FILE.pdf FIRST LAST OUT_PREFIX\n");
    return 2;
  }
  QPdfDocument doc;
  if (doc.load(args[1]) != QPdfDocument::Error::None) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
    return 1;
  }
  const int first = args[2].toInt(), last = std::min(args[3].toInt(), doc.pageCount());
  for (int page = first; page <= last; ++page) {
    const QSize size = (doc.pagePointSize(page - 1) * 96.0 / 72.0).toSize();
    if (!doc.render(page - 1, size).save(args[4] + QLatin1Char('-') + QString::number(page) + QStringLiteral(".ppm"), "PPM"))
      return 1;
  }
  return 0;
}
