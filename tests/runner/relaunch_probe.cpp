// A stand-in for two Runner generations. "old <marker>" starts "new <marker>" the way an
// update does, writes "old-exit" as its very last act and ends; "new <marker>" waits for
// its predecessor and writes what it was given.
#include "relaunch.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

namespace {
void append(const QString& marker, const QByteArray& line) {
  QFile f(marker);
  if (f.open(QIODevice::Append)) f.write(line + '\n');
}
}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.size() >= 3 && args[1] == QLatin1String("old")) {
    QString error;
    if (!hz::runner::startAfterThisProcessEnds(args[0], {QStringLiteral("new"), args[2]}, &error)) {
      append(args[2], "spawn failed: " + error.toLocal8Bit());
      return 1;
    }
    // The new one must still be waiting while this process winds down.
    QThread::msleep(400);
    append(args[2], "old-exit");
    return 0;
  }
  const QStringList kept = hz::runner::waitForPredecessor(args);
  if (kept.size() >= 3 && kept[1] == QLatin1String("new")) {
    append(kept[2], "new-start " + kept.mid(1).join(QLatin1Char(' ')).toLocal8Bit());
    return 0;
  }
  return 2;
}
