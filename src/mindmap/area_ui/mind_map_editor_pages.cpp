/*
 * Builds mind-map editor pages for one window by filling a bundle of services from the engine,
 * constructing the page with it, and then attaching the AI features to the finished page. Optional
 * services come through tryGet or an isProvided check and leave a null pointer or an empty
 * callback when absent. Each page made is remembered in pages_ as a weak pointer; openPages
 * filters that list, and shownPage and flushAll work from the filtered result. The callbacks
 * mostly capture raw engine, window or service pointers, so those objects have to outlive the
 * pages that use them.
 */
#include "mindmap/area_ui/mind_map_editor_pages.h"

#include <QPointer>

#include "accounts/core/account_scope.h"
#include "base/lanes.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "media/audio/audio_player.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/core/system_font_manager.h"
#include "kit/core/theme_provider.h"
#include "mindmap/page_modules/map_text_reading.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_sub_maps_module.h"
#include "mindmap/editor/map_open_documents.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "mindmap/store/mind_map_history_store.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "ai/core/ai_gateway.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "mindmap/ai_rewrite_ui/ai_rewrite_page.h"
#include "accounts/core/privacy_service.h"
#include "accounts/ui/privacy_security_page.h"
#include "mindmap/study_ai_ui/study_ai_page.h"
#include "accounts/core/phone_verification_service.h"
#include "accounts/ui/phone_verification_dialog.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_settings.h"
#include "platform/preference_store.h"
#include "net/backend_client.h"
#include "flashcards/core/flashcard_service.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "net/http_transport.h"

#include <QDateTime>
#include "base/json.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "notes/core/cloud_storage_service.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/semantic/semantic_search_client.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/submaps/sub_map_builder.h"
#include "notes/core/document_recovery_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/core/sync_service.h"
#include "notes/core/sync_status_service.h"
#include "seams/ui/map_study_seams.h"
#include "mindmap/speech/topic_speech.h"
#include "richtext/core/formula_renderer.h"

#include <QPointer>

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>

#include "base/await.h"

namespace hz::mindmap {

// Searches from the end because createEditor appends: with A, B and C open and only A and B
// visible, B is returned. The list is a named local so that both reverse iterators refer to the
// same container.
RavelMindMapEditor* MindMapEditorPages::shownPage() const {
  const QList<RavelMindMapEditor*> open = openPages();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if ((*it)->isVisible()) return *it;
  }
  return nullptr;
}

