#include "audited_window.h"

#include "accounts/core/biometrics.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_cache.h"
#include "app/composition.h"
#include "channel/method_channel.h"
#include "mindmap/host/mind_map_edit_lease.h"
#include "qt_translations.h"
#include "banks/core/bank_library.h"
#include "banks/core/media_packs.h"
#include "base/json.h"
#include "engine/ui/navigator.h"
#include "flashcards/core/note_card_store.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_route.h"
#include "net/backend_client.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "quiz/core/quiz_service.h"
#include "review/plan/exam_schedule.h"
#include "review/progress/study_archives_service.h"
#include "seams/core/extension_seam.h"
#include "shell/ui/home_page.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "still_picture.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace hz::audit {

using base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Runs a tool with the output folder as its one argument and blocks for up to two minutes. A tool
// that does not start, runs too long, crashes or exits with a code other than 0 gives false. Its
// error output goes to the test's own, where its messages can be read.
bool runTool(const QString& program, const QString& out) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.start(program, {out});
  return tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The map of the sample note: a root, an empty topic (its placeholder shows) and three branches.
const char* const kSampleMap =
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"e","text":""},)"
    R"({"id":"a","text":"病因","children":[{"id":"a1","text":"心肌损害"}]},)"
    R"({"id":"b","text":"临床表现","children":[{"id":"b1","text":"呼吸困难"},{"id":"b2","text":"水肿"}]},)"
    R"({"id":"c","text":"治疗"}]}})";

// Adjacent literals are joined into one JSON text, so each piece must keep its own comma and
// brackets.
const char* const kSampleCards =
    R"([{"id":"card1","front":"左心衰竭最早出现的症状是什么？","back":"劳力性呼吸困难"},)"
    R"({"id":"card2","front":"右心衰竭的典型体征有哪些？","back":"颈静脉怒张、肝大、下肢水肿"},)"
    R"({"id":"card3","front":"射血分数降低的心衰首选哪类药？","back":"ACEI/ARB、β受体阻滞剂与醛固酮受体拮抗剂"}])";

// The three questions share the same four options and differ in text and answer: A for q1, B for
// q2, C for q3. `setId` becomes their collection: signInAndStoreSamples calls this once with an
// empty id for the note's own list and once with the quiz set's id.
std::vector<quiz::QuizQuestion> sampleQuestions(const QString& setId) {
  std::vector<quiz::QuizQuestion> out;
  const struct {
    const char* id;
    const char* text;
    const char* answer;
  } items[] = {
      {"q1", "左心衰竭最主要的临床表现是", "A"},
      {"q2", "下列哪项提示右心衰竭", "B"},
      {"q3", "急性肺水肿时首选的体位是", "C"},
  };
  for (const auto& item : items) {
    quiz::QuizQuestion q;
    q.id = QString::fromUtf8(item.id);
    q.bookTitle = kSampleBook;
    q.nodeTitle = kSampleNode;
    q.questionText = QString::fromUtf8(item.text);
    q.options = {{QStringLiteral("A"), QStringLiteral("肺循环淤血")}, {QStringLiteral("B"), QStringLiteral("颈静脉怒张")},
                 {QStringLiteral("C"), QStringLiteral("端坐位，双腿下垂")}, {QStringLiteral("D"), QStringLiteral("平卧位")}};
    q.correctAnswer = QString::fromUtf8(item.answer);
    q.aiExplanation = QStringLiteral("教学样例：左心衰以肺淤血为主，右心衰以体循环淤血为主。");
    q.collectionId = setId;
    // A fixed time, the same as the set's own, keeps the stored questions alike from run to run.
    q.createdAt = 1714000000000;
    out.push_back(std::move(q));
  }
  return out;
}

// A fingerprint reader the audit switches on and off.
class SwitchedBiometrics : public accounts::BiometricAuthenticator {
 public:
  // The flag is shared with the window and read again at each question, so switching it works on a
  // service that already exists.
  explicit SwitchedBiometrics(std::shared_ptr<bool> on) : on_(std::move(on)) {}
  base::Task<bool> canCheckBiometrics() override { co_return *on_; }
  base::Task<bool> isDeviceSupported() override { co_return *on_; }
  // Refuses even when the switch is on: the reader can be made present, but no fingerprint is ever
  // accepted.
  base::Task<bool> authenticate(QString) override { co_return false; }

 private:
  std::shared_ptr<bool> on_;
};

}  // namespace

