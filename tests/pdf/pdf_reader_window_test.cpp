// The reader as the window opens it: by its name in the page table with its arguments, on
// the window's command registry, and gone from the navigator by its way back with the
// annotations saved.
#include "base/json.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/fit_text.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_view.h"
#include "pdf/ui/pdf_ui.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

// The flow is create by name, push, wait for loading, run a command, edit, go back, and then look
// at what the store holds. Loading, command registration, page deletion and saving are each
// awaited by polling a condition, so a check placed ahead of its wait could run too early.
TEST(PdfReaderWindow, OpensByNameOnTheWindowsCommandsAndSavesWhenLeft) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
  {
    // The inner scope matters. The painter is declared after the writer, so it is destroyed first
    // and ends painting, then the writer closes the file. Only then is three.pdf complete enough
    // to be opened below. At 72 dots per inch one painter unit is one point, so the text sits 50
    // points in from the left of a 595 by 842 page.
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    for (int i = 0; i < 3; ++i) {
      // A new QPdfWriter already stands on its first page, so newPage is skipped for i = 0. Passes
      // 1 and 2 each add one, which gives the three pages the test waits for.
      if (i) writer.newPage();
      p.drawText(QPointF(50, 50), QStringLiteral("教学样例 %1").arg(i + 1));
    }
  }
  engine::Process::Options o;
  // Preferences and the crash log go into the temporary folder, so a run neither reads nor changes
  // files outside it. The folder object is declared first and so is destroyed last, after the
  // engine and the process that were given paths inside it.
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  // Declared before the engine because the engine's messenger is built on the pair's second end.
  // Locals are destroyed in reverse order, so the pair outlives the messenger.
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  seams::declareUiSeams(e.services());
  test::declareKitUnwired(e.services());
  const QString folder = dir.filePath(QStringLiteral("pdf_scroll_annotations"));
  // The factory holds its own copy of the folder path and takes the executor and preferences from
  // the engine passed to it, so it does not depend on locals of this function.
  e.services().provide<PdfScrollAnnotationStore>(
      [folder](engine::Engine& en) { return std::make_unique<PdfScrollAnnotationStore>(en.executor().pdfTiles(), folder, &en.preferences()); });
  engine::ui::WindowUi ui(e);
  registerUi(e, ui);
  // Declared after the engine and the window UI, so it is destroyed before them. A page still in
  // the navigator at the end of the test, or after a failed assertion, is deleted with its parents
  // while the engine still exists.
  QWidget host;
  auto* nav = new engine::ui::Navigator(&host);
  auto* l = new QVBoxLayout(&host);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  ui.setRootNavigator(nav);
  host.resize(700, 600);
  host.show();

  // release() gives up the returned owner and leaves a raw pointer, which is later handed to the
  // navigator by push. The cast yields null if the name in the page table led to another kind of
  // page, and the assertion stops the test there.
  QWidget* made = ui.createPage(kPdfReaderPage, base::Json{{"documentKey", "fn_three.pdf"}, {"pdfFilePath", base::toStd(pdf)}}).release();
  auto* page = qobject_cast<PdfReaderPage*>(made);
  ASSERT_TRUE(page);
  nav->push(new QLabel(QStringLiteral("专栏")));  // the page it was opened from
  nav->push(page);
  ASSERT_TRUE(test::waitUntil([&] { return page->view().pageCount() == 3; }));
  // Without a title the key stands in; the page's commands are the window's while shown.
  EXPECT_EQ(page->findChild<kit::AdaptiveTitleText*>(QStringLiteral("pdfTitle"))->text(), QStringLiteral("fn_three.pdf"));
  // Not a catalog item: no switch to the single-page editor.
  EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("pdfOpenEditor")), nullptr);
  engine::CommandRegistry& registry = e.get<engine::CommandRegistry>();
  // The command is polled for, since it need not be registered by the time push returns. Running
  // it straight away could fail for timing alone.
  ASSERT_TRUE(test::waitUntil([&] { return registry.find(PdfReaderPage::commandZoomIn()) != nullptr; }));
  EXPECT_TRUE(registry.run(PdfReaderPage::commandZoomIn()));
  EXPECT_DOUBLE_EQ(page->view().zoom(), 1.2);

  PdfReaderDocument& doc = page->document();
  // The order is snapshot, change, commit: the snapshot is taken while the document is still
  // without the mask. The mask gets an id and otherwise keeps its default values, since only the
  // number of masks is checked later.
  doc.recordSnapshot();
  PdfMaskRect mask;
  mask.id = QStringLiteral("m");
  doc.edit().masks.push_back(mask);
  doc.commit();
  // A QPointer turns null when its object is destroyed, so it can be tested after the click. The
  // plain page pointer and the doc reference must not be used once the wait below has ended.
  QPointer<PdfReaderPage> alive(page);
  page->findChild<QToolButton*>(QStringLiteral("pdfBack"))->click();
  ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }));
  EXPECT_EQ(registry.find(PdfReaderPage::commandZoomIn()), nullptr);
  PdfScrollAnnotationStore& store = e.get<PdfScrollAnnotationStore>();
  // Both conditions are needed. The file alone might be seen while a write is still running, and a
  // count of zero alone might be seen before the write has begun.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(store.filePath(QStringLiteral("fn_three.pdf"))) && store.writesInProgress() == 0; }));
  EXPECT_EQ((*store.load(QStringLiteral("fn_three.pdf")).map)["masks"].size(), 1u);
}