// The order matters: the services are moved into the page's constructor, and the AI callbacks are
// attached afterwards because they need the page itself. The caller owns the result; pages_ keeps
// only a weak entry.
std::unique_ptr<QWidget> MindMapEditorPages::createEditor(seams::MindMapEditorParams params) {
  EditorPageServices s;
  // The page's commands take the menu bar's events and keys while it is shown.
  s.commands = &engine_.get<engine::CommandRegistry>();
  // Its handlers of the menu bar's events, and the editor's first-run tour.
  s.showTour = true;
  s.canvas.formulas = engine_.tryGet<richtext::FormulaRenderer>();
  s.canvas.paintBands = &engine_.executor().paintBands();
  s.canvas.layout = &engine_.executor().layout();
  s.canvas.pictureDecode = &engine_.executor().io();
  s.history = &engine_.executor().history();
  s.io = &engine_.executor().io();
  s.canvas.prefs = &engine_.preferences();
  s.prefs = &engine_.preferences();
  s.messenger = &engine_.messenger();
  // A plain pointer is copied into the callback, since the callback runs long after this
  // function's locals are gone.
  engine::ui::WindowUi* ui = &ui_;
  s.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  s.pickFile = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
  };
  s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  s.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
  // Empty clipboard text, as when the clipboard holds only an image, becomes nullopt, so a present
  // value is a non-empty string.
  s.clipboardText = []() -> std::optional<QString> {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return std::nullopt;
    return text;
  };
  s.close = [](QWidget* page) {
    // The navigator the page was pushed on pops it; a page shown alone closes its window.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
      // Only the nearest navigator is asked. The break keeps an outer navigator from popping a
      // page of its own; if this page is not on top, or the pop is refused, control falls through
      // to closing the window.
      if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) {
        if (nav->top() == page && nav->pop()) return;
        break;
      }
    }
    // QWidget::window() returns the widget itself when it has no window above it, so the
    // comparison leaves a page that is its own window alone.
    if (QWidget* top = page->window(); top && top != page) top->close();
  };
  engine::Engine* e = &engine_;
  // The scope is looked up at each call, so a change of account is seen by pages already open.
  // Without the scoped database the scope is "guest".
  s.accountScope = [e] {
    auto* scopes = e->tryGet<accounts::AccountScopedDb>();
    return scopes ? scopes->currentScope() : QStringLiteral("guest");
  };
  s.recovery = engine_.tryGet<notes::DocumentRecoveryService>();
  s.lease = engine_.tryGet<MindMapEditLease>();
  s.undoHistory = engine_.tryGet<MindMapHistoryStore>();
  s.startLeaveBackup = leaveBackupStarter();
  s.canvas.pictures = engine_.tryGet<NodePictureSource>();
  s.canvas.audio = engine_.tryGet<media::AudioPlayer>();
  s.images = engine_.tryGet<MindMapImageService>();
  s.semanticSearch = engine_.tryGet<SemanticSearchClient>();
  s.mindMapPrefs = engine_.tryGet<MindMapPreferencesService>();
  s.fonts = engine_.tryGet<kit::SystemFontManager>();
  s.study = engine_.tryGet<seams::MapStudySeam>();
  s.speech = engine_.tryGet<TopicSpeech>();
  // The title bar's theme switch sets the window's theme (and stores the choice).
  if (engine_.services().isProvided<kit::ThemeProvider>()) {
    // The provider is held weakly, so a theme switch after it has been destroyed does nothing.
    s.setDarkTheme = [themes = QPointer<kit::ThemeProvider>(&engine_.get<kit::ThemeProvider>())](bool dark) {
      if (themes) themes->setThemeMode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
    };
  }
  if (engine_.services().isProvided<notes::StorageService>()) s.subMaps = subMapStoreOf(engine_.get<notes::StorageService>());
  // The downcast holds because createEditor constructs nothing but RavelMindMapEditor. The release
  // is wrapped again at once, so ownership is not dropped. A nested page also lands in pages_, and
  // flushAll therefore reaches it. This callback captures this, so the factory object must outlive
  // every page that may open a nested one.
  s.createPage = [this](seams::MindMapEditorParams nested) {
    // The page that opens the nested one places it.
    return std::unique_ptr<editing::EditorPageFrame>(static_cast<RavelMindMapEditor*>(createEditor(std::move(nested)).release()));
  };
  s.openDocuments = engine_.tryGet<MapOpenDocuments>();
  // Both params and s are moved from here; code below must use the page or the engine instead.
  auto made = std::make_unique<RavelMindMapEditor>(std::move(params), std::move(s));
  RavelMindMapEditor* page = made.get();
  QeltAiServices ai = qeltAiServices();
  ai.buildSubMap = buildSubMapFromContent;
  // AI work can finish after its page has closed. The callbacks below test this weak pointer, and
  // then do nothing or return an empty id.
  QPointer<RavelMindMapEditor> target(page);
  ai.addAnnotation = [target](const QString& nodeId, QeltType kind) {
    if (target) target->cards().addAnnotation(nodeId, kind);
  };
  ai.openSubMap = [target](const QString& annotationId) {
    if (target) target->subMaps().open(annotationId);
  };
  ai.editingAnnotationId = [target] { return target ? target->cards().editingAnnotationId() : QString(); };
  attachQeltAi(*page, std::move(ai));
  // The rewrite feature is attached only when its gateway is provided, whereas the annotation and
  // study features are attached regardless and receive a null gateway in that case.
  if (engine_.services().isProvided<ai::MedicalAiParserService>()) {
    ai::MedicalAiParserService* gateway = &engine_.get<ai::MedicalAiParserService>();
    AiRewriteServices rewrite;
    rewrite.call = AiRewriteService::callOf(*gateway);
    if (engine_.services().isProvided<accounts::PrivacyService>()) {
      engine::Engine* e = &engine_;
      rewrite.askConsent = [e, target](QString action) { return accounts::checkOrRequestPermission(*e, target, action); };
    }
    engine::ui::WindowUi* windowUi = &ui_;
    rewrite.toast = [windowUi](const QString& text, kit::ToastKind kind) { windowUi->showToast(text, kind); };
    attachAiRewrite(*page, std::move(rewrite));
  }
  attachStudyAi(*page, studyAiServices(page));
  // Entries whose page was destroyed have turned null; removing them before each append keeps the
  // list from growing with every page ever opened.
  pages_.removeAll(nullptr);
  pages_ << page;
  return made;
}

