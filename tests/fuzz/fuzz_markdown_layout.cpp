// Any text as Markdown with formulas: parsed, laid out at two widths and read back.
#include "richtext/core/markdown_layout.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const hz::richtext::MarkdownStyleSheet sheet =
      hz::richtext::MarkdownStyleSheet::defaults(QFont(QStringLiteral("sans"), 12), Qt::black, false);
  hz::richtext::MarkdownLayout md(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), sheet);
  md.layout(300);
  md.layout(-1);
  (void)md.plainText();
  return 0;
}