// Needs a QCoreApplication, which it dereferences on the first call. That call does all the work,
// and later ones return the same server, which is never deleted and so lasts as long as the
// process.
hz::test::StandInBackend& auditServer() {
  static hz::test::StandInBackend* server = [] {
    // Qt's own texts in Chinese, as the host program installs them.
    runner::installQtTranslations(*QCoreApplication::instance());
    auto* s = new hz::test::StandInBackend();
    const QString official = QDir(s->dataPath()).filePath(QStringLiteral("official"));
    // Both tools fill the server's data folder before it starts. A failed expectation marks the
    // test as failed but does not stop here, so the server is still returned.
    EXPECT_TRUE(runTool(QStringLiteral(HZ_OFFICIAL_PACKS_BIN), official));
    EXPECT_TRUE(runTool(QStringLiteral(HZ_BANK_MEDIA_BIN), official));
    EXPECT_TRUE(s->start());
    // These reach only code that reads the environment afterwards, so auditServer must run before
    // an engine is built; the constructor calls it first.
    qputenv("HZ_BACKEND_URL", s->baseUrl().toUtf8());
    qputenv("HZ_BACKEND_ANON_KEY", s->anonKey().toUtf8());
    qputenv("HZ_PACKAGE_TRUST_KEY", s->printedReleaseKey().toLatin1());
    return s;
  }();
  return *server;
}

// `ready_` is assigned only in the last step of either path, so an early return means that the
// window did not come up. Callers must check for that before they use the window.
AuditedWindow::AuditedWindow(const AuditTheme& theme, Kind kind) {
  auditServer();
  engine::Process::Options o;
  // Preferences and crash log lie in this window's own folder, so one window does not read the
  // settings another has stored.
  o.preferenceStorePath = dir_.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir_.filePath(QStringLiteral("crash.txt"));
  process_ = std::make_unique<engine::Process>(o);
  // The theme is stored before the engine and the window exist, so they start in it instead of
  // changing to it on screen.
  process_->preferences().setString(kit::ThemeProvider::kKey, theme.dark ? QStringLiteral("dark") : QStringLiteral("light"));
  QStringList launch;
  if (kind == Kind::MindMap) {
    // Book, empty chapter and node are the address under which signInAndStoreSamples saves the
    // note. If one of them differs, the window asks for a note that was not stored.
    const Json args{{"type", "mind_map"},        {"title", base::toStd(kSampleNode)}, {"bookTitle", base::toStd(kSampleBook)},
                    {"chapterTitle", ""},        {"nodeTitle", base::toStd(kSampleNode)}};
    // Three strings, the last of them the arguments as JSON text, make the engine a mind-map
    // window; the main window starts with an empty list.
    launch = {QStringLiteral("multi_window"), QStringLiteral("2"), QString::fromStdString(args.dump())};
  }
  engine_ = std::make_unique<engine::Engine>(*process_, engine::parseLaunchArguments(launch),
                                             std::make_unique<hz::test::ForwardMessenger>(pair_.second()));
  // The handler below may be called after the host window is gone; it then passes null instead of
  // a dangling pointer.
  QPointer<QWidget> host(hostWindow_.get());
  // The engine talks through the second end of the pair and this handler listens on the first, so
  // its edit-lease calls are answered here by `leases_`. It is set before the services are
  // composed, so that no call comes too early.
  channel::MethodChannel(pair_.first(), mindmap::kEditLeaseChannel)
      .setMethodCallHandler([this, host](const channel::MethodCall& call, channel::MethodReply reply) {
        reply(leases_.handle(call, host.data()));
      });
  ui_ = std::make_unique<engine::ui::WindowUi>(*engine_);
  app::composeEngine(*engine_, *ui_);
  // The passkeys as composed, over a fingerprint reader the audit can switch on.
  engine_->services().provide<accounts::PasskeyService>([on = biometrics_](engine::Engine& e) {
    return std::make_unique<accounts::PasskeyService>(e.preferences(), e.get<net::BackendClient>(),
                                                      std::make_shared<SwitchedBiometrics>(on));
  });
  engine_->get<kit::ThemeColorSource>().setThemeColor(QColor::fromRgba(theme.colour));
  // Needs the composed services and must be over before a window is shown, since pages read the
  // samples when they open.
  signInAndStoreSamples();
  if (kind == Kind::MindMap) {
    subRoot_ = std::make_unique<engine::ui::SubWindowRoot>(*engine_, *ui_);
    subRoot_->resize(1280, 840);
    subRoot_->show();
    // A mind-map window has no home frame and waits only to be exposed; whether its map has loaded
    // is left to mindMapWindowEntries.
    ready_ = QTest::qWaitForWindowExposed(subRoot_.get());
    return;
  }
  root_ = std::make_unique<engine::ui::RootApplication>(*engine_, *ui_);
  root_->resize(1280, 840);
  root_->show();
  // Exposed comes before built: the first says that the platform shows the window, the second that
  // its content exists.
  if (!QTest::qWaitForWindowExposed(root_.get()) || !waitUntil([&] { return root_->isBuilt(); }, 10000)) return;
  // The splash hands the signed-in student over to the home frame, as at every start.
  if (!waitUntil([&] { return qobject_cast<shell::HomePage*>(root_->navigator()->top()) != nullptr; }, 10000)) return;
  // Kept as the page to which closing an entry returns.
  home_ = root_->navigator()->top();
  // A window in the wrong theme does not count as ready, even if all else worked.
  ready_ = root_->isDarkTheme() == theme.dark;
}

