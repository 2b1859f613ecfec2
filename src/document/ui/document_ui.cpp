/*
 * Connects the Word editor page to a window and decides which document the page opens with.
 * registerUi provides DocxEditorPages and, where a document type registry exists, adds the
 * callbacks that open a stored Word note, claim one and make a new one. The openers here meet in
 * createEditor, which lets docxEditorParamsFor turn the request into a document and then hands the
 * page a fresh set of services. Many of those services are callbacks holding plain pointers to the
 * engine and the window, so both must outlive the pages. The two dialogs are coroutines that
 * resume once the user has answered.
 */
#include "document/ui/document_ui.h"

#include "accounts/core/account_scope.h"
#include "ai/core/ai_gateway.h"
#include "base/json.h"
#include "base/log.h"
#include "document/core/docx_open_documents.h"
#include "document/core/docx_reader.h"
#include "document/ui/docx_quiz.h"
#include "editing/core/edit_lease_client.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "seams/core/not_available.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/document_editor_seam.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hz::document {

namespace {

// Reads the whole file as UTF-8. A file that does not open throws instead of giving empty text, so
// a caller cannot take an unreadable file for an empty document.
QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("无法读取 %1").arg(path).toStdString());
  return QString::fromUtf8(f.readAll());
}

// The hyperlink dialog: the display text and the address, or nothing.
base::Task<std::optional<std::pair<QString, QString>>> askHyperlink(QWidget* page, QString display) {
  // The builder creates the line edits and the coroutine reads them after the dialog has answered,
  // so both share this pair. The QPointers turn null if the dialog's widgets are destroyed first.
  auto fields = std::make_shared<std::pair<QPointer<QLineEdit>, QPointer<QLineEdit>>>();
  kit::GlassDialogBuilder builder = [fields, display](kit::GlassDialogRoute& route) -> QWidget* {
    // The buttons hold the route weakly: a click that comes after the route is gone does nothing.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* body = new QWidget;
    body->setMinimumWidth(400);
    auto* v = new QVBoxLayout(body);
    v->addWidget(new QLabel(QStringLiteral("显示文本")));
    fields->first = new QLineEdit(display);
    v->addWidget(fields->first);
    v->addSpacing(12);
    v->addWidget(new QLabel(QStringLiteral("链接地址 (URL)")));
    fields->second = new QLineEdit(QStringLiteral("https://"));
    v->addWidget(fields->second);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确定插入"), [r] {
      if (r) r->close(QVariant(true));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("插入超链接"), body, QList<QWidget*>{cancel, ok});
  };
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(page, builder, true);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Three cases count as no link: the dialog closed without an answer, 取消 (false), and fields that
  // no longer exist to be read.
  if (!answer || !answer->toBool() || !fields->first || !fields->second) co_return std::nullopt;
  // Both texts go back as typed, with no trimming.
  co_return std::pair<QString, QString>{fields->first->text(), fields->second->text()};
}

