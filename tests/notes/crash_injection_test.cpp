// Crash injection: a child process saving notes (or writing a draft) in a loop is killed
// with SIGKILL at random moments, again and again. Every save that had returned before the
// kill is found afterwards, the note database passes its integrity check, and the draft file
// is always a whole draft, found again by the next start.
#include "notes/core/document_recovery_service.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <sqlite3.h>

using hz::base::Json;

namespace {

QString childPath() { return QStringLiteral(HZ_CRASH_CHILD); }

// Runs the child, lets it work for `workMs` after it is ready, kills it with SIGKILL, and
// answers everything it printed.
QStringList runAndKill(const QStringList& args, int workMs) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(childPath(), args);
  if (!child.waitForStarted(5000)) return {QStringLiteral("not started")};
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (!out.contains("ready\n") && clock.elapsed() < 10000) {
    child.waitForReadyRead(50);
    out += child.readAllStandardOutput();
  }
  clock.restart();
  while (clock.elapsed() < workMs) {
    child.waitForReadyRead(std::max<int>(1, workMs - static_cast<int>(clock.elapsed())));
    out += child.readAllStandardOutput();
  }
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished(5000);
  out += child.readAllStandardOutput();
  return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How long the child's first save takes after it is ready (sanitised or busy machines are
// slower), so that the kills land while saving and not only at start-up.
int firstSaveMs(const QString& dataDir) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(childPath(), {QStringLiteral("save"), dataDir, QStringLiteral("1")});
  if (!child.waitForStarted(5000)) return 0;
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  qint64 readyAt = -1;
  while (!out.contains("saved ") && clock.elapsed() < 20000) {
    child.waitForReadyRead(5);
    out += child.readAllStandardOutput();
    if (readyAt < 0 && out.contains("ready\n")) readyAt = clock.elapsed();
  }
  const int ms = readyAt < 0 ? 0 : static_cast<int>(clock.elapsed() - readyAt);
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished(5000);
  return ms;
}

// The stored version of every note ("v<n>" in vok), and the integrity check's answer.
struct DbState {
  std::map<QString, qint64> versions;
  QString integrity;
  int unreadable = 0;
};

DbState readDatabase(const QString& path) {
  DbState state;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.integrity = QStringLiteral("cannot open");
    sqlite3_close(db);
    return state;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) state.integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "SELECT node, record FROM notes", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const QString node = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const Json record = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), nullptr, false);
    if (!record.is_object() || !record.contains("vok") || !record["vok"].is_string()) {
      ++state.unreadable;
      continue;
    }
    state.versions[node] = QString::fromStdString(record["vok"].get<std::string>()).mid(1).toLongLong();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return state;
}

}  // namespace

TEST(CrashInjection, SavesThatReturnedSurviveKill9) {
  constexpr int kKills = 200;
  QTemporaryDir dir;
  const QString dbPath = dir.filePath(QStringLiteral("db/guest_notes.db"));
  std::mt19937 rng(20240501);
  QTemporaryDir calibration;
  const int calibrated = std::max(60, 3 * firstSaveMs(calibration.path()));
  int window = calibrated;
  std::map<QString, qint64> acknowledged;  // the last save of each note that returned
  qint64 next = 1;
  qint64 totalSaves = 0;
  int lost = 0;
  QElapsedTimer clock;
  clock.start();
  for (int kill = 0; kill < kKills; ++kill) {
    const QStringList lines =
        runAndKill({QStringLiteral("save"), dir.path(), QString::number(next)}, static_cast<int>(rng() % window));
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_EQ(lines.first(), QStringLiteral("ready")) << lines.join('|').toStdString();
    static const QRegularExpression saved(QStringLiteral("^saved (\\d+) (\\S+)$"));
    int savesThisRun = 0;
    for (const QString& line : lines) {
      const auto m = saved.match(line);
      if (!m.hasMatch()) continue;
      const qint64 n = m.captured(1).toLongLong();
      acknowledged[m.captured(2)] = std::max(acknowledged[m.captured(2)], n);
      next = std::max(next, n + 1);
      ++totalSaves;
      ++savesThisRun;
    }
    // A machine that got busier since the calibration saves more slowly: a run that saw no
    // save widens the window, so that the kills keep landing while saving.
    if (savesThisRun == 0) window = std::min(window + window / 4, 4 * calibrated);
    next += 100;  // a save cut short may have committed: its number is not used again
    if (!QFile::exists(dbPath)) {
      ASSERT_TRUE(acknowledged.empty());  // killed before its first save
      continue;
    }
    const DbState state = readDatabase(dbPath);
    ASSERT_EQ(state.integrity, QStringLiteral("ok")) << "after kill " << kill;
    ASSERT_EQ(state.unreadable, 0);
    for (const auto& [node, n] : acknowledged) {
      auto it = state.versions.find(node);
      if (it == state.versions.end() || it->second < n) {
        ++lost;
        ADD_FAILURE() << "kill " << kill << ": " << node.toStdString() << " lost save " << n;
      }
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_GT(totalSaves, kKills);  // the kills landed while saving, not only at start-up
  std::printf("[CrashInjection] %d kills, %lld saves returned, %d lost, %lld ms\n", kKills,
              static_cast<long long>(totalSaves), lost, static_cast<long long>(clock.elapsed()));
}

TEST(CrashInjection, ADraftOpenAtAKill9IsThereAtTheNextStart) {
  QTemporaryDir dir;
  std::mt19937 rng(7);
  qint64 next = 1;
  hz::notes::DocumentRecoveryService nextStart(dir.filePath(QStringLiteral("data")), [] { return QStringLiteral("guest"); },
                                               {});
  const QString session = QStringLiteral("cloud|崩溃测试||草稿");
  for (int kill = 0; kill < 20; ++kill) {
    const QStringList lines = runAndKill({QStringLiteral("draft"), dir.path(), QString::number(next)}, static_cast<int>(rng() % 40));
    qint64 last = -1;
    for (const QString& line : lines)
      if (line.startsWith(QLatin1String("draft "))) last = line.mid(6).toLongLong();
    next = std::max(next, last + 1) + 100;
    const auto snapshot = hz::test::awaitTask(nextStart.checkRecoverySnapshot(session));
    if (last < 0 && !snapshot) continue;  // killed before its first draft
    ASSERT_TRUE(snapshot) << "kill " << kill;
    // The whole draft: the last written or the one being written at the kill.
    const auto m = QRegularExpression(QStringLiteral("草稿第(\\d+)版")).match(snapshot->content);
    ASSERT_TRUE(m.hasMatch()) << snapshot->content.toStdString();
    EXPECT_GE(m.captured(1).toLongLong(), last);
    EXPECT_EQ(snapshot->title, QStringLiteral("草稿"));
  }
}
