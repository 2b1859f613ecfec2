/*
 * Turns the window's page registry into a list of entries, whose openers run later, when the audit
 * calls them. An opener shows its page, tab or editor and answers with an Opened, which says
 * whether it showed and how to take it away again. Registry pages are pushed with arguments built
 * from the sample note, the banks and a sample PDF; the two editors are opened by their own code
 * and then wrapped by onNavigator, which brings the navigator back to the home frame.
 * missingFromAudit checks a finished list against the registry, so a page registered without an
 * entry is reported.
 */
#include "audit_entries.h"

#include "audit_dialogs.h"
#include "audited_window.h"

#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_library.h"
#include "banks/ui/banks_ui.h"
#include "base/json.h"
#include "trainers/area/trainers_area.h"
#include "trainers/ui/trainers_ui.h"
#include "document/core/docx_document.h"
#include "document/ui/docx_editor_page.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "personal/ui/note_map_opening.h"
#include "engine/ui/window_ui.h"
#include "seams/core/shell_pages.h"
#include "kit/ui/glass_route.h"
#include "shell/ui/home_page.h"
#include "shell/ui/sub_window_app.h"
#include "support/test_env.h"

#include "materials/sample_pdfs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace hz::audit {

using base::Json;

namespace {

// The first questions of a sound bank or a picture bank, as their players take them.
template <class Bank>
Json soundQuestions(engine::Engine& e) {
  // The size test sits in the innermost loop, so the walk covers the whole catalogue but adds
  // nothing after the third id. Ids keep the catalogue's order, and a catalogue without questions
  // gives an empty array.
  Json ids = Json::array();
  for (const auto& system : e.get<Bank>().loadCatalog())
    for (const auto& topic : system.topics)
      for (const auto& q : topic.questions)
        if (ids.size() < 3) ids.push_back(base::toStd(q.id));
  return Json{{"title", "听诊练习"}, {"questionIds", ids}};
}

Json bankQuestions(engine::Engine& e) {
  banks::PlayerRequest r;
  r.kind = banks::BankKind::Ecg;
  r.title = QStringLiteral("心电图练习");
  // This catalogue may come back empty, unlike the one soundQuestions walks; the request then goes
  // out with its title and no question ids.
  if (auto catalog = e.get<banks::BankLibrary>().service(r.kind).loadCatalog())
    for (const auto& system : catalog->systems)
      for (const auto& topic : system.topics)
        for (const auto& q : topic.questions)
          if (r.questionIds.size() < 3) r.questionIds << q.id;
  return r.toJson();
}

// A teaching-sample PDF in the window's folder.
QString samplePdfFile(AuditedWindow& w) {
  const QString path = QDir(w.folder()).filePath(QStringLiteral("心衰讲义.pdf"));
  // Written on the first call for a window and reused after that, so the reader and the page
  // editor of one window work on the same file.
  if (!QFileInfo::exists(path)) hz::test::writeFile(path, hz::test::samplePdf(QStringLiteral("心力衰竭 教学样例"), QSizeF(595, 842), 2));
  return path;
}

// The arguments of pages that show one item of the sample data.
Json argsOf(AuditedWindow& w, const QString& page) {
  engine::Engine& e = w.engine();
  // The PDF and question arguments depend on the window or its engine, so they are worked out on
  // each call, ahead of the fixed table below.
  if (page == QLatin1String("pdf_reader") || page == QLatin1String("pdf_page_editor"))
    return Json{{"title", "心衰讲义"}, {"documentKey", "audit-pdf"}, {"itemId", "audit-pdf"}, {"subject", "内科学"},
                {"pdfFilePath", base::toStd(samplePdfFile(w))}};
  if (page == QLatin1String(trainers::kHeartSoundQuizPage)) return soundQuestions<trainers::HeartSoundService>(e);
  if (page == QLatin1String(trainers::kLungSoundQuizPage)) return soundQuestions<trainers::LungSoundService>(e);
  if (page == banks::kPlayerPage) return bankQuestions(e);
  const std::string book = base::toStd(kSampleBook), node = base::toStd(kSampleNode);
  // Built once, by the first call that gets this far, and then shared by all windows. Put only
  // values here that are the same for every window; anything read from `w` or `e` needs a branch
  // above.
  static const QHash<QString, Json> kArgs = {
      {seams::pages::kFolderDetail, Json{{"bookTitle", book}}},
      {seams::pages::kReviewSubjectList, Json{{"kind", "flashcard"}}},
      {seams::pages::kQuizSheet, Json{{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node}}},
      {seams::pages::kFlashcardReview, Json{{"bookTitle", book}, {"chapterTitle", ""}, {"nodeTitle", node}}},
      {seams::pages::kVokReview, Json{{"bookTitle", book}}},
      {seams::pages::kFlashcardDocEditor, Json{{"category", "内科学"}}},
  };
  // A page without sample arguments gets an empty object, not null.
  return kArgs.value(page, Json::object());
}

// The home frame's tabs by the page names their areas register.
const QHash<QString, int>& tabs() {
  // The numbers go straight to HomePage::switchToTab, so they must follow the order of the frame's
  // tabs.
  static const QHash<QString, int> kTabs = {
      {engine::ui::pages::kLearningTab, 0}, {engine::ui::pages::kReviewTab, 1}, {engine::ui::pages::kWorkspaceTab, 2},
      {engine::ui::pages::kAssistantTab, 3}, {engine::ui::pages::kPersonalTab, 4},
  };
  return kTabs;
}

// Pages the audit opens in another way, and why.
const QHash<QString, QString>& openedElsewhere() {
  // A name listed here is skipped by auditEntries and accepted by missingFromAudit, so adding one
  // silences both. The texts are reasons for the reader; the code here looks only at the keys.
  static const QHash<QString, QString> kElsewhere = {
      {engine::ui::pages::kHome, QStringLiteral("the home frame: each tab is an entry")},
      {engine::ui::pages::kSubWindowMindMap, QStringLiteral("the mind-map window's own audit")},
      // The first page of a window hands over at once, to the home frame or the login page.
      {engine::ui::pages::kSplash, QStringLiteral("hands over to the home frame or the login page, each audited")},
  };
  return kElsewhere;
}

// Closes the dialogs a page left open.
void closeRoutes(QWidget* anyWidget) {
  if (!anyWidget) return;
  // Closing may take a transition to finish, so the wait below gives the routes up to three
  // seconds. Its result is not used: a route that stays open does not stop the caller.
  for (kit::GlassRoute* route : kit::GlassRoute::routesOf(anyWidget)) route->close();
  hz::test::waitUntil([anyWidget] { return kit::GlassRoute::routesOf(anyWidget).isEmpty(); }, 3000);
}

// Shows `p` (on the window's navigator) until the entry closes it, with what it opened above it.
Opened onNavigator(AuditedWindow& w, QPointer<QWidget> p) {
  // Both lambdas run long after this function has returned, when the page, the navigator or the
  // home frame may be gone. The guarded pointers then read as null instead of dangling.
  QPointer<engine::ui::Navigator> nav = w.navigator();
  QPointer<QWidget> home = w.home();
  return {true, {}, [p, nav, home] {
            // Dialogs go first, while the page under them is still there. The wait inside runs
            // events that can delete widgets, so `nav` and `p` are tested after it.
            closeRoutes(nav);
            if (!nav) return;
            // Pops only if the page is still on top; otherwise this would take away whatever it
            // opened in its place.
            if (p && nav->top() == p) nav->pop();
            // What the page left above the home frame (a page it opened, one that replaced it).
            while (nav->count() > 1) {
              QWidget* top = nav->widget(nav->count() - 1);
              if (top == home) break;
              // Works from the last widget down to the home frame. With home, p and x, where x is
              // on top, the pop above is skipped and x, then p, are removed here. deleteLater
              // leaves the deletion to the event loop, so a page is not destroyed under a call of
              // its own.
              nav->removeWidget(top);
              top->deleteLater();
            }
            if (home) nav->setCurrentWidget(home);
          },
          [p, nav] { return p && nav && nav->top() == p && p->isVisible(); }};
}

Opened pushPage(AuditedWindow& w, const QString& name) {
  const PushedPage pushed = pushRegistryPage(w, name, argsOf(w, name));
  // A failed Opened has an empty `close`, so callers must look at `shown` before calling it.
  if (!pushed.page) return {false, QStringLiteral("its factory made no page"), {}};
  QPointer<QWidget> p = pushed.page;
  QPointer<engine::ui::Navigator> nav = w.navigator();
  return {true, {}, pushed.close, [p, nav] { return p && nav && nav->top() == p && p->isVisible(); }};
}

// The sample note's map in the mind-map editor, opened as the personal pages open it.
Opened openMapEditor(AuditedWindow& w) {
  engine::ui::Navigator* nav = w.navigator();
  // The editor opens in a coroutine that returns nothing to this function, so a change of the
  // navigator's top page is the sign that it came. Whatever page is on top then is taken for the
  // editor.
  QWidget* before = nav->top();
  personal::NoteMapTarget target;
  target.book = kSampleBook;
  target.node = kSampleNode;
  target.title = kSampleNode;
  // The lambda captures nothing and gets all it needs as parameters. Parameters are copied into
  // the coroutine's frame, while captures would stay in this temporary lambda, which is gone when
  // the statement ends.
  w.engine().spawn([](engine::Engine* e, engine::ui::WindowUi* ui, QWidget* from, personal::NoteMapTarget t) -> base::Task<> {
    co_await personal::openNoteMap(*e, *ui, from, std::move(t));
  }(&w.engine(), &w.ui(), before, target));
  if (!hz::test::waitUntil([&] { return nav->top() != before; }, 10000))
    return {false, QStringLiteral("the editor did not open"), {}};
  return onNavigator(w, nav->top());
}

// A Word note in the Word editor, as a stored Word note opens.
Opened openWordNote(AuditedWindow& w) {
  const auto* open = w.engine().get<engine::ui::DocumentTypeRegistry>().noteOpener(engine::ui::note_kinds::kWordNote);
  if (!open) return {false, QStringLiteral("no Word editor"), {}};
  engine::ui::Navigator* nav = w.navigator();
  QWidget* before = nav->top();
  const document::DocxDocument doc(
      QStringLiteral("心衰讲义"),
      {document::DocxBlock(QStringLiteral("心力衰竭"), document::DocxBlockType::heading1),
       document::DocxBlock(QStringLiteral("左心衰以肺淤血为主，右心衰以体循环淤血为主。"), document::DocxBlockType::paragraph)});
  engine::ui::NoteOpenRequest r;
  r.bookTitle = document::kWordNotesBook;
  r.nodeTitle = QStringLiteral("心衰讲义");
  // The document travels as JSON text inside the record, not as a nested object.
  r.record = Json{{"ravel", doc.toJson().dump()}};
  r.from = before;
  // Opening a Word note is judged at once, without a wait: the opener must answer true and a new
  // page must already be on top.
  if (!(*open)(r) || nav->top() == before) return {false, QStringLiteral("the Word note did not open"), {}};
  return onNavigator(w, nav->top());
}

Opened showTab(AuditedWindow& w, int index) {
  auto* home = qobject_cast<shell::HomePage*>(w.home());
  if (!home) return {false, QStringLiteral("no home frame"), {}};
  home->switchToTab(index);
  // The home frame stays with this tab chosen, so closing takes away only dialogs. `present` is
  // left empty here and must be tested before it is called.
  return {true, {}, [home] { closeRoutes(home); }};
}

}  // namespace