// Asked before a page with ink closes: ink lives only while the page is open.
base::Task<bool> askInkLoss(QWidget* page, int strokes) {
  kit::GlassDialogBuilder builder = [strokes](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* body = new QLabel(QStringLiteral("本页上有 %1 条手绘墨迹。墨迹只在页面打开期间保留，不随笔记保存；关闭后将无法找回。")
                                .arg(strokes));
    body->setWordWrap(true);
    body->setMinimumWidth(360);
    auto* stay = new kit::AppGlassDialogAction(QStringLiteral("留在本页"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* go = new kit::AppGlassDialogAction(QStringLiteral("仍然关闭"), [r] {
      if (r) r->close(QVariant(true));
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("手绘墨迹不会保存"), body, QList<QWidget*>{stay, go});
  };
  base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(page, builder, true);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Only 仍然关闭 gives true. A dialog dismissed without a button has no answer and counts as staying,
  // so ink is not dropped by accident.
  co_return answer && answer->toBool();
}

// The window's maker of editor pages. It keeps no page itself: the caller owns what createEditor
// returns, and the services are put together anew for each page.
class DocxEditorPages final : public seams::DocumentEditorSeam {
 public:
  DocxEditorPages(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}

  std::unique_ptr<QWidget> createEditor(seams::DocumentEditorParams params) override {
    // The document is settled before the page is built, so an exception from reading a file leaves
    // here with no page made.
    DocxEditorParams p = docxEditorParamsFor(params);
    return std::make_unique<DocxEditorPage>(std::move(p), services());
  }

 private:
  DocxEditorServices services() {
    DocxEditorServices s;
    engine::Engine* e = &engine_;
    engine::ui::WindowUi* ui = &ui_;
    s.documents = notes::NoteDocuments::of(engine_);
    // tryGet gives null for a service the engine does not have. The page has to test these
    // pointers before use, as saveAs does with recent.
    s.recent = engine_.tryGet<seams::RecentFilesSeam>();
    s.cards = engine_.tryGet<flashcards::FlashcardService>();
    s.prefs = &engine_.preferences();
    s.commands = engine_.tryGet<engine::CommandRegistry>();
    s.recovery = engine_.tryGet<notes::DocumentRecoveryService>();
    s.lease = engine_.tryGet<editing::EditLeaseClient>();
    s.open = engine_.tryGet<DocxOpenDocuments>();
    // The scope is looked up at each call and not stored, so a change of account while the page is
    // open is seen. Without the account service the scope is "guest".
    s.accountScope = [e] {
      auto* scopes = e->tryGet<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    s.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    // A page on top of a navigator is popped. Otherwise the window around the page is closed, but
    // a page that is its own window is left as it is.
    s.close = [](QWidget* page) {
      if (engine::ui::Navigator::popIfTop(page)) return;
      if (QWidget* top = page->window(); top && top != page) top->close();
    };
    // Qt returns an empty string when the user cancels; the page's file commands test for that
    // before they do anything.
    s.savePath = [](QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
      return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    s.openPath = [](QWidget* parent, const QString& title, const QString& filter) {
      return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    // Without a theme provider toggleTheme stays empty, and the theme command checks for that. The
    // QPointer covers a provider destroyed while the page is still open.
    if (auto* themes = engine_.tryGet<kit::ThemeProvider>()) {
      QPointer<kit::ThemeProvider> t(themes);
      s.toggleTheme = [t] {
        if (!t) return;
        // Any mode other than Dark switches to Dark, so the toggle does not need to know the
        // remaining modes.
        const bool dark = t->themeMode() == kit::ThemeMode::Dark;
        t->setThemeMode(dark ? kit::ThemeMode::Light : kit::ThemeMode::Dark);
      };
    }
    s.openCardReview = [ui](const QString& title, const QString& docId) {
      // The review page belongs to another module, so its presence is asked first and its absence
      // is told to the user. The docId passed on is the id under which startReview has just synced
      // the cards.
      if (!ui->hasPage(seams::pages::kFlashcardReview)) {
        ui->showToast(seams::notAvailableYet(QStringLiteral("闪卡复习")));
        return;
      }
      base::Json a = base::Json::object();
      a["chapterTitle"] = base::toStd(title);
      a["docId"] = base::toStd(docId);
      std::unique_ptr<QWidget> page = ui->createPage(seams::pages::kFlashcardReview, a);
      if (!page) return;
      if (auto* nav = ui->rootNavigator()) nav->push(std::move(page));
    };
    richtext::FormulaRenderer* formulas = engine_.tryGet<richtext::FormulaRenderer>();
    // The renderer is captured as a plain pointer and may be null; the same pointer goes to the
    // page as formulas, which printableDocument tests.
    s.askFormula = [formulas](QWidget* page) { return richtext::showEquationEditorDialog(page, formulas); };
    s.formulas = formulas;
    s.askLink = [](QWidget* page, QString display) { return askHyperlink(page, std::move(display)); };
    s.confirmInkLoss = [](QWidget* page, int strokes) { return askInkLoss(page, strokes); };
    s.generateQuiz = [e, ui](QWidget* page, const QString& title, const QString& text) {
      // The parts of the quiz run are filled in as far as the engine has them: without the AI
      // service single and callAi stay empty, and without the save operation store does.
      DocumentQuizDeps d;
      d.ask = quiz::showQuizGenerateDialog;
      if (auto* ai = e->tryGet<ai::MedicalAiParserService>()) {
        d.single = [ai](QString t, QString content, int count, QString prompt) {
          std::optional<QString> custom;
          // An empty prompt becomes no prompt at all, so the generator can tell "none given" from
          // a text.
          if (!prompt.isEmpty()) custom = prompt;
          return ai->generateQuizQuestions(std::move(t), std::move(content), count, std::move(custom));
        };
        d.callAi = [ai](QString prompt, QString system) { return ai->callAi(std::move(prompt), std::move(system)); };
      }
      // Stored through the operation an automation stores its questions with.
      auto& operations = e->get<engine::OperationRegistry>();
      if (operations.contains(QStringLiteral("quiz.saveQuestionSet"))) {
        // The registry is captured by address. It comes from the engine, so it is not a local that
        // ends with this lambda, unlike the reference named operations.
        d.store = [ops = &operations](std::vector<quiz::QuizQuestion> questions, quiz::AiCollection set) {
          return quiz::saveQuestionSet(*ops, std::move(questions), std::move(set));
        };
      }
      d.toast = [ui](const QString& t, kit::ToastKind kind) { ui->showToast(t, kind); };
      // The cast fails for a page that is not this editor, and this step is then left out. It must
      // come before d is moved into the run below.
      if (auto* editor = qobject_cast<DocxEditorPage*>(page)) keepQuestionsOf(*editor, e->tryGet<notes::StorageService>(), d);
      // The run goes on after this lambda returns, so it gets its dependencies by value and the
      // page through a QPointer, which turns null when the page is destroyed.
      e->spawn(runDocumentQuiz(QPointer<QWidget>(page), title, text, std::move(d)), page);
    };
    return s;
  }

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

}  // namespace

namespace {

// The document JSON a stored Word note keeps in its map part (as text or as an object).
QString wordNoteRavel(const base::Json& record) {
  // A record that is no object, has no "ravel" or holds another type there gives an empty string.
  // The caller still sets noteRavel with it, so such a note takes the note branch of
  // docxEditorParamsFor and not the file branch.
  if (!record.is_object()) return QString();
  const auto it = record.find("ravel");
  if (it == record.end()) return QString();
  if (it->is_string()) return base::toQt(it->get<std::string>());
  if (it->is_object()) return base::dumpJsonText(*it);
  return QString();
}

}  // namespace

// The first source present wins: a note's stored text, then a text handed over, then no path (a
// new document), then the file on disk. Only the last one reads files, and its read errors are
// left to the caller.
DocxEditorParams docxEditorParamsFor(const seams::DocumentEditorParams& params) {
  DocxEditorParams p;
  if (params.noteRavel) {
    p.origin = DocxOrigin::CloudNote;
    // The substitute title is used for the note's address and for the raw text fallback. A
    // document that decodes keeps the title from its own JSON.
    const QString title = params.title.isEmpty() ? QStringLiteral("未命名笔记") : params.title;
    try {
      const std::optional<base::Json> j = base::parseJsonObject(*params.noteRavel);
      // Thrown only to reach the catch below, so JSON that is not an object is treated like JSON
      // that does not parse.
      if (!j) throw std::runtime_error("not an object");
      p.document = DocxDocument::fromJson(*j);
    } catch (const std::exception&) {
      // The stored text is shown as it is in one paragraph, and undecodable tells the page that
      // this is no decoded document.
      p.document = DocxDocument(title, {DocxBlock(*params.noteRavel, DocxBlockType::paragraph)});
      p.undecodable = true;
    }
    p.document.isLocal = false;
    p.note = notes::NoteAddress{params.noteBook.isEmpty() ? kWordNotesBook : params.noteBook, params.noteChapter, title};
    // The exact stored text is kept whether or not it decoded, since the document built from it
    // may not serialise to the same characters.
    p.storedText = *params.noteRavel;
    return p;
  }
  p.origin = DocxOrigin::LocalFile;
  const QString path = params.filePath;
  if (params.text) {
    // The text is taken as given and the file is not read; the path only goes along as the
    // document's place.
    p.document = DocxDocument(params.title, {DocxBlock(*params.text, DocxBlockType::paragraph)}, path, true);
    return p;
  }
  if (path.isEmpty()) {
    p.document = DocxDocument::empty(params.title);
    p.document.isLocal = params.isLocal;
    // Only a local document without a path asks for a place on opening. A new document that is not
    // local has no file to choose.
    p.promptSaveAsOnOpen = params.isLocal;
    return p;
  }
  const QFileInfo info(path);
  // A file of zero bytes is no Word package to parse, so it counts as new, and so does a path
  // where nothing exists yet.
  if (!info.exists() || info.size() == 0) {
    // A new local note: the wizard made an empty file for it.
    p.document = DocxDocument::empty(params.title);
  } else {
    // A save keeps the text in the Markdown file beside a Word package: when that is newer,
    // it holds the user's last edits.
    const QFileInfo sibling(saveTargetFor(path));
    // The sibling must be strictly newer: with equal times the Word package is read. Other file
    // types skip this test and go to the reader.
    if (isWordPackagePath(path) && sibling.exists() && sibling.lastModified() > info.lastModified()) {
      p.document = DocxDocument(params.title, {DocxBlock(readText(sibling.filePath()), DocxBlockType::paragraph)});
    } else {
      p.document = DocxParserService::parseDocxFile(path);
      // A title given by the opener replaces the parsed one; an empty one leaves the file's own
      // title.
      if (!params.title.isEmpty()) p.document.title = params.title;
    }
  }
  // Set for all three cases above. Even when the text came from the Markdown sibling, the document
  // keeps the path that was opened, and saveTargetFor leads from it to the sibling again.
  p.document.filePath = path;
  p.document.isLocal = true;
  return p;
}


namespace {

// A new Word note's page: the editor opens at once, nothing to wait for.
base::Task<std::unique_ptr<QWidget>> makeWordNote(engine::Engine* e, engine::ui::NewDocumentRequest r) {
  // The request was taken by value, so it lives in the coroutine's own frame. With an empty path
  // and isLocal set, the page will ask where to save when it opens.
  seams::DocumentEditorParams params;
  params.filePath = r.filePath;
  params.title = r.title;
  params.isLocal = r.isLocal;
  co_return e->get<DocxEditorPages>().createEditor(std::move(params));
}

}  // namespace

// The concrete type is provided first and the seam is then mapped to it, so code asking for either
// reaches this editor. The callbacks below keep pointers to the engine and the window and must not
// be called after either is gone.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<DocxEditorPages>(
      [ui = &ui](engine::Engine& e) { return std::make_unique<DocxEditorPages>(e, *ui); });
  engine.services().provideAs<seams::DocumentEditorSeam, DocxEditorPages>();
  // The wizard's new Word note is a document of this editor, and so is a stored Word note.
  if (engine.services().isProvided<engine::ui::DocumentTypeRegistry>()) {
    engine.get<engine::ui::DocumentTypeRegistry>().addNoteKind(
        engine::ui::note_kinds::kWordNote, [e = &engine, w = &ui](const engine::ui::NoteOpenRequest& r) {
          seams::DocumentEditorParams params;
          params.title = r.nodeTitle;
          params.isLocal = false;
          // Always set, even to an empty string: this is what marks the request as a note for
          // docxEditorParamsFor.
          params.noteRavel = wordNoteRavel(r.record);
          params.noteBook = r.bookTitle;
          params.noteChapter = r.chapterTitle;
          std::unique_ptr<QWidget> page;
          try {
            page = e->get<DocxEditorPages>().createEditor(std::move(params));
          } catch (const std::exception& error) {
            // A page that cannot be built must not throw into the opener: the user gets the
            // reason, and false reports that nothing was opened.
            w->showToast(QStringLiteral("打开失败: ") + QString::fromUtf8(error.what()), kit::ToastKind::Error);
            return false;
          }
          if (!page) return false;
          // The navigator takes the page over.
          QWidget* shown = page.release();
          // The close callback is attached before the page is pushed, so it is already in place
          // when the page can first be closed.
          engine::ui::callWhenClosed(r, shown);
          w->pushNear(r.from.data(), shown);
          return true;
        });
    // A Word document, wherever it is kept; in the Word notes' book, also a note with nothing
    // yet.
    engine.get<engine::ui::DocumentTypeRegistry>().addNoteClaim(
        engine::ui::note_kinds::kWordNote, [](const engine::ui::NoteOpenRequest& r) { return notes::isWordNote(r.bookTitle, r.record); });
    // Unlike the stored note above, a new document is made through a task, so the wizard awaits
    // the page and shows it itself.
    engine.get<engine::ui::DocumentTypeRegistry>().addNewDocument(
        engine::ui::new_document_kinds::kWordNote,
        [e = &engine](engine::ui::NewDocumentRequest r) { return makeWordNote(e, std::move(r)); });
  }
}

}  // namespace hz::document
