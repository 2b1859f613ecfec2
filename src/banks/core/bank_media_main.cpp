// hz_bank_media OUT_DIR: writes the sample pictures of the shipped picture banks under
// OUT_DIR/<collection>/, where the stand-in backend serves its official media from.
#include "banks/core/bank_schematics.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hz_bank_media OUT_DIR\n");
    return 2;
  }
  try {
    const int n = hz::banks::writeSampleMedia(args[1]);
    std::printf("wrote %d sample pictures\n", n);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hz_bank_media: %s\n", e.what());
    return 1;
  }
  return 0;
}
