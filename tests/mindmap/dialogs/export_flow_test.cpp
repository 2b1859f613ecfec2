/*
 * Exercises the mind-map export end to end, once against a scripted save panel behind method
 * channels and once through dialogs shown in a test window. For the panel, PanelHost answers on
 * one end of a MessengerPair while the export functions call from the other, and the tests compare
 * the arguments sent, the result returned and the bytes on disk. For the dialogs, a coroutine
 * spawned in an AsyncScope writes its result into an optional; the test body meanwhile finds the
 * open dialogs, drives them and waits for that optional to fill. Files go to temporary
 * directories.
 */
#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/host/mind_map_save_panel.h"
#include "mindmap/dialogs/mind_map_export_dialog.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::channel::MessengerPair;
using hz::channel::MethodCall;
using hz::channel::MethodChannel;
using hz::channel::MethodReply;
using hz::channel::MethodResult;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// The one child gives an export a second level to show: "Heart" becomes "# Heart" followed by "##
// 子节点" in Markdown.
RavelNode sampleRoot(const QString& text) {
  RavelNode root(QStringLiteral("[#00001]"), text);
  root.children.emplace_back(QStringLiteral("[#00002]"), QStringLiteral("子节点"));
  return root;
}

// A picture of the map: the flow only needs something to encode.
class PlainDrawing : public MapDrawing {
 public:
  // Keep this equal to the rectangle that paint() fills, so that the white covers the whole
  // picture.
  QSizeF size() const override { return {120, 80}; }
  void paint(QPainter& p, bool, double) const override { p.fillRect(QRectF(0, 0, 120, 80), Qt::white); }
};

std::shared_ptr<const MapDrawing> plainDrawing() { return std::make_shared<PlainDrawing>(); }

// A file that cannot be opened reads as empty, so a missing export fails the content check that
// follows; an empty file looks just the same.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The host's side of the save-panel channels: records each call and answers as told.
struct PanelHost {
  // The handlers sit on first(); the code under test is given second().
  MessengerPair pair;
  // Channel name and arguments in order of arrival. Tests look at the last entry or index from the
  // start, so a new phase clears the list first.
  QList<QPair<QString, QCborMap>> calls;
  // Looked up at the moment of each call, so a test can swap the answer between exports. Left
  // empty, the channel replies notImplemented, as a host without that panel would.
  std::function<MethodResult()> desktop;
  std::function<MethodResult()> mac;

  PanelHost() {
    for (const QString& name : {kDesktopSavePanelChannel, kMacSavePanelChannel}) {
      // The handler holds this, so a PanelHost must not be copied or moved once built. The name is
      // captured by value because the list it comes from is gone after the loop.
      MethodChannel(pair.first(), name).setMethodCallHandler([this, name](const MethodCall& call, MethodReply reply) {
        calls << qMakePair(name, call.arguments.toMap());
        const auto& answer = name == kDesktopSavePanelChannel ? desktop : mac;
        reply(answer ? answer() : MethodResult::notImplemented());
      });
    }
  }
  // The reply for a picked file. Without a file name the key is left out altogether instead of
  // being sent empty.
  static MethodResult chosen(const QString& path, const QString& format, const QString& fileName = {}) {
    QCborMap m{{QStringLiteral("path"), path}, {QStringLiteral("format"), format}};
    if (!fileName.isEmpty()) m.insert(QStringLiteral("fileName"), fileName);
    return MethodResult::success(m);
  }
};