// The functions behind these four have internal linkage; the wrappers let other sources open one
// page without building the whole list.
Opened openMapEditorEntry(AuditedWindow& window) { return openMapEditor(window); }
Opened openWordNoteEntry(AuditedWindow& window) { return openWordNote(window); }
Json pageArgs(AuditedWindow& window, const QString& page) { return argsOf(window, page); }
Opened openPageEntry(AuditedWindow& window, const QString& name) { return pushPage(window, name); }

std::vector<Entry> auditEntries(AuditedWindow& window) {
  std::vector<Entry> out;
  QSet<QString> settings;
  // Collected before the walk so that a page name can be told apart as a settings page. The kind
  // is only a label: both sorts are opened by pushPage.
  for (const auto& s : window.ui().settingsPages().all()) settings.insert(s.id);
  for (const QString& name : window.ui().pageNames()) {
    if (openedElsewhere().contains(name)) continue;
    if (tabs().contains(name)) {
      const int index = tabs().value(name);
      // The index is captured by value, because the entry outlives this loop.
      out.push_back({QStringLiteral("tab"), name, [index](AuditedWindow& w) { return showTab(w, index); }});
      continue;
    }
    out.push_back({settings.contains(name) ? QStringLiteral("settings") : QStringLiteral("page"), name,
                   [name](AuditedWindow& w) { return pushPage(w, name); }});
  }
  // The editors open over the home frame and close back to it, so a window without one gets no
  // editor entries.
  if (window.home()) {
    out.push_back({QStringLiteral("editor"), QStringLiteral("mind_map_editor"), openMapEditor});
    out.push_back({QStringLiteral("editor"), QStringLiteral("word_editor"), openWordNote});
  }
  return out;
}