// Takes things down in the reverse order of building, because the windows hold references to the
// engine and `ui_`, and `ui_` to the engine. `process_` goes last, with the other members, after
// this body.
AuditedWindow::~AuditedWindow() {
  subRoot_.reset();
  root_.reset();
  ui_.reset();
  engine_.reset();
}

void AuditedWindow::signInAndStoreSamples() {
  auto& client = engine_->get<net::BackendClient>();
  static int n = 0;
  // Process id and counter make a new account for each window: in process 4321 the first window's
  // name part is audit4321-1. The server is shared, so a repeated address would meet the data of
  // an earlier window.
  const QString email = QStringLiteral("audit%1-%2@example.com").arg(QCoreApplication::applicationPid()).arg(++n);
  net::OtpRequest request;
  request.email = email;
  awaitTask(client.signInWithOtp(request));
  awaitTask(client.verifyOtp(net::OtpType::Email, email, auditServer().lastCode(email)));
  // A bound phone: the assistant's tab opens without asking for one.
  const QString phone = QStringLiteral("+86139%1").arg(QCoreApplication::applicationPid() * 10 + n, 8, 10, QLatin1Char('0')).left(14);
  net::UserAttributes number;
  number.phone = phone;
  number.data = Json{{"nickname", "林同学"}, {"major", "临床医学"}};
  awaitTask(client.updateUser(number));
  // Setting the number is only a request; this second code, sent to the phone, confirms it.
  awaitTask(client.verifyOtpForCurrentUser(net::OtpType::PhoneChange, phone, auditServer().lastCode(phone)));
  // The profile a sign-in caches for the home frame.
  accounts::ProfileCache(process_->preferences(), client)
      .store({email, QStringLiteral("林同学"), QStringLiteral("临床医学"), {}, {}}, client.currentUserId());

  auto& store = engine_->get<notes::StorageService>();
  // The note's own question list and association cards, as its question list and its
  // association review show them.
  Json noteQuestions = Json::array();
  for (const quiz::QuizQuestion& q : sampleQuestions(QString())) {
    Json options = Json::array();
    for (const auto& o : q.options) options.push_back(Json{{"label", base::toStd(o.label)}, {"text", base::toStd(o.text)}});
    noteQuestions.push_back(Json{{"id", base::toStd(q.id)}, {"questionText", base::toStd(q.questionText)}, {"options", options},
                                 {"correctAnswer", base::toStd(q.correctAnswer)}, {"aiExplanation", base::toStd(q.aiExplanation)}});
  }
  const Json associations = Json::array({Json{{"id", "v1"}, {"front", "左心衰竭的主要表现"}, {"back", "肺循环淤血：呼吸困难、端坐呼吸"},
                                              {"repetitions", 0}, {"interval", 0}, {"easeFactor", 2.5}, {"nextReviewTime", 0}}});
  // One record holds the map, the questions and the association cards. The formats differ: the
  // questions go in as a JSON array, the map and the cards as JSON text.
  awaitTask(store.saveRawContent(kSampleBook, QString(), kSampleNode,
                                 Json{{"ravel", kSampleMap}, {"hasRavel", true}, {"bookTitle", base::toStd(kSampleBook)},
                                      {"nodeTitle", base::toStd(kSampleNode)}, {"kivrel", noteQuestions},
                                      {"vok", associations.dump()}}));
  // The card store may be absent; the note is then left without flashcards and nothing fails.
  if (auto* cards = flashcards::NoteCardStores::of(*engine_))
    awaitTask(cards->open(notes::NoteAddress{kSampleBook, QString(), kSampleNode})->save(QString::fromUtf8(kSampleCards)));

  auto& quizzes = engine_->get<quiz::QuizService>();
  quiz::AiCollection set;
  set.id = QStringLiteral("set1");
  set.type = quiz::kSetQuiz;
  set.name = kSampleSet;
  set.bookTitle = kSampleBook;
  set.nodeTitle = kSampleNode;
  // Must equal the number of questions sampleQuestions makes.
  set.count = 3;
  set.createdAt = 1714000000000;
  const std::vector<quiz::QuizQuestion> questions = sampleQuestions(set.id);
  // The questions must be stored before one is answered. questions[1] is q2, whose answer is B, so
  // the "A" below counts as wrong.
  quizzes.insertQuestions(questions, set);
  // One answered wrong: the mistake book holds it.
  quizzes.answerQuestion(questions[1], QStringLiteral("A"));
  // A student who has studied a while: the league card shows gold.
  engine_->get<review::StudyArchivesService>().applyServerState(650, QStringLiteral("gold"));

  // An exam a week ahead, with its review days.
  review::ExamScheduleForm exam;
  exam.subject = kSampleBook;
  // Counted from today, so the exam is still to come whenever the audit runs: on 3 March it falls
  // on 10 March. Dates shown on screen therefore change from day to day.
  exam.examDay = QDate::currentDate().addDays(7);
  exam.examStart = QTime(9, 0);
  exam.examEnd = QTime(11, 0);
  Json examRecord = review::examScheduleRecord(exam, QDate::currentDate(), Json::object());
  examRecord["location"] = "第一教学楼 203";
  awaitTask(store.saveExamSchedule(examRecord));

  // The picture banks offer their media once; the audit opens that offer as a dialog of its own.
  for (banks::BankKind kind : banks::kAllBanks) engine_->get<banks::MediaPackService>().markPrompted(kind);
  // Without the extension seam the plugins are skipped. Otherwise each install is awaited before
  // the next one starts.
  if (auto* packs = engine_->tryGet<seams::ExtensionSeam>())
    for (const char* id : {"official.plugin.heart_sound", "official.plugin.lung_sound", "official.plugin.abg_training", "official.plugin.neurolab"})
      awaitTask(packs->installOfficialPlugin(QString::fromLatin1(id), {}));
}

