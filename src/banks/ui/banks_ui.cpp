#include "banks/ui/banks_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_chat_service.h"
#include "ai/core/ai_models.h"
#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_library.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/bank_player_page.h"
#include "banks/ui/media_pack_ui.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"
#include "seams/ui/trainer_mistake_seams.h"

namespace hz::banks {

namespace {

// Runs `changed` whenever the watched widget is shown or hidden.
class VisibilityWatcher : public QObject {
 public:
  VisibilityWatcher(QWidget* watched, std::function<void()> changed) : QObject(watched), changed_(std::move(changed)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) changed_();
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
  QWidget* page = ui.createPage(kPlayerPage, request.toJson());
  if (page) ui.pushNear(from, page);
  return page;
}

}  // namespace

QString catalogPageName(BankKind kind) { return traitsOf(kind).word + QStringLiteral("_catalog"); }

QString moduleId(BankKind kind) {
  switch (kind) {
    case BankKind::Ecg: return seams::trainer_modules::kEcg;
    case BankKind::Atlas: return seams::trainer_modules::kAtlas;
    case BankKind::Pathology: return seams::trainer_modules::kPathology;
  }
  return {};
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine::ui::WindowUi* w = &ui;
  ui.registerPage(kPlayerPage, [](engine::Engine& e, engine::ui::WindowUi& wu, const base::Json& args) -> QWidget* {
    const PlayerRequest request = PlayerRequest::fromJson(args);
    BankLibrary& banks = e.get<BankLibrary>();
    BankService& service = banks.service(request.kind);
    service.loadCatalog();
    std::vector<BankQuestion> questions = service.resolveQuestions(request.questionIds);
    if (questions.empty()) {
      wu.showToast(QStringLiteral("这些切片已不在图谱中"));
      return nullptr;
    }
    auto holder = std::make_shared<QPointer<QWidget>>();
    BankPlayerPage::Deps d;
    d.banks = &banks;
    d.commands = e.find<engine::CommandRegistry>();
    d.toast = [ui = &wu](const QString& text, kit::ToastKind k) { ui->showToast(text, k); };
    d.back = [holder] {
      if (holder->data()) engine::ui::Navigator::popIfTop(holder->data());
    };
    if (e.services().isProvided<ai::AiService>()) {
      ai::AiService* ai = e.find<ai::AiService>();
      engine::Engine* eng = &e;
      ai::AiService::ConsentAsker askConsent = [eng, holder](QString action) -> base::Task<bool> {
        if (!holder->data()) co_return false;
        base::Task<bool> asking = accounts::showAiAuthorizationDialog(*eng, holder->data(), std::move(action));
        co_return co_await std::move(asking);
      };
      d.sendAi = [ai, askConsent](base::Json messages, QString model) -> base::Task<base::Json> {
        base::Task<base::Json> sending = ai->sendMessage(askConsent, std::move(messages), std::move(model), true);
        co_return co_await std::move(sending);
      };
      d.modelName = [eng](const QString& id) {
        const ai::AiModels* models = eng->services().isProvided<ai::AiModels>() ? eng->find<ai::AiModels>() : nullptr;
        return models ? models->displayName(id) : id;
      };
    }
    auto* page = new BankPlayerPage(request, std::move(questions), std::move(d));
    *holder = page;
    return page;
  });
  ui.registerOverlay(engine::ui::OverlaySlot::MediaPackBanner, [](engine::Engine& e, QWidget* parent) -> QWidget* {
    // The AI import banner is a sibling overlay; this banner moves below it while it shows.
    QPointer<QWidget> ai;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->inherits("hz::docimport::GlobalStickyNotificationBanner")) ai = w;
    auto* banner = new MediaPackBanner(e.get<MediaPackService>(), [ai] { return ai && ai->isVisible(); }, parent);
    if (ai) {
      auto* watcher = new VisibilityWatcher(ai, [banner] { banner->refresh(); });
      QObject::connect(banner, &QObject::destroyed, watcher, &QObject::deleteLater);
    }
    return banner;
  });
  for (BankKind kind : kAllBanks) {
    ui.registerPage(catalogPageName(kind), [kind](engine::Engine& e, engine::ui::WindowUi& wu, const base::Json&) -> QWidget* {
      auto holder = std::make_shared<QPointer<QWidget>>();
      BankCatalogPage::Deps d;
      d.banks = &e.get<BankLibrary>();
      d.packs = &e.get<MediaPackService>();
      d.toast = [ui = &wu](const QString& text, kit::ToastKind k) { ui->showToast(text, k); };
      d.openPlayer = [ui = &wu, holder](const PlayerRequest& r) { return openPlayer(*ui, holder->data(), r); };
      d.back = [holder] {
        if (holder->data()) engine::ui::Navigator::popIfTop(holder->data());
      };
      auto* page = new BankCatalogPage(kind, std::move(d));
      *holder = page;
      return page;
    });
    ui.registries().toolboxModules.add(moduleId(kind), {catalogPageName(kind), base::Json::object()});

    engine::ui::TrainerFolderEntry folder;
    engine::Engine* e = &engine;
    folder.wrongGroups = [e, kind]() -> base::Task<std::vector<engine::ui::TrainerMistakeGroup>> {
      BankService& service = e->get<BankLibrary>().service(kind);
      service.loadCatalog();
      std::vector<engine::ui::TrainerMistakeGroup> groups;
      for (const WrongGroup& g : service.wrongGroups())
        groups.push_back({g.title, std::vector<QString>(g.questionIds.begin(), g.questionIds.end())});
      co_return groups;
    };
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
    ui.registries().trainerFolders.add(moduleId(kind), std::move(folder));
  }
}

}  // namespace hz::banks