// The returned reader holds a copy of the options and a pointer to the executor, not this object,
// so it depends only on the engine's executor staying alive.
seams::MindMapEditorSeam::Reader MindMapEditorPages::reader(const QString& title) {
  LoadOptions options;
  options.title = title;
  options.buildSubMap = buildSubMapFromContent;
  // The options are taken here, on the page's thread; the reading itself touches nothing
  // else but the window's lanes, which it spreads a large map's measuring over (its openers
  // run it on a lane of the same window, which ends its jobs before the lanes go).
  base::Executor* lanes = &engine_.executor();
  return [open = EditorDocumentState::openOptions(options), lanes](
             const QString& content, QByteArray utf8) -> std::shared_ptr<seams::MindMapReading> {
    return std::make_shared<MapTextReading>(content, open, lanes, std::move(utf8));
  };
}

namespace {
}  // namespace

// The callbacks keep a raw pointer to the store, which must outlive every copy of the returned
// struct.
SubMapStore subMapStoreOf(notes::StorageService& store) {
  SubMapStore out;
  notes::StorageService* s = &store;
  out.save = [s](QString id, QString json) { return s->saveSubMap(std::move(id), std::move(json)); };
  out.load = [s](QString id) { return s->loadSubMap(std::move(id)); };
  out.remove = [s](QString id) { return s->deleteSubMap(std::move(id)); };
  return out;
}

// Fills in what does not depend on a particular page. createEditor adds the sub-map builder and
// the callbacks bound to the page before it attaches the result.
QeltAiServices MindMapEditorPages::qeltAiServices() {
  QeltAiServices out;
  out.gateway = engine_.tryGet<ai::MedicalAiParserService>();
  out.live = engine_.tryGet<QeltLiveSource>();
  out.mnemonics = engine_.tryGet<QeltMnemonicService>();
  if (notes::StorageService* store = engine_.tryGet<notes::StorageService>())
    out.saveSubMap = [store](QString id, QString json) { return store->saveSubMap(std::move(id), std::move(json)); };
  engine::ui::WindowUi* ui = &ui_;
  out.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  return out;
}

// The page is kept only as a weak pointer inside the callbacks. A callback whose service or target
// page type is missing stays empty, which is how a user of the struct can tell that the feature is
// absent.
StudyAiServices MindMapEditorPages::studyAiServices(QWidget* page) {
  StudyAiServices out;
  out.gateway = engine_.tryGet<ai::MedicalAiParserService>();
  out.mnemonics = engine_.tryGet<QeltMnemonicService>();
  if (ai::AiService* chat = engine_.tryGet<ai::AiService>()) {
    MindMapPreferencesService* prefs = engine_.tryGet<MindMapPreferencesService>();
    // This lambda is a coroutine, so its captures live in the function object and not in the
    // coroutine frame: the stored callback must stay alive until the returned task has finished.
    out.chat = [chat, prefs](base::Json messages) -> base::Task<QString> {
      // The model is read for each message, so a changed preference applies to the next one.
      const QString model = prefs ? prefs->floatingAiModel() : QStringLiteral("qwen-plus");
      const base::Json reply = co_await chat->sendMessage(nullptr, std::move(messages), model, true);
      // The type is tested before the key, and the key before its value. A reply of null or
      // {"content": 5} thus yields the fallback sentence, which is returned in the same way as an
      // ordinary answer.
      const bool text = reply.is_object() && reply.contains("content") && reply["content"].is_string();
      co_return text ? base::toQt(reply["content"].get<std::string>()) : QStringLiteral("AI 服务暂时无响应，请稍后重试");
    };
  }
  platform::PreferenceStore* store = &engine_.preferences();
  // A preference that was never stored counts as true; a stored false stays false. It is read at
  // each call.
  out.includeParentContext = [store] { return store->getBool(ai::settings::kAskIncludeParentContext).value_or(true); };
  if (accounts::PhoneVerificationService* phone = engine_.tryGet<accounts::PhoneVerificationService>()) {
    out.phoneBound = [phone] { return phone->isPhoneBound(); };
    engine::Engine* e = &engine_;
    engine::ui::WindowUi* ui = &ui_;
    QPointer<QWidget> context(page);
    // The dialog needs a page to belong to, so a page that has gone counts as not bound.
    out.bindPhone = [e, ui, context]() -> base::Task<bool> {
      if (!context) co_return false;
      co_return co_await accounts::PhoneVerificationDialog::show(*e, *ui, context);
    };
  }
  net::HttpTransport* transport = engine_.tryGet<net::HttpTransport>();
  net::BackendClient* backend = engine_.tryGet<net::BackendClient>();
  if (transport && backend) {
    out.sendFeedback = [transport, backend](MapFeedback f) -> base::Task<bool> {
      // With nobody signed in, the user fields stay as the caller filled them and the feedback is
      // still sent.
      if (const std::optional<net::AuthUser> user = backend->currentUser()) {
        f.userId = user->id;
        f.userEmail = user->email;
      }
      // The preprocessor's string literals are joined at compile time: "1.2" and "34" give
      // "1.2+34". Both macros must therefore expand to string literals.
      f.clientVersion = QStringLiteral(HZ_VERSION "+" HZ_BUILD_NUMBER);
      f.createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
      co_return co_await sendMapFeedback(*transport, backend->config().baseUrl, mapFeedbackBody(f));
    };
  }
  engine::ui::WindowUi* ui = &ui_;
  // Needs both the card service and a registered editor page, so that a document is never resolved
  // with nowhere to open it.
  if (flashcards::FlashcardService* cards = engine_.tryGet<flashcards::FlashcardService>();
      cards && ui->hasPage(seams::pages::kFlashcardDocEditor)) {
    out.mapFlashcardDoc = [cards](const mindmap::MapFlashcardDocTarget& target) {
      return mindmap::resolveMapFlashcardDoc(*cards, target);
    };
    QPointer<QWidget> from(page);
    out.openFlashcardDoc = [ui, from](const flashcards::FlashcardDoc& doc, const QString& category) {
      base::Json args = base::Json::object();
      args["doc"] = doc.toJson();
      args["category"] = base::toStd(category);
      // The editor is created first and pushed only if the originating page still exists;
      // otherwise the unique_ptr destroys it.
      if (auto editor = ui->createPage(seams::pages::kFlashcardDocEditor, args); editor && from)
        ui->pushNear(from, std::move(editor));
    };
  }
  if (ui->hasPage(seams::pages::kFlashcardReview)) {
    QPointer<QWidget> from(page);
    // The three titles travel as named JSON arguments, so these keys must match what the review
    // page reads.
    out.openFlashcardReview = [ui, from](QString book, QString chapter, QString node) {
      base::Json args = base::Json::object();
      args["bookTitle"] = base::toStd(book);
      args["chapterTitle"] = base::toStd(chapter);
      args["nodeTitle"] = base::toStd(node);
      if (auto review = ui->createPage(seams::pages::kFlashcardReview, args); review && from) ui->pushNear(from, std::move(review));
    };
  }
  out.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  return out;
}

