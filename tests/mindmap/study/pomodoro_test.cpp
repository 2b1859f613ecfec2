/*
 * Drives a countdown by calling tick() directly, one call for each second, so the tests never wait
 * on real time. The main table gives each case a closure of actions, runs it on a new Pomodoro
 * that a QSignalSpy already watches, then compares both state flags, the text and the number of
 * finished signals. A second table checks the seconds-to-text function on its own.
 */
#include "mindmap/study/pomodoro.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace hz::mindmap;

namespace {

void ticks(Pomodoro& p, int n) {
  for (int i = 0; i < n; ++i) p.tick();
}

// The countdown driven second by second: what it shows after each sequence of actions.
TEST(Pomodoro, CountdownAtAFixedClock) {
  struct Case {
    const char* name;
    std::function<void(Pomodoro&)> act;
    // Pausing does not clear active: a paused countdown is expected to report true for both flags.
    bool active;
    bool paused;
    const char* shown;
    int finished;
  };
  // A run is 1500 ticks long, plus one that ends it: tick 1500 shows 00:00 while still active, and
  // tick 1501 emits finished. After a resume, 900 + 5 counted ticks leave 595 s, so 09:55; the 60
  // paused ones do not count. A second start leaves 1500 - 61 = 1439 s, so 23:59, and its count of
  // 1 comes from the first run.
  const Case cases[] = {
      {"fresh start", [](Pomodoro& p) { p.start(); }, true, false, "25:00", 0},
      {"one tick", [](Pomodoro& p) { p.start(); p.tick(); }, true, false, "24:59", 0},
      {"ticks before a start count nothing", [](Pomodoro& p) { ticks(p, 5); p.start(); }, true, false, "25:00", 0},
      {"paused at 10:00 for a minute",
       [](Pomodoro& p) { p.start(); ticks(p, 900); p.togglePause(); ticks(p, 60); }, true, true, "10:00", 0},
      {"resumed after the pause counts on",
       [](Pomodoro& p) { p.start(); ticks(p, 900); p.togglePause(); ticks(p, 60); p.togglePause(); ticks(p, 5); },
       true, false, "09:55", 0},
      {"reset while paused runs from 25:00",
       [](Pomodoro& p) { p.start(); ticks(p, 100); p.togglePause(); p.reset(); p.tick(); }, true, false, "24:59", 0},
      {"00:00 shows for one second", [](Pomodoro& p) { p.start(); ticks(p, 1500); }, true, false, "00:00", 0},
      {"the 1501st second ends it", [](Pomodoro& p) { p.start(); ticks(p, 1501); }, false, false, "00:00", 1},
      {"ticks after the end change nothing", [](Pomodoro& p) { p.start(); ticks(p, 1600); }, false, false, "00:00", 1},
      {"stop ends without finishing", [](Pomodoro& p) { p.start(); ticks(p, 30); p.stop(); ticks(p, 1600); },
       false, false, "25:00", 0},
      {"starting again begins afresh", [](Pomodoro& p) { p.start(); ticks(p, 1501); p.start(); ticks(p, 61); },
       true, false, "23:59", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pomodoro p;
    // The spy has to be connected before the actions run, because it records nothing emitted
    // earlier.
    QSignalSpy done(&p, &Pomodoro::finished);
    c.act(p);
    EXPECT_EQ(p.isActive(), c.active);
    EXPECT_EQ(p.isPaused(), c.paused);
    EXPECT_EQ(p.text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(done.count(), c.finished);
  }
}

TEST(Pomodoro, FormatsMinutesAndSeconds) {
  // Minutes are padded to two digits but not capped or turned into hours: 6000 s gives 100:00.
  const std::pair<int, const char*> cases[] = {{1500, "25:00"}, {599, "09:59"}, {61, "01:01"}, {0, "00:00"}, {6000, "100:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatPomodoroTime(seconds), QString::fromUtf8(text));
}

}  // namespace
