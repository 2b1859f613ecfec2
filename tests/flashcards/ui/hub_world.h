#pragma once

// A signed-in account with a flashcard store and a themed window, for driving the hub, the
// preview and the generation dialog as real widgets.
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "flashcards/core/card_syntax.h"
#include "engine/operation_registry.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "kit/kit_test_host.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace hz::test {

struct HubWorld {
  struct Opened {
    QString name;
    base::Json args;
  };

  HubWorld() {
    fx.signIn();
    flashcards::FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);  // no upload during a test
    o.loadDeckFile = [] {
      return QByteArrayLiteral(R"({"markdownContent":"# 词汇\nheart == 心脏\nlung == 肺\nliver == 肝"})");
    };
    cards = std::make_unique<flashcards::FlashcardService>(fx.prefs(), fx.engine().get<accounts::AccountScopedDb>(),
                                                           &fx.client(), &fx.store(), o);
    flashcards::addCardOperations(operations, [this]() -> flashcards::FlashcardService& { return *cards; });
  }
  ~HubWorld() {
    for (const QPointer<QWidget>& w : pushed) delete w.data();
  }

  flashcards::FlashcardDoc saveDoc(const QString& id, const QString& title, const QString& category, const QString& content) {
    flashcards::FlashcardDoc d;
    d.id = id;
    d.title = title;
    d.category = category;
    d.content = content;
    return awaitTask(cards->saveDocument(d, flashcards::parseDocument(content, category, id, title)));
  }
  base::Json note(const QString& chapter, const QString& title, bool includeDeleted = false) {
    auto r = awaitTask(fx.store().loadContent(flashcards::kMirrorBook, chapter, title, includeDeleted));
    return r ? *r : base::Json(nullptr);
  }

  // Pages are served as plain widgets (or not at all) and recorded with their parameters.
  std::unique_ptr<QWidget> createPage(const QString& name, const base::Json& args) {
    opened.push_back({name, args});
    return servePages ? std::make_unique<QWidget>() : nullptr;
  }
  void push(QWidget* page) { pushed << QPointer<QWidget>(page); }
  void toast(const QString& text) { toasts << text; }

  NotesFixture fx;
  std::unique_ptr<flashcards::FlashcardService> cards;
  // The card area's operations that add cards, against this store.
  engine::OperationRegistry operations;
  kit::test::Host host{false, QSize(1000, 800)};
  bool servePages = true;
  std::vector<Opened> opened;
  QList<QPointer<QWidget>> pushed;
  QStringList toasts;
};

}  // namespace hz::test
