/*
 * Checks the host's side of the window, file-open and link handling by calling its functions
 * directly, with no application library behind them. Method calls are built by hand and their
 * results inspected, while callbacks write into local lists that stand for the application or the
 * stored settings. The file-open and callback tests depend on call order, because each step
 * changes what the next one may answer. The remaining tests cover functions that work from their
 * arguments alone.
 */
#include "host_channels.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace hz::runner;
using hz::channel::MethodCall;

TEST(WindowActions, NoWindowAnswersFalseUnknownMethodNotImplemented) {
  for (const char* m : {"closeCurrentWindow", "minimizeCurrentWindow", "zoomCurrentWindow",
                        "toggleFullScreenCurrentWindow", "somethingElse"}) {
    // Without a window even the unknown name answers false, so the window is checked before the
    // method name.
    const auto r = handleWindowAction(MethodCall{QString::fromLatin1(m), {}}, nullptr);
    EXPECT_TRUE(r.isSuccess()) << m;
    // The default passed in is true, so an absent or non-boolean value would fail here; only a
    // real false passes.
    EXPECT_FALSE(r.value.toBool(true)) << m;
  }
  QWidget w;
  w.show();
  EXPECT_TRUE(handleWindowAction(MethodCall{QStringLiteral("somethingElse"), {}}, &w).isNotImplemented());
  EXPECT_TRUE(w.isVisible());
  const auto close = handleWindowAction(MethodCall{QStringLiteral("closeCurrentWindow"), {}}, &w);
  EXPECT_TRUE(close.value.toBool());
  EXPECT_FALSE(w.isVisible());
}

TEST(FileOpenHost, PendingPathRules) {
  QStringList sent;
  FileOpenHost host([&](const QString& p) { sent << p; });
  // Two files before the application is ready: only the last one remains.
  host.openFile(QStringLiteral("/a.qmind"));
  host.openFile(QStringLiteral("/b.qmind"));
  EXPECT_TRUE(sent.isEmpty());
  // This request returns the waiting path, empties the slot and marks the application ready. From
  // then on files go through the callback.
  const auto first = host.handle(MethodCall{QStringLiteral("getInitialFile"), {}});
  EXPECT_EQ(first.value.toString(), QStringLiteral("/b.qmind"));
  // After readiness a file goes out at once; later requests answer nil.
  host.openFile(QStringLiteral("/c.md"));
  EXPECT_EQ(sent, QStringList{QStringLiteral("/c.md")});
  // "/c.md" already went out through the callback, so it must not be delivered a second time here.
  EXPECT_TRUE(host.handle(MethodCall{QStringLiteral("getInitialFile"), {}}).value.isNull());
  EXPECT_TRUE(host.handle(MethodCall{QStringLiteral("onAppReady"), {}}).value.isNull());
  EXPECT_TRUE(host.handle(MethodCall{QStringLiteral("other"), {}}).isNotImplemented());

  // Readiness was already reached above, so a new host is needed to show that onAppReady alone
  // also hands over the waiting file.
  FileOpenHost viaReady([](const QString&) {});
  viaReady.openFile(QStringLiteral("/x.docx"));
  EXPECT_EQ(viaReady.handle(MethodCall{QStringLiteral("onAppReady"), {}}).value.toString(), QStringLiteral("/x.docx"));

  EXPECT_TRUE(handleFileOpenStub(MethodCall{QStringLiteral("getInitialFile"), {}}).value.isNull());
  EXPECT_TRUE(handleFileOpenStub(MethodCall{QStringLiteral("onAppReady"), {}}).isSuccess());
  EXPECT_TRUE(handleFileOpenStub(MethodCall{QStringLiteral("x"), {}}).isNotImplemented());
}

