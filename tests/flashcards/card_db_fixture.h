#pragma once

// A card database in a temporary folder, on a clock the test sets.
#include "accounts/core/account_scope.h"
#include "flashcards/core/card_database.h"

#include <QTemporaryDir>

#include <memory>

namespace hz::test {

inline base::Timestamp at(int day, int hour, int minute = 0) { return base::Timestamp::fromLocal(2024, 5, day, hour, minute); }

struct CardDbFixture {
  QTemporaryDir dir;
  base::Timestamp clock = at(1, 9);
  accounts::AccountScopedDb scope{nullptr, dir.path()};
  std::unique_ptr<flashcards::CardDatabase> db =
      std::make_unique<flashcards::CardDatabase>(scope, [this] { return clock; });

  // A mind-map card of note (book, node).
  static review::RecallItem mapCard(const QString& id, const QString& book = QStringLiteral("内科"),
                                    const QString& node = QStringLiteral("心衰")) {
    review::RecallItem c;
    c.id = id;
    c.question = QStringLiteral("Q ") + id;
    c.answer = QStringLiteral("A ") + id;
    c.bookTitle = book;
    c.nodeTitle = node;
    c.nextReview = at(1, 9);
    return c;
  }
  // One column of one card row.
  QVariant column(const QString& id, const char* name) {
    flashcards::SqlStatement st(db->handle(), QStringLiteral("SELECT %1 FROM flashcards WHERE id = ?").arg(QLatin1String(name)));
    st.bind(1, id);
    return st.step() ? st.value(0) : QVariant();
  }
  void exec(const QString& sql) { flashcards::execSql(db->handle(), sql.toUtf8()); }
};

}  // namespace hz::test
