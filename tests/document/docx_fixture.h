#pragma once

// Word packages made by a test, a benchmark or a fuzzer: named entries deflated as Word
// deflates them.
#include <QByteArray>
#include <QImage>

#include "support/zip_entries.h"

#include <utility>
#include <vector>

namespace hz::test {

using DocxEntries = ZipEntries;

// A .docx whose body shows the picture `picture` (the bytes of word/media/image1.png)
// `times` times, one paragraph each.
QByteArray docxShowingPicture(const QByteArray& picture, int times);

// A picture of one colour, as PNG: a large one still takes only a few kB.
QByteArray plainPng(int width, int height, Qt::GlobalColor color = Qt::darkCyan);

}  // namespace hz::test
