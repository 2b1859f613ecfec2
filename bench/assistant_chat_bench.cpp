// A 200-message assistant session, every answer citing 10 sources, shown in the chat panel:
// building the rows (citation links, Markdown) and the first layout and paint of the list,
// as UI-thread time. Goal: under 100 ms.
#include "assistant/page_ui/chat_panel.h"
#include "base/json.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace hz;

namespace {

base::Json session(int messages) {
  base::Json list = base::Json::array();
  for (int i = 0; i < messages; ++i) {
    if (i % 2 == 0) {
      list.push_back({{"role", "user"}, {"content", "第 " + std::to_string(i / 2 + 1) + " 问：心衰的分级与首选治疗？"}});
      continue;
    }
    std::string answer = "## 要点\n\n";
    base::Json sources = base::Json::array();
    for (int s = 0; s < 10; ++s) {
      const int ref = 101 + s;
      answer += "- 第 " + std::to_string(s + 1) + " 条：袢利尿剂**首选**，注意 $K^+$ 监测 [来源" + std::to_string(ref) + "]\n";
      sources.push_back({{"ref", ref},
                         {"source", "我的笔记 - 内科学/心血管/心力衰竭 " + std::to_string(s)},
                         {"source_type", "mindmap"},
                         {"docs", base::Json::array({"心衰的治疗以利尿、扩血管、强心为主。"})}});
    }
    list.push_back({{"role", "assistant"}, {"content", answer}, {"reasoning_content", "先回顾分级。"}, {"sources", sources}});
  }
  return list;
}

}  // namespace

static void BM_ShowTwoHundredMessageSession(benchmark::State& state) {
  QWidget window;
  window.resize(1200, 800);
  auto* panel = new assistant::ChatPanel(&window);
  panel->setGeometry(window.rect());
  window.show();
  QApplication::processEvents();
  const base::Json messages = session(200);
  // Fonts (the emoji font among them) load on first use: not part of the measure.
  panel->setMessages(session(2));
  QApplication::processEvents();
  window.grab();
  panel->setMessages(base::Json::array());
  QApplication::processEvents();
  for (auto _ : state) {
    panel->setMessages(messages);
    // Laid out and drawn as a user would first see it: at the end of the list.
    QApplication::processEvents();
    window.grab();
    state.PauseTiming();
    panel->setMessages(base::Json::array());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowTwoHundredMessageSession)->Unit(benchmark::kMillisecond)->Iterations(10);
