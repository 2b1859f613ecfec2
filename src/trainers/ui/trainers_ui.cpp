/*
 * Builds the trainer pages and hooks them into a window: page factories, toolbox entries, cache
 * lines and the mistake book's sources and folders. registerUi is the entry point; the other
 * functions are helpers it hands over as callbacks. Page arguments travel as JSON, so the
 * openPractice callbacks and the page factories have to agree on key names. Heart and lung sounds
 * share templates that differ only in the bank service, while blood gas and symptoms have their
 * own factories. Callbacks keep plain pointers to the engine and the window, which must therefore
 * outlive the pages and registry entries made here.
 */
#include "trainers/ui/trainers_ui.h"

#include "accounts/ui/privacy_security_page.h"
#include "ai/core/ai_chat_service.h"
#include "base/json.h"
#include "base/lanes.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "seams/core/not_available.h"
#include "seams/ui/content_issue_report_seam.h"
#include "seams/ui/trainer_mistake_seams.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/ui/abg_quiz_page.h"
#include "trainers/ui/sound_quiz_page.h"
#include "trainers/ui/symptom_page.h"
#include "trainers/ui/sound_catalog_page.h"
#include "extensions/core/content_pack_installer.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "trainers/area/trainers_area.h"
#include "media/audio/audio_player.h"

#include <QPointer>

#include <algorithm>

