// Dialogs the program asks in the middle of a flow: the page, editor or dialog they belong to
// is opened over the sample data, driven into the state that asks (a map with ink, a search
// with hits, a reader with annotations, a step of a wizard), and the question is audited.
// Where a call would reach the network, a fake of the test answers it, or holds it.
#include "audit_dialogs.h"

#include "audited_window.h"

#include "accounts/core/privacy_service.h"
#include "automation/area/automation_area.h"
#include "automation/canvas/automation_canvas_page.h"
#include "automation/canvas/canvas_sheets.h"
#include "banks/core/media_packs.h"
#include "banks/ui/media_pack_ui.h"
#include "base/await.h"
#include "base/json.h"
#include "docimport/ui/ai_import_entry.h"
#include "document/ui/docx_editor_page.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/knowledge_absorber.h"
#include "extensions/ui/extension_store_page.h"
#include "extensions/ui/knowledge_absorber_dialog.h"
#include "flashcards/ui/generation_dialog.h"
#include "ink/core/ink_controller.h"
#include "kit/core/onboarding_rules.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "library/workspace_ui/workspace_page.h"
#include "mindmap/ai_rewrite_ui/ai_rewrite_page.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/editor/edit_outcome.h"
#include "mindmap/keys/editor_tour.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_sub_maps_module.h"
#include "mindmap/panels_ui/mind_map_find_replace_dialog.h"
#include "mindmap/panels_ui/mind_map_node_dialogs.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "net/backend_client.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/practice_pages.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/export/pdf_export_agreement.h"
#include "pdf/reader/pdf_reader_overlays.h"
#include "pdf/reader/pdf_reader_page.h"
#include "pdf/reader/pdf_reader_view.h"
#include "pdf/view/pdf_export_agreement_dialog.h"
#include "pdf/view/pdf_export_controller.h"
#include "seams/ui/trainer_mistake_seams.h"
#include "support/held_lane.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>