TEST(ProcessedCallbacks, DeduplicatesSignInCallbacksKeepingTwentyDigests) {
  QStringList stored;
  int writes = 0;
  // The list keeps its state behind these two functions: the first reads the stored digests, the
  // second replaces them. The write count shows when something was recorded.
  ProcessedCallbacks list([&] { return stored; }, [&](const QStringList& s) { stored = s; ++writes; });
  const QString cb = QStringLiteral("qeltauth://login-callback?code=abc123");
  EXPECT_TRUE(list.admit(cb));
  EXPECT_FALSE(list.admit(cb));
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(stored.first().contains(QStringLiteral("abc123")));  // only a digest is kept

  // Ordinary links are handed over every time and never recorded.
  EXPECT_TRUE(list.admit(QStringLiteral("qeltapp://review")));
  EXPECT_TRUE(list.admit(QStringLiteral("qeltapp://review")));
  // A code parameter alone does not make a link a sign-in callback: this one passes twice and the
  // write count stays at 1.
  EXPECT_TRUE(list.admit(QStringLiteral("qeltapp://share?code=1")));
  EXPECT_TRUE(list.admit(QStringLiteral("qeltapp://share?code=1")));
  EXPECT_EQ(writes, 1);

  // With the first callback these make 21 entries, one over the limit of 20, so the earliest is
  // dropped.
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(list.admit(QStringLiteral("qeltauth://cb?code=%1").arg(i)));
  EXPECT_EQ(stored.size(), 20);
  // The oldest (the first callback) was dropped, so it is handed over again.
  EXPECT_TRUE(list.admit(cb));
  // Taking the first callback back in pushes out only the oldest entry, code=1; code=20 is still
  // remembered and refused.
  EXPECT_FALSE(list.admit(QStringLiteral("qeltauth://cb?code=20")));
}

TEST(OpenedItems, FilesFirstThenLinksInOrder) {
  const auto split = splitOpenedItems({QStringLiteral("qeltapp://review"), QStringLiteral("file:///tmp/a.qmind"),
                                       QStringLiteral("notes/b.md"), QStringLiteral("qeltauth://x?code=1"),
                                       QStringLiteral("/abs/c.docx"), QStringLiteral("file://")},
                                      QStringLiteral("/home/u"));
  EXPECT_EQ(split.files, (QStringList{QStringLiteral("/tmp/a.qmind"), QStringLiteral("/home/u/notes/b.md"),
                                      QStringLiteral("/abs/c.docx")}));
  EXPECT_EQ(split.links, (QStringList{QStringLiteral("qeltapp://review"), QStringLiteral("qeltauth://x?code=1")}));
}

TEST(OpenedItems, TheMainWindowsEngineGetsTheClockFlagOnly) {
  EXPECT_EQ(mainWindowArguments({QStringLiteral("a.qmind"), QStringLiteral("--automation-clock=2026-12-21T07:00:00"),
                                 QStringLiteral("--new-read-only-window"), QStringLiteral("qeltapp://review")}),
            QStringList{QStringLiteral("--automation-clock=2026-12-21T07:00:00")});
  // The flag must match up to its equals sign; a longer name with the same beginning is not passed
  // on.
  EXPECT_TRUE(mainWindowArguments({QStringLiteral("--automation-clockwork")}).isEmpty());
}

TEST(FurtherWindowFrame, EightyEightPercentCappedAndCentred) {
  // 0.88 × 1440 = 1267.2 and 0.88 × 875 = 770, both below the caps of 1280 and 840. The centre
  // includes the 25 offset at the top: 25 + 437.5 = 462.5.
  const QRectF a = furtherWindowFrame(QRectF(0, 25, 1440, 875));
  EXPECT_DOUBLE_EQ(a.width(), 1267.2);
  EXPECT_DOUBLE_EQ(a.height(), 770.0);
  EXPECT_DOUBLE_EQ(a.center().x(), 720.0);
  EXPECT_DOUBLE_EQ(a.center().y(), 25 + 875 / 2.0);
  // 88% would be 2252.8 × 1245.2, so both caps apply, and x is (2560 − 1280) / 2 = 640.
  const QRectF b = furtherWindowFrame(QRectF(0, 0, 2560, 1415));
  EXPECT_DOUBLE_EQ(b.width(), 1280.0);
  EXPECT_DOUBLE_EQ(b.height(), 840.0);
  EXPECT_DOUBLE_EQ(b.x(), 640.0);
  // An empty screen area falls back to a size of 1440 × 900, whose 88% is 1267.2 × 792.
  const QRectF none = furtherWindowFrame(QRectF());
  EXPECT_DOUBLE_EQ(none.width(), 1267.2);
  EXPECT_DOUBLE_EQ(none.height(), 792.0);
}
