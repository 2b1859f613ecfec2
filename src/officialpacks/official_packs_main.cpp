// hz_official_packs OUT_DIR: writes the official plugins' packages (and the sound banks'
// recordings) under OUT_DIR, the official folder the stand-in backend serves them from; the
// stand-in signs their tickets with the release key of its data folder. The study materials'
// PDFs (summary tables, featured and handwritten notes) go there too, drawn again only when
// their texts changed.
#include "materials/samples/study_material_samples.h"
#include "officialpacks/official_packs.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  // The PDFs are drawn with the system's fonts: a GUI application without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: hz_official_packs OUT_DIR\n");
    return 2;
  }
  try {
    const int n = hz::officialpacks::publishAll(args[1]);
    std::printf("wrote %d official packages\n", n);
    const int m = hz::materials::samples::publishStudyMaterials(args[1]);
    std::printf("wrote %d study-material PDFs\n", m);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hz_official_packs: %s\n", e.what());
    return 1;
  }
  return 0;
}