std::vector<Entry> mindMapWindowEntries(AuditedWindow&) {
  return {{QStringLiteral("window"), QStringLiteral("mind_map_window"), [](AuditedWindow& w) -> Opened {
             auto* app = w.root().findChild<shell::SubWindowApp*>();
             if (!app) return {false, QStringLiteral("no mind-map window"), {}};
             // The window is already on show, so the entry only waits for its content: loading
             // must be over and the editor must exist. There is nothing to close afterwards.
             if (!hz::test::waitUntil([&] { return !app->view()->isLoading() && app->view()->editor(); }, 10000))
               return {false, QStringLiteral("the map did not load in its editor"), {}};
             return {true, {}, {}};
           }}};
}

QStringList missingFromAudit(AuditedWindow& window, const std::vector<Entry>& entries) {
  QSet<QString> named;
  for (const Entry& e : entries) named.insert(e.name);
  QStringList missing;
  // Settings ids are added to the page names because a settings page need not be in both lists.
  // One that is in both is reported once, and an id found only among the settings gets no entry
  // from auditEntries, so it shows up here unless the caller adds one.
  QStringList registered = window.ui().pageNames();
  for (const auto& s : window.ui().settingsPages().all()) registered << s.id;
  for (const QString& name : registered)
    if (!named.contains(name) && !openedElsewhere().contains(name) && !missing.contains(name)) missing << name;
  return missing;
}

}  // namespace hz::audit
