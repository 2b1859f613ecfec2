/*
 * Plugs the picture banks into a window by giving its registries factories and callbacks that run
 * later. A practice request from a catalog or the mistake book travels as JSON through openPlayer
 * to the registered player page, whose factory resolves the ids into questions and hands them to
 * makePlayer. The archiver skips that route and gives makePlayer its question objects directly.
 * Callbacks that need a page made after them share a holder, which is filled once the page exists
 * and reads null after it is destroyed. The engine and the window are captured as plain pointers,
 * so both must outlive what is registered here.
 */
#include "banks/ui/banks_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_models.h"
#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_library.h"
#include "banks/core/vision_recognition.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/bank_player_page.h"
#include "banks/ui/image_archiver_dialog.h"
#include "banks/ui/media_pack_ui.h"
#include "banks/ui/vision_channel_dialog.h"
#include "kit/ui/glass_dialog.h"
#include "platform/app_paths.h"
#include "seams/core/extension_seam.h"

#include <QDir>
#include <QFileDialog>
#include "engine/command_registry.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"
#include "seams/ui/content_issue_report_seam.h"
#include "seams/ui/trainer_mistake_seams.h"

namespace hz::banks {

namespace {

// Runs `changed` whenever the watched widget is shown or hidden.
class VisibilityWatcher : public QObject {
 public:
  // The watched widget becomes the parent, so the watcher ends with it and needs no other owner.
  VisibilityWatcher(QWidget* watched, std::function<void()> changed) : QObject(watched), changed_(std::move(changed)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) changed_();
    // The base filter returns false, so the watched widget still gets its event.
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> changed_;
};

// Opens the player on top of `from`; says so when the player is not there yet.
QWidget* openPlayer(engine::ui::WindowUi& ui, QWidget* from, const PlayerRequest& request) {
  if (!ui.hasPage(kPlayerPage)) {
    ui.showToast(seams::notAvailableYet(QStringLiteral("看图练习")));
    return nullptr;
  }
  // Page factories take their arguments as JSON; the player's factory turns this back into a
  // request with PlayerRequest::fromJson.
  std::unique_ptr<QWidget> made = ui.createPage(kPlayerPage, request.toJson());
  // Null when no navigator took it.
  QPointer<QWidget> page = made.get();
  // Ownership leaves here and the page may already be gone afterwards, so the return value is read
  // from the QPointer, not from a saved address.
  ui.pushNear(from, std::move(made));
  return page.data();
}

// The player over `questions`, built with the window's services.
std::unique_ptr<QWidget> makePlayer(engine::Engine& e, engine::ui::WindowUi& wu, const PlayerRequest& request,
                  std::vector<BankQuestion> questions) {
  BankLibrary& banks = e.get<BankLibrary>();
  // The callbacks below are built before the page they act on, so they share this holder. It is
  // set after construction, and its QPointer turns null with the page, which makes a late back or
  // consent request harmless.
  auto holder = std::make_shared<QPointer<QWidget>>();
  BankPlayerPage::Deps d;
  d.banks = &banks;
  d.commands = e.find<engine::CommandRegistry>();
  d.toast = [ui = &wu](const QString& text, kit::ToastKind k) { ui->showToast(text, k); };
  d.back = [holder] {
    if (holder->data()) engine::ui::Navigator::popIfTop(holder->data());
  };
  d.reportIssue = seams::issueReportOpener(e, wu, QStringLiteral("报告问题"));
  // Decoding is given to the io lane instead of the window's thread. fetchImage stays unset, so
  // the picture files come from the bank's image store.
  d.decodeLane = &e.executor().io();
  // Without a provided AI service sendAi stays empty, and the player then has no AI area.
  if (e.services().isProvided<ai::AiService>()) {
    ai::AiService* ai = e.find<ai::AiService>();
    engine::Engine* eng = &e;
    ai::AiService::ConsentAsker askConsent = [eng, holder](QString action) -> base::Task<bool> {
      // With the page gone there is no parent for the dialog and nobody to ask, so the answer is
      // no.
      if (!holder->data()) co_return false;
      base::Task<bool> asking = accounts::showAiAuthorizationDialog(*eng, holder->data(), std::move(action));
      co_return co_await std::move(asking);
    };
    d.sendAi = [ai, askConsent](base::Json messages, QString model) -> base::Task<base::Json> {
      base::Task<base::Json> sending = ai->sendMessage(askConsent, std::move(messages), std::move(model), true);
      co_return co_await std::move(sending);
    };
    d.modelName = [eng](const QString& id) {
      // The models are looked up at each call; when they are absent the raw id serves as the name.
      const ai::AiModels* models = eng->tryGet<ai::AiModels>();
      return models ? models->displayName(id) : id;
    };
  }
  auto page = std::make_unique<BankPlayerPage>(request, std::move(questions), std::move(d));
  *holder = page.get();
  return page;
}

}  // namespace

void openImageArchiver(engine::Engine& e, engine::ui::WindowUi& wu, QWidget* context) {
  if (!context) return;
  // The study callback needs the route of the dialog, but the dialog is shown only after its
  // callbacks are complete. Both therefore share this holder, which is written last.
  auto route = std::make_shared<QPointer<kit::GlassDialogRoute>>();
  ImageArchiverDialog::Deps d;
  d.banks = &e.get<BankLibrary>();
  d.settings = &e.get<VisionChannelSettings>();
  VisionRecognition* recognition = &e.get<VisionRecognition>();
  d.analyze = [recognition](QString file, std::optional<QString> hint) { return recognition->analyzeImage(file, hint); };
  // The dialog's callbacks may run after the context widget is destroyed, so they hold it through
  // a QPointer.
  QPointer<QWidget> ctx(context);
  d.pickImage = [ctx](bool) -> std::optional<QString> {
    const QString file = QFileDialog::getOpenFileName(ctx, QStringLiteral("选择医学影像"), QString(),
                                                      QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.webp *.gif)"));
    // Cancelling the file dialog gives an empty path, which is reported as no choice.
    if (file.isEmpty()) return std::nullopt;
    return file;
  };
  d.toast = [ui = &wu](const QString& text, kit::ToastKind k) { ui->showToast(text, k); };
  d.scratchFolder = QDir(e.folders().dataDir()).filePath(QStringLiteral("archiver_picks"));
  VisionChannelSettings* settings = d.settings;
  d.editChannel = [ctx, settings](VisionChannelConfig current, std::function<void(const VisionChannelConfig&)> saved) {
    if (ctx) showVisionChannelDialog(ctx, settings, std::move(current), std::move(saved));
  };
  // The player shows over the archiver; the archiver comes back when it closes.
  d.study = [eng = &e, ui = &wu, ctx, route](BankKind bank, QString title, std::vector<BankQuestion> questions) {
    PlayerRequest r;
    r.kind = bank;
    r.title = title;
    // The ids are copied out before the questions are moved into the player below.
    for (const BankQuestion& q : questions) r.questionIds << q.id;
    r.initialMode = StudyMode::Browse;
    r.scope = ProgressScope::ThisListOnly;
    std::unique_ptr<QWidget> page = makePlayer(*eng, *ui, r, std::move(questions));
    if (!page) return;
    // Null if the dialog is already closed; the player is then pushed with nothing to hide or
    // bring back.
    QPointer<kit::GlassDialogRoute> shown = *route;
    if (shown) {
      shown->hide();
      // Connected before the push, so the archiver also comes back if the page is destroyed
      // without a navigator taking it. The dialog is the connection's context object, so the
      // connection ends when the dialog does.
      QObject::connect(page.get(), &QObject::destroyed, shown, [shown] {
        if (shown) shown->show();
      });
    }
    ui->pushNear(ctx, std::move(page));
  };
  *route = showImageArchiverDialog(context, std::move(d));
}

// Registration and the toolbox entry both take the name from here, which keeps the entry pointing
// at an existing page.
QString catalogPageName(BankKind kind) { return traitsOf(kind).word + QStringLiteral("_catalog"); }

// The folder's title in the mistake book.
QString mistakeFolderTitle(BankKind kind) {
  switch (kind) {
    case BankKind::Ecg: return QStringLiteral("心电图");
    case BankKind::Atlas: return QStringLiteral("影像学图谱");
    case BankKind::Pathology: return QStringLiteral("病理学图谱");
  }
  // Reached only by a value outside the three banks; the switch has no default, so a compiler can
  // warn when a new bank is not handled.
  return {};
}

// A wrong picture in words: what it asks, its options and answer, and what it shows.
base::Json mistakeQuestionOf(BankKind kind, const QString& group, const BankQuestion& q) {
  std::vector<std::pair<QString, QString>> options;
  for (const BankOption& o : q.options) options.emplace_back(o.label, o.text);
  // A question that is empty or only spaces is replaced by the bank's default one. Trimming serves
  // the test alone; the text itself is used as stored.
  const QString question = q.question.trimmed().isEmpty() ? traitsOf(kind).defaultQuestion : q.question;
  // The features are preferred; if they are blank the review note is used, and with neither the
  // explanation is empty.
  const QString explanation = !q.features.trimmed().isEmpty() ? q.features : q.reviewNote.value_or(QString());
  // The title fills the pattern before the question is appended, so a "%1" inside the question
  // stays as it is. For the ECG bank a question "X" becomes "【心电图】X".
  return engine::mistakeQuestion(q.id, mistakeFolderTitle(kind), group, q.featureName,
                                 QStringLiteral("【%1】").arg(mistakeFolderTitle(kind)) + question, options,
                                 q.correctOptionLabel(), explanation);
}

// The toolbox module, the mistake source and the mistake book folder of a bank are all registered
// under this id.
QString moduleId(BankKind kind) {
  switch (kind) {
    case BankKind::Ecg: return seams::trainer_modules::kEcg;
    case BankKind::Atlas: return seams::trainer_modules::kAtlas;
    case BankKind::Pathology: return seams::trainer_modules::kPathology;
  }
  return {};
}

// The command and mistake source registries are fetched at once, so they must be there by now. The
// bank library and the media pack service are fetched inside the callbacks.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine::ui::WindowUi* w = &ui;
  ui.registerPage(kPlayerPage, [](engine::Engine& e, engine::ui::WindowUi& wu, const base::Json& args) -> std::unique_ptr<QWidget> {
    const PlayerRequest request = PlayerRequest::fromJson(args);
    BankService& service = e.get<BankLibrary>().service(request.kind);
    // The player can be opened from the mistake book with no catalog page open, so the catalog is
    // loaded here before the ids are resolved.
    service.loadCatalog();
    std::vector<BankQuestion> questions = service.resolveQuestions(request.questionIds);
    // The player needs at least one question. When none of the ids resolves, a toast explains it
    // and no page is made.
    if (questions.empty()) {
      wu.showToast(QStringLiteral("这些切片已不在图谱中"));
      return nullptr;
    }
    return makePlayer(e, wu, request, std::move(questions));
  });
  // The medical image archiver, the tool of its official plug-in.
  engine::Command archiver;
  archiver.id = QString::fromLatin1(kImageArchiverCommand);
  archiver.label = QStringLiteral("医学识图与切片智能归档");
  engine::Engine* eng = &engine;
  // Evaluated whenever it is called, so a plug-in installed or removed later counts without
  // registering again. Either of the two plug-in ids is enough; without the extension seam the
  // command is disabled.
  archiver.enabled = [eng] {
    auto* extensions = eng->tryGet<seams::ExtensionSeam>();
    return extensions && (extensions->isOfficialPluginInstalled(QStringLiteral("official.plugin.medical_image_archiver")) ||
                          extensions->isOfficialPluginInstalled(QStringLiteral("official.plugin.atlas_image_archiver")));
  };
  archiver.run = [eng, w] { openImageArchiver(*eng, *w, w->rootWidget()); };
  engine.get<engine::CommandRegistry>().add(engine::CommandRegistry::kWindowScope, std::move(archiver));

