/*
 * Builds a quiz database for tests and the rows to fill it, with defaults that give a question and
 * a set the same book, chapter and node. The database asks for the time through a callback that
 * reads the clock field, so assigning to that field moves time for later calls. Snapshots go in
 * and out as JSON objects.
 */
#pragma once

// A question bank in a temporary folder, on a clock the test sets.
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "quiz/core/quiz_database.h"

#include <QTemporaryDir>

#include <memory>

namespace hz::test {

using Ids = std::vector<QString>;

struct QuizDbFixture {
  QTemporaryDir dir;
  qint64 clock = 1'717'200'000'000;  // ms since the epoch
  accounts::AccountScopedDb scope{nullptr, dir.path()};
  // The order of the members matters: the folder gives the scope its path, and the database needs
  // both scope and clock. The callback captures this, so the fixture must stay where it was built.
  std::unique_ptr<quiz::QuizDatabase> db = std::make_unique<quiz::QuizDatabase>(scope, [this] { return clock; });

  static quiz::QuizQuestion question(const QString& id, const QString& setId = QStringLiteral("s1"),
                                     const QString& book = QStringLiteral("内科"), const QString& node = QStringLiteral("心衰")) {
    return {id,
            book,
            quiz::kDefaultChapter,
            node,
            QStringLiteral("题干 ") + id,
            {{QStringLiteral("A"), QStringLiteral("选项甲 ") + id}, {QStringLiteral("B"), QStringLiteral("Option Beta")}},
            QStringLiteral("A"),
            QString(),
            setId,
            1000};
  }
  static quiz::AiCollection set(const QString& id, const QString& name = QStringLiteral("心衰 (单选题)"),
                                const QString& book = QStringLiteral("内科"), const QString& node = QStringLiteral("心衰")) {
    return {id, quiz::kSetQuiz, name, book, quiz::kDefaultChapter, node, std::nullopt, 2, 1000};
  }
  static quiz::QuizRecord answer(const QString& id, const QString& questionId, bool correct, qint64 at,
                                 bool favorite = false) {
    return {id, questionId, QStringLiteral("A"), correct, favorite, quiz::QuizRecord::kAnswered, at};
  }
  static std::vector<QString> idsOf(const std::vector<quiz::QuizQuestion>& questions) {
    std::vector<QString> ids;
    for (const auto& q : questions) ids.push_back(q.id);
    return ids;
  }
  // The bank's snapshot object, and the merge of one.
  base::Json exported() { return base::parseJson(db->exportBytes()).value_or(base::Json()); }
  // A refused snapshot (no value) also reads as false here, just like one that changed nothing.
  bool merge(const base::Json& snapshot) { return db->mergeSnapshotBytes(base::dumpJson(snapshot)).value_or(false); }
  // One column of one row.
  QVariant column(const char* table, const QString& id, const char* name) {
    // Table and column names cannot be bound as SQL parameters, so they go into the text, while
    // the id is bound.
    quiz::SqlStatement st(db->handle(), QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(name), QLatin1String(table)));
    st.bind(1, id);
    return st.step() ? st.value(0) : QVariant();
  }
};

}  // namespace hz::test
