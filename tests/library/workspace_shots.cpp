// Screenshots of the workspace tab (recent maps and documents) and the learning toolbox,
// light and dark (a tool for looking at them, not part of the product): workspace_shots <out dir>
#include "kit/kit_test_host.h"
#include "notes/core/note_document_store.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/learning_toolbox_page.h"
#include "library/workspace_ui/workspace_page.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::library;

namespace {

// The smallest map content a note can be seeded with here: one root node with the fixed id "r" and
// the title as its text.
QString mapText(const QString& root) {
  return base::dumpJsonText(base::Json{{"rootNode", {{"id", "r"}, {"text", base::toStd(root)}}}});
}

// Pending events are delivered first so that layout, shows and repaints asked for just before are
// in the picture. An existing file of the same name is replaced.
void save(kit::test::Host& host, const QString& path) {
  QApplication::processEvents();
  host.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Has to come before QApplication is built, so that whatever looks up the home directory from
  // startup on finds the temporary one.
  qputenv("HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  // Creates missing parent directories too, and an output directory that already exists is fine.
  QDir().mkpath(out);
  test::NotesFixture notes;
  const QStringList maps = {QStringLiteral("心力衰竭的病理生理"), QStringLiteral("休克"), QStringLiteral("糖尿病酮症酸中毒"),
                            QStringLiteral("慢性阻塞性肺疾病"), QStringLiteral("急性肾损伤"), QStringLiteral("缺铁性贫血")};
  // Runs parallel to maps: books[i] is the subject of maps[i], so both lists must keep the same
  // length.
  const QStringList books = {QStringLiteral("病理生理学"), QStringLiteral("内科学"), QStringLiteral("内科学"),
                             QStringLiteral("内科学"), QStringLiteral("内科学"), QStringLiteral("诊断学")};
  for (int i = 0; i < maps.size(); ++i) {
    auto doc = notes.engine().get<notes::NoteDocuments>().open(notes::NoteAddress{books[i], QString(), maps[i]});
    // Waiting for each save before opening the next stores the notes strictly in list order.
    test::awaitTask(doc->save(mapText(maps[i])));
  }
  RecentFilesService::Deps fd;
  fd.prefs = &notes.prefs();
  RecentFilesService files(std::move(fd));
  for (const char* name : {"循环系统讲义.md", "生理学笔记.docx", "病例摘录.txt", "心电图速记.qmind"}) {
    QFile f(home.filePath(QString::fromUtf8(name)));
    f.open(QIODevice::WriteOnly);
    f.write("# 标题\n内容\n");
    // Closing writes the buffered bytes out, so the file is complete on disk when it is recorded.
    f.close();
    files.record(f.fileName());
  }
  // Notes and recorded files are shared by both rounds while host, cache and page are new, so the
  // two themes show the same content.
  for (bool dark : {false, true}) {
    kit::test::Host host(dark, QSize(1000, 980));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    RecentsCache cache;
    RecentListSources src;
    src.files = &files;
    src.store = &notes.store();
    src.prefs = &notes.prefs();
    WorkspacePage::Deps d;
    d.recents = recentListDeps(src, &cache);
    d.store = &notes.store();
    d.prefs = &notes.prefs();
    auto* page = new WorkspacePage(std::move(d), &host);
    layout->addWidget(page);
    page->show();
    // Without this wait the first picture could show the list while it is still loading.
    test::waitUntil([page] { return !page->recents().isFetching(); });
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    save(host, out + QStringLiteral("/workspace_maps_") + theme + QStringLiteral(".png"));
    page->setRecentTab(WorkspaceRecentTab::document);
    save(host, out + QStringLiteral("/workspace_documents_") + theme + QStringLiteral(".png"));
    // Comes last because the dialog would lie over the tab in the other two pictures.
    page->showAiImportFileDialog();
    // The condition is never true, so this is a fixed pause that lets the dialog finish appearing.
    test::waitUntil([] { return false; }, 400);
    save(host, out + QStringLiteral("/workspace_ai_import_") + theme + QStringLiteral(".png"));
  }
  for (bool dark : {false, true}) {
    kit::test::Host host(dark, QSize(1000, 720));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    LearningToolboxPage::Deps d;
    d.prefs = &notes.prefs();
    // One installed plug-in puts its card beside the built-in modules.
    d.pluginInstalled = [](const QString& id) { return id == QLatin1String("official.plugin.heart_sound"); };
    // As in the application: of these modules only the card hub is built.
    d.available = [](const QString& id) { return id == QLatin1String("medical_english"); };
    auto* toolbox = new LearningToolboxPage(std::move(d), &host);
    layout->addWidget(toolbox);
    toolbox->show();
    // A fixed pause again, for the cards to be laid out.
    test::waitUntil([] { return false; }, 100);
    save(host, out + QStringLiteral("/toolbox_") + (dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png"));
  }
  return 0;
}
