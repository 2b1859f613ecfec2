// Screenshots of the mind-map file dialogs, light and dark, the host's save panel, and the
// PNG and PDF pictures of a sample map (a tool for looking at them, not part of the
// product): mindmap_dialog_shots <out dir>
#include "kit/kit_test_host.h"
#include "mindmap/export/map_picture.h"
#include "mindmap/export/mind_map_file.h"
#include "mindmap/dialogs/guest_prompt.h"
#include "mindmap/canvas/map_export_drawing.h"
#include "mindmap/dialogs/mind_map_export_dialog.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "save_panel.h"

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace hz;
using namespace hz::mindmap;

namespace {

// Builds 13 nodes: the root, three branches and three leaves under each. Ids run depth first and
// are padded to five digits, so the first branch is [#00002], its leaves are [#00003] to [#00005],
// and the second branch is [#00006].
RavelNode sampleMap() {
  RavelNode root(QStringLiteral("[#00001]"), QStringLiteral("心血管系统"));
  const char* branches[] = {"心脏解剖", "心动周期", "心力衰竭"};
  int id = 2;
  for (const char* b : branches) {
    RavelNode child(QStringLiteral("[#%1]").arg(id++, 5, 10, QLatin1Char('0')), QString::fromUtf8(b));
    for (const char* leaf : {"定义", "机制", "临床表现"}) {
      child.children.emplace_back(QStringLiteral("[#%1]").arg(id++, 5, 10, QLatin1Char('0')), QString::fromUtf8(leaf));
    }
    // Moved in after its leaves are added; child must not be used past this line.
    root.children.push_back(std::move(child));
  }
  return root;
}

void grabAfter(QWidget& w, const QString& path) {
  // qWait keeps the event loop running, so a dialog spawned just before gets to appear and settle.
  // The folder in path must already exist, as save() creates none.
  QTest::qWait(450);
  w.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before QApplication is built, so that paths looked up from the home directory fall in the
  // temporary one.
  qputenv("HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  NewDocumentServices services;
  // Answers at once with two folders, so the cloud page has a list to show without a backend.
  services.loadFolders = []() -> base::Task<std::optional<base::Json>> {
    co_return base::Json::parse(R"([{"name":"心内科"},{"name":"外科"}])");
  };
  // Refers to home, so no copy of services may be called after main's temporary directory is gone.
  services.prepareLocalDirectory = [&home]() { return home.filePath(QStringLiteral("Documents/solvane/users/guest")); };

  // Each theme gets its own window and scope. Within a turn the dialogs are shown one at a time:
  // each is closed and given 400 ms to go, so that topRoute() finds the next one and no picture
  // shows two.
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    kit::test::Host host(dark, QSize(960, 720));
    base::AsyncScope scope;
    // The window is passed as a parameter, not captured, because the lambda object does not
    // outlive this statement while the coroutine does.
    scope.spawn([](QPointer<QWidget> h) -> base::Task<> {
      co_await MindMapDesktopExportDialog::show(h, nullptr, QStringLiteral("{}"), QStringLiteral("心血管系统"), sampleMap());
    }(&host));
    grabAfter(host, out + QStringLiteral("/export_dialog_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);

    scope.spawn([](QPointer<QWidget> h) -> base::Task<> { co_await CreateMindMapDialog::show(h); }(&host));
    grabAfter(host, out + QStringLiteral("/create_choice_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);

    scope.spawn([](QPointer<QWidget> h, NewDocumentServices s) -> base::Task<> {
      co_await CreateMindMapDialog::showNewConfig(h, QString(), s);
    }(&host, services));
    grabAfter(host, out + QStringLiteral("/new_map_cloud_%1.png").arg(theme));
    // Switches the dialog that is already open, so the second picture differs from the first in
    // the storage choice alone.
    if (auto* d = host.findChild<NewMindMapConfigDialog*>()) d->page()->setLocal(true);
    grabAfter(host, out + QStringLiteral("/new_map_local_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);

    scope.spawn([](QPointer<QWidget> h, NewDocumentServices s) -> base::Task<> {
      co_await NewDocumentWizardDialog::show(h, s);
    }(&host, services));
    grabAfter(host, out + QStringLiteral("/wizard_choose_%1.png").arg(theme));
    if (auto* d = host.findChild<NewDocumentWizardDialog*>()) {
      // Jumps straight to the settings step without going through the choice page, then switches
      // it to local saving for the picture.
      d->goTo(NewDocumentWizardDialog::Step::textDocSettings);
      d->wordPage()->setLocal(true);
    }
    grabAfter(host, out + QStringLiteral("/wizard_word_local_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);

    scope.spawn([](QPointer<QWidget> h) -> base::Task<> { co_await showGuestMindMapPrompt(h); }(&host));
    grabAfter(host, out + QStringLiteral("/guest_prompt_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);

    scope.spawn([](QPointer<QWidget> h) -> base::Task<> { co_await ImportDocumentChoiceDialog::show(h); }(&host));
    grabAfter(host, out + QStringLiteral("/import_choice_%1.png").arg(theme));
    kit::GlassRoute::topRoute(&host)->close();
    QTest::qWait(400);
  }

  // The host's save panel with the five export formats.
  {
    QWidget window;
    window.resize(900, 600);
    window.show();
    QCborArray formats;
    // Takes the formats from the same list that the export uses, so the picture follows any change
    // to it.
    for (const PanelFormatEntry& f : exportPanelFormats()) {
      formats.append(QCborMap{{QStringLiteral("key"), f.key}, {QStringLiteral("label"), f.label},
                              {QStringLiteral("extension"), f.extension}});
    }
    // Goes through the argument reader with a map like the one sent over the channel, so the panel
    // is set up from a parsed request.
    const auto request = runner::readSavePanelArguments(QCborMap{{QStringLiteral("formats"), formats},
                                                                 {QStringLiteral("initialFormatKey"), QStringLiteral("pdf")},
                                                                 {QStringLiteral("defaultFileName"), QStringLiteral("心血管系统")}});
    // The answer is ignored, since the panel is opened just to be looked at.
    auto* panel = new runner::SavePanel(request, &window, [](const channel::MethodResult&) {});
    panel->dialog()->setDirectory(home.path());
    panel->open();
    panel->chooseFormat(2);
    QTest::qWait(500);
    panel->dialog()->grab().save(out + QStringLiteral("/save_panel.png"));
    // Closes the panel while its window still exists; the window goes at the end of this block.
    panel->dialog()->reject();
  }

  // The exported pictures.
  MindMapDocument map;
  map.rootNode = sampleMap();
  // Built after the map is filled, and used for both the PNG and the PDF so that they show the
  // same thing.
  const CanvasMapDrawing drawing(map, CanvasServices{}, 0xFF2196F3);
  QFile png(out + QStringLiteral("/sample_map.png"));
  if (png.open(QIODevice::WriteOnly)) png.write(generatePngBytes(false, drawing));
  QFile pdf(out + QStringLiteral("/sample_map.pdf"));
  if (pdf.open(QIODevice::WriteOnly)) pdf.write(generatePdfBytes(drawing, map.rootNode.text));
  // Closed by hand so that buffered bytes are on disk before the reader opens the file by name.
  // The PNG is not read again and can wait for its destructor.
  pdf.close();
  // The PDF's page as the PDF reader draws it.
  QPdfDocument reader;
  reader.load(pdf.fileName());
  // A file that did not load has no pages, and then the page picture is skipped.
  if (reader.pageCount() > 0) {
    const QSizeF points = reader.pagePointSize(0);
    // Page sizes are in points, 72 to the inch, so doubling them renders at 144 dots per inch: a
    // page of 595 by 842 points becomes 1190 by 1684 pixels.
    reader.render(0, points.toSize() * 2).save(out + QStringLiteral("/sample_map_pdf_page.png"));
  }
  return 0;
}
