/*
 * Wires the study-material pages into the window and the engine. Registration hands over page
 * factories, toolbox entries, the issue report service and a hook for the seed import; the
 * services behind them are looked up when a factory or callback runs. A page gets a context of
 * callbacks, through which it shows toasts, moves between pages, opens the PDF pages by name and
 * starts the report dialog. These callbacks hold plain pointers to the engine and the window, so
 * both must outlive them.
 */
#include "materials/ui/materials_ui.h"

#include "accounts/core/current_account.h"
#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "base/time.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "materials/core/materials_area.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/ui/notes_catalog_page.h"
#include "materials/ui/valuable_subject_pages.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "seams/core/first_frame_hooks.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/content_issue_report_seam.h"

#include <QFileDialog>
#include <QPointer>

namespace hz::materials {

namespace {

const QString kPdfReaderPageName = QStringLiteral("pdf_reader");

// Takes ownership of page. The navigator that holds from comes first, then the window's root one;
// with neither, the page is deleted, so a caller may not use its raw pointer afterwards.
void pushOver(engine::ui::WindowUi* ui, QWidget* from, QWidget* page) {
  if (auto* nav = from ? engine::ui::Navigator::holding(from) : nullptr) {
    nav->push(page);
    return;
  }
  if (auto* nav = ui->rootNavigator()) nav->push(page);
  else delete page;
}

// Gives the opened page, or null when the name is not registered, the factory made nothing or no
// navigator took the page. The first case also logs and tells the user with a toast.
QWidget* openByName(engine::ui::WindowUi* ui, QWidget* from, const QString& name, const base::Json& args,
                    const QString& what) {
  if (!ui->hasPage(name)) {
    base::logLine(QStringLiteral("[Materials] ") + what + QStringLiteral(" is not available in this build"));
    ui->showToast(QStringLiteral("「") + what + QStringLiteral("」暂未开放"), kit::ToastKind::Normal);
    return nullptr;
  }
  std::unique_ptr<QWidget> made = ui->createPage(name, args);
  // Null when no navigator took it.
  QPointer<QWidget> page = made.get();
  // The QPointer is set before release(), so a delete inside pushOver turns it, and the result,
  // into null.
  if (made) pushOver(ui, from, made.release());
  return page.data();
}

// The report dialog for the areas that open it for their own content.
class IssueReportOpener : public seams::ContentIssueReportSeam {
 public:
  IssueReportOpener(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}
  void open(QWidget* context, QString module, QString itemTitle) override {
    IssueReportDialog::open(context, issueReportContext(engine_, ui_), module, itemTitle);
  }

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

}  // namespace

// The client, auth and account may be missing, so the callbacks test their pointers and fall back
// to empty values. Account data are read when a callback runs: an access token that changes while
// the dialog is open is picked up by the next endpoint() call.
IssueReportContext issueReportContext(engine::Engine& e, engine::ui::WindowUi& ui) {
  IssueReportContext c;
  c.http = e.find<net::HttpTransport>();
  c.prefs = &e.preferences();
  net::BackendClient* client = e.find<net::BackendClient>();
  net::ApiAuth* auth = e.find<net::ApiAuth>();
  // The two parts are filled apart: without a client the address and key keep their defaults, yet
  // the token is still set if auth exists.
  c.endpoint = [client, auth] {
    IssueReportEndpoint endpoint;
    if (client) {
      endpoint.baseUrl = client->config().baseUrl;
      endpoint.anonKey = client->config().anonKey;
    }
    if (auth) endpoint.accessToken = auth->accessToken();
    return endpoint;
  };
  c.userId = [client] { return client ? client->currentUserId() : QString(); };
  accounts::CurrentAccount* account = e.find<accounts::CurrentAccount>();
  c.displayUid = [account] { return account ? account->displayUid() : QString(); };
  // The return type is spelled out because return {} gives the compiler nothing to deduce it from.
  c.email = [client]() -> QString {
    if (!client) return {};
    const auto user = client->currentUser();
    return user ? user->email : QString();
  };
  // Adjacent literals are joined at compile time, so both macros must be string literals: "1.4.0"
  // and "27" give "1.4.0+27".
  c.clientVersion = QStringLiteral(HZ_VERSION "+" HZ_BUILD_NUMBER);
  c.now = [] { return base::Timestamp::now().toLocalIso8601(); };
  c.pickPicture = [](QWidget* parent) -> base::Task<std::optional<QString>> {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("选择截图"), QString(),
                                                      QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)"));
    // A cancelled dialog returns an empty path, which becomes nullopt so that the caller need not
    // test for empty text.
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
  };
  engine::Engine* engine = &e;
  c.spawn = [engine](base::Task<> task) { engine->spawn(std::move(task)); };
  engine::ui::WindowUi* w = &ui;
  c.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  return c;
}

MaterialsContext materialsContext(engine::Engine& e, engine::ui::WindowUi& ui) {
  MaterialsContext c;
  c.valuable = e.find<ValuablePdfService>();
  c.lane = &e.executor().io();
  engine::ui::WindowUi* w = &ui;
  engine::Engine* engine = &e;
  c.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  c.push = [w](QWidget* from, QWidget* page) { pushOver(w, from, page); };
  c.back = [](QWidget* from) { engine::ui::Navigator::popIfTop(from); };
  // An empty path and a source that is not an object are left out of args, so the editor must tell
  // them by the missing key. The item travels whole as JSON besides its id, title and subject.
  c.openEditor = [w](QWidget* from, const ValuablePdfItem& item, const QString& path, const base::Json& source) {
    base::Json args = base::Json::object();
    if (!path.isEmpty()) args["pdfFilePath"] = base::toStd(path);
    if (source.is_object()) args["source"] = source;
    args["itemId"] = base::toStd(item.id);
    args["title"] = base::toStd(item.title);
    args["subject"] = base::toStd(item.subject);
    args["item"] = item.toJson();
    return openByName(w, from, kPdfPageEditorPage, args, QStringLiteral("大表批注"));
  };
  c.openReader = [w](QWidget* from, const ValuablePdfItem& item, const QString& path, const base::Json& source) {
    base::Json args = base::Json::object();
    // The reader hands the document on when it switches to the page editor.
    args["itemId"] = base::toStd(item.id);
    if (source.is_object()) args["source"] = source;
    // The item id serves twice, as itemId and as documentKey. Unlike the editor's args,
    // pdfFilePath is written even when empty.
    args["documentKey"] = base::toStd(item.id);
    args["title"] = base::toStd(item.title);
    args["pdfFilePath"] = base::toStd(path);
    args["subject"] = base::toStd(item.subject);
    return openByName(w, from, kPdfReaderPageName, args, QStringLiteral("PDF 阅读"));
  };
  c.report = [engine, w](QWidget* from, const QString& module, const QString& itemTitle) {
    IssueReportDialog::open(from, issueReportContext(*engine, *w), module, itemTitle);
  };
  c.spawn = [engine](base::Task<> task, QObject* owner) { engine->spawn(std::move(task), owner); };
  return c;
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  ui.registerPage(kValuableSubjectHierarchyPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    if (!e.services().isProvided<ValuablePdfService>()) return nullptr;
    return std::make_unique<ValuableSubjectHierarchyPage>(materialsContext(e, w));
  });
  // Both notes catalogs are the same page class; the service passed in decides which collection it
  // shows.
  ui.registerPage(seams::pages::kHandwrittenNotesCatalog, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    auto* service = e.find<HandwrittenNotesService>();
    if (!service) return nullptr;
    return std::make_unique<NotesCatalogPage>(materialsContext(e, w), service);
  });
  ui.registerPage(seams::pages::kFeaturedNotesCatalog, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    auto* service = e.find<FeaturedNotesService>();
    if (!service) return nullptr;
    return std::make_unique<NotesCatalogPage>(materialsContext(e, w), service);
  });
  engine::ui::WindowUi* window = &ui;
  engine.services().provide<IssueReportOpener>(
      [window](engine::Engine& e) { return std::make_unique<IssueReportOpener>(e, *window); });
  // Lets other areas ask for the seam without knowing the class, so it must name the type provided
  // just above.
  engine.services().provideAs<seams::ContentIssueReportSeam, IssueReportOpener>();
  engine::Engine* counted = &engine;
  ui.registries().toolboxModules.add(QStringLiteral("subject_summary"), {kValuableSubjectHierarchyPage, base::Json::object(), [] {
                                       return valuableToolboxLine();
                                     }});
  // The line is worked out when the callback runs, from the catalog of that moment, and is empty
  // if the service is missing.
  ui.registries().toolboxModules.add(QStringLiteral("handwritten_notes"), {seams::pages::kHandwrittenNotesCatalog, base::Json::object(), [counted] {
                                       auto* s = counted->find<HandwrittenNotesService>();
                                       return s ? notesToolboxLine(NotesCollection::handwritten, s->loadCatalog()) : QString();
                                     }});
  ui.registries().toolboxModules.add(QStringLiteral("featured_notes"), {seams::pages::kFeaturedNotesCatalog, base::Json::object(), [counted] {
                                       auto* s = counted->find<FeaturedNotesService>();
                                       return s ? notesToolboxLine(NotesCollection::featured, s->loadCatalog()) : QString();
                                     }});

  // The seed import starts once the window is up and nobody waits for it.
  if (auto* hooks = engine.find<seams::FirstFrameHooks>()) {
    engine::Engine* e = &engine;
    hooks->add([e] {
      ValuablePdfService* service = e->find<ValuablePdfService>();
      if (!service) return;
      // This coroutine lambda must not capture: captures live in the temporary closure, which is
      // gone once the statement ends, while parameters are copied into the coroutine frame and
      // last across the co_await.
      e->spawn([](ValuablePdfService* s, base::Lane* lane) -> base::Task<> {
        QFuture<void> importing = lane->run([s] { s->preloadAvailableSeedFiles(); });
        co_await base::waitFor(std::move(importing));
      }(service, &e->executor().io()));
    });
  }
}

}  // namespace hz::materials