namespace hz::trainers {

namespace {

// One question to the AI gateway with the page as the consent dialog's context; the reply's
// content, or none when it has none.
std::function<base::Task<std::optional<QString>>(QString)> askAi(engine::Engine& e, std::shared_ptr<QPointer<QWidget>> holder,
                                                                QString model, bool knowledgeBase) {
  // The returned function runs long after this call, so it captures a pointer to the engine and
  // not the reference parameter.
  engine::Engine* engine = &e;
  // A missing AI service does not stop the page from being built; the error is raised only when a
  // question is asked.
  ai::AiService* ai = e.tryGet<ai::AiService>();
  return [engine, ai, holder, model, knowledgeBase](QString prompt) -> base::Task<std::optional<QString>> {
    if (!ai) throw std::runtime_error("AI 服务不可用");
    // Read at asking time because the holder is still empty when askAi is called: the factories
    // fill it once the page exists. The copy is a QPointer too, so it turns null if the page is
    // destroyed while the request waits.
    QPointer<QWidget> context = *holder;
    ai::AiService::ConsentAsker ask = [engine, context](QString action) -> base::Task<bool> {
      // With the page gone there is nothing to show the dialog on, so consent counts as refused.
      if (!context) co_return false;
      auto asking = accounts::showAiAuthorizationDialog(*engine, context.data(), std::move(action));
      co_return co_await asking;
    };
    base::Json messages = base::Json::array({base::Json{{"role", "user"}, {"content", base::toStd(prompt)}}});
    // The task gets a name before it is awaited, as does the consent dialog's above, which keeps
    // temporaries out of the awaited expression.
    auto sending = ai->sendMessage(ask, std::move(messages), model, knowledgeBase);
    const base::Json reply = co_await sending;
    // find is used only on an object; any other reply takes end() and is turned into "no content"
    // by the next check.
    const auto it = reply.is_object() ? reply.find("content") : reply.end();
    if (!reply.is_object() || it == reply.end() || it->is_null()) co_return std::nullopt;
    // Content that is not a string is handed back as its JSON text, so an array holding "a"
    // arrives as ["a"] with brackets and quotes.
    co_return it->is_string() ? base::toQt(it->get<std::string>()) : base::toQt(it->dump());
  };
}

// A missing key, a value of another type or arguments that are not an object all give a null
// string and never throw, so callers need no checks of their own.
QString textArg(const base::Json& args, const char* key) {
  return args.is_object() && args.contains(key) && args.at(key).is_string() ? base::toQt(args.at(key).get<std::string>()) : QString();
}

// Keeps the order and any duplicates of the array and skips entries that are not strings: ["q1",
// 7, "q2"] gives q1, q2.
QStringList idsArg(const base::Json& args, const char* key) {
  QStringList ids;
  if (args.is_object() && args.contains(key) && args.at(key).is_array())
    for (const auto& id : args.at(key))
      if (id.is_string()) ids << base::toQt(id.get<std::string>());
  return ids;
}

// Shared by the quiz page factory and the catalog's openPlayer. Gives null when there is no audio
// player or no question to ask, so a caller has to expect that no page comes back.
template <class Bank>
std::unique_ptr<QWidget> makeSoundPlayer(engine::Engine& e, engine::ui::WindowUi& w, AuscultationRun::Args args) {
  auto* player = e.tryGet<media::AudioPlayer>();
  if (!player || args.questions.empty()) return nullptr;
  SoundQuizPage::Deps d;
  d.bank = &e.get<Bank>();
  d.player = player;
  d.args = std::move(args);
  // The page needs askAi in its dependencies before it exists, and askAi needs the page for its
  // dialog. The shared holder breaks that circle: it goes in empty and is filled right after
  // construction.
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.askAi = askAi(e, holder, QStringLiteral("qwen-plus"), false);
  engine::ui::WindowUi* ui = &w;
  d.notice = [ui](const QString& text) { ui->showToast(text); };
  d.lane = &e.executor().io();
  d.commands = e.find<engine::CommandRegistry>();
  auto page = std::make_unique<SoundQuizPage>(std::move(d));
  *holder = page.get();
  return page;
}

// Builds the quiz page from JSON arguments. Question ids the bank cannot resolve may leave the
// list empty, in which case makeSoundPlayer answers with null.
template <class Bank>
std::unique_ptr<QWidget> makeSoundPage(engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) {
  auto& bank = e.get<Bank>();
  // Called ahead of the lookups by id below; the returned list itself is not needed here.
  bank.loadCatalog();
  AuscultationRun::Args a;
  a.title = textArg(args, "title");
  a.questions = bank.getQuestionsByIds(idsArg(args, "questionIds"));
  // An integer in the arguments wins, 0 included; anything else, such as a missing key or 2.0,
  // falls back to the bank's resume position. The mistake book passes 0 on purpose of this rule,
  // so its practice starts at the first question and does not resume.
  a.initialIndex = args.is_object() && args.contains("initialIndex") && args.at("initialIndex").is_number_integer()
                       ? args.at("initialIndex").get<int>()
                       : bank.resumeIndexFor(a.questions);
  // Only the exact text "browse" selects browsing; a missing or unknown mode means quiz.
  a.mode = textArg(args, "mode") == QLatin1String("browse") ? AuscultationStudyMode::browse : AuscultationStudyMode::quiz;
  a.studyOnly = args.is_object() && args.value("studyOnly", false) == true;
  return makeSoundPlayer<Bank>(e, w, std::move(a));
}

// The catalog takes no arguments. It opens its player directly through makeSoundPlayer and not
// through the window's page table, so the run's arguments stay typed and skip the JSON step.
template <class Bank>
std::unique_ptr<QWidget> makeSoundCatalog(engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) {
  SoundCatalogPage::Deps d;
  auto* bank = &e.get<Bank>();
  d.bank = bank;
  engine::Engine* engine = &e;
  engine::ui::WindowUi* ui = &w;
  d.openPlayer = [engine, ui](QWidget* from, AuscultationRun::Args args) {
    // The player is null without audio or questions, and then nothing is pushed.
    if (auto page = makeSoundPlayer<Bank>(*engine, *ui, std::move(args))) ui->pushNear(from, std::move(page));
  };
  // Copied out because the install callback outlives this function and keeps its own id.
  const QString id = bank->spec().packId;
  d.installPack = [engine, id]() { return installContentPack(*engine, id); };
  d.toast = [ui](const QString& text) { ui->showToast(text); };
  return std::make_unique<SoundCatalogPage>(std::move(d));
}

// A wrong sound in words (it needs its recording to be asked again).
engine::MistakeEntry soundMistake(const QString& folder, const QString& system, const AuscultationQuestion& q) {
  std::vector<std::pair<QString, QString>> options;
  for (const AuscultationOption& o : q.options) options.emplace_back(o.label, o.text);
  // The closing flag is false here and true for blood-gas entries, whose text holds the whole
  // question. The folder name is put in front of the question, as in 【心音听诊】 followed by its text.
  return {system,
          engine::mistakeQuestion(q.id, folder, system, q.title, QStringLiteral("【%1】").arg(folder) + q.question, options,
                                  q.correctOptionLabel(), q.features),
          false};
}

// The sound bank's wrong questions by body system, in catalog order.
template <class Bank>
void registerSoundMistakes(engine::Engine& e, const QString& module, const QString& folder) {
  engine::Engine* engine = &e;
  // The source is a callback that reads the bank whenever it is called, so answers given after
  // registration are included.
  e.get<engine::MistakeSourceRegistry>().add({module, folder, [engine, folder]() -> base::Task<std::vector<engine::MistakeEntry>> {
    auto& bank = engine->get<Bank>();
    const auto systems = bank.loadCatalog();
    // The wrong questions serve only as a set of ids; the walk over the catalog below decides the
    // order and supplies the system name. An id that is no longer in the catalog therefore yields
    // no entry.
    QSet<QString> wrong;
    for (const auto& q : bank.getWrongQuestions()) wrong.insert(q.id);
    std::vector<engine::MistakeEntry> entries;
    // A question listed under several topics is taken once, at its first place: if q5 stands in
    // systems A and B, it is entered under A only.
    QSet<QString> taken;
    for (const auto& s : systems)
      for (const auto& t : s.topics)
        for (const auto& q : t.questions)
          if (wrong.contains(q.id) && !taken.contains(q.id)) {
            taken.insert(q.id);
            entries.push_back(soundMistake(folder, s.systemDisplayName, q));
          }
    co_return entries;
  }});
}

// Makes the mistake book's folder for one sound bank. pageName is captured as a bare pointer, so
// it must stay valid as long as the folder; both callers pass string constants.
engine::ui::TrainerFolderEntry soundFolder(engine::Engine& e, engine::ui::WindowUi& w, const char* pageName, const QString& module) {
  engine::ui::WindowUi* ui = &w;
  engine::ui::TrainerFolderEntry folder;
  folder.wrongGroups = engine::ui::wrongGroupsFrom(&e.get<engine::MistakeSourceRegistry>(), module);
  folder.openPractice = [ui, pageName](QWidget* from, QString title, std::vector<QString> ids) -> QWidget* {
    // These keys are the ones makeSoundPage reads. A renamed key would not fail there but quietly
    // fall back, for example to an empty question list.
    base::Json args{{"title", base::toStd(title)}, {"questionIds", base::Json::array()}, {"initialIndex", 0}, {"mode", "quiz"},
                    {"studyOnly", false}};
    for (const QString& id : ids) args["questionIds"].push_back(base::toStd(id));
    std::unique_ptr<QWidget> made = ui->createPage(QString::fromLatin1(pageName), args);
    // Null when no navigator took it.
    QPointer<QWidget> page = made.get();
    // pushNear takes over the page, so the QPointer had to be set before the move. It reads null
    // afterwards if the page was destroyed instead of shown, and the caller learns from that null
    // that nothing opened.
    ui->pushNear(from, std::move(made));
    return page.data();
  };
  return folder;
}

// The result follows the order of ids, not that of the service: ids c3, c1 give case c3 and then
// c1. Unknown ids are left out, and an id given twice yields its case twice.
std::vector<AbgQuestion> casesByIds(AbgTrainingService& service, const std::vector<QString>& ids) {
  std::vector<AbgQuestion> out;
  const auto all = service.loadQuestions();
  for (const QString& id : ids)
    for (const auto& c : all)
      if (c.id == id) {
        out.push_back(c);
        // Ids are taken as unique among the cases; the first match ends the search.
        break;
      }
  return out;
}

std::unique_ptr<QWidget> makeAbgPage(engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) {
  AbgQuizPage::Deps d;
  d.service = &e.get<AbgTrainingService>();
  d.commands = e.find<engine::CommandRegistry>();
  // Without a title in the arguments the default of Deps stands, which is why textArg, with its
  // null string, is not used here.
  if (args.is_object() && args.contains("title") && args.at("title").is_string()) d.title = base::toQt(args.at("title").get<std::string>());
  // The key's presence is what counts: without caseIds the default of Deps is kept, while a list
  // that matches nothing still assigns an empty selection.
  if (args.is_object() && args.contains("caseIds") && args.at("caseIds").is_array()) {
    std::vector<QString> ids;
    for (const auto& id : args.at("caseIds"))
      if (id.is_string()) ids.push_back(base::toQt(id.get<std::string>()));
    d.cases = casesByIds(*d.service, ids);
  }
  // Same holder pattern as in makeSoundPlayer: empty now, filled once the page is built.
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.askMentor = askAi(e, holder, QStringLiteral("deepseek-chat"), true);
  engine::ui::WindowUi* ui = &w;
  // Both an unregistered page and a factory that returned null end in the notice, so the button
  // always gives some response.
  d.openExtensionCentre = [ui](QWidget* from) {
    std::unique_ptr<QWidget> page;
    if (ui->hasPage(engine::ui::pages::kExtensionStore))
      page = ui->createPage(engine::ui::pages::kExtensionStore, base::Json{{"category", "plugin"}});
    if (page) ui->pushNear(from, std::move(page));
    else ui->showToast(seams::notAvailableYet(QStringLiteral("扩展中心")));
  };
  d.reportIssue = seams::issueReportOpener(e, w, QStringLiteral("报告问题"));
  auto page = std::make_unique<AbgQuizPage>(std::move(d));
  *holder = page.get();
  return page;
}

// A wrong blood-gas case in words: its history and values are the whole question.
base::Json abgMistakeQuestion(const AbgQuestion& c) {
  // The reference and the pointers taken from it below look into c, which has to stay alive until
  // the text is built.
  const AbgLabValues& v = c.lab_values;
  // These four values are written for each case; the ones in the table below appear only when the
  // case has them.
  QStringList labs{QStringLiteral("pH %1").arg(v.pH), QStringLiteral("PaCO₂ %1 mmHg").arg(v.PaCO2),
                   QStringLiteral("PaO₂ %1 mmHg").arg(v.PaO2), QStringLiteral("HCO₃⁻ %1 mmol/L").arg(v.AB)};
  const std::pair<const char*, const std::optional<double>*> more[] = {{"BE %1 mmol/L", &v.BE}, {"Na⁺ %1 mmol/L", &v.Na},
                                                                         {"K⁺ %1 mmol/L", &v.K}, {"Cl⁻ %1 mmol/L", &v.Cl}};
  // value points to an optional, so *value asks whether it is set and **value reads it. A measured
  // 0 is therefore still listed. With only BE -3 and K 5 set, the line ends in "BE -3 mmol/L，K⁺ 5
  // mmol/L".
  for (const auto& [format, value] : more)
    if (*value) labs << QString::fromUtf8(format).arg(**value);
  std::vector<std::pair<QString, QString>> options;
  for (const AbgQuestionOption& o : c.options) options.emplace_back(o.label, o.text);
  // The three texts go in through one arg call, which replaces all markers in a single pass;
  // chained calls would also replace a "%2" that happens to stand in the case history.
  const QString text = QStringLiteral("【血气分析】%1\n%2\n%3").arg(c.case_history, labs.join(QStringLiteral("，")), c.question);
  return engine::mistakeQuestion(c.id, QStringLiteral("血气分析"), abgCategoryOf(c.category).label, c.diagnosis_name, text,
                                 options, c.correct_answer, c.clinical_pearl);
}

}  // namespace

// Fills the window's registries for one window. The kinds are added in the order blood gas,
// symptoms, sounds, each with its page names taken from the header's constants.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  ui.registerPage(QString::fromLatin1(kAbgQuizPage), makeAbgPage);
  ui.registries().toolboxModules.add(QStringLiteral("abg_training"), {QString::fromLatin1(kAbgQuizPage)});
  // Pointers for the lambdas below, which run after this function has returned.
  engine::Engine* e = &engine;
  engine::ui::WindowUi* w = &ui;
  engine::ui::TrainerFolderEntry folder;
  auto& mistakes = engine.get<engine::MistakeSourceRegistry>();
  // Like the sound sources, this one asks the service at call time. Entries are grouped by the
  // category's id, whereas the question text built by abgMistakeQuestion carries its label.
  mistakes.add({seams::trainer_modules::kBloodGas, QStringLiteral("血气分析"), [e]() -> base::Task<std::vector<engine::MistakeEntry>> {
    std::vector<engine::MistakeEntry> entries;
    // The category's code: the mistake book names the group.
    for (const AbgQuestion& c : e->get<AbgTrainingService>().getWrongQuestions())
      entries.push_back({abgCategoryOf(c.category).id, abgMistakeQuestion(c), true});
    co_return entries;
  }});
  folder.wrongGroups = engine::ui::wrongGroupsFrom(&mistakes, seams::trainer_modules::kBloodGas);
  folder.openPractice = [w](QWidget* from, QString title, std::vector<QString> ids) -> QWidget* {
    // caseIds is the key makeAbgPage looks for; the ids are resolved to cases there.
    base::Json args{{"title", base::toStd(title)}, {"caseIds", base::Json::array()}};
    for (const QString& id : ids) args["caseIds"].push_back(base::toStd(id));
    std::unique_ptr<QWidget> made = w->createPage(QString::fromLatin1(kAbgQuizPage), args);
    // Null when no navigator took it.
    QPointer<QWidget> page = made.get();
    // The page is handed over here, and the QPointer set beforehand tells whether it survived.
    w->pushNear(from, std::move(made));
    return page.data();
  };
  ui.registries().trainerFolders.add(seams::trainer_modules::kBloodGas, std::move(folder));
  // The page arguments are ignored: the symptom page takes everything it needs from its service.
  ui.registerPage(QString::fromLatin1(kSymptomPage), [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    SymptomPage::Deps d;
    d.service = &e.get<SymptomKnowledgeService>();
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.askAi = askAi(e, holder, QStringLiteral("deepseek-chat"), true);
    engine::ui::WindowUi* ui = &w;
    d.toast = [ui](const QString& text) { ui->showToast(text); };
    d.reportIssue = seams::issueReportOpener(e, w, QStringLiteral("报告问题"));
    auto page = std::make_unique<SymptomPage>(std::move(d));
    *holder = page.get();
    return page;
  });
  ui.registries().toolboxModules.add(QStringLiteral("clinical_symptoms"), {QString::fromLatin1(kSymptomPage)});
  ui.registerPage(QString::fromLatin1(kHeartSoundCatalogPage), makeSoundCatalog<HeartSoundService>);
  ui.registerPage(QString::fromLatin1(kLungSoundCatalogPage), makeSoundCatalog<LungSoundService>);
  // The lambda is evaluated when the toolbox asks for its line, so the text follows the bank's
  // current state and not the state at registration.
  ui.registries().toolboxModules.add(QStringLiteral("heart_sound_training"), {QString::fromLatin1(kHeartSoundCatalogPage), base::Json::object(), [e] {
                                       return soundToolboxLine(e->get<HeartSoundService>());
                                     }});
  ui.registries().toolboxModules.add(QStringLiteral("lung_sound_training"), {QString::fromLatin1(kLungSoundCatalogPage), base::Json::object(), [e] {
                                       return soundToolboxLine(e->get<LungSoundService>());
                                     }});
  // Each bank's audio folder name is the key under which its cache line is found.
  ui.registries().cacheContents.add(SoundBankSpec::heartSounds().audioFolder, [e] { return soundCacheLine(e->get<HeartSoundService>()); });
  ui.registries().cacheContents.add(SoundBankSpec::lungSounds().audioFolder, [e] { return soundCacheLine(e->get<LungSoundService>()); });
  // These JSON-driven pages are what the mistake folders below open by name; the catalogs reach
  // the same player without them.
  ui.registerPage(QString::fromLatin1(kHeartSoundQuizPage), makeSoundPage<HeartSoundService>);
  ui.registerPage(QString::fromLatin1(kLungSoundQuizPage), makeSoundPage<LungSoundService>);
  registerSoundMistakes<HeartSoundService>(engine, seams::trainer_modules::kHeartSound, QStringLiteral("心音听诊"));
  registerSoundMistakes<LungSoundService>(engine, seams::trainer_modules::kLungSound, QStringLiteral("肺音听诊"));
  ui.registries().trainerFolders.add(seams::trainer_modules::kHeartSound,
                                     soundFolder(engine, ui, kHeartSoundQuizPage, seams::trainer_modules::kHeartSound));
  ui.registries().trainerFolders.add(seams::trainer_modules::kLungSound,
                                     soundFolder(engine, ui, kLungSoundQuizPage, seams::trainer_modules::kLungSound));
}

}  // namespace hz::trainers
