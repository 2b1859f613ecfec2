#pragma once

// Teaching-sample PDFs made at test time with Qt's PDF writer: a few lines of Chinese text
// on pages of a given size (points).
#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace hz::test {

// Whole-file helpers of the tests (folders made as needed).
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

QByteArray samplePdf(const QString& title, QSizeF pagePoints = QSizeF(595, 842), int pages = 1);

}  // namespace hz::test