TEST(PdfReaderWindow, ACatalogDocumentSwitchesToTheSinglePageEditorAfterSaving) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 1"));
    writer.newPage();
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 2"));
  }
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  seams::declareUiSeams(e.services());
  test::declareKitUnwired(e.services());
  const QString readerFolder = dir.filePath(QStringLiteral("pdf_scroll_annotations"));
  // Two stores are provided because the test passes through both pages: the reader keeps its marks
  // in this one and the editor uses the one below. Each has a folder of its own.
  e.services().provide<PdfScrollAnnotationStore>(
      [readerFolder](engine::Engine& en) { return std::make_unique<PdfScrollAnnotationStore>(en.executor().pdfTiles(), readerFolder, &en.preferences()); });
  const QString editorFolder = dir.filePath(QStringLiteral("valuable_annotations"));
  e.services().provide<PdfPageEditorStore>([editorFolder](engine::Engine& e) { return std::make_unique<PdfPageEditorStore>(e.executor().pdfTiles(), editorFolder, nullptr); });
  engine::ui::WindowUi ui(e);
  registerUi(e, ui);
  QWidget host;
  auto* nav = new engine::ui::Navigator(&host);
  auto* l = new QVBoxLayout(&host);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  ui.setRootNavigator(nav);
  host.resize(800, 600);
  host.show();

  // Unlike the first test, the arguments carry an itemId, and the button for the editor is
  // expected because of it. A title is given too, and the editor must show that same title after
  // the switch.
  auto* page = qobject_cast<PdfReaderPage*>(ui.createPage(
      kPdfReaderPage, base::Json{{"documentKey", "fn_two.pdf"}, {"itemId", "fn_two.pdf"}, {"title", "生理学 总表"},
                                 {"subject", "生理学"}, {"pdfFilePath", base::toStd(pdf)}}).release());
  ASSERT_TRUE(page);
  nav->push(new QLabel(QStringLiteral("精选笔记")));
  nav->push(page);
  ASSERT_TRUE(test::waitUntil([&] { return page->view().pageCount() == 2; }));
  auto* toEditor = page->findChild<QToolButton*>(QStringLiteral("pdfOpenEditor"));
  ASSERT_TRUE(toEditor);
  EXPECT_EQ(toEditor->toolTip(), QStringLiteral("切换至单页切片画布模式"));
  PdfReaderDocument& doc = page->document();
  doc.recordSnapshot();
  PdfMaskRect mask;
  mask.id = QStringLiteral("m");
  doc.edit().masks.push_back(mask);
  doc.commit();
  QPointer<PdfReaderPage> alive(page);
  toEditor->click();
  // The editor of the same item takes the reader's place; the reader's marks were saved.
  PdfPageEditorPage* editor = nullptr;
  // The predicate assigns as it tests. While the reader is still the current widget the cast gives
  // null and polling goes on; once it succeeds, editor already points to the new page.
  ASSERT_TRUE(test::waitUntil([&] { return (editor = qobject_cast<PdfPageEditorPage*>(nav->currentWidget())) != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }));
  // Two entries means the editor replaced the reader: the label and the editor. Had it been pushed
  // on top, the count would be three. The check comes after the wait for the reader's deletion, so
  // a reader on its way out cannot disturb it.
  EXPECT_EQ(nav->count(), 2);
  ASSERT_TRUE(test::waitUntil([&] { return !editor->isLoading() && editor->pageCount() == 2; }));
  EXPECT_EQ(editor->findChild<kit::AdaptiveTitleText*>(QStringLiteral("pdfEditorTitle"))->text(), QStringLiteral("生理学 总表"));
  PdfScrollAnnotationStore& store = e.get<PdfScrollAnnotationStore>();
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(store.filePath(QStringLiteral("fn_two.pdf"))) && store.writesInProgress() == 0; }));
  EXPECT_EQ((*store.load(QStringLiteral("fn_two.pdf")).map)["masks"].size(), 1u);
}