// Exports once per row into the same directory. The argument checks after the loop look at the
// last call, and the .qmind file written along the way is read back at the end.
TEST(HostSavePanelExport, AsksWithTheFiveFormatsAndWritesThePickedOne) {
  QTemporaryDir dir;
  PanelHost host;
  const QString doc = QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"R"}})");
  struct Case {
    // Serves both as the format key in the panel's answer and as the extension of the file.
    const char* format;
    MindMapExportFormat expected;
    const char* startsWith;
  };
  // "md" and "markdown" are the same format, and a key that matches none, here "docx", ends up as
  // PDF while the path stays out.docx. In "\x89PNG" the hex escape stops at P; before a letter
  // from A to F the string would have to be split.
  const Case cases[] = {
      {"markdown", MindMapExportFormat::markdown, "# R\n"},
      {"md", MindMapExportFormat::markdown, "# R\n"},
      {"json", MindMapExportFormat::json, "{\n  \"rootNode\""},
      {"qmind", MindMapExportFormat::qmind, "{\n  \"format\": \"qmind\""},
      {"png", MindMapExportFormat::png, "\x89PNG"},
      {"docx", MindMapExportFormat::pdf, "%PDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const QString path = dir.filePath(QStringLiteral("out.") + QString::fromLatin1(c.format));
    // Refers to this turn's path and c, so it has to be replaced before the next export. That
    // holds because awaitTask finishes each export within its turn.
    host.desktop = [&] { return PanelHost::chosen(path, QString::fromLatin1(c.format), QStringLiteral("out")); };
    const auto result = awaitTask(exportDirectlyViaDesktopSavePanel(host.pair.second(), nullptr, false, doc,
                                                                    QStringLiteral(" a/b:c "), sampleRoot(QStringLiteral("R")),
                                                                    plainDrawing()));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(result->savedViaDialog);
    EXPECT_EQ(result->format, c.expected);
    EXPECT_EQ(result->path, path);
    EXPECT_EQ(result->fileName, QStringLiteral("out"));
    EXPECT_TRUE(readBytes(path).startsWith(QByteArray(c.startsWith))) << readBytes(path).left(20).toStdString();
  }
  // Points into the list of calls, so start no further export while args is in use: a new entry
  // could move the old ones. The title " a/b:c " shows up trimmed and with both separators
  // replaced, as a_b_c.
  const QCborMap& args = host.calls.last().second;
  EXPECT_EQ(args.value(QStringLiteral("dialogTitle")).toString(), QStringLiteral("导出思维导图"));
  EXPECT_EQ(args.value(QStringLiteral("defaultFileName")).toString(), QStringLiteral("a_b_c"));
  EXPECT_EQ(args.value(QStringLiteral("initialFormatKey")).toString(), QStringLiteral("pdf"));
  // The label belongs to the request for a single .qmind file, which the next test checks.
  EXPECT_FALSE(args.contains(QStringLiteral("formatLabel")));
  const QCborArray formats = args.value(QStringLiteral("formats")).toArray();
  // Has to stop the test on a mismatch, since the next line indexes the fourth entry.
  ASSERT_EQ(formats.size(), 5);
  EXPECT_EQ(formats[3].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Markdown 大纲 (*.md)"));
  // The .qmind file takes the safe name as its title.
  const auto qmind = hz::base::parseJson(readBytes(dir.filePath(QStringLiteral("out.qmind"))));
  ASSERT_TRUE(qmind.has_value());
  EXPECT_EQ((*qmind)["meta"]["title"], "a_b_c");
}

TEST(HostSavePanelExport, CancelFallbackChannelAndNoPanel) {
  QTemporaryDir dir;
  PanelHost host;
  const RavelNode root = sampleRoot(QString());
  // Cancelled: nothing written, but the panel was used.
  host.desktop = [] { return MethodResult::success(); };
  auto r = awaitTask(exportDirectlyViaDesktopSavePanel(host.pair.second(), nullptr, false, QStringLiteral("{}"), QString(), root,
                                                     plainDrawing()));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->cancelled);
  EXPECT_FALSE(r->success);
  EXPECT_TRUE(r->savedViaDialog);
  // The title and the root's text are both empty here, which leaves the built-in default name.
  EXPECT_EQ(host.calls.last().second.value(QStringLiteral("defaultFileName")).toString(), QStringLiteral("思维导图"));

  // Without the desktop channel the second one is asked once.
  host.calls.clear();
  host.desktop = nullptr;
  const QString plain = dir.filePath(QStringLiteral("存档"));
  host.mac = [&] { return PanelHost::chosen(plain, QStringLiteral("qmind")); };
  r = awaitTask(saveQmindViaDesktopSavePanel(host.pair.second(), nullptr, QStringLiteral("{}"), QStringLiteral("存档"), root));
  ASSERT_TRUE(r.has_value());
  // The first entry is the desktop call that was turned down, the second the one that got an
  // answer. Indexing below relies on both being there.
  ASSERT_EQ(host.calls.size(), 2);
  EXPECT_EQ(host.calls[1].first, kMacSavePanelChannel);
  EXPECT_EQ(host.calls[1].second.value(QStringLiteral("formatLabel")).toString(), QStringLiteral("文件格式:"));
  EXPECT_EQ(host.calls[1].second.value(QStringLiteral("defaultFileName")).toString(), QStringLiteral("存档.qmind"));
  EXPECT_EQ(host.calls[1].second.value(QStringLiteral("formats")).toArray().size(), 1);
  // A path without the extension gets it.
  EXPECT_EQ(r->path, plain + QStringLiteral(".qmind"));
  EXPECT_EQ(r->fileName, QStringLiteral("存档.qmind"));
  EXPECT_TRUE(QFile::exists(plain + QStringLiteral(".qmind")));

  // No panel at all, or a write that fails: nothing, and the .qmind bytes are kept for the
  // system dialog.
  host.mac = nullptr;
  // The awaited value is itself an optional. Empty means that no panel dealt with the export,
  // whereas the cancel above came back filled, with cancelled set.
  EXPECT_FALSE(awaitTask(exportDirectlyViaDesktopSavePanel(host.pair.second(), nullptr, false, QStringLiteral("{}"), QString(), root,
                                                     plainDrawing())));
  // The folder "missing" is never created, so the panel answers normally and the failure comes
  // from writing the file.
  host.desktop = [&] { return PanelHost::chosen(dir.filePath(QStringLiteral("missing/x.qmind")), QStringLiteral("qmind")); };
  QByteArray kept;
  EXPECT_FALSE(awaitTask(saveQmindViaDesktopSavePanel(host.pair.second(), nullptr, QStringLiteral("{}"), QStringLiteral("t"), root, &kept)));
  EXPECT_TRUE(kept.startsWith("{\n  \"format\": \"qmind\""));
  EXPECT_FALSE(awaitTask(exportDirectlyViaDesktopSavePanel(host.pair.second(), nullptr, false, QStringLiteral("{}"), QString(), root,
                                                     plainDrawing())));
}

