// hz_bank_media OUT_DIR: writes the pictures of the shipped picture banks under
// OUT_DIR/<collection>/, where the stand-in backend serves its official media from.
// hz_bank_media --catalogs DATA_DIR [OUT_DIR]: writes the banks' data files and the table of
// their pictures' sizes into DATA_DIR (and the pictures under OUT_DIR): the build's step.
#include "banks/samples/sample_catalogs.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool catalogs = args.size() >= 3 && args[1] == QLatin1String("--catalogs");
  if (!(args.size() == 2 && !catalogs) && !(catalogs && args.size() <= 4)) {
    std::fprintf(stderr, "usage: hz_bank_media OUT_DIR | hz_bank_media --catalogs DATA_DIR [OUT_DIR]\n");
    return 2;
  }
  try {
    if (catalogs) {
      hz::banks::samples::writeCatalogs(args[2], args.size() == 4 ? args[3] : QString());
      std::printf("wrote the banks' catalogs\n");
    } else {
      const int n = hz::banks::samples::writeSampleMedia(args[1]);
      std::printf("wrote %d sample pictures\n", n);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hz_bank_media: %s\n", e.what());
    return 1;
  }
  return 0;
}