namespace hz::audit {

namespace {

// `before`: the dialogs open before the one audited (a drive that opens a first step adds it).
using Drive = std::function<std::function<void()>(AuditedWindow&, QWidget* top, QList<kit::GlassRoute*>& before)>;

bool routeOpenedSince(QWidget* root, const QList<kit::GlassRoute*>& before) {
  return hz::test::waitUntil(
      [root, &before] {
        const auto routes = kit::GlassRoute::routesOf(root);
        for (kit::GlassRoute* route : routes) finishTransitions(route);
        return !routes.isEmpty() && !before.contains(routes.back()) && routes.back()->isOpenFinished() &&
               !routes.back()->isClosing();
      },
      4000);
}

// An entry that opens `base` (what the student has open first; the window's top page when
// none), then `drive`s it until a dialog opens that was not open before. `drive` gives back
// what its fakes need undone once the dialog has closed.
Entry flow(const QString& name, std::function<Opened(AuditedWindow&)> base, Drive drive) {
  return {QStringLiteral("dialog"), name, [base, drive](AuditedWindow& w) -> Opened {
            Opened first = base ? base(w) : Opened{true, {}, {}};
            if (!first.shown) return first;
            QWidget* root = &w.root();
            QWidget* top = w.navigator()->top();
            hz::test::waitUntil([top] { return top->isVisible(); }, 3000);
            w.settle();
            QList<kit::GlassRoute*> before = kit::GlassRoute::routesOf(root);
            const std::function<void()> undo = drive(w, top, before);
            const auto close = [root, first, undo] {
              closeAllRoutes(root);
              QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
              if (undo) undo();
              if (first.close) first.close();
            };
            if (!routeOpenedSince(root, before)) {
              close();
              return {false, QStringLiteral("no dialog opened"), {}};
            }
            return {true, {}, close};
          }};
}

// A dialog opened over the window's top page, as the first thing of a flow.
std::function<Opened(AuditedWindow&)> overTop(std::function<void(AuditedWindow&, QWidget*)> open) {
  return [open](AuditedWindow& w) -> Opened {
    QWidget* root = &w.root();
    const QList<kit::GlassRoute*> before = kit::GlassRoute::routesOf(root);
    open(w, w.navigator()->top());
    if (!routeOpenedSince(root, before)) return {false, QStringLiteral("the first dialog did not open"), {}};
    return {true, {}, [root] { closeAllRoutes(root); }};
  };
}

std::function<Opened(AuditedWindow&)> page(QString name) {
  return [name](AuditedWindow& w) { return openPageEntry(w, name); };
}

// The map editor on the sample note, with its command `command` run.
std::function<Opened(AuditedWindow&)> mapWith(QString command) {
  return [command](AuditedWindow& w) -> Opened {
    Opened editor = openMapEditorEntry(w);
    if (!editor.shown) return editor;
    QWidget* top = w.navigator()->top();
    hz::test::waitUntil([top] { return top->isVisible(); }, 3000);
    w.settle();
    if (command.isEmpty()) return editor;
    QWidget* root = &w.root();
    const QList<kit::GlassRoute*> before = kit::GlassRoute::routesOf(root);
    if (!w.engine().get<engine::CommandRegistry>().run(command)) {
      editor.close();
      return {false, QStringLiteral("the command %1 did not run").arg(command), {}};
    }
    // A dialog, or the find panel, which is a panel of the page.
    const bool opened = hz::test::waitUntil(
        [&] {
          if (top->findChild<mindmap::MindMapFindReplacePanel*>()) return true;
          const auto routes = kit::GlassRoute::routesOf(root);
          for (kit::GlassRoute* route : routes) finishTransitions(route);
          return !routes.isEmpty() && !before.contains(routes.back()) && routes.back()->isOpenFinished();
        },
        4000);
    if (!opened) {
      editor.close();
      return {false, QStringLiteral("the command %1 opened nothing").arg(command), {}};
    }
    return editor;
  };
}

template <class W>
W* shown(AuditedWindow& w) {
  for (W* found : w.root().findChildren<W*>())
    if (found->isVisible()) return found;
  return nullptr;
}

// A call held until its gate goes: it then fails as a call cut off does.
base::Task<> heldBy(QPointer<QObject> gate) {
  if (gate) co_await base::nextSignal(gate.data(), &QObject::objectNameChanged);
  throw std::runtime_error("cut off");
}

// A stroke of the pen, drawn as the pointer draws it.
void drawStroke(ink::InkController& ink) {
  ink.selectTool(ink::DrawingTool::pen);
  ink.pointerDown({40, 40}, false, false, 0);
  ink.pointerMove({120, 90}, false, false);
  ink.pointerMove({200, 60}, false, false);
  ink.pointerUp(false);
}

// The last option card of the choice a route shows: the AI import.
void clickLastOption(QWidget* root) {
  const auto routes = kit::GlassRoute::routesOf(root);
  if (routes.isEmpty()) return;
  QAbstractButton* last = nullptr;
  for (QAbstractButton* b : routes.back()->findChildren<QAbstractButton*>())
    if (QString::fromLatin1(b->metaObject()->className()).contains(QLatin1String("OptionCard"))) last = b;
  if (last) last->click();
}

// Presses the action `label` of the top dialog once it shows (an answer may still be on
// its way); whether there was one.
bool pressInTopDialog(QWidget* root, const QString& label, int waitMs = 8000) {
  kit::AppGlassDialogAction* found = nullptr;
  hz::test::waitUntil([&] {
    const auto routes = kit::GlassRoute::routesOf(root);
    if (routes.isEmpty()) return false;
    for (kit::GlassRoute* route : routes) finishTransitions(route);
    for (auto* a : routes.back()->findChildren<kit::AppGlassDialogAction*>())
      if (a->isVisible() && a->text() == label) return found = a, true;
    return false;
  }, waitMs);
  if (found) found->click();
  return found != nullptr;
}

QString sampleFile(AuditedWindow& w, const QString& name) {
  const QString path = QDir(w.folder()).filePath(name);
  if (!QFileInfo::exists(path)) hz::test::writeFile(path, QByteArray("左心衰以肺淤血为主。"));
  return path;
}

// An import of the workspace's own kind, its upload answered by `upload`.
docimport::AiImportEntry* importEntry(AuditedWindow& w, QObject* owner,
                                      std::function<base::Task<QString>(QString, QString, ai::ImportProgress*)> upload) {
  docimport::AiImportEntry::Deps d;
  d.prefs = &w.engine().preferences();
  d.upload = std::move(upload);
  d.toast = [](const QString&, kit::ToastKind) {};
  d.settleMs = 0;
  return new docimport::AiImportEntry(std::move(d), owner);
}

// The import's settings dialog over the top page, its model then chosen.
void importAndChoose(AuditedWindow& w, QWidget* top, docimport::AiImportEntry* entry, QList<kit::GlassRoute*>& before) {
  QWidget* root = &w.root();
  runOnWindow(w, entry->openImportSettingsDialog(top, sampleFile(w, QStringLiteral("心衰讲义.txt")), QStringLiteral("心衰讲义.txt")));
  if (!routeOpenedSince(root, before)) return;
  before = kit::GlassRoute::routesOf(root);
  if (auto* settings = shown<docimport::ImportSettingsDialog>(w))
    if (QAbstractButton* tile = settings->modelTile(QStringLiteral("deepseek-chat"))) tile->click();
}

}  // namespace

std::vector<Entry> dialogFlowEntriesA(AuditedWindow&) {
  std::vector<Entry> out;
  // The picture bank's download manager, asked to clear what it downloaded.
  out.push_back(flow(QStringLiteral("media_pack_clear"), overTop([](AuditedWindow& w, QWidget* c) {
                       banks::showMediaPackManager(c, &w.engine().get<banks::MediaPackService>(), banks::BankKind::Ecg);
                     }),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       if (auto* m = shown<banks::MediaPackManager>(w)) runOnWindow(w, m->confirmClear());
                       return {};
                     }));
  // The knowledge absorber, its match chosen.
  out.push_back(flow(QStringLiteral("absorber_confirm"), overTop([](AuditedWindow& w, QWidget* c) {
                       extensions::KnowledgeAbsorberDialog::Deps d;
                       d.service = w.engine().tryGet<extensions::KnowledgeAbsorberService>();
                       d.toast = [](const QString&, bool) {};
                       d.clipboardText = [] { return QString(); };
                       extensions::showKnowledgeAbsorberDialog(c, d);
                     }),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       extensions::KnowledgeCandidate match;
                       match.bookTitle = match.storedBookTitle = kSampleBook;
                       match.noteTitle = kSampleNode;
                       match.nodeId = QStringLiteral("b");
                       match.nodeText = QStringLiteral("临床表现");
                       match.path = kSampleBook + QStringLiteral(" > ") + kSampleNode + QStringLiteral(" > 临床表现");
                       match.matchType = QStringLiteral("local");
                       if (auto* d = shown<extensions::KnowledgeAbsorberDialog>(w)) runOnWindow(w, d->confirmAndAbsorb(match));
                       return {};
                     }));
  // The export agreement's full text.
  out.push_back(flow(QStringLiteral("pdf_agreement_text"), overTop([](AuditedWindow& w, QWidget* c) {
                       pdf::PdfExportAgreementDialog::Deps d;
                       d.service = w.engine().tryGet<pdf::PdfExportAgreementService>();
                       d.userId = w.engine().get<net::BackendClient>().currentUserId();
                       d.accountNumber = QStringLiteral("51213077");
                       d.documentTitle = QStringLiteral("心衰讲义");
                       d.toast = [](const QString&, int) {};
                       runOnWindow(w, pdf::showPdfExportAgreementDialog(c, d));
                     }),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       if (auto* d = shown<pdf::PdfExportAgreementDialog>(w)) d->openFullAgreementReader();
                       return {};
                     }));
  // The extension centre, offered an older version than the installed one.
  out.push_back(flow(QStringLiteral("extension_go_back"), page(QStringLiteral("extension_store")),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       auto* store = qobject_cast<extensions::ExtensionStorePage*>(top);
                       const auto items = w.engine().get<extensions::ExtensionManager>().allInstalledAndCustom();
                       if (store && !items.empty())
                         runOnWindow(w, store->askGoBack(items.front().name, QStringLiteral("0.9.0"),
                                                 items.front().installedVersion.value_or(items.front().version)));
                       return {};
                     }));
  // The automation canvas's block library, a block of one's own deleted.
  out.push_back(flow(QStringLiteral("canvas_block_delete"), page(QStringLiteral("automation_canvas")),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       auto* canvas = qobject_cast<automation::canvas::AutomationCanvasPage*>(top);
                       if (!canvas) return {};
                       automation::WorkflowNode block;
                       block.id = QStringLiteral("custom_heart_failure");
                       block.type = block.id;
                       block.name = QStringLiteral("心衰分级");
                       block.description = QStringLiteral("按纽约心脏病协会分级整理笔记");
                       auto& blocks = w.engine().get<automation::AutomationArea>().customBlocks();
                       blocks.saveCustomBlock(block);
                       canvas->toggleNodeLibrary(std::nullopt);
                       QWidget* root = &w.root();
                       hz::test::waitUntil([&] { return shown<automation::canvas::NodeLibrarySheet>(w) != nullptr; }, 3000);
                       for (kit::GlassRoute* route : kit::GlassRoute::routesOf(root)) finishTransitions(route);
                       if (auto* library = shown<automation::canvas::NodeLibrarySheet>(w)) library->confirmDelete(block);
                       return [&blocks, id = block.id] { blocks.deleteCustomBlock(id); };
                     }));
  // The tag overview, a tag deleted from every topic.
  out.push_back(flow(QStringLiteral("map_tag_delete_everywhere"), mapWith(QStringLiteral("tags_overview")),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       if (auto* d = shown<mindmap::MindMapTagsOverviewDialog>(w)) runOnWindow(w, d->confirmDeleteTagGlobally(QStringLiteral("重点")));
                       return {};
                     }));
  // The map's replace panel after a search with hits: 全部替换.
  out.push_back(flow(QStringLiteral("map_replace_all"), mapWith(QStringLiteral("replace")),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       auto* panel = top->findChild<mindmap::MindMapFindReplacePanel*>();
                       if (!panel) return {};
                       mindmap::FindPanelModel* model = &panel->model();
                       model->setFindText(QStringLiteral("心"));
                       model->setReplaceText(QStringLiteral("心脏"));
                       runOnWindow(w, [](QPointer<mindmap::FindPanelModel> m) -> base::Task<> {
                         co_await m->performSearch();
                         if (m) co_await m->replaceAll();
                       }(model));
                       return {};
                     }));
  // A map with ink, its strokes cleared.
  out.push_back(flow(QStringLiteral("map_clear_ink"), mapWith(QString()),
                     [](AuditedWindow&, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       auto* canvas = top->findChild<mindmap::MindMapCanvas*>();
                       if (!canvas) return {};
                       drawStroke(canvas->ink());
                       canvas->clearAllStrokes();
                       return {};
                     }));
  // A topic's link to a local file, opened.
  out.push_back(flow(QStringLiteral("map_link_confirm"), {}, [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
    runOnWindow(w, mindmap::openNodeLink(top, sampleFile(w, QStringLiteral("心衰讲义.txt")), [](const QUrl&) { return false; }));
    return {};
  }));
  // Cards made by the AI: the progress while the answer is awaited (its bar a busy one).
  out.push_back(flow(QStringLiteral("flashcard_generating"), {}, [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
    auto* gate = new QObject;
    flashcards::FlashcardGeneration g;
    g.generateAi = [gate = QPointer<QObject>(gate)](QString, QString) -> base::Task<QString> {
      co_await heldBy(gate);
      co_return QString();
    };
    g.toast = [](const QString&, kit::ToastKind) {};
    g.openPreview = [](std::vector<review::RecallItem>) {};
    QWidget* root = &w.root();
    runOnWindow(w, flashcards::runFlashcardGeneration(top, kSampleNode, std::move(g)));
    if (routeOpenedSince(root, before)) {
      before = kit::GlassRoute::routesOf(root);
      if (auto* ai = root->findChild<QWidget*>(QStringLiteral("flashcardMode_ai"))) QTest::mouseClick(ai, Qt::LeftButton);
      if (auto* start = root->findChild<QAbstractButton*>(QStringLiteral("flashcardStart"))) start->click();
    }
    return [gate] { delete gate; };
  }));
  // The AI import: its settings for a picked file, the upload's progress, a failed upload.
  out.push_back(flow(QStringLiteral("import_settings"), {}, [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
    runOnWindow(w, w.engine().get<docimport::AiImportEntry>().openImportSettingsDialog(
               top, sampleFile(w, QStringLiteral("心衰讲义.txt")), QStringLiteral("心衰讲义.txt")));
    return {};
  }));
  out.push_back(flow(QStringLiteral("import_uploading"), {}, [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
    auto* gate = new QObject;
    auto* entry = importEntry(w, gate, [g = QPointer<QObject>(gate)](QString, QString, ai::ImportProgress*) -> base::Task<QString> {
      co_await heldBy(g);
      co_return QString();
    });
    importAndChoose(w, top, entry, before);
    return [gate] { delete gate; };
  }));
  out.push_back(flow(QStringLiteral("import_failed"), {}, [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
    auto* owner = new QObject;
    auto* entry = importEntry(w, owner, [](QString, QString, ai::ImportProgress*) -> base::Task<QString> {
      throw std::runtime_error("网络连接已断开");
      co_return QString();
    });
    importAndChoose(w, top, entry, before);
    // The alert follows the progress, which closes.
    hz::test::waitUntil([&w] { return !shown<docimport::UploadProgressDialog>(w); }, 3000);
    return [owner] { delete owner; };
  }));
  // The workspace's import: the kind asked, then the file's drop zone.
  out.push_back(flow(QStringLiteral("workspace_import_kind"), page(engine::ui::pages::kWorkspaceTab),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       if (auto* ws = top->findChild<library::WorkspacePage*>(); ws || (ws = qobject_cast<library::WorkspacePage*>(top)))
                         runOnWindow(w, ws->importDocument());
                       return {};
                     }));
  out.push_back(flow(QStringLiteral("workspace_import_file"), page(engine::ui::pages::kWorkspaceTab),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
                       auto* ws = qobject_cast<library::WorkspacePage*>(top);
                       if (!ws) ws = top->findChild<library::WorkspacePage*>();
                       if (!ws) return {};
                       QWidget* root = &w.root();
                       runOnWindow(w, ws->importDocument());
                       if (!routeOpenedSince(root, before)) return {};
                       before = kit::GlassRoute::routesOf(root);
                       clickLastOption(root);
                       return {};
                     }));
  // The workspace's recent map deleted.
  out.push_back(flow(QStringLiteral("workspace_delete_map"), page(engine::ui::pages::kWorkspaceTab),
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       auto* ws = qobject_cast<library::WorkspacePage*>(top);
                       if (!ws) ws = top->findChild<library::WorkspacePage*>();
                       if (!ws) return {};
                       library::RecentMapItem item;
                       item.bookTitle = kSampleBook;
                       item.nodeTitle = kSampleNode;
                       runOnWindow(w, ws->deleteMap(item));
                       return {};
                     }));
  // A NeuroLab practice from the mistake book, handed in.
  out.push_back(flow(QStringLiteral("neurolab_practice_score"),
                     [](AuditedWindow& w) -> Opened {
                       const auto* folder = w.ui().registries().trainerFolders.find(seams::trainer_modules::kNeuroLab);
                       auto* service = w.engine().find<neurolab::NeuroLabService>();
                       if (!folder || !service) return {false, QStringLiteral("no NeuroLab"), {}};
                       service->loadQuiz();  // as the practice selection does before a run
                       std::vector<QString> ids;
                       for (const auto& q : service->bank().allQuestions())
                         if (ids.size() < 3) ids.push_back(q.id);
                       QPointer<QWidget> player = folder->openPractice(w.navigator()->top(), QStringLiteral("神经定位练习"), ids);
                       if (!player) return {false, QStringLiteral("the practice did not open"), {}};
                       QPointer<engine::ui::Navigator> nav = w.navigator();
                       return {true, {}, [player, nav] {
                                 if (player && nav) {
                                   nav->removeWidget(player);
                                   player->deleteLater();
                                 }
                               }};
                     },
                     [](AuditedWindow&, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       if (auto* player = qobject_cast<neurolab::ui::PracticePlayerPage*>(top)) player->finish();
                       return {};
                     }));
  // The PDF reader with annotations, and the page editor with ink: cleared.
  out.push_back(flow(QStringLiteral("pdf_clear_annotations"), page(QStringLiteral("pdf_reader")),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       w.engine().get<engine::CommandRegistry>().run(QStringLiteral("pdf_reader.clear_annotations"));
                       return {};
                     }));
  out.push_back(flow(QStringLiteral("pdf_clear_page"), page(QStringLiteral("pdf_page_editor")),
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       w.engine().get<engine::CommandRegistry>().run(QStringLiteral("pdf_page_editor.ask_clear_page"));
                       return {};
                     }));
  // A Word note with ink, closed.
  out.push_back(flow(QStringLiteral("word_ink_leave"), openWordNoteEntry,
                     [](AuditedWindow&, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       QPointer<document::DocxEditorPage> editor = qobject_cast<document::DocxEditorPage*>(top);
                       if (!editor) return {};
                       drawStroke(editor->ink());
                       editor->close();
                       // The ink goes before the page does, so that its closing asks nothing more.
                       return [editor] {
                         if (editor) editor->ink().clearAll();
                       };
                     }));
  // A sticky note of the PDF reader, written by a double click and deleted by a right click.
  out.push_back(flow(QStringLiteral("pdf_delete_note"), page(QStringLiteral("pdf_reader")),
                     [](AuditedWindow&, QWidget* top, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       QPointer<pdf::PdfReaderPage> reader = qobject_cast<pdf::PdfReaderPage*>(top);
                       if (!reader) return {};
                       QWidget* viewport = reader->view().viewport();
                       const QPoint at = viewport->rect().center();
                       QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
                       // Typed as an input method commits Chinese.
                       if (QWidget* editor = QApplication::focusWidget()) {
                         QInputMethodEvent typed;
                         typed.setCommitString(QStringLiteral("心衰要点"));
                         QApplication::sendEvent(editor, &typed);
                       }
                       reader->overlays().commitEditingNote();
                       QTest::mousePress(viewport, Qt::RightButton, {}, at + QPoint(6, 6));
                       return [reader] {
                         if (!reader) return;
                         reader->document().edit().notes.clear();
                         Q_EMIT reader->document().annotationsChanged();
                       };
                     }));
  // The export of a PDF by a student who signed the agreement before: the progress while the
  // watermark is laid (its lane held until the dialog has been audited).
  {
    auto lane = std::make_shared<base::Lane>(QStringLiteral("audit-watermark"), 1);
    out.push_back(flow(QStringLiteral("pdf_export_progress"), page(QStringLiteral("pdf_reader")),
                       [lane](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
                         platform::PreferenceStore* prefs = &w.engine().preferences();
                         auto agreements = std::make_shared<pdf::PdfExportAgreementService>(pdf::PdfExportAgreementService::Deps{prefs});
                         const QString user = w.engine().get<net::BackendClient>().currentUserId();
                         runOnWindow(w, agreements->recordAgreementAck(user));
                         hz::test::waitUntil([&] { return prefs->getBool(pdf::PdfExportAgreementService::signedKey(user)).value_or(false); }, 3000);
                         auto held = std::make_shared<hz::test::HeldLane>(*lane);
                         pdf::PdfExportController::Deps d;
                         d.agreements = agreements.get();
                         d.userId = [user] { return user; };
                         d.accountNumber = [] { return QStringLiteral("51213077"); };
                         const QString folder = w.folder();
                         d.pickSavePath = [folder](QWidget*, const QString& name) { return QDir(folder).filePath(QStringLiteral("导出_") + name); };
                         d.shown = [](const QString&, int) {};
                         d.lane = lane.get();
                         d.ownDocument = true;
                         QFile pdfFile(QDir(folder).filePath(QStringLiteral("心衰讲义.pdf")));
                         const QByteArray bytes = pdfFile.open(QIODevice::ReadOnly) ? pdfFile.readAll() : QByteArray();
                         QWidget* root = &w.root();
                         runOnWindow(w, pdf::PdfExportController::handleExportPdf(
                                    top, d, QStringLiteral("audit-pdf"), QStringLiteral("心衰讲义"),
                                    [bytes, agreements](pdf::PdfExportAgreement) -> base::Task<QByteArray> { co_return bytes; }));
                         if (routeOpenedSince(root, before)) {
                           before = kit::GlassRoute::routesOf(root);
                           if (auto* go = root->findChild<QAbstractButton*>(QStringLiteral("pdfAgreementExport"))) go->click();
                         }
                         // The agreement is forgotten again, so that the next export asks as the first does.
                         return [held, agreements, prefs, user] {
                           held->release();
                           prefs->remove(pdf::PdfExportAgreementService::signedKey(user));
                           prefs->remove(pdf::PdfExportAgreementService::payloadKey(user));
                         };
                       }));
  }
  // The map restructured by the AI (the stand-in's answer applied), then changed by hand: its
  // revert asks before it takes the change back too.
  // The editor's first-run tour, which would start once the restructure dialog closes, was
  // taken before.
  out.push_back(flow(QStringLiteral("map_ai_restructure_revert"),
                     [](AuditedWindow& w) {
                       kit::markOnboardingShown(&w.engine().preferences(), mindmap::keys::kEditorTourFeature);
                       return mapWith(QString())(w);
                     },
                     [](AuditedWindow& w, QWidget* top, QList<kit::GlassRoute*>& before) -> std::function<void()> {
                       QPointer<mindmap::RavelMindMapEditor> map = qobject_cast<mindmap::RavelMindMapEditor*>(top);
                       if (!map) return {};
                       const mindmap::MindMapDocument original = map->document();
                       // A student who allowed the AI its data before (the question is audited on its own).
                       auto* privacy = &w.engine().get<accounts::PrivacyService>();
                       const bool allowed = privacy->isAiDataUploadAllowed();
                       privacy->setAiDataUploadAllowed(true);
                       // The sample map and the consent as they were, for the entries after this one.
                       const auto restore = [map, original, privacy, allowed] {
                         privacy->setAiDataUploadAllowed(allowed);
                         if (map) map->edits().applyEdit([original](mindmap::MindMapDocument& d, editing::SelectionOwner& s) {
                           d = original;
                           s.clear();
                           return mindmap::EditOutcome::changedWith();
                         });
                       };
                       QWidget* root = &w.root();
                       auto& commands = w.engine().get<engine::CommandRegistry>();
                       if (!commands.run(mindmap::AiRewritePage::restructureCommandId()) || !routeOpenedSince(root, before)) return restore;
                       // Started, and the stand-in's answer applied.
                       if (!pressInTopDialog(root, QStringLiteral("开始")) || !pressInTopDialog(root, QStringLiteral("应用"))) return restore;
                       // Applied once the page can revert it.
                       if (!hz::test::waitUntil([&] { return commands.isEnabled(mindmap::AiRewritePage::revertCommandId()); }, 5000))
                         return restore;
                       closeAllRoutes(root);
                       before = kit::GlassRoute::routesOf(root);
                       if (!map) return {};
                       map->edits().applyEdit([](mindmap::MindMapDocument& d, editing::SelectionOwner&) {
                         d.rootNode.text = QStringLiteral("心力衰竭（复习）");
                         return mindmap::EditOutcome::changedWith();
                       });
                       commands.run(mindmap::AiRewritePage::revertCommandId());
                       return restore;
                     }));
  // A logic sub-map of the sample map's topic 临床表现, opened from its 推 card and deleted.
  out.push_back(flow(QStringLiteral("map_sub_map_delete"),
                     [](AuditedWindow& w) -> Opened {
                       Opened editor = mapWith(QString())(w);
                       if (!editor.shown) return editor;
                       auto* map = qobject_cast<mindmap::RavelMindMapEditor*>(w.navigator()->top());
                       if (!map) return {false, QStringLiteral("no map editor"), editor.close};
                       map->cards().addAnnotation(QStringLiteral("b"), mindmap::QeltType::ravel);
                       const mindmap::RavelNode* topic = map->document().rootNode.findNode(QStringLiteral("b"));
                       QString id;
                       if (topic)
                         for (const auto& a : topic->qeltAnnotations)
                           if (a.type == mindmap::QeltType::ravel) id = a.id;
                       if (id.isEmpty()) return {false, QStringLiteral("no 推 card was added"), editor.close};
                       map->subMaps().open(id);
                       if (!hz::test::waitUntil([&] { return w.navigator()->top() != map && w.navigator()->top()->isVisible(); }, 5000))
                         return {false, QStringLiteral("the sub-map did not open"), editor.close};
                       return editor;
                     },
                     [](AuditedWindow& w, QWidget*, QList<kit::GlassRoute*>&) -> std::function<void()> {
                       w.engine().get<engine::CommandRegistry>().run(QStringLiteral("delete_sub_map"));
                       return {};
                     }));
  return out;
}

}  // namespace hz::audit
