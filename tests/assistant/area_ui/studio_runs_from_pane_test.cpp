// The studio's runs started as a user starts them: a tap on the pane's own button inside the
// 芮可 tab a signed-in window registers, against the backend stand-in. Checked afterwards: the
// banner while the run lasts, what reached the notebook list, the card store, the quiz bank
// and the note store, the pane's rows and what opened; a failing AI and a page closed mid-run.
#include "accounts/core/accounts_area.h"
#include "accounts/core/privacy_service.h"
#include "ai/core/ai_area.h"
#include "app/net_wiring.h"
#include "assistant/area/assistant_area.h"
#include "assistant/area_ui/assistant_ui.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/studio/studio_runs.h"
#include "assistant/studio_ui/artifact_viewers.h"
#include "assistant/studio_ui/studio_pane.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/card_database.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_text_field.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/http_transport.h"
#include "notes/core/notes_area.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_database.h"
#include "quiz/core/quiz_service.h"
#include "richtext/ui/rich_text_views.h"
#include "seams/core/core_seams.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/ui_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace hz::assistant {
namespace {

using base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

// Gives an empty string for a value that is not a string, so a wrong note or argument fails its
// comparison instead of throwing from get.
QString textAt(const Json& v) { return v.is_string() ? base::toQt(v.get<std::string>()) : QString(); }

// Every toast card the window shows, as "<kind>|<message>".
class ToastRecorder : public QObject {
 public:
  QStringList seen;
  // Installed on qApp, so it sees the events of all the application's widgets and picks out toast
  // cards as they appear. Returning false lets each event go on to its receiver.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* card = qobject_cast<kit::ToastCard*>(o)) seen << QString::number(int(card->type())) + u'|' + card->message();
    return false;
  }
};

// Builds the form ToastRecorder stores, so an expected toast can be looked up in seen as it is.
QString toast(kit::ToastKind k, const QString& text) { return QString::number(int(k)) + u'|' + text; }

// A page another area provides, recorded with the arguments it was asked for.
struct RequestedPage {
  QString name;
  Json args;
};

