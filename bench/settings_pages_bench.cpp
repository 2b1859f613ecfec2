// Every settings page of the window (both lists, and the settings index itself), from its
// construction to its first painted frame, in a window composed as the program composes it.
#include "app/composition.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/settings_pages.h"
#include "engine/ui/window_ui.h"
#include "seams/core/shell_pages.h"
#include "support/forward_messenger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Window {
  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> engine;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;

  Window() {
    QTcpServer probe;  // a closed port: no page waits on a backend
    probe.listen(QHostAddress::LocalHost);
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    engine = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                  std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*engine);
    hz::app::composeEngine(*engine, *ui);
  }
};

Window& window() {
  static auto* w = new Window;  // kept to the end: the pages' services live in it
  return *w;
}

QStringList pageIds() {
  QStringList ids{hz::seams::pages::kSettings};
  for (const QString& category : {hz::engine::ui::settings_categories::kGeneral, hz::engine::ui::settings_categories::kAssistant})
    for (const auto& entry : window().ui->settingsPages().inCategory(category)) ids << entry.id;
  return ids;
}

// Goal: every page under 50 ms from its construction to its first frame. Each iteration
// builds and paints every page; the time is the slowest page's, each page's median printed.
void BM_SettingsPageFirstPaint(benchmark::State& state) {
  const QStringList ids = pageIds();
  QImage frame(QSize(480, 900), QImage::Format_ARGB32_Premultiplied);
  std::map<QString, std::vector<double>> times;
  for (auto _ : state) {
    double slowest = 0;
    for (const QString& id : ids) {
      QElapsedTimer t;
      t.start();
      std::unique_ptr<QWidget> page(window().ui->createPage(id));
      if (!page) continue;
      page->resize(frame.size());
      {
        QPainter p(&frame);
        page->render(&p);
      }
      const double ms = t.nsecsElapsed() / 1e6;
      times[id].push_back(ms);
      slowest = std::max(slowest, ms);
      page.reset();
      QCoreApplication::processEvents();
    }
    state.SetIterationTime(slowest / 1000);
  }
  for (auto& [id, v] : times) {
    std::sort(v.begin(), v.end());
    std::printf("  %-24s %7.2f ms\n", qPrintable(id), v[v.size() / 2]);
  }
  state.counters["pages"] = static_cast<double>(times.size());
}
BENCHMARK(BM_SettingsPageFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