  ui.registerOverlay(engine::ui::OverlaySlot::MediaPackBanner, [](engine::Engine& e, QWidget* parent) -> QWidget* {
    // The AI import banner is a sibling overlay; this banner moves below it while it shows.
    QPointer<QWidget> ai;
    // The banner is recognised by class name, so its header is not needed here. The search covers
    // the parent's direct children and runs once, while this banner is made, so the AI banner has
    // to exist by then to be taken into account.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->inherits("hz::docimport::GlobalStickyNotificationBanner")) ai = w;
    auto* banner = new MediaPackBanner(e.get<MediaPackService>(), [ai] { return ai && ai->isVisible(); }, parent);
    if (ai) {
      // Refreshes this banner when the AI banner appears or goes. The watcher belongs to the AI
      // banner but holds a plain pointer to this one, so the connection below also retires it when
      // this banner is destroyed.
      auto* watcher = new VisibilityWatcher(ai, [banner] { banner->refresh(); });
      QObject::connect(banner, &QObject::destroyed, watcher, &QObject::deleteLater);
    }
    return banner;
  });
  // The callbacks capture the bank by value, because the loop variable is gone by the time they
  // run.
  for (BankKind kind : kAllBanks) {
    ui.registerPage(catalogPageName(kind), [kind](engine::Engine& e, engine::ui::WindowUi& wu, const base::Json&) -> std::unique_ptr<QWidget> {
      // Works like the holder in makePlayer: it gives openPlayer the page to open on top of, and
      // lets back do nothing once the page is gone.
      auto holder = std::make_shared<QPointer<QWidget>>();
      BankCatalogPage::Deps d;
      d.banks = &e.get<BankLibrary>();
      d.packs = &e.get<MediaPackService>();
      d.toast = [ui = &wu](const QString& text, kit::ToastKind k) { ui->showToast(text, k); };
      d.openPlayer = [ui = &wu, holder](const PlayerRequest& r) { return openPlayer(*ui, holder->data(), r); };
      d.back = [holder] {
        if (holder->data()) engine::ui::Navigator::popIfTop(holder->data());
      };
      d.reportIssue = seams::issueReportOpener(e, wu, QStringLiteral("报告问题"));
      auto page = std::make_unique<BankCatalogPage>(kind, std::move(d));
      *holder = page.get();
      return page;
    });
    engine::Engine* engineOfLine = &engine;
    // The line is computed when the toolbox asks for it, so it follows the service's current
    // state.
    ui.registries().toolboxModules.add(moduleId(kind), {catalogPageName(kind), base::Json::object(), [engineOfLine, kind] {
                                         return toolboxLine(kind, engineOfLine->get<BankLibrary>().service(kind));
                                       }});
    ui.registries().cacheContents.add(traitsOf(kind).mediaFolder, [engineOfLine, kind] {
      return cacheLine(kind, engineOfLine->get<MediaPackService>().items(kind).size());
    });

    engine::ui::TrainerFolderEntry folder;
    engine::Engine* e = &engine;
    auto& sources = engine.get<engine::MistakeSourceRegistry>();
    // Goes through the wrong groups in order, so a question listed in two groups gives two
    // entries, one under each title.
    sources.add({moduleId(kind), mistakeFolderTitle(kind), [e, kind]() -> base::Task<std::vector<engine::MistakeEntry>> {
                   BankService& service = e->get<BankLibrary>().service(kind);
                   service.loadCatalog();
                   std::vector<engine::MistakeEntry> entries;
                   for (const WrongGroup& g : service.wrongGroups())
                     for (const BankQuestion& q : service.resolveQuestions(g.questionIds))
                       entries.push_back({g.title, mistakeQuestionOf(kind, g.title, q), false});
                   co_return entries;
                 }});
    // Reads from the source added just above, so both must use the same module id.
    folder.wrongGroups = engine::ui::wrongGroupsFrom(&sources, moduleId(kind));
    // Only ids are passed on; the player page's factory resolves them again when the practice
    // opens.
    folder.openPractice = [w, kind](QWidget* from, QString title, std::vector<QString> ids) -> QWidget* {
      PlayerRequest r;
      r.kind = kind;
      r.title = title;
      r.questionIds = QStringList(ids.begin(), ids.end());
      r.initialMode = StudyMode::Quiz;
      r.studyOnly = false;
      r.scope = ProgressScope::ThisListOnly;  // the mistake book's list is no study position
      return openPlayer(*w, from, r);
    };
    // The folder is moved into the registry, so both callbacks have to be set before this.
    ui.registries().trainerFolders.add(moduleId(kind), std::move(folder));
  }
}

}  // namespace hz::banks
