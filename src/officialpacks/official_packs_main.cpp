// hz_official_packs OUT_DIR: writes the official plugins' packages (and the sound banks'
// recordings) under OUT_DIR, the official folder the stand-in backend serves them from; the
// stand-in signs their tickets with the release key of its data folder.
#include "officialpacks/official_packs.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hz_official_packs OUT_DIR\n");
    return 2;
  }
  try {
    const int n = hz::officialpacks::publishAll(args[1]);
    std::printf("wrote %d official packages\n", n);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hz_official_packs: %s\n", e.what());
    return 1;
  }
  return 0;
}