// A local PDF handed to the window (at start or from the desktop) opens in the reader by its
// extension, in any case, titled by its name; its marks are kept under the file's absolute
// path, so two files of the same name in different folders keep their own.
TEST(PdfReaderWindow, ALocalPdfOpensInTheReaderByItsExtension) {
  QTemporaryDir dir;
  // The subfolders must exist before the writers open their files, because QPdfWriter does not
  // create missing directories.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
  // The two paths differ in the folder alone, and the extension is in capitals. This one pair
  // therefore covers both the case of the extension and the separation of files that share a name.
  const QStringList pdfs = {dir.filePath(QStringLiteral("a/第一章.PDF")), dir.filePath(QStringLiteral("b/第一章.PDF"))};
  for (const QString& pdf : pdfs) {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 1"));
    writer.newPage();
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 2"));
  }
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  seams::declareUiSeams(e.services());
  test::declareKitUnwired(e.services());
  const QString folder = dir.filePath(QStringLiteral("pdf_scroll_annotations"));
  e.services().provide<PdfScrollAnnotationStore>(
      [folder](engine::Engine& en) { return std::make_unique<PdfScrollAnnotationStore>(en.executor().pdfTiles(), folder, &en.preferences()); });
  // The other tests create pages by name; this one finds the reader through the document types, so
  // it needs this registry as well.
  e.services().provide<engine::ui::DocumentTypeRegistry>(
      [](engine::Engine&) { return std::make_unique<engine::ui::DocumentTypeRegistry>(); });
  engine::ui::WindowUi ui(e);
  registerUi(e, ui);
  QWidget host;
  auto* nav = new engine::ui::Navigator(&host);
  auto* l = new QVBoxLayout(&host);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  ui.setRootNavigator(nav);
  host.resize(700, 600);
  host.show();
  const auto& types = e.get<engine::ui::DocumentTypeRegistry>();
  // The result is false when no type claims the path, when the type has no open function, or when
  // the awaited task itself reports failure. A true result therefore means the whole way from the
  // path to the opened page worked.
  auto open = [&](const QString& path) {
    const engine::ui::DocumentType* type = types.typeFor(path);
    if (!type || !type->open) return false;
    engine::ui::DocumentOpenRequest request{path, nav, &host};
    return test::awaitTask(type->open(std::move(request)));
  };

  nav->push(new QLabel(QStringLiteral("首页")));  // the page the file was handed to
  // A file that is gone opens nothing.
  EXPECT_FALSE(open(dir.filePath(QStringLiteral("a/缺失.pdf"))));
  // The count is still one, the label alone, so the failed open left no empty or broken page
  // behind.
  EXPECT_EQ(nav->count(), 1);

  PdfScrollAnnotationStore& store = e.get<PdfScrollAnnotationStore>();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(pdfs[i].toStdString());
    ASSERT_TRUE(open(pdfs[i]));
    auto* page = qobject_cast<PdfReaderPage*>(nav->top());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->view().pageCount() == 2; }));
    EXPECT_EQ(page->findChild<kit::AdaptiveTitleText*>(QStringLiteral("pdfTitle"))->text(), QStringLiteral("第一章"));
    // The student's own file, not one of our featured notes.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("pdfSubject"))->text(), QStringLiteral("我的文件"));
    PdfReaderDocument& doc = page->document();
    doc.recordSnapshot();
    // Pass i adds i + 1 masks: the file in folder a gets m0, the file in folder b gets m0 and m1.
    // The differing counts let the final loop tell the files apart; under one shared key, a single
    // stored count could not match both 1 and 2.
    for (int m = 0; m <= i; ++m) {
      PdfMaskRect mask;
      mask.id = QStringLiteral("m%1").arg(m);
      doc.edit().masks.push_back(mask);
    }
    doc.commit();
    QPointer<PdfReaderPage> alive(page);
    page->findChild<QToolButton*>(QStringLiteral("pdfBack"))->click();
    // Waiting for the deletion here means the next pass starts from the label again, and top()
    // cannot return the page of the previous file.
    ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }));
  }
  ASSERT_TRUE(test::waitUntil([&] { return store.writesInProgress() == 0; }));
  for (int i = 0; i < 2; ++i) {
    // The key is rebuilt here from the path, as "file:" followed by the absolute path. The
    // existence check comes before the load, so a wrong key is reported by name instead of as a
    // wrong mask count.
    const QString key = QStringLiteral("file:") + QFileInfo(pdfs[i]).absoluteFilePath();
    ASSERT_TRUE(QFile::exists(store.filePath(key))) << key.toStdString();
    EXPECT_EQ((*store.load(key).map)["masks"].size(), static_cast<size_t>(i + 1));
  }
}

