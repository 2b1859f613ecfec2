/*
 * Copies the built sample PNGs to another root, keeping their subfolders.
 */
#include "support/bank_samples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace hz::test {

QString sampleMediaRoot() { return QStringLiteral(HZ_BANK_SAMPLES_DIR "/official"); }

int copySampleMedia(const QString& officialRoot) {
  const QDir from(sampleMediaRoot());
  int n = 0;
  QDirIterator it(from.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    // A picture at a/b.png under the sample root lands at a/b.png under `officialRoot`.
    const QString target = QDir(officialRoot).filePath(from.relativeFilePath(source));
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy never overwrites, so a leftover target would make it fail.
    QFile::remove(target);
    if (QFile::copy(source, target)) ++n;
  }
  return n;
}

}  // namespace hz::test
