#pragma once

// A signed-in account with a question bank and a themed window, and the window's quiz
// entries filled with recorders, for driving the hub, the search and the map's quiz history.
#include "accounts/core/account_scope.h"
#include "kit/kit_test_host.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_pages.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace hz::test {

struct QuizHubWorld {
  struct PlayerCall {
    QWidget* from = nullptr;
    quiz::QuizPlayerArgs args;
    QPointer<QWidget> page;
  };
  struct Toast {
    QString text;
    kit::ToastKind kind;
  };

  QuizHubWorld() {
    fx.signIn();
    quiz::QuizService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    o.clock = [this] { return ++clock; };  // every write a millisecond later than the one before
    quiz = std::make_unique<quiz::QuizService>(fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), o);
    pages.openPlayer = [this](QWidget* from, quiz::QuizPlayerArgs args) -> QWidget* {
      auto* page = new QWidget;
      players.push_back({from, std::move(args), page});
      return page;
    };
  }
  ~QuizHubWorld() {
    for (const PlayerCall& c : players) delete c.page.data();
    for (const QPointer<QWidget>& w : pushed) delete w.data();
  }

  // A set of `count` questions "<setId>-<n>", created at `createdAt`.
  std::vector<quiz::QuizQuestion> addSet(const QString& setId, const QString& name, int count, qint64 createdAt = 1000,
                                         const QString& node = QStringLiteral("心衰"),
                                         std::optional<QString> prompt = std::nullopt) {
    quiz::AiCollection set = QuizDbFixture::set(setId, name, QStringLiteral("内科"), node);
    set.count = count;
    set.createdAt = createdAt;
    set.customPrompt = std::move(prompt);
    std::vector<quiz::QuizQuestion> questions;
    for (int i = 0; i < count; ++i) {
      quiz::QuizQuestion q = QuizDbFixture::question(QStringLiteral("%1-%2").arg(setId).arg(i), setId, QStringLiteral("内科"), node);
      q.createdAt = createdAt + i;
      questions.push_back(q);
    }
    quiz->insertQuestions(questions, set);
    return questions;
  }
  static std::vector<QString> idsOf(const std::vector<quiz::QuizQuestion>& questions) {
    return QuizDbFixture::idsOf(questions);
  }

  // Pages are served as plain widgets (or not at all) and recorded by name.
  std::unique_ptr<QWidget> createPage(const QString& name) {
    created << name;
    return servePages ? std::make_unique<QWidget>() : nullptr;
  }
  void push(QWidget* page) { pushed << QPointer<QWidget>(page); }
  void toast(const QString& text, kit::ToastKind kind) { toasts.push_back({text, kind}); }
  QStringList toastTexts() const {
    QStringList out;
    for (const Toast& t : toasts) out << t.text;
    return out;
  }

  NotesFixture fx;
  qint64 clock = 1'717'200'000'000;  // ms since the epoch
  std::unique_ptr<quiz::QuizService> quiz;
  quiz::QuizPages pages;
  kit::test::Host host{false, QSize(1000, 800)};
  bool servePages = true;
  QStringList created;
  QList<QPointer<QWidget>> pushed;
  std::vector<PlayerCall> players;
  std::vector<Toast> toasts;
};

}  // namespace hz::test