// The service is checked when the starter is made, but the stores are assembled at each call, so
// the account scope and note store are those current at that moment.
std::function<void(editing::LeaveBackupRequest)> MindMapEditorPages::leaveBackupStarter() {
  if (!engine_.services().isProvided<MindMapBackupService>()) return {};
  engine::Engine* e = &engine_;
  return [e](editing::LeaveBackupRequest r) {
    editing::LeaveBackupStores stores;
    stores.logTag = RavelMindMapEditor::documentKind().editorTag();
    stores.currentScope = [e] {
      auto* scopes = e->tryGet<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    // Without a note store loadRecord stays empty.
    if (e->services().isProvided<notes::StorageService>()) {
      notes::StorageService* store = &e->get<notes::StorageService>();
      stores.loadRecord = [store](QString book, QString chapter, QString node) {
        return store->loadContent(std::move(book), std::move(chapter), std::move(node));
      };
    }
    MindMapBackupService* backups = &e->get<MindMapBackupService>();
    // The record and scope are the coroutine's own parameters, so they stay valid in its frame
    // while the save is awaited.
    stores.saveBackup = [backups](base::Json record, QString scope) -> base::Task<> {
      co_await base::waitFor(backups->save(record, scope));
    };
    // Owned by the window's engine: it outlives the page it was taken from.
    e->spawn(editing::saveLocalBackupDetached(std::move(stores), r.book, r.chapter, r.content, r.scope, r.nodeTitle));
  };
}

// Both tests are needed: a destroyed page stays as a null entry until the next createEditor, and a
// page that has left may still exist for a while. The raw pointers returned are good only for
// immediate use; hold them weakly across an await.
QList<RavelMindMapEditor*> MindMapEditorPages::openPages() const {
  QList<RavelMindMapEditor*> out;
  for (const auto& p : pages_) {
    if (p && !p->hasLeft()) out << p.data();
  }
  return out;
}

base::Task<> MindMapEditorPages::flushAll() {
  // A weak snapshot, because each await below may let pages close or new ones open. The pages are
  // flushed one after another, those destroyed meanwhile are skipped, and those opened during the
  // flush are not included.
  QList<QPointer<RavelMindMapEditor>> open;
  for (RavelMindMapEditor* p : openPages()) open << p;
  for (const QPointer<RavelMindMapEditor>& page : open) {
    if (page) co_await page->emergencyFlush();
  }
}

}  // namespace hz::mindmap