// Null until one of the two windows has been built.
engine::ui::Navigator* AuditedWindow::navigator() const {
  return root_ ? root_->navigator() : subRoot_ ? subRoot_->navigator() : nullptr;
}

void finishTransitions(QObject* o) {
  // Jumping to the end finishes an animation the normal way, so what waits for its finish still
  // runs. Endless animations report a total duration of -1 and are left alone, as are members of a
  // group, which the group itself moves along.
  for (QAbstractAnimation* a : o->findChildren<QAbstractAnimation*>())
    if (a->state() == QAbstractAnimation::Running && a->totalDuration() > 0 && !a->group()) a->setCurrentTime(a->totalDuration());
}

// Works in two stages, first transitions for up to 8 seconds, then pictures for up to 5. The
// second runs even if the first ran out of time, but the result is true only if both succeeded.
bool AuditedWindow::settle() {
  QWidget* w = &root();
  // A dialog opening or closing ends its transition now; a toast's time is up now.
  const auto hurry = [w] {
    for (kit::GlassRoute* route : kit::GlassRoute::routesOf(w)) finishTransitions(route);
    kit::ToastHost* toasts = kit::ToastHost::of(w);
    if (toasts && toasts->current()) {
      toasts->expireCurrent();
      // Asked for again because expiring may already have removed the toast; if it is still there,
      // it is on its way out and that transition is ended too.
      if (toasts->current()) finishTransitions(toasts->current());
    }
  };
  const auto moving = [w] {
    for (auto* card : w->findChildren<kit::ToastCard*>())
      if (card->isVisible()) return true;
    for (auto* route : kit::GlassRoute::routesOf(w))
      if (!route->isOpenFinished()) return true;
    // The theme change is found by its widget's object name; under another name it would no longer
    // be waited for.
    return w->findChild<QWidget*>(QStringLiteral("themeFade")) != nullptr;
  };
  const bool calm = waitUntil([&] {
    hurry();
    return !moving();
  }, 8000);
  // Work a page queued (a layout, a list that loads, the first frame of an editor) runs
  // between two renderings; three alike in a row, with the events run between them, is still.
  // A busy indicator is left out of the pictures: it moves until its work is done.
  StillPicture pictures(w);
  QImage shot = pictures.take();
  int alike = 0;
  return waitUntil([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Movement starts the count again. hurry() is not called in this stage, so a dialog that opens
    // now runs its transition at its own pace.
    if (moving()) return alike = 0, false;
    const QImage again = pictures.take();
    // Counts matches with the picture before, so three matches mean four equal pictures. For A, A,
    // B, B, B, B the count goes 1, 0, 1, 2, 3, and the window is still.
    alike = again == shot ? alike + 1 : 0;
    shot = again;
    return alike >= 3;
  }, 5000) && calm;
}

}  // namespace hz::audit
