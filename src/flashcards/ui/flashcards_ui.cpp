/*
 * Registers the flashcard pages of a window under their page names and gives other areas ways to
 * open them. Page arguments travel as JSON: an opener packs the cards and titles, createPage finds
 * the factory, and the factory builds the page with callbacks on the window and engine. A Deps
 * callback that needs its own page reads a shared QPointer, which the factory fills once the page
 * exists. The lambdas keep raw pointers to the window, so it must outlive them.
 */
#include "flashcards/ui/flashcards_ui.h"

#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_gateway.h"
#include "base/await.h"
#include "base/json.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/ui/card_doc_editor_ui.h"
#include "flashcards/ui/flashcard_hub.h"
#include "flashcards/ui/flashcard_preview.h"
#include "flashcards/ui/review_direction.h"
#include "flashcards/ui/review_page.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/content_issue_report_seam.h"
#include "seams/ui/flashcard_preview_seam.h"

#include <QPointer>

#include <memory>

namespace hz::flashcards {

namespace {

// The holder is still empty here, because the page takes these Deps in order to be built. Closing
// looks into it only when called, so the caller has to store the page there afterwards; once the
// page is gone the QPointer is null and closing does nothing.
FlashcardPreviewPage::Deps previewDeps(engine::Engine& e, engine::ui::WindowUi& w, std::shared_ptr<QPointer<QWidget>> holder) {
  FlashcardPreviewPage::Deps d;
  d.operations = &e.get<engine::OperationRegistry>();
  d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  d.close = [holder] {
    if (QWidget* page = holder->data()) engine::ui::Navigator::popIfTop(page);
  };
  return d;
}

// Opens the preview page over the caller and ends when the page is gone.
class PreviewOpener : public seams::FlashcardPreviewSeam {
 public:
  explicit PreviewOpener(engine::ui::WindowUi& ui) : ui_(ui) {}
  base::Task<> showFlashcardPreview(QWidget* context, base::Json cards, QString bookTitle, QString nodeTitle) override {
    base::Json args = base::Json::object();
    args["cards"] = std::move(cards);
    args["bookTitle"] = base::toStd(bookTitle);
    args["nodeTitle"] = base::toStd(nodeTitle);
    // When no page can be made, a toast tells the user and the task ends normally, as after a
    // closed preview.
    std::unique_ptr<QWidget> page = ui_.createPage(seams::pages::kFlashcardPreview, args);
    if (!page) {
      ui_.showToast(seams::notAvailableYet(QStringLiteral("闪卡预览")));
      co_return;
    }
    // Taken before the move below, which leaves page empty; it turns null as soon as the widget is
    // destroyed.
    QPointer<QWidget> watched(page.get());
    ui_.pushNear(context, std::move(page));
    // A page already destroyed during the push would never signal again, so waiting for it must
    // not begin.
    if (!watched) co_return;
    // Either way out means the page is gone, so the exception is swallowed.
    try {
      co_await base::nextSignal(static_cast<QObject*>(watched.data()), &QObject::destroyed);
    } catch (const base::AwaitedObjectGone&) {
    }
  }