TEST(PdfPageEditorWindow, OpensByNameOnTheWindowsCommandsAndSavesWhenLeft) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  {
    QPdfWriter writer(pdf);
    writer.setResolution(72);
    // A single page, 1000 by 6000 points, stands for a long table, so the page count awaited below
    // is one.
    writer.setPageSize(QPageSize(QSizeF(1000, 6000), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 长卷大表"));
  }
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<test::ForwardMessenger>(pair.second()));
  seams::declareUiSeams(e.services());
  test::declareKitUnwired(e.services());
  const QString folder = dir.filePath(QStringLiteral("valuable_annotations"));
  e.services().provide<PdfPageEditorStore>([folder](engine::Engine& e) { return std::make_unique<PdfPageEditorStore>(e.executor().pdfTiles(), folder, nullptr); });
  engine::ui::WindowUi ui(e);
  registerUi(e, ui);
  QWidget host;
  auto* nav = new engine::ui::Navigator(&host);
  auto* l = new QVBoxLayout(&host);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  ui.setRootNavigator(nav);
  host.resize(800, 600);
  host.show();

  QWidget* made = ui.createPage(kPdfPageEditorPage, base::Json{{"itemId", "zy_zhongyao"}, {"title", "中药学 功效总表"},
                                                                {"subject", "中药学"}, {"pdfFilePath", base::toStd(pdf)}}).release();
  auto* page = qobject_cast<PdfPageEditorPage*>(made);
  ASSERT_TRUE(page);
  nav->push(new QLabel(QStringLiteral("大表矩阵")));
  nav->push(page);
  ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading() && page->pageCount() == 1; }));
  EXPECT_EQ(page->findChild<kit::AdaptiveTitleText*>(QStringLiteral("pdfEditorTitle"))->text(), QStringLiteral("中药学 功效总表"));
  engine::CommandRegistry& registry = e.get<engine::CommandRegistry>();
  ASSERT_TRUE(test::waitUntil([&] { return registry.find(PdfPageEditorPage::commandPen()) != nullptr; }));
  // Running the command must also leave it checked, so the registry reflects the page's state as
  // well as passing the call on.
  EXPECT_TRUE(registry.run(PdfPageEditorPage::commandMask()));
  EXPECT_TRUE(registry.isChecked(PdfPageEditorPage::commandMask()));

  PdfPageEditorDocument& doc = page->document();
  PdfMaskRect mask;
  mask.id = QStringLiteral("m");
  doc.edit().masks.push_back(mask);
  doc.commit();
  QPointer<PdfPageEditorPage> alive(page);
  page->findChild<QToolButton*>(QStringLiteral("pdfEditorBack"))->click();
  ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }));
  EXPECT_EQ(registry.find(PdfPageEditorPage::commandPen()), nullptr);
  PdfPageEditorStore& store = e.get<PdfPageEditorStore>();
  // The load itself is repeated until the mask appears, so the test needs no knowledge of the
  // file's name or of when the write ends.
  ASSERT_TRUE(test::waitUntil([&] { return store.load(QStringLiteral("zy_zhongyao"))["masks"].size() == 1u; }));
  // A one-page file offers no switch to the continuous reader.
  EXPECT_FALSE(registry.find(PdfPageEditorPage::commandSwitchView()));

  // A two-page file: the switch writes the editor's annotations and puts the reader of the
  // same file, under the item's id, in the editor's place.
  const QString two = dir.filePath(QStringLiteral("two.pdf"));
  {
    QPdfWriter writer(two);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    QPainter p(&writer);
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 1"));
    writer.newPage();
    p.drawText(QPointF(50, 50), QStringLiteral("教学样例 2"));
  }
  // Provided at this point because the first half opens no reader. It has to be in place before
  // the switch below, which creates one.
  e.services().provide<PdfScrollAnnotationStore>([folder = dir.filePath(QStringLiteral("pdf_scroll_annotations"))](engine::Engine& en) {
    return std::make_unique<PdfScrollAnnotationStore>(en.executor().pdfTiles(), folder, &en.preferences());
  });
  auto* editor = qobject_cast<PdfPageEditorPage*>(
      ui.createPage(kPdfPageEditorPage, base::Json{{"itemId", "hw_two"}, {"title", "手写笔记"}, {"pdfFilePath", base::toStd(two)}}).release());
  ASSERT_TRUE(editor);
  nav->push(editor);
  ASSERT_TRUE(test::waitUntil([&] { return !editor->isLoading() && editor->pageCount() == 2; }));
  // The same mask value is used again, but this document belongs to item hw_two, so its mask is
  // stored apart from the one saved for zy_zhongyao.
  editor->document().edit().masks.push_back(mask);
  editor->document().commit();
  QPointer<PdfPageEditorPage> editorAlive(editor);
  ASSERT_TRUE(registry.run(PdfPageEditorPage::commandSwitchView()));
  ASSERT_TRUE(test::waitUntil([&] { return editorAlive.isNull(); }));
  auto* reader = qobject_cast<PdfReaderPage*>(nav->top());
  ASSERT_TRUE(reader);
  // The item id has become the reader's document key. The way back relies on the reader still
  // knowing the item.
  EXPECT_EQ(reader->document().documentKey(), QStringLiteral("hw_two"));
  EXPECT_TRUE(test::waitUntil([&] { return store.load(QStringLiteral("hw_two"))["masks"].size() == 1u; }));
  // The reader knows the item and switches back to its editor, with its annotations.
  ASSERT_TRUE(test::waitUntil([&] { return reader->view().pageCount() == 2; }));
  auto* toEditor = reader->findChild<QToolButton*>(QStringLiteral("pdfOpenEditor"));
  ASSERT_TRUE(toEditor);
  toEditor->click();
  PdfPageEditorPage* again = nullptr;
  // The first editor was destroyed during the switch, so this has to be a new page. The path and
  // the mask checked below must have reached it through the reader and the store, not through a
  // page kept alive.
  ASSERT_TRUE(test::waitUntil([&] { return (again = qobject_cast<PdfPageEditorPage*>(nav->top())) != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return !again->isLoading() && again->pageCount() == 2; }));
  EXPECT_EQ(again->pdfFile(), two);
  EXPECT_EQ(again->document().annotations().masks.size(), 1u);
}

}  // namespace
}  // namespace hz::pdf