class StudioRunsFromPane : public ::testing::Test {
 protected:
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    // All paths lie in the temporary folder, so no test reads preferences or databases left by
    // another.
    engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    // The window as the application composes it, with this test's folders and backend.
    seams::declareCoreSeams(e->services());
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    app::NetOverrides net;
    net.config = server->config();
    net.secrets = std::make_shared<net::MemorySecretStore>();
    net.clientOptions.autoRefresh = false;
    app::wireNet(*e, net);
    ai::registerCore(*e);
    accounts::AccountsOverrides accountParts;
    accountParts.databasesDir = dir.filePath(QStringLiteral("db"));
    accountParts.avatarDir = dir.filePath(QStringLiteral("avatars"));
    accounts::registerCore(*e, accountParts);
    auto network = std::make_shared<hz::test::FakeNetwork>();
    network->resolverReachable = false;
    notes::NotesOverrides noteParts;
    noteParts.network = network;
    noteParts.reachability = net::ReachabilityTargets{QString(), QString(), server->baseUrl()};
    noteParts.appDataDir = dir.filePath(QStringLiteral("data"));
    noteParts.documentsDir = dir.filePath(QStringLiteral("docs"));
    notes::registerCore(*e, noteParts);
    flashcards::registerCore(*e);
    quiz::registerCore(*e);
    // Unqualified, so this is the assistant's own registration, unlike the prefixed calls above
    // it.
    registerCore(*e);
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    // Toasts become real cards on the host, and showing such a card is the event ToastRecorder
    // listens for.
    ui->setToastPresenter([this](const QString& text, kit::ToastKind kind) { kit::AppToast::showKind(&host, text, kind); });
    // The quiz sheet and the card review belong to other areas: recorded, not built.
    for (const QString& name : {seams::pages::kQuizSheet, seams::pages::kFlashcardReview})
      ui->registerPage(name, [this, name](engine::Engine&, engine::ui::WindowUi&, const Json& args) -> std::unique_ptr<QWidget> {
        // Keeps the name and arguments for the tests to compare; the label returned merely fills
        // the page's place.
        requested.push_back({name, args});
        return std::make_unique<QLabel>(name);
      });
    registerUi(*e, *ui);
    bool ready = false;
    // Connected before start(), so the signal is caught even if it is emitted during that call.
    QObject::connect(e.get(), &engine::Engine::ready, [&ready] { ready = true; });
    e->start();
    ASSERT_TRUE(waitUntil([&ready] { return ready; }));
    signIn();
    e->get<accounts::PrivacyService>().setAiDataUploadAllowed(true);
    // Set before the page is built, because the page is expected to start on this space: the title
    // check below and the banner texts in the tests depend on it.
    e->preferences().setString(QStringLiteral("tovik_active_subject_space"), QStringLiteral("心内科"));
    qApp->installEventFilter(&toasts);

    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    // The raw pointer is released because the host becomes the page's parent through its layout.
    // page is a QPointer and turns null when the widget is deleted.
    page = qobject_cast<TovikPage*>(ui->createPage(engine::ui::pages::kAssistantTab).release());
    ASSERT_TRUE(page);
    host.layout()->addWidget(page);
    page->show();
    ASSERT_TRUE(waitUntil([this] { return page->chat().activeNotebook().has_value(); }));
    ASSERT_EQ(page->chat().activeNotebook()->title, QStringLiteral("心内科"));
    studio = page->studioPane()->findChild<StudioPane*>();
    ASSERT_NE(studio, nullptr);
    // The tests send real mouse clicks and check isVisible(), so the studio has to be on screen
    // first.
    ASSERT_TRUE(waitUntil([this] { return studio->isVisible(); }));
  }

  // Takes things down in the reverse of the order they were built: the page uses the window UI,
  // which uses the engine, which uses the process. After a test that closed the page itself, page
  // is null and the delete does nothing.
  void TearDown() override {
    qApp->removeEventFilter(&toasts);
    delete page;
    ui.reset();
    e.reset();
    process.reset();
  }

  // Gives each test an account of its own on the shared backend, so spaces and artifacts of an
  // earlier test cannot show up. The time separates runs of the program, and the static counter
  // separates tests that start within the same second: the first ends in 1, the next in 2.
  void signIn() {
    static int n = 0;
    const QString email = QStringLiteral("studio-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    auto& client = e->get<net::BackendClient>();
    net::OtpRequest otp;
    otp.email = email;
    awaitTask(client.signInWithOtp(otp));
    awaitTask(client.verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(client.currentUserId().isEmpty());
  }

  NotebookStore& store() { return e->get<NotebookStore>(); }
  // Needs a live page with an active space; once the page is deleted, a test must use an id it
  // saved earlier.
  QString spaceId() const { return page->chat().activeNotebook()->id; }

  // A pasted-text source of the active space (selected, as every new source is); the page
  // then shows the space as stored, as the source pane does after adding one.
  void addSource(const QString& title, const QString& text) {
    const QString id = spaceId();
    // The callback is a coroutine that answers true to whatever it is asked, so nothing waits for
    // a user.
    const auto item = awaitTask(e->get<NotebookSources>().ingestText(
        [](QString) -> base::Task<bool> { co_return true; }, id, text, title));
    ASSERT_TRUE(item.has_value());
    showStored(id);
    // Holds for the first source only: a second call in the same test would find two selected and
    // fail here.
    ASSERT_EQ(page->chat().selectedSources().size(), 1u);
  }
  void showStored(const QString& id) {
    const std::vector<Notebook> list = awaitTask(store().loadNotebooks());
    // The active space is replaced only if the store still lists the id; otherwise the page keeps
    // the one it had, though its list is renewed below.
    for (const Notebook& nb : list)
      if (nb.id == id) page->chat().setActiveNotebook(nb);
    page->chat().setNotebooks(list);
  }
  // The active space as the store keeps it.
  Notebook storedSpace() {
    for (const Notebook& nb : awaitTask(store().loadNotebooks()))
      if (nb.id == spaceId()) return nb;
    // Records the failure without stopping the test. The caller goes on with an empty notebook, so
    // its own checks fail too.
    ADD_FAILURE() << "the space is not stored";
    return {};
  }

  // Clicks as a user would, and refuses a missing or disabled button. The assertion leaves only
  // this helper, so the test continues and fails at its next wait.
  void tap(const QString& type) {
    QPushButton* b = studio->kindButton(type);
    ASSERT_TRUE(b && b->isEnabled()) << type.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The whole sentence must match, with 心内科 as the space. For the label 报告 that is "⏳ 正在生成 报告
  // 并同步至「心内科」...".
  bool bannerShows(const QString& label) const {
    return studio->banner()->isVisible() &&
           studio->banner()->text() == QStringLiteral("⏳ 正在生成 %1 并同步至「心内科」...").arg(label);
  }
  // True only if every action button is in the asked state. With some enabled and some not, both
  // buttonsEnabled(true) and buttonsEnabled(false) are false.
  bool buttonsEnabled(bool enabled) const {
    for (const StudioKind& k : studioActionKinds())
      if (studio->kindButton(k.type)->isEnabled() != enabled) return false;
    return true;
  }
  // A run counts as over only when the runs object, the banner and the buttons all agree.
  bool idle() const { return !studio->runs().running() && studio->banner()->isHidden() && buttonsEnabled(true); }

  // Waits for a visible child of that name and type, since findChildren also returns hidden ones.
  // If several are visible the last found wins; on a timeout the result is null, which callers
  // must check.
  template <class W>
  W* shown(const QString& name) {
    W* found = nullptr;
    waitUntil([&] {
      for (auto* w : host.findChildren<W*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  }
  ArtifactViewer* openViewer() {
    ArtifactViewer* viewer = nullptr;
    waitUntil([&] {
      for (auto* v : host.findChildren<ArtifactViewer*>())
        if (v->isVisible()) viewer = v;
      return viewer != nullptr;
    });
    return viewer;
  }
  void closeViewer(ArtifactViewer* viewer) {
    QTest::qWait(350);  // the dialog's entrance
    QTest::mouseClick(viewer->footerClose(), Qt::LeftButton);
    // Waits until the viewer is gone, not merely hidden, so the next openViewer() cannot return
    // this one.
    EXPECT_TRUE(waitUntil([this] { return host.findChildren<ArtifactViewer*>().isEmpty(); }));
  }
  // Fills the 闪卡/测验 dialog the button opened and confirms it.
  void confirmSetDialog(bool quiz, const QString& subject, const QString& setTitle, int count = 0) {
    // Both fields are looked up by object name, and the wait inside shown() covers the time the
    // dialog takes to open.
    auto* subjectField = shown<kit::AppGlassTextField>(QStringLiteral("studioSubjectField"));
    auto* setField = shown<kit::AppGlassTextField>(QStringLiteral("studioSetTitleField"));
    ASSERT_TRUE(subjectField && setField);
    subjectField->setText(subject);
    setField->setText(setTitle);
    // Zero leaves the dialog's own count in place. With 10, the button named studioCount10 is
    // clicked.
    if (count) {
      auto* choice = shown<QPushButton>(QStringLiteral("studioCount%1").arg(count));
      ASSERT_TRUE(choice);
      QTest::mouseClick(choice, Qt::LeftButton);
    }
    ASSERT_TRUE(kit::test::pressAction(&host, quiz ? QStringLiteral("生成并存至题目空间") : QStringLiteral("生成并存至闪卡空间")));
  }
  // Reads a note by book, chapter and node title; the result is empty if there is none, so tests
  // assert it before looking inside.
  std::optional<Json> note(const QString& book, const QString& chapter, const QString& node) {
    return awaitTask(e->get<notes::StorageService>().loadContent(book, chapter, node));
  }
  // The model calls the stand-in has received since the last clear.
  int modelCalls() {
    const auto log = server->get(QStringLiteral("/test/ai_requests")).json();
    int n = 0;
    // A reply that is missing or not a list counts as no calls, which keeps a polling test waiting
    // instead of failing.
    if (log && log->is_array())
      for (const Json& r : *log)
        if (r.value("path", std::string()) == "/api/llm/chat") ++n;
    return n;
  }
  // The engine's HTTP calls not answered or dropped yet.
  int callsInFlight() { return dynamic_cast<net::QtHttpTransport&>(e->get<net::HttpTransport>()).callsInFlight(); }
  void clearAiRequests() { server->request("DELETE", QStringLiteral("/test/ai_requests"), {}); }

  // Declared first and so destroyed last: the folder outlives the engine and the files it keeps
  // open there.
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  kit::test::Host host{false, QSize(1280, 820)};
  ToastRecorder toasts;
  std::vector<RequestedPage> requested;
  QPointer<TovikPage> page;
  // Owned by the page and not reset when the page goes, so it must be looked up again after a new
  // page is built.
  StudioPane* studio = nullptr;
};

// The material of the text runs; the marker keeps the AI busy long enough to watch the banner.
const QString kHeartFailure = QStringLiteral("#STANDIN:SLOW\n心衰分级\n利尿剂的使用\n");

TEST_F(StudioRunsFromPane, TextKindsAreStoredListedAndShownInTheViewer) {
  addSource(QStringLiteral("心力衰竭.txt"), kHeartFailure);
  struct Kind {
    const char* type;
    const char* label;
    const char* promptStart;
  };
  // promptStart is how the stored content must begin. The report reply repeats its prompt after
  // 收到：, while the table reply starts with its own heading.
  const Kind kinds[] = {
      {"report", "报告", "收到：请基于以下框选的医学资料，撰写一份结构严谨"},
      {"datatable", "数据表格", "## 资料对比\n\n| 资料 | 段落数 |"},
  };
  // Used for its size: before each round it tells how many artifacts the space and the pane should
  // already hold.
  QStringList made;  // artifact ids, oldest first
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.type);
    const QString label = QString::fromUtf8(k.label);
    tap(QString::fromUtf8(k.type));
    // While it runs: the banner names the kind and the space; no button takes a tap.
    ASSERT_TRUE(waitUntil([&] { return bannerShows(label); }));
    EXPECT_TRUE(buttonsEnabled(false));
    // Nothing is stored ahead of the answer: 0 artifacts during the first run, 1 during the
    // second.
    EXPECT_EQ(storedSpace().artifacts.size(), made.size());

    ArtifactViewer* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    // Checked without waiting: by the time the viewer is visible, the run has ended and the
    // buttons are back.
    EXPECT_TRUE(idle());

    // Stored first in the space, read once the viewer showed it.
    const Notebook space = storedSpace();
    ASSERT_EQ(space.artifacts.size(), made.size() + 1);
    // New artifacts go to the front of the list, so this is the one just made.
    const NotebookStudioArtifact& a = space.artifacts.front();
    EXPECT_EQ(a.type, QString::fromUtf8(k.type));
    // Space, source name without its .txt and the kind's label: "心内科 · 心力衰竭 报告" in the first
    // round.
    EXPECT_EQ(a.title, QStringLiteral("心内科 · 心力衰竭 ") + label);
    EXPECT_EQ(a.bookTitle, QStringLiteral("心内科"));
    EXPECT_EQ(a.sourceCount, 1);
    EXPECT_TRUE(a.content.startsWith(QString::fromUtf8(k.promptStart))) << a.content.toStdString();
    if (a.type == u"report") {
      // The reply echoes the prompt with the selected source's text.
      EXPECT_TRUE(a.content.contains(QStringLiteral("资料内容：\n=== 资料：心力衰竭.txt ===")) &&
                  a.content.contains(QStringLiteral("心衰分级\n利尿剂的使用")))
          << a.content.toStdString();
    } else {
      // The table ask is answered with a table of the selected source.
      EXPECT_TRUE(a.content.contains(QStringLiteral("| --- | --- |\n| 心力衰竭.txt | "))) << a.content.toStdString();
    }
    EXPECT_FALSE(a.content.contains(QStringLiteral("#STANDIN")));
    EXPECT_FALSE(a.isUnread);
    // The toast may come after the viewer, so it is polled for.
    EXPECT_TRUE(waitUntil([&] {
      return toasts.seen.contains(toast(kit::ToastKind::Success, QStringLiteral("✅ 已生成「%1」并存入右下角超链接").arg(a.title)));
    })) << toasts.seen.join(u'\n').toStdString();

    EXPECT_EQ(viewer->title()->text(), a.title);
    EXPECT_EQ(viewer->body()->content(), a.content);

    // The pane lists it first, without an unread mark.
    ASSERT_EQ(studio->rowCount(), static_cast<int>(made.size()) + 1);
    EXPECT_EQ(studio->row(0)->artifactId(), a.id);
    EXPECT_TRUE(studio->row(0)->title()->text().endsWith(a.title));
    // isVisibleTo asks whether the dot would show if the row were shown, so the open viewer and
    // the row's own state do not affect the answer.
    EXPECT_FALSE(studio->row(0)->unreadDot()->isVisibleTo(studio->row(0)));
    EXPECT_EQ(studio->heading()->text(), QStringLiteral("🔗 心内科成果超链接 (%1)").arg(made.size() + 1));
    closeViewer(viewer);
    made.prepend(a.id);
  }

  // Opening the older row shows its own text again.
  const Notebook space = storedSpace();
  // Newest first, the data table is row 0 and the report row 1. The pane and the store must agree
  // on that order.
  ASSERT_EQ(studio->row(1)->artifactId(), space.artifacts[1].id);
  QTest::mouseClick(studio->row(1), Qt::LeftButton, {}, QPoint(40, 10));
  ArtifactViewer* viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->title()->text(), space.artifacts[1].title);
  EXPECT_EQ(viewer->body()->content(), space.artifacts[1].content);
  EXPECT_EQ(space.artifacts[1].type, QStringLiteral("report"));
  closeViewer(viewer);
}

TEST_F(StudioRunsFromPane, FlashcardsReachTheCardStoreTheMirrorNoteAndTheSpace) {
  // Ten lines of material: the AI writes one card for each.
  QString material = QStringLiteral("#STANDIN:SLOW\n");
  // Gives 考点1 to 考点10, one per line, which fixes the number of cards and the text of the first.
  for (int i = 1; i <= 10; ++i) material += QStringLiteral("考点%1\n").arg(i);
  addSource(QStringLiteral("心衰讲义.txt"), material);

  tap(QStringLiteral("flashcard"));
  // No count is passed: the ten cards asserted below follow from the ten lines of material.
  confirmSetDialog(false, QStringLiteral("心内科"), QStringLiteral("心衰十问"));
  ASSERT_TRUE(waitUntil([this] { return bannerShows(QStringLiteral("闪卡")); }));
  EXPECT_TRUE(buttonsEnabled(false));
  // The review request serves as the sign that storing is done: the card store, notes, link and
  // toast below are read without further waiting. The longer limit leaves room for the slow
  // answer.
  ASSERT_TRUE(waitUntil([this] { return !requested.empty(); }, 15000));
  EXPECT_TRUE(waitUntil([this] { return idle(); }));

  // The card store the card hub lists: one document of ten cards under the subject.
  auto& cards = e->get<flashcards::FlashcardService>();
  const std::vector<flashcards::FlashcardDoc> docs = cards.db().getAllDocs(QStringLiteral("心内科"));
  ASSERT_EQ(docs.size(), 1u);
  const flashcards::FlashcardDoc& doc = docs[0];
  EXPECT_EQ(doc.title, QStringLiteral("心衰十问"));
  EXPECT_EQ(doc.cardCount, 10);
  // The document's text has one card per line, question and answer parted by " == ".
  EXPECT_TRUE(doc.content.startsWith(QStringLiteral("考点1的要点是什么？ == 考点1的要点\n"))) << doc.content.toStdString();
  const auto stored = cards.db().getCardsByDocId(doc.id);
  ASSERT_EQ(stored.size(), 10u);
  for (const auto& c : stored) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("心内科"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("心衰十问"));
  }

  // The document's mirror note in 闪卡笔记 and the set's own note.
  const auto mirror = note(QStringLiteral("闪卡笔记"), QStringLiteral("心内科"), QStringLiteral("心衰十问"));
  ASSERT_TRUE(mirror);
  EXPECT_EQ(textAt((*mirror)["ravel"]), doc.content);
  // The flashcards part is itself a string holding JSON, so it is taken out as text and parsed
  // again to count the cards.
  EXPECT_EQ(Json::parse(textAt((*mirror)["flashcards"]).toStdString()).size(), 10u);
  // The mirror is filed as 闪卡笔记, then subject, then set title. The set's own note is filed as
  // subject, then 默认章节, then set title.
  const auto setNote = note(QStringLiteral("心内科"), QStringLiteral("默认章节"), QStringLiteral("心衰十问"));
  ASSERT_TRUE(setNote);
  EXPECT_EQ(Json::parse(textAt((*setNote)["flashcards"]).toStdString()).size(), 10u);

  // The link in the space, first in the pane, read since it opened the review.
  const Notebook space = storedSpace();
  ASSERT_EQ(space.artifacts.size(), 1u);
  const NotebookStudioArtifact& link = space.artifacts[0];
  EXPECT_EQ(link.type, QStringLiteral("flashcard"));
  EXPECT_EQ(link.title, QStringLiteral("心内科 · 心衰十问 (10张)"));
  // refId ties the link to the card document, and the review request further down must name the
  // same id.
  EXPECT_EQ(link.refId, doc.id);
  EXPECT_EQ(link.content, doc.content);
  EXPECT_FALSE(link.isUnread);
  ASSERT_EQ(studio->rowCount(), 1);
  EXPECT_EQ(studio->row(0)->artifactId(), link.id);
  EXPECT_TRUE(toasts.seen.contains(
      toast(kit::ToastKind::Success, QStringLiteral("✅ 已生成 10 张闪卡，已同步至「心内科」闪卡空间与右下角超链接！"))))
      << toasts.seen.join(u'\n').toStdString();

  // The review of that document was asked for.
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0].name, seams::pages::kFlashcardReview);
  EXPECT_EQ(textAt(requested[0].args["docId"]), doc.id);
  EXPECT_EQ(textAt(requested[0].args["bookTitle"]), QStringLiteral("心内科"));
  EXPECT_EQ(textAt(requested[0].args["chapterTitle"]), QStringLiteral("默认章节"));
  EXPECT_EQ(textAt(requested[0].args["nodeTitle"]), QStringLiteral("心衰十问"));
}