 private:
  engine::ui::WindowUi& ui_;
};

// The direction of two-way cards by its name; nothing when the dialog was closed.
base::Task<std::optional<QString>> askDirectionName(QWidget* context, QString title) {
  const std::optional<ReviewDirection> direction = co_await showFlashcardDirectionDialog(context, std::move(title));
  if (!direction) co_return std::nullopt;
  co_return directionName(*direction);
}

}  // namespace

FlashcardGeneration flashcardGenerationFor(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* context,
                                           QString bookTitle, QString nodeTitle) {
  // Creating the struct also sets its default now, so the cards fall due as of this call, not as
  // of the end of a slow AI run.
  FlashcardGeneration g;
  // Without a parser service generateAi stays empty, and runFlashcardGeneration then answers a
  // choice of the AI mode with a not-available toast.
  if (engine.services().isProvided<ai::MedicalAiParserService>()) {
    ai::MedicalAiParserService* gateway = &engine.get<ai::MedicalAiParserService>();
    g.generateAi = [gateway](QString prompt, QString mapText) { return gateway->generateFlashcards(prompt, mapText); };
  }
  engine::ui::WindowUi* w = &ui;
  g.toast = [w](const QString& text, kit::ToastKind kind) { w->showToast(text, kind); };
  // The context may be closed while the AI works, so it is watched instead of kept as a plain
  // pointer.
  QPointer<QWidget> from(context);
  // Two cards c1 and c2 become {"cards": [c1, c2], "bookTitle": ..., "nodeTitle": ...}, the
  // parameters of the preview page. Unlike in PreviewOpener, nothing waits here for the page to
  // close.
  g.openPreview = [w, from, bookTitle, nodeTitle](std::vector<review::RecallItem> cards) {
    base::Json args = base::Json::object();
    args["cards"] = base::Json::array();
    for (const review::RecallItem& c : cards) args["cards"].push_back(c.toJson());
    args["bookTitle"] = base::toStd(bookTitle);
    args["nodeTitle"] = base::toStd(nodeTitle);
    if (auto page = w->createPage(seams::pages::kFlashcardPreview, args)) w->pushNear(from.data(), std::move(page));
    else w->showToast(seams::notAvailableYet(QStringLiteral("闪卡预览")));
  };
  return g;
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  registerCardDocEditor(engine, ui);
  ui.registerPage(seams::pages::kFlashcardReview,
                  [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
                    // Without the card service there is no page; the AI service, looked up the
                    // same way, may be missing and is then passed on as null.
                    auto* cards = e.find<FlashcardService>();
                    if (!cards) return nullptr;
                    ReviewPage::Deps d;
                    d.cards = cards;
                    d.ai = e.find<ai::AiService>();
                    d.commands = &e.get<engine::CommandRegistry>();
                    d.operations = &e.get<engine::OperationRegistry>();
                    d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
                    // Shared, since the report callback moves into the page's Deps before the page
                    // exists; a copied QPointer would stay null.
                    auto holder = std::make_shared<QPointer<QWidget>>();
                    d.report = [report = seams::issueReportOpener(e, w, QStringLiteral("报告闪卡问题")), holder](const QString& module, const QString& item) {
                      report(holder->data(), module, item);
                    };
                    auto page = std::make_unique<ReviewPage>(ReviewRequest::fromJson(args), std::move(d));
                    *holder = page.get();
                    ReviewPage* shown = page.get();
                    // The page is also the connection's context, so the connection goes with it
                    // and shown cannot dangle.
                    QObject::connect(shown, &ReviewPage::closeRequested, shown,
                                     [shown] { engine::ui::Navigator::popIfTop(shown); });
                    return page;
                  });
  ui.registerPage(seams::pages::kFlashcardHub, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    auto holder = std::make_shared<QPointer<QWidget>>();
    FlashcardHubPage::Deps d;
    d.cards = &e.get<FlashcardService>();
    d.createPage = [ui = &w](const QString& name, const base::Json& a) { return ui->createPage(name, a); };
    d.push = [ui = &w, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
    d.toast = [ui = &w](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    d.askDirection = askDirectionName;
    d.reportIssue = [report = seams::issueReportOpener(e, w, QStringLiteral("报告闪卡问题")), holder](const QString& module) { report(holder->data(), module, QString()); };
    auto page = std::make_unique<FlashcardHubPage>(base::jsonString(args, "category"), std::move(d));
    *holder = page.get();
    return page;
  });
  ui.registerPage(seams::pages::kFlashcardPreview, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    auto holder = std::make_shared<QPointer<QWidget>>();
    // The close callback from previewDeps finds the page only after the holder is filled on the
    // next line.
    std::unique_ptr<QWidget> page = FlashcardPreviewPage::fromArgs(args, previewDeps(e, w, holder));
    *holder = page.get();
    return page;
  });
  engine::ui::WindowUi* w = &ui;
  // A note's own cards, without reviewing ahead.
  if (engine.services().isProvided<engine::ui::DocumentTypeRegistry>())
    engine.get<engine::ui::DocumentTypeRegistry>().addNoteKind(engine::ui::note_kinds::kFlashcardReview, [w](const engine::ui::NoteOpenRequest& r) {
    const base::Json args{{"bookTitle", base::toStd(r.bookTitle)},
                          {"chapterTitle", base::toStd(r.chapterTitle)},
                          {"nodeTitle", base::toStd(r.nodeTitle)},
                          {"reviewAhead", false}};
    std::unique_ptr<QWidget> page = w->createPage(seams::pages::kFlashcardReview, args);
    if (!page) return false;
    // Attached while page still owns the widget; after the move below page.get() would be null.
    engine::ui::callWhenClosed(r, page.get());
    w->pushNear(r.from.data(), std::move(page));
    return true;
  });
  // The toolbox's medical English card opens its deck in the card centre.
  ui.registries().toolboxModules.add(QStringLiteral("medical_english"),
                                     {seams::pages::kFlashcardHub, base::Json{{"category", "医学专业英语"}}});
  // The factory ignores the engine it is given and binds the opener to this window.
  engine.services().provide<seams::FlashcardPreviewSeam>(
      [w](engine::Engine&) -> std::unique_ptr<seams::FlashcardPreviewSeam> { return std::make_unique<PreviewOpener>(*w); });
}

}  // namespace hz::flashcards
