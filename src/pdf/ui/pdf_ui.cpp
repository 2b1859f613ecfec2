/*
 * Registers the PDF reader and the single-page editor with the window, and the .pdf file type that
 * opens local files in the reader. Each page factory fills a Deps struct from the JSON arguments
 * and the engine's services, gives up with null when its store is not provided, and leaves
 * callbacks unset when the services behind them are absent. The two pages can replace each other
 * in the navigator, handing over item id, title, subject, file and source so that the way back
 * stays open. Their callbacks find the page through a shared QPointer that is filled once the page
 * exists.
 */
#include "pdf/ui/pdf_ui.h"

#include "pdf/core/pdf_operations.h"

#include "base/json.h"
#include "base/lanes.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "accounts/core/current_account.h"
#include "ink/core/apple_pencil_service.h"
#include "pdf/core/annotation_service.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "net/backend_client.h"
#include "net/http_transport.h"
#include "pdf/core/pdf_page_editor_pictures.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "pdf/page_editor/pdf_page_editor_page.h"
#include "pdf/reader/pdf_reader_page.h"
#include "seams/core/material_files_seam.h"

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
  // The strings are copies but the service and client are borrowed, so both must outlive the
  // coroutine. The user is read when the coroutine runs, not when the page was built, and the
  // result of the indexing is not reported.
  const QString user = client->currentUserId();
  if (user.isEmpty()) co_return;
  base::Task<bool> indexing = service->vectorizeValuableTableAnnotations(id, title, texts, subject, user);
  co_await std::move(indexing);
}

// A local PDF handed to the window (at start, from the desktop or the file list) opens in the
// reader; its marks are kept under the file's absolute path. A plain coroutine with its own
// copies: the opener that started it may be replaced while it runs.
base::Task<bool> openPdfFile(engine::ui::WindowUi* window, engine::ui::DocumentOpenRequest request) {
  const QFileInfo file(request.path);
  // isFile is false for folders as well as missing paths, so both end here with a log line and
  // false.
  if (!request.navigator || !file.isFile()) {
    base::logLine(QStringLiteral("PdfReader"), QStringLiteral("无法打开 PDF: ") + request.path);
    co_return false;
  }
  const QString path = file.absoluteFilePath();
  // The absolute path gives one key however the file was named: a.pdf opened from /docs becomes
  // "file:/docs/a.pdf". A moved file gets a new key, and so does a symbolic link, which is not
  // resolved. The title drops only the last suffix, so "a.b.pdf" shows as "a.b".
  base::Json args{{"documentKey", base::toStd(QStringLiteral("file:") + path)},
                  {"title", base::toStd(file.completeBaseName())},
                  {"pdfFilePath", base::toStd(path)}, {"ownFile", true}};
  std::unique_ptr<QWidget> reader = window->createPage(kPdfReaderPage, args);
  // The reader's factory returns null when the annotation store is not provided, so this has to be
  // checked before the page is pushed.
  if (!reader) {
    base::logLine(QStringLiteral("PdfReader"), QStringLiteral("阅读器不可用，未打开: ") + path);
    co_return false;
  }
  request.navigator->push(std::move(reader));
  co_return true;
}

