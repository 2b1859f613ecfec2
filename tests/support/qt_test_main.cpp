// Every test process runs with a QApplication (a QGuiApplication for core tests, which see
// no Qt Widgets) on the offscreen platform and with HOME and
// the XDG folders inside a temporary folder, so no test touches a real profile.
#include <gtest/gtest.h>

#ifdef HZ_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv) {
  QTemporaryDir home;
  home.setAutoRemove(true);
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", QByteArray(h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", QByteArray(h + "/.config").constData(), 1);
  setenv("XDG_CACHE_HOME", QByteArray(h + "/.cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", h.constData(), 1);
  setenv("XDG_DOCUMENTS_DIR", QByteArray(h + "/Documents").constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A composed window checks the student in 3 s after it starts; its celebration would cover
  // whatever the test looks at. Tests of the celebrations show them themselves.
  setenv("HZ_STUDY_CELEBRATIONS", "off", 0);
  setenv("TZ", getenv("HZ_TEST_TZ") ? getenv("HZ_TEST_TZ") : "Asia/Shanghai", 1);
  tzset();
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
