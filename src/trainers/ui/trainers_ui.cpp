#include "trainers/ui/trainers_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_chat_service.h"
#include "base/json.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/ui/abg_quiz_page.h"

#include <QPointer>

#include <algorithm>

namespace hz::trainers {

namespace {

std::vector<AbgQuestion> casesByIds(AbgTrainingService& service, const std::vector<QString>& ids) {
  std::vector<AbgQuestion> out;
  const auto all = service.loadQuestions();
  for (const QString& id : ids)
    for (const auto& c : all)
      if (c.id == id) {
        out.push_back(c);
        break;
      }
  return out;
}

QWidget* makeAbgPage(engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) {
  AbgQuizPage::Deps d;
  d.service = &e.get<AbgTrainingService>();
  if (args.is_object() && args.contains("title") && args.at("title").is_string()) d.title = base::toQt(args.at("title").get<std::string>());
  if (args.is_object() && args.contains("caseIds") && args.at("caseIds").is_array()) {
    std::vector<QString> ids;
    for (const auto& id : args.at("caseIds"))
      if (id.is_string()) ids.push_back(base::toQt(id.get<std::string>()));
    d.cases = casesByIds(*d.service, ids);
  }
  auto holder = std::make_shared<QPointer<QWidget>>();
  engine::Engine* engine = &e;
  ai::AiService* ai = e.services().isProvided<ai::AiService>() ? e.find<ai::AiService>() : nullptr;
  d.askMentor = [engine, ai, holder](QString prompt) -> base::Task<std::optional<QString>> {
    if (!ai) throw std::runtime_error("AI 服务不可用");
    QPointer<QWidget> context = *holder;
    ai::AiService::ConsentAsker ask = [engine, context](QString action) -> base::Task<bool> {
      if (!context) co_return false;
      auto asking = accounts::showAiAuthorizationDialog(*engine, context.data(), std::move(action));
      co_return co_await asking;
    };
    base::Json messages = base::Json::array({base::Json{{"role", "user"}, {"content", base::toStd(prompt)}}});
    auto sending = ai->sendMessage(ask, std::move(messages), QStringLiteral("deepseek-chat"), true);
    const base::Json reply = co_await sending;
    const auto it = reply.is_object() ? reply.find("content") : reply.end();
    if (!reply.is_object() || it == reply.end() || it->is_null()) co_return std::nullopt;
    co_return it->is_string() ? base::toQt(it->get<std::string>()) : base::toQt(it->dump());
  };
  engine::ui::WindowUi* ui = &w;
  d.openExtensionCentre = [ui](QWidget*) { ui->showToast(seams::notAvailableYet(QStringLiteral("扩展中心"))); };
  auto* page = new AbgQuizPage(std::move(d));
  *holder = page;
  return page;
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(QString::fromLatin1(kAbgQuizPage), makeAbgPage);
  ui.registries().toolboxModules.add(QStringLiteral("abg_training"), {QString::fromLatin1(kAbgQuizPage)});
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  engine::ui::TrainerFolderEntry folder;
  folder.wrongGroups = [e]() -> base::Task<std::vector<engine::ui::TrainerMistakeGroup>> {
    std::vector<engine::ui::TrainerMistakeGroup> groups;
    for (const AbgQuestion& c : e->get<AbgTrainingService>().getWrongQuestions()) {
      const QString title = abgCategoryOf(c.category).label;
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.title == title; });
      if (it == groups.end()) it = groups.insert(groups.end(), {title, {}});
      it->questionIds.push_back(c.id);
    }
    co_return groups;
  };
  folder.openPractice = [w](QWidget* from, QString title, std::vector<QString> ids) -> QWidget* {
    base::Json args{{"title", base::toStd(title)}, {"caseIds", base::Json::array()}};
    for (const QString& id : ids) args["caseIds"].push_back(base::toStd(id));
    QWidget* page = w->createPage(QString::fromLatin1(kAbgQuizPage), args);
    if (page) w->pushNear(from, page);
    return page;
  };
  ui.registries().trainerFolders.add(QStringLiteral("abg"), std::move(folder));
}

}  // namespace hz::trainers