TEST_F(StudioRunsFromPane, QuizReachesTheBankTheNoteAndTheQuizWindow) {
  addSource(QStringLiteral("房颤.txt"), QStringLiteral("#STANDIN:SLOW\n房颤的抗凝\n"));

  tap(QStringLiteral("quiz"));
  // The count is picked in the dialog, and the banner then names it: "测验 (10题)" instead of the
  // plain kind.
  confirmSetDialog(true, QStringLiteral("心内科"), QStringLiteral("房颤专项"), 10);
  ASSERT_TRUE(waitUntil([this] { return bannerShows(QStringLiteral("测验 (10题)")); }));
  ASSERT_TRUE(waitUntil([this] { return !requested.empty(); }, 15000));
  EXPECT_TRUE(waitUntil([this] { return idle(); }));

  // The quiz bank: one set of the ten questions.
  auto& bank = e->get<quiz::QuizService>();
  const std::vector<quiz::AiCollection> sets = bank.db().getCollections(quiz::kSetQuiz);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name, QStringLiteral("房颤专项"));
  EXPECT_EQ(sets[0].bookTitle, QStringLiteral("心内科"));
  EXPECT_EQ(sets[0].count, 10);
  const std::vector<quiz::QuizQuestion> questions = bank.db().getQuestionsForCollection(sets[0].id);
  ASSERT_EQ(questions.size(), 10u);
  // The first and last questions show that the bank returns them in the order they were written.
  EXPECT_EQ(questions[0].questionText, QStringLiteral("房颤专项的第1题"));
  EXPECT_EQ(questions[9].questionText, QStringLiteral("房颤专项的第10题"));

  // The note keeps the list in both its kivrel and its quiz parts.
  const auto n = note(QStringLiteral("心内科"), QStringLiteral("默认章节"), QStringLiteral("房颤专项"));
  ASSERT_TRUE(n);
  ASSERT_TRUE((*n).contains("kivrel"));
  EXPECT_EQ((*n)["kivrel"], (*n)["quiz"]);
  // Like the card parts, the list is stored as JSON text inside the note. Once parsed, it is the
  // reference for the link and the quiz window below.
  const Json list = Json::parse(textAt((*n)["kivrel"]).toStdString());
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0]["questionText"], "房颤专项的第1题");
  // The first question carries the id of its set in the bank, so the set must have been saved
  // before the note's list was written.
  EXPECT_EQ(list[0]["collectionId"], base::toStd(sets[0].id));

  // The link: unread (the quiz window opened directly), carrying the same list.
  const Notebook space = storedSpace();
  ASSERT_EQ(space.artifacts.size(), 1u);
  const NotebookStudioArtifact& link = space.artifacts[0];
  EXPECT_EQ(link.type, QStringLiteral("quiz"));
  EXPECT_EQ(link.title, QStringLiteral("心内科 · 房颤专项"));
  EXPECT_EQ(link.refId, sets[0].id);
  // Compared as parsed JSON, so spacing and key order in the stored text do not matter.
  EXPECT_EQ(Json::parse(link.content.toStdString()), list);
  EXPECT_TRUE(link.isUnread);
  ASSERT_EQ(studio->rowCount(), 1);
  EXPECT_TRUE(studio->row(0)->unreadDot()->isVisibleTo(studio->row(0)));
  EXPECT_TRUE(toasts.seen.contains(
      toast(kit::ToastKind::Success, QStringLiteral("✅ 已生成 10 道题，已同步至「心内科」题目空间与右下角超链接！"))))
      << toasts.seen.join(u'\n').toStdString();

  // The quiz window on the ten new questions.
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0].name, seams::pages::kQuizSheet);
  // The window receives the questions themselves, not an id to look up, and is told to show the
  // last 10, here the whole set.
  EXPECT_EQ(requested[0].args["questions"], list);
  EXPECT_EQ(requested[0].args["displayLastN"], 10);
  EXPECT_EQ(textAt(requested[0].args["title"]), QStringLiteral("心内科 · 房颤专项"));
}

