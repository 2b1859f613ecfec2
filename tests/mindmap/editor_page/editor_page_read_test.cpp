// The editor page reads a picked map on a worker: the window runs on and shows the read's
// progress, and a map above the size limit is refused with a message.
#include "base/lanes.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "mindmap/export/map_file_read.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "support/held_lane.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

using namespace hz::mindmap;

namespace {

struct ReadPage {
  hz::kit::test::Host host{false, QSize(1000, 700)};
  QList<QPair<QString, hz::kit::ToastKind>> toasts;
  hz::base::Lane io{QStringLiteral("io"), 2};  // the window's files lane
  std::unique_ptr<RavelMindMapEditor> page;

  explicit ReadPage(const QString& picked) {
    hz::seams::MindMapEditorParams p;
    p.content = QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏"},"title":"心脏"})");
    p.title = QStringLiteral("心脏");
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts << qMakePair(t, k); };
    s.close = [](QWidget*) {};
    s.pickFile = [picked](QWidget*, const QString&, const QString&) { return picked; };
    s.io = &io;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    (new QVBoxLayout(&host))->addWidget(page.get());
    page->show();
  }
  QString rootText() { return page->document().rootNode.text; }
};

}  // namespace

TEST(EditorPageRead, AMapAboveTheSizeLimitIsRefusedWithAMessage) {
  QTemporaryDir dir;
  const QString huge = dir.filePath(QStringLiteral("huge.qmind"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{");
  }
  ASSERT_TRUE(QFile::resize(huge, kMaxMapFileBytes + 1));  // sparse: nothing is written
  ReadPage p(huge);
  p.page->commandsModule().handleMenuEvent(QStringLiteral("open_file"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p.toasts.isEmpty(); }));
  EXPECT_EQ(p.toasts[0].first, QStringLiteral("打开思维簿失败: ") + mapFileTooLargeText(kMaxMapFileBytes + 1));
  EXPECT_TRUE(p.toasts[0].first.contains(QStringLiteral("可打开的导图最大为 128 MB")));
  EXPECT_EQ(p.toasts[0].second, hz::kit::ToastKind::Error);
  EXPECT_EQ(p.rootText(), QStringLiteral("心脏"));
  EXPECT_FALSE(p.page->files().readProgress()->isVisible());

  // A file whose size is not known beforehand is cut off at the limit too.
  EXPECT_EQ(readMapFile(QStringLiteral("/dev/zero"), 1024).error, mapFileTooLargeText(1025, 1024));
}

// Every byte of a file is read, at and around the sizes where the read changes its piece
// (the size said, the four-megabyte pieces), and one byte over the limit refuses it.
TEST(EditorPageRead, AFileIsReadWholeAtEverySizeUpToTheLimit) {
  QTemporaryDir dir;
  constexpr qint64 kPiece = 4 * 1024 * 1024;
  struct Case {
    qint64 size;
    qint64 limit;
    bool refused;
  };
  const Case cases[] = {{0, 1024, false},          {1, 1024, false},         {1024, 1024, false},
                        {1025, 1024, true},        {kPiece - 1, 64 << 20, false}, {kPiece, 64 << 20, false},
                        {kPiece + 1, 64 << 20, false}, {3 * kPiece + 7, 3 * kPiece + 7, false},
                        {3 * kPiece + 8, 3 * kPiece + 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
    QByteArray bytes(c.size, '\0');
    for (qint64 i = 0; i < c.size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const QString path = dir.filePath(QStringLiteral("map%1.qmind").arg(c.size));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(bytes), c.size);
    }
    QByteArray seen;
    const MapFileRead read = readMapFile(path, c.limit, [&seen](const QByteArray& b) {
      seen = b;
      return QString::fromLatin1(b);
    });
    if (c.refused) {
      EXPECT_EQ(read.error, mapFileTooLargeText(c.size, c.limit));
      continue;
    }
    ASSERT_FALSE(read.error.has_value()) << read.error->toStdString();
    EXPECT_EQ(seen.size(), c.size);
    EXPECT_TRUE(seen == bytes);
  }
}

// The file is a pipe whose writer starts a while after the open: the page must not wait for
// it on the window's thread.
TEST(EditorPageRead, ThePageRunsOnAndShowsProgressWhileAMapIsRead) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath(QStringLiteral("slow.qmind"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QByteArray map = R"({"rootNode":{"id":"r","text":"肺","children":[{"id":"a","text":"肺泡"}]},"title":"肺"})";
  // The writer starts once the window's thread has run on for a few ticks of its own while
  // the read waits (a blocked window never ticks: the writer then gives up waiting after five
  // seconds and the count it saw fails the test).
  std::atomic<int> ticks{0};
  std::atomic<int> ticksAtWrite{-1};
  std::thread writer([&] {
    for (int i = 0; i < 500 && ticks.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ticksAtWrite = ticks.load();
    int fd = -1;
    // Waits for the reader for at most five seconds.
    for (int i = 0; i < 500 && fd < 0; ++i) {
      fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    (void)!::write(fd, map.constData(), static_cast<size_t>(map.size()));
    ::close(fd);
  });
  ReadPage p(pipe);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  p.page->commandsModule().handleMenuEvent(QStringLiteral("open_file"));
  timer.start(10);
  // The command returned while the file is still being read: the progress shows.
  ASSERT_NE(p.page->files().readProgress(), nullptr);
  EXPECT_TRUE(p.page->files().readProgress()->isVisible());
  const bool opened = hz::test::waitUntil([&] { return p.rootText() == QStringLiteral("肺"); }, 10000);
  writer.join();
  EXPECT_TRUE(opened);
  EXPECT_GE(ticksAtWrite.load(), 3);  // the window's thread ran on while the read waited
  EXPECT_FALSE(p.page->files().readProgress()->isVisible());
  EXPECT_EQ(p.page->document().rootNode.children.size(), 1u);
}

// A page closed while its picked map waits on the window's files lane: the read still runs
// once the lane is free, and nothing of it reaches the page that is gone.
TEST(EditorPageRead, APageClosedWhileItsMapIsReadGoesSafely) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("later.qmind"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"rootNode":{"id":"r","text":"肺"},"title":"肺"})");
  }
  ReadPage p(path);
  {
    hz::test::HeldLane held(p.io);
    p.page->commandsModule().handleMenuEvent(QStringLiteral("open_file"));
    ASSERT_NE(p.page->files().readProgress(), nullptr);
    EXPECT_TRUE(p.page->files().readProgress()->isVisible());
    p.page.reset();
  }
  p.io.drain();
  QCoreApplication::processEvents();
  EXPECT_TRUE(p.toasts.isEmpty());
}
