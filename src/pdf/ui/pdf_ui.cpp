#include "pdf/ui/pdf_ui.h"

#include "base/json.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "accounts/core/current_account.h"
#include "pdf/core/annotation_service.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "pdf/core/pdf_page_editor_pictures.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/ui/pdf_page_editor_page.h"
#include "pdf/ui/pdf_reader_page.h"

#include <QDir>
#include <QFileInfo>

#include <QPointer>

#include <memory>

namespace hz::pdf {

namespace {

// The notes of a table for the assistant's index, while somebody is signed in. A plain
// coroutine with its own copies: it outlives the page that started it.
base::Task<> indexTableNotes(AnnotationService* service, net::BackendClient* client, QString id, QString title,
                             QString subject, QStringList texts) {
  const QString user = client->currentUserId();
  if (user.isEmpty()) co_return;
  base::Task<bool> indexing = service->vectorizeValuableTableAnnotations(id, title, texts, subject, user);
  co_await std::move(indexing);
}

}  // namespace

void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  ui.registerPage(kPdfReaderPage, [](engine::Engine& e, engine::ui::WindowUi& ui, const base::Json& args) -> QWidget* {
    if (!e.services().isProvided<PdfScrollAnnotationStore>()) return nullptr;
    PdfReaderPage::Deps d;
    d.documentKey = base::jsonString(args, "documentKey");
    d.title = base::jsonString(args, "title", d.documentKey);
    d.pdfFilePath = base::jsonString(args, "pdfFilePath");
    if (const QString subject = base::jsonString(args, "subject"); !subject.isEmpty()) d.subject = subject;
    d.store = &e.get<PdfScrollAnnotationStore>();
    if (e.services().isProvided<AnnotationService>()) d.service = &e.get<AnnotationService>();
    if (e.services().isProvided<engine::CommandRegistry>()) d.commands = &e.get<engine::CommandRegistry>();
    if (e.services().isProvided<PdfExportAgreementService>()) d.agreements = &e.get<PdfExportAgreementService>();
    if (e.services().isProvided<accounts::CurrentAccount>()) {
      accounts::CurrentAccount* account = &e.get<accounts::CurrentAccount>();
      d.userId = [account] { return account->userId(); };
      d.accountNumber = [account] { return account->displayUid(); };
    }
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    // A catalog document (one with an item id) can switch to the single-page editor.
    if (const QString itemId = base::jsonString(args, "itemId"); !itemId.isEmpty()) {
      engine::ui::WindowUi* window = &ui;
      base::Json editorArgs = base::Json::object();
      editorArgs["itemId"] = base::toStd(itemId);
      editorArgs["title"] = base::toStd(d.title);
      editorArgs["subject"] = base::toStd(d.subject.value_or(QString()));
      editorArgs["pdfFilePath"] = base::toStd(d.pdfFilePath);
      d.openEditor = [holder, window, editorArgs] {
        QWidget* reader = holder->data();
        engine::ui::Navigator* nav = reader ? engine::ui::Navigator::holding(reader) : nullptr;
        if (!nav) return;
        if (QWidget* editor = window->createPage(kPdfPageEditorPage, editorArgs)) nav->replace(editor);
      };
    }
    auto* page = new PdfReaderPage(std::move(d));
    *holder = page;
    return page;
  });
  ui.registerPage(kPdfPageEditorPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> QWidget* {
    engine::ui::WindowUi* window = &w;
    if (!e.services().isProvided<PdfPageEditorStore>()) return nullptr;
    PdfPageEditorPage::Deps d;
    d.itemId = base::jsonString(args, "itemId");
    d.title = base::jsonString(args, "title", d.itemId);
    d.subject = base::jsonString(args, "subject");
    d.pdfFilePath = base::jsonString(args, "pdfFilePath");
    d.store = &e.get<PdfPageEditorStore>();
    d.prefs = &e.preferences();
    d.picturesFolder = QDir(QFileInfo(d.store->folder()).absolutePath()).filePath(QStringLiteral("valuable_pdf_images"));
    if (e.services().isProvided<engine::CommandRegistry>()) d.commands = &e.get<engine::CommandRegistry>();
    if (e.services().isProvided<net::BackendClient>() && e.services().isProvided<net::HttpTransport>()) {
      auto pictures = std::make_shared<PdfPageEditorPictures>(e.get<net::BackendClient>(), e.get<net::HttpTransport>(),
                                                              e.get<net::BackendClient>().config().baseUrl);
      d.uploadPicture = [pictures](QString path) { return pictures->upload(std::move(path)); };
    }
    if (e.services().isProvided<AnnotationService>() && e.services().isProvided<net::BackendClient>()) {
      AnnotationService* service = &e.get<AnnotationService>();
      net::BackendClient* client = &e.get<net::BackendClient>();
      d.indexNotes = [service, client, id = d.itemId, title = d.title, subject = d.subject](QStringList texts) {
        return indexTableNotes(service, client, id, title, subject, std::move(texts));
      };
    }
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    d.switchToReader = [holder, window, id = d.itemId, title = d.title, subject = d.subject, file = d.pdfFilePath] {
      QWidget* p = holder->data();
      engine::ui::Navigator* nav = p ? engine::ui::Navigator::holding(p) : nullptr;
      if (!nav) return;
      base::Json args{{"documentKey", base::toStd(id)}, {"title", base::toStd(title)}, {"pdfFilePath", base::toStd(file)}};
      if (!subject.isEmpty()) args["subject"] = base::toStd(subject);
      if (QWidget* reader = window->createPage(kPdfReaderPage, args)) nav->replace(reader);
    };
    auto* page = new PdfPageEditorPage(std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::pdf