TEST_F(StudioRunsFromPane, AFailingAiEndsEveryKindWithItsMessageAndStoresNothing) {
  addSource(QStringLiteral("坏资料.txt"), QStringLiteral("#STANDIN:500\n心衰分级\n"));
  struct Case {
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {"report", "生成报告失败: "},
      {"flashcard", "生成闪卡失败: "},
      {"quiz", "生成测验失败: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const QString type = QString::fromUtf8(c.type);
    toasts.seen.clear();
    tap(type);
    // A report starts straight from the tap, while the other two first ask for subject and title.
    if (type != u"report") confirmSetDialog(type == u"quiz", QStringLiteral("心内科"), QStringLiteral("坏集"));
    ASSERT_TRUE(waitUntil([this] { return !toasts.seen.isEmpty(); }, 15000));
    // One failure gives exactly one toast. Only its beginning is compared, as the error's own text
    // follows the prefix.
    EXPECT_EQ(toasts.seen.size(), 1);
    EXPECT_TRUE(toasts.seen.first().startsWith(toast(kit::ToastKind::Error, QString::fromUtf8(c.message))))
        << toasts.seen.first().toStdString();
    // A failed run must release the pane, or the next round's tap would find its button disabled.
    EXPECT_TRUE(waitUntil([this] { return idle(); }));
  }
  EXPECT_TRUE(storedSpace().artifacts.empty());
  EXPECT_EQ(studio->rowCount(), 0);
  EXPECT_TRUE(studio->placeholder()->isVisible());
  // Called without a subject, so a document filed under a wrong one would be found as well.
  EXPECT_TRUE(e->get<flashcards::FlashcardService>().db().getAllDocs().empty());
  EXPECT_TRUE(e->get<quiz::QuizService>().db().getCollections(quiz::kSetQuiz).empty());
  EXPECT_TRUE(host.findChildren<ArtifactViewer*>().isEmpty());
  EXPECT_TRUE(requested.empty());
}

TEST_F(StudioRunsFromPane, ClosingThePageMidRunCancelsTheRun) {
  addSource(QStringLiteral("心力衰竭.txt"), kHeartFailure);
  // Saved now because spaceId() reads from the page, which is gone during part of each round.
  const QString id = spaceId();
  for (const char* type : {"report", "flashcard", "quiz"}) {
    SCOPED_TRACE(type);
    // The first round uses the page from SetUp. The later ones find the QPointer null and build a
    // new page the same way, on the same account and space.
    if (!page) {
      page = qobject_cast<TovikPage*>(ui->createPage(engine::ui::pages::kAssistantTab).release());
      ASSERT_TRUE(page);
      host.layout()->addWidget(page);
      page->show();
      ASSERT_TRUE(waitUntil([this] { return page->chat().activeNotebook().has_value(); }));
      ASSERT_EQ(spaceId(), id);
      // The source was added through the first page; this hands the new page the stored space that
      // contains it.
      showStored(id);
      studio = page->studioPane()->findChild<StudioPane*>();
      ASSERT_TRUE(studio && waitUntil([this] { return studio->isVisible(); }));
    }
    // Each round counts from zero, so a call logged by the previous kind cannot satisfy the wait
    // below.
    clearAiRequests();
    tap(QString::fromUtf8(type));
    if (QString::fromUtf8(type) != u"report")
      confirmSetDialog(QString::fromUtf8(type) == u"quiz", QStringLiteral("心内科"), QStringLiteral("中断集"));
    // The AI has the request (and answers only after a while): the page goes now.
    ASSERT_TRUE(waitUntil([this] { return studio->runs().running() && modelCalls() > 0 && callsInFlight() > 0; }, 10000));
    // Also sets page to null, which makes the next round build a new one.
    delete page;
    // The run's call is dropped with the page: no answer can be stored after it.
    EXPECT_EQ(callsInFlight(), 0);
    bool stored = false;
    // Goes to the store with the saved id, since storedSpace() needs a live page.
    for (const Notebook& nb : awaitTask(store().loadNotebooks()))
      if (nb.id == id && !nb.artifacts.empty()) stored = true;
    EXPECT_FALSE(stored);
    EXPECT_TRUE(host.findChildren<ArtifactViewer*>().isEmpty());
  }
  // Looked at after all three rounds: neither cards nor quiz sets of an interrupted run may be
  // left behind, and no review or quiz window may have been asked for.
  EXPECT_TRUE(e->get<flashcards::FlashcardService>().db().getAllDocs().empty());
  EXPECT_TRUE(e->get<quiz::QuizService>().db().getCollections(quiz::kSetQuiz).empty());
  EXPECT_TRUE(requested.empty());
}

}  // namespace
}  // namespace hz::assistant
