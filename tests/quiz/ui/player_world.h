/*
 * Puts a question player into working surroundings and lets a test act on it and look into it from
 * outside. The page is built over the bank, the note store and a set of callbacks that record into
 * plain members: toasts, closes, answers and the second timer. No real second timer runs: a test
 * calls tick itself, and the bank and the page read the same clock member. The helpers find
 * widgets by object name, click them and read back what is visible or stored. The page has to go
 * before the members its callbacks write to.
 */
#pragma once

// A signed-in account with a real question bank and note store, and a themed window that
// holds one question player at a time, on a clock and a second timer the test drives.
#include "accounts/core/account_scope.h"
#include "engine/command_registry.h"
#include "base/json.h"
#include "kit/kit_test_host.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_player_page.h"
#include "support/await_task.h"
#include "support/widget_input.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace hz::test {

struct PlayerWorld {
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  struct Answered {
    int index;
    bool correct;
  };

  PlayerWorld() {
    fx.signIn();
    quiz::QuizService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    o.clock = [this] { return clock; };
    quizzes = std::make_unique<quiz::QuizService>(fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), o);
    new QVBoxLayout(&host);
  }
  // The page is also a child of host, but leaving it to host would be too late: tick, toasts and
  // answered are declared after host, so they are destroyed before it while the page's callbacks
  // still point at them.
  ~PlayerWorld() { delete page.data(); }

  // The fixture's question with an option C added and A as the key unless told otherwise. The
  // explanation names the id, as in "解析 q1".
  static quiz::QuizQuestion question(const QString& id, const QString& key = QStringLiteral("A")) {
    quiz::QuizQuestion q = QuizDbFixture::question(id);
    q.options.push_back({QStringLiteral("C"), QStringLiteral("丙")});
    q.correctAnswer = key;
    q.aiExplanation = QStringLiteral("解析 ") + id;
    return q;
  }
  // Ids count from 1: questions(2) gives q1 and q2, both with the key A, and 0 gives an empty
  // list.
  static std::vector<quiz::QuizQuestion> questions(int n) {
    std::vector<quiz::QuizQuestion> list;
    for (int i = 1; i <= n; ++i) list.push_back(question(QStringLiteral("q%1").arg(i)));
    return list;
  }

  // Deletes the page opened before, if there is one, so pointers to its widgets end here. A
  // caller's own onAnswered is kept, and answered then stays empty.
  quiz::QuizPlayerPage* open(quiz::QuizPlayerArgs args) {
    delete page.data();
    if (!args.onAnswered) args.onAnswered = [this](int i, bool c) { answered.push_back({i, c}); };
    quiz::QuizPlayerPage::Deps d;
    d.commands = &windowCommands;
    d.quizzes = quizzes.get();
    d.notes = &fx.store();
    d.toast = [this](const QString& text, kit::ToastKind) { toasts << text; };
    d.now = [this] { return clock; };
    // The page's callback is parked in tick for the test to call, and the returned function is the
    // page's way to stop it. That function clears whatever tick holds, so one timer can be
    // followed at a time.
    d.everySecond = [this](QObject*, std::function<void()> t) -> std::function<void()> {
      tick = std::move(t);
      ++timersStarted;
      return [this] { tick = nullptr; };
    };
    d.close = [this](QWidget*) { ++closes; };
    page = new quiz::QuizPlayerPage(std::move(args), std::move(d), &host);
    host.layout()->addWidget(page);
    page->show();
    page->setFocus();
    return page;
  }

  // What the page shows.
  QString text(const QString& name) const {
    // A missing label, a hidden one and an empty one all come back as an empty string. isVisibleTo
    // judges visibility within the page, whether or not the window itself is on screen.
    auto* l = page->findChild<QLabel*>(name);
    return l && l->isVisibleTo(page) ? l->text() : QString();
  }
  QWidget* widget(const QString& name) const { return page->findChild<QWidget*>(name); }
  QWidget* option(const QString& questionId, const QString& label) const {
    return widget(QStringLiteral("quiz_option_%1_%2").arg(questionId, label));
  }
  void clickOption(const QString& questionId, const QString& label) { click(option(questionId, label)); }
  void clickNamed(const QString& name) {
    // ASSERT_NE returns from this helper only; after a failure the calling test runs on without
    // the click.
    QWidget* w = widget(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    click(w);
  }
  bool shown(const QString& name) const {
    QWidget* w = widget(name);
    return w && w->isVisibleTo(page);
  }
  std::optional<quiz::QuizRecord> record(const QString& questionId) { return quizzes->db().getUserRecord(questionId); }
  // Waits until every dialog and sheet over the window has closed.
  bool routesGone() {
    return waitUntil([this] {
      return kit::GlassRoute::routesOf(&host).isEmpty() && host.findChildren<kit::AppGlassDialogAction*>().isEmpty();
    });
  }
  // Every later write of the bank fails (reads still work).
  void setWritable(bool writable) {
    sqlite3_exec(quizzes->db().handle(), writable ? "PRAGMA query_only = 0" : "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(page.data(), static_cast<Qt::Key>(k), m); }

  NotesFixture fx;
  qint64 clock = 1'717'200'000'000;
  std::unique_ptr<quiz::QuizService> quizzes;
  kit::test::Host host{false, QSize(900, 800)};
  QPointer<quiz::QuizPlayerPage> page;
  // Empty while no timer runs, so a test can check that the page stopped its clock.
  std::function<void()> tick;
  int timersStarted = 0;
  int closes = 0;
  QStringList toasts;
  std::vector<Answered> answered;
};

}  // namespace hz::test
