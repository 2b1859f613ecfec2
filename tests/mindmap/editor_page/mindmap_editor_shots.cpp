// Screenshots of the editor page driven with keys (a tool for looking at it, not part of the
// product), and the PNG export of the map it made: mindmap_editor_shots <out dir>
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/host/mind_map_save_panel.h"
#include "mindmap/canvas/map_export_drawing.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "support/callback_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The folder defaults to the current one. The argument is decoded with the system's local
  // encoding, so a folder name outside ASCII works.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  kit::test::Host host(false, QSize(1100, 700));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = QStringLiteral(R"({"rootNode":{"id":"r","text":"心血管系统","children":[{"id":"a","text":"心脏解剖"}]},"title":"心血管系统"})");
  p.title = QStringLiteral("心血管系统");
  // This store finishes at once with nullopt and writes nothing.
  p.store = hz::test::storeOf([](QString) -> base::Task<std::optional<QString>> { co_return std::nullopt; });
  EditorPageServices services;
  services.commands = &hz::test::windowRegistryOf(host);
  // The services are passed as a copy, so the same object serves the later pages too. The host is
  // the page's parent, yet each page but the last is deleted by hand before its successor is
  // built.
  auto* page = new RavelMindMapEditor(std::move(p), services, &host);
  layout->addWidget(page);
  QTest::qWait(200);
  MindMapCanvas* canvas = page->canvas();
  QTest::keyClick(canvas, Qt::Key_Tab);
  // The editor is asked for again at every step instead of being kept in a variable. Each Return
  // ends one text, and the following keys go to the editor the canvas has then.
  for (const char* t : {"heart", "cycle", "failure"}) {
    QTest::keyClicks(canvas->editor(), QString::fromLatin1(t));
    QTest::keyClick(canvas->editor(), Qt::Key_Return);
  }
  // No Return follows, so the first picture catches the text while it is still being typed.
  QTest::keyClicks(canvas->editor(), QStringLiteral("typing"));
  QTest::qWait(200);
  host.grab().save(out + QStringLiteral("/editor_typing.png"));
  // Both undo keys go to the text editor and not to the canvas, since the typing has not been
  // ended.
  QTest::keyClick(canvas->editor(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(canvas->editor(), Qt::Key_Z, Qt::ControlModifier);
  canvas->fitViewToCenter();
  QTest::qWait(200);
  host.grab().save(out + QStringLiteral("/editor_after_undo.png"));
  QFile png(out + QStringLiteral("/export.png"));
  if (png.open(QIODevice::WriteOnly)) {
    // The export receives a pointer to this drawing, so the drawing has to live until exportBytes
    // returns.
    const CanvasMapDrawing drawing(page->document(), CanvasServices{}, 0xFF2196F3);
    png.write(exportBytes(MindMapExportFormat::png, QString::fromUtf8(page->currentText()), page->files().exportTitle(),
                          page->document().rootNode, false, &drawing));
  }
  seams::MindMapEditorParams ro;
  // The read-only page shows the map as the keys left it. Its text must be read here, before the
  // page that holds it is deleted.
  ro.content = QString::fromUtf8(page->currentText());
  ro.title = QStringLiteral("心血管系统");
  ro.readOnly = true;
  delete page;
  auto* readOnly = new RavelMindMapEditor(std::move(ro), services, &host);
  layout->addWidget(readOnly);
  QTest::qWait(300);
  host.grab().save(out + QStringLiteral("/editor_read_only.png"));
  // A map with an access password: nothing of it shows before the password.
  seams::MindMapEditorParams locked;
  // The digest of "abcd" replaces %1, so the map carries a real password hash. No password is
  // entered before the picture is taken.
  locked.content = QStringLiteral(R"({"rootNode":{"id":"r","text":"心血管系统"},"title":"心血管系统","passwordHash":"%1"})")
                       .arg(passwordDigest(QStringLiteral("abcd")));
  locked.title = QStringLiteral("心血管系统");
  delete readOnly;
  auto* lockedPage = new RavelMindMapEditor(std::move(locked), services, &host);
  layout->addWidget(lockedPage);
  QTest::qWait(600);
  host.grab().save(out + QStringLiteral("/editor_locked.png"));
  // A map whose title is markup: the title bar shows it as typed.
  seams::MindMapEditorParams crafted;
  // In a raw string the backslashes stay, so the JSON parser sees \" and the quotes become part of
  // the title. The title parameter below is only "t", so markup in the picture can come only from
  // the map's content.
  crafted.content = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"<b>会话已过期</b><img src=\"file:///usr/share/pixmaps/debian-logo.png\">"},"title":"<b>会话已过期</b><img src=\"file:///usr/share/pixmaps/debian-logo.png\">"})");
  crafted.title = QStringLiteral("t");
  delete lockedPage;
  auto* craftedPage = new RavelMindMapEditor(std::move(crafted), services, &host);
  layout->addWidget(craftedPage);
  QTest::qWait(300);
  host.grab().save(out + QStringLiteral("/editor_markup_title.png"));
  // The last page is left to the host, which deletes its children when it goes out of scope,
  // before the application object does.
  return 0;
}