// The system save dialog of executeExport, once it shows.
QFileDialog* waitForFileDialog(QWidget* window) {
  QFileDialog* found = nullptr;
  // The outcome of the wait is dropped on purpose of the return value: found stays null if no
  // dialog shows, and callers must check for that. Hidden dialogs are passed over, so one left
  // from an earlier round is not taken for the new one.
  waitUntil([&] {
    for (QFileDialog* d : window->findChildren<QFileDialog*>()) {
      if (d->isVisible()) found = d;
    }
    return found != nullptr;
  });
  return found;
}

class ExportDialogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Declared after dir and so destroyed before it: the window and its dialogs are gone when the
  // directory is removed.
  hz::kit::test::Host host{false, QSize(900, 700)};
  // With nothing selected, value(0) yields an empty string, so the comparison fails instead of
  // reading past the end.
  QString nameIn(QFileDialog* d) { return QFileInfo(d->selectedFiles().value(0)).fileName(); }
};

TEST_F(ExportDialogTest, SystemDialogSuggestsTheSafeNameAndAddsTheExtension) {
  struct Case {
    const char* title;
    MindMapExportFormat format;
    const char* suggested;
    const char* typed;
    const char* written;
  };
  // "Plan.PDF" suggests Plan.pdf, not Plan.PDF.pdf; a blank title takes the default name; the
  // slashes of "../a/b" become underscores, so it cannot name another folder. On the way back
  // "out" gains .pdf, while "x.MD" already counts as Markdown and keeps its capitals.
  const Case cases[] = {
      {"Plan.PDF", MindMapExportFormat::pdf, "Plan.pdf", "out", "out.pdf"},
      {"  ", MindMapExportFormat::markdown, "思维导图.md", "x.MD", "x.MD"},
      {"../a/b", MindMapExportFormat::json, ".._a_b.json", "y.json", "y.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    QPointer<QWidget> context(&host);
    auto task = executeExport(nullptr, QByteArray("bytes"), context, c.format, QString::fromUtf8(c.title));
    std::optional<MindMapExportResult> result;
    // Declared after result so that it goes first: the coroutine writes through a pointer to
    // result, and a failed assertion may leave the turn early.
    hz::base::AsyncScope scope;
    // The task and the pointer are parameters because a coroutine keeps its parameters in its own
    // frame. Captures would live in the lambda object, a temporary that is gone once the coroutine
    // has suspended.
    scope.spawn([](hz::base::Task<MindMapExportResult> t, std::optional<MindMapExportResult>* out) -> hz::base::Task<> {
      *out = co_await std::move(t);
    }(std::move(task), &result));
    QFileDialog* d = waitForFileDialog(&host);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(nameIn(d), QString::fromUtf8(c.suggested));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    // Set before the name is typed, so that the relative name falls in the temporary directory.
    d->setDirectory(dir.path());
    d->selectFile(QString::fromUtf8(c.typed));
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(d)->accept();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->path, dir.filePath(QString::fromUtf8(c.written)));
    EXPECT_EQ(result->fileName, QString::fromUtf8(c.written));
    EXPECT_EQ(readBytes(dir.filePath(QString::fromUtf8(c.written))), QByteArray("bytes"));
  }
}

