#pragma once

#include <QString>

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::pdf {

// The reader page's name in the window's page table. Its arguments: "documentKey" (names
// the annotation file and the uploaded notes), "title" (the key when absent), "pdfFilePath"
// (the local PDF; absent: annotations only) and "subject" (of a catalog item).
inline const QString kPdfReaderPage = QStringLiteral("pdf_reader");

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::pdf
