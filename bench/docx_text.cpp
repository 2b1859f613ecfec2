// A .docx read as the Word reader reads it and its text written to standard output, one line
// a block (a table's cells split by tabs): the application's side of the process-to-process
// comparison with `pandoc -t plain` (docx_editor_bench starts it as it starts the peers).
//
//   hz_docx_text FILE.docx
#include "document/core/docx_document.h"
#include "document/core/docx_reader.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hz_docx_text FILE.docx\n");
    return 2;
  }
  try {
    const hz::document::DocxDocument doc = hz::document::DocxParserService::parseDocxFile(args[1]);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
    QByteArray text;
    for (const hz::document::DocxBlock& b : doc.blocks) {
      if (b.tableData) {
        for (const QStringList& row : *b.tableData) text += row.join(QLatin1Char('\t')).toUtf8() + '\n';
      } else {
        text += b.text.toUtf8() + '\n';
      }
    }
    return out.write(text) == text.size() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(args[1]), e.what());
    return 1;
  }
}