TEST_F(ExportDialogTest, SavesTheChosenFormatUnderTheTypedNameAndClosesWithTheResult) {
  QTemporaryDir dir2;
  // Two levels: the outer one fills when show() returns, the inner one tells whether the dialog
  // closed with a result.
  std::optional<std::optional<MindMapExportResult>> outcome;
  hz::base::AsyncScope scope;
  scope.spawn([](QPointer<QWidget> ctx, std::optional<std::optional<MindMapExportResult>>* out) -> hz::base::Task<> {
    *out = co_await MindMapDesktopExportDialog::show(ctx, nullptr, QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"Heart"}})"),
                                                     QString(), sampleRoot(QStringLiteral("Heart")));
  }(QPointer<QWidget>(&host), &outcome));
  MindMapDesktopExportDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = host.findChild<MindMapDesktopExportDialog*>()) != nullptr; }));
  ASSERT_TRUE(hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host)));
  // An empty title takes the root's text; PDF is chosen first.
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Heart"));
  EXPECT_EQ(dialog->selectedFormat(), MindMapExportFormat::pdf);
  EXPECT_EQ(dialog->formatButton()->items().size(), 5);
  EXPECT_EQ(dialog->formatButton()->items()[1].label, QStringLiteral("衡知册思维簿 (qmind)"));

  // A cleared name exports as "思维导图".
  dialog->nameField()->setText(QString());
  dialog->selectFormat(MindMapExportFormat::markdown);
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  QFileDialog* d = waitForFileDialog(&host);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(dialog->isExporting());
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  EXPECT_EQ(dialog->statusText(), QStringLiteral("正在打开系统保存窗口..."));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("存储思维导图为 Markdown 笔记"));
  EXPECT_EQ(nameIn(d), QStringLiteral("思维导图.md"));
  // A second press while exporting starts nothing.
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  // No file is selected this time, so the suggested name is the one that gets written.
  d->setDirectory(dir2.path());
  static_cast<QDialog*>(d)->accept();
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->has_value());
  EXPECT_TRUE((*outcome)->success);
  EXPECT_EQ((*outcome)->format, MindMapExportFormat::markdown);
  // The child exists in the node tree but not in the JSON passed to show(), so this also pins down
  // that Markdown is built from the tree.
  EXPECT_EQ(readBytes(dir2.filePath(QStringLiteral("思维导图.md"))), QByteArray("# Heart\n\n## 子节点\n"));
  // A second file dialog opened by the extra press, or a finished one left behind, would be
  // counted here.
  EXPECT_EQ(host.findChildren<QFileDialog*>().size(), 0);
}

TEST_F(ExportDialogTest, CancellingTheSystemDialogClosesWithACancelledResultAndCancelClosesWithNone) {
  for (bool viaSystemDialog : {true, false}) {
    SCOPED_TRACE(viaSystemDialog);
    std::optional<std::optional<MindMapExportResult>> outcome;
    hz::base::AsyncScope scope;
    scope.spawn([](QPointer<QWidget> ctx, std::optional<std::optional<MindMapExportResult>>* out) -> hz::base::Task<> {
      *out = co_await MindMapDesktopExportDialog::show(ctx, nullptr, QStringLiteral("{}"), QStringLiteral("图"),
                                                       sampleRoot(QStringLiteral("R")), plainDrawing());
    }(QPointer<QWidget>(&host), &outcome));
    MindMapDesktopExportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (auto* d : host.findChildren<MindMapDesktopExportDialog*>()) {
        // Skips a dialog that is hidden or already exporting, so each round picks up its own.
        if (!d->isExporting() && d->isVisible()) dialog = d;
      }
      return dialog != nullptr;
    }));
    ASSERT_TRUE(hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host)));
    if (viaSystemDialog) {
      QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
      QFileDialog* d = waitForFileDialog(&host);
      ASSERT_NE(d, nullptr);
      d->reject();
      ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
      ASSERT_TRUE(outcome->has_value());
      EXPECT_TRUE((*outcome)->cancelled);
      EXPECT_FALSE((*outcome)->success);
    } else {
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
      ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
      // The outer optional is filled because show() returned; the inner one is empty because
      // Cancel gives no result, unlike a cancel in the system dialog.
      EXPECT_FALSE(outcome->has_value());
    }
    // Waits until the dialog is destroyed, not just closed, so the next round's search cannot find
    // it.
    ASSERT_TRUE(waitUntil([&] { return host.findChildren<MindMapDesktopExportDialog*>().isEmpty(); }));
  }
}

}  // namespace