void registerPdfFileType(engine::Engine& engine, engine::ui::WindowUi& ui) {
  if (!engine.services().isProvided<engine::ui::DocumentTypeRegistry>()) return;
  engine::ui::DocumentType pdfs;
  pdfs.name = QStringLiteral("PDF 阅读器");
  pdfs.extensions = {QStringLiteral(".pdf")};
  // Holds the window's address, so the window UI has to live as long as the registered type can be
  // used.
  pdfs.open = [window = &ui](engine::ui::DocumentOpenRequest request) { return openPdfFile(window, std::move(request)); };
  engine.get<engine::ui::DocumentTypeRegistry>().add(std::move(pdfs));
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  registerPdfFileType(engine, ui);
  // Captures nothing: the engine and window come in as parameters, and `ui` here hides the outer
  // one.
  ui.registerPage(kPdfReaderPage, [](engine::Engine& e, engine::ui::WindowUi& ui, const base::Json& args) -> std::unique_ptr<QWidget> {
    if (!e.services().isProvided<PdfScrollAnnotationStore>()) return nullptr;
    PdfReaderPage::Deps d;
    d.documentKey = base::jsonString(args, "documentKey");
    // Falls back to the document key, which therefore has to be read first.
    d.title = base::jsonString(args, "title", d.documentKey);
    d.pdfFilePath = base::jsonString(args, "pdfFilePath");
    // Left unset when empty, so the page can tell a missing subject from a given one.
    if (const QString subject = base::jsonString(args, "subject"); !subject.isEmpty()) d.subject = subject;
    d.ownFile = base::jsonBool(args, "ownFile");
    d.store = &e.get<PdfScrollAnnotationStore>();
    d.renderLane = &e.executor().pdfTiles();
    d.service = e.tryGet<AnnotationService>();
    d.commands = e.tryGet<engine::CommandRegistry>();
    d.agreements = e.tryGet<PdfExportAgreementService>();
    if (e.services().isProvided<accounts::CurrentAccount>()) {
      accounts::CurrentAccount* account = &e.get<accounts::CurrentAccount>();
      // Asks the account at each call instead of storing the id, so a change of user while the
      // page is open is seen.
      d.userId = [account] { return account->userId(); };
      d.accountNumber = [account] { return account->displayUid(); };
    }
    // The callbacks go into the struct that the page is built from, before the page exists. They
    // share this empty pointer, which is filled after construction and turns null by itself when
    // the page is deleted, so a late call does nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    // A catalog document (one with an item id) can switch to the single-page editor.
    if (const QString itemId = base::jsonString(args, "itemId"); !itemId.isEmpty()) {
      engine::ui::WindowUi* window = &ui;
      // Built now and captured by value, because `d` is moved into the page below.
      base::Json editorArgs = base::Json::object();
      editorArgs["itemId"] = base::toStd(itemId);
      editorArgs["title"] = base::toStd(d.title);
      editorArgs["subject"] = base::toStd(d.subject.value_or(QString()));
      editorArgs["pdfFilePath"] = base::toStd(d.pdfFilePath);
      // Passed on untouched: the reader has no use for it here, but the editor needs it to prepare
      // the file.
      if (const auto source = args.find("source"); source != args.end()) editorArgs["source"] = *source;
      d.openEditor = [holder, window, editorArgs] {
        QWidget* reader = holder->data();
        engine::ui::Navigator* nav = reader ? engine::ui::Navigator::holding(reader) : nullptr;
        // Either the reader is gone or no navigator holds it, so there is nothing to replace.
        if (!nav) return;
        nav->replace(window->createPage(kPdfPageEditorPage, editorArgs));
      };
    }
    auto page = std::make_unique<PdfReaderPage>(std::move(d));
    *holder = page.get();
    return page;
  });
  ui.registerPage(kPdfPageEditorPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    engine::ui::WindowUi* window = &w;
    // The store is the one service the editor cannot do without; the others are optional.
    if (!e.services().isProvided<PdfPageEditorStore>()) return nullptr;
    PdfPageEditorPage::Deps d;
    d.itemId = base::jsonString(args, "itemId");
    d.title = base::jsonString(args, "title", d.itemId);
    d.subject = base::jsonString(args, "subject");
    d.pdfFilePath = base::jsonString(args, "pdfFilePath");
    d.store = &e.get<PdfPageEditorStore>();
    d.renderLane = &e.executor().pdfTiles();
    d.prefs = &e.preferences();
    // A sibling of the store's folder: /data/editor gives /data/valuable_pdf_images. A trailing
    // slash on the store's folder would put the pictures inside it instead. The store has to be
    // set before this line.
    d.picturesFolder = QDir(QFileInfo(d.store->folder()).absolutePath()).filePath(QStringLiteral("valuable_pdf_images"));
    d.commands = e.tryGet<engine::CommandRegistry>();
    if (e.services().isProvided<ink::ApplePencilService>()) {
      d.pencil = &e.get<ink::ApplePencilService>();
      // Runs each time an editor page is created, not once per service.
      d.pencil->initialize(e.messenger());
    }
    // Needs both the client and the transport; with either absent the upload callback stays unset.
    // The shared pointer keeps the uploader alive as long as a copy of the callback exists.
    if (e.services().isProvided<net::BackendClient>() && e.services().isProvided<net::HttpTransport>()) {
      auto pictures = std::make_shared<PdfPageEditorPictures>(e.get<net::BackendClient>(), e.get<net::HttpTransport>(),
                                                              e.get<net::BackendClient>().config().baseUrl);
      d.uploadPicture = [pictures](QString path) { return pictures->upload(std::move(path)); };
    }
    if (e.services().isProvided<AnnotationService>() && e.services().isProvided<net::BackendClient>()) {
      AnnotationService* service = &e.get<AnnotationService>();
      net::BackendClient* client = &e.get<net::BackendClient>();
      // Copies the fields out of `d`, which is moved away later, so the callback does not depend
      // on the struct.
      d.indexNotes = [service, client, id = d.itemId, title = d.title, subject = d.subject](QStringList texts) {
        return indexTableNotes(service, client, id, title, subject, std::move(texts));
      };
    }
    // The study-material document the page was opened for prepares its file when none is at
    // hand, and downloads it afresh when the user asks.
    base::Json source = base::Json::object();
    // An object under "source" wins and is used as it is; otherwise an object under "item" is
    // wrapped, so {"item": {"id": 7}} becomes {"collection": "summary_tables", "item": {"id": 7}}.
    // A "source" of another type is ignored, and with neither the source stays empty and no
    // prepare callback is set.
    if (const auto given = args.find("source"); given != args.end() && given->is_object()) source = *given;
    else if (const auto item = args.find("item"); item != args.end() && item->is_object())
      source = base::Json{{"collection", "summary_tables"}, {"item", *item}};
    if (!source.empty() && e.services().isProvided<seams::MaterialFilesSeam>()) {
      seams::MaterialFilesSeam* files = &e.get<seams::MaterialFilesSeam>();
      d.prepareFile = [files, source](bool force, std::function<void(qint64, qint64)> progress) {
        return files->prepare(source, force, std::move(progress));
      };
    }
    d.agreements = e.tryGet<PdfExportAgreementService>();
    if (e.services().isProvided<accounts::CurrentAccount>()) {
      accounts::CurrentAccount* account = &e.get<accounts::CurrentAccount>();
      d.userId = [account] { return account->userId(); };
      d.accountNumber = [account] { return account->displayUid(); };
    }
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.close = [holder] {
      if (QWidget* p = holder->data()) engine::ui::Navigator::popIfTop(p);
    };
    // The page passes the file at the time of the switch, since it may differ from the path the
    // editor was opened with, for instance after a download.
    d.switchToReader = [holder, window, id = d.itemId, title = d.title, subject = d.subject, source](QString file) {
      QWidget* p = holder->data();
      engine::ui::Navigator* nav = p ? engine::ui::Navigator::holding(p) : nullptr;
      if (!nav) return;
      // The reader can switch back to this editor for the same document.
      base::Json args{{"documentKey", base::toStd(id)}, {"itemId", base::toStd(id)}, {"title", base::toStd(title)},
                      {"pdfFilePath", base::toStd(file)}};
      // Empty values are left out so that the reader's factory sees them as absent.
      if (!subject.isEmpty()) args["subject"] = base::toStd(subject);
      if (!source.empty()) args["source"] = source;
      nav->replace(window->createPage(kPdfReaderPage, args));
    };
    d.openDocuments = e.tryGet<PdfOpenDocuments>();
    // Everything read from `d` has to be captured before this move, and the holder has to be
    // filled before the page is handed out, or its callbacks would do nothing.
    auto page = std::make_unique<PdfPageEditorPage>(std::move(d));
    *holder = page.get();
    return page;
  });
}

}  // namespace hz::pdf
