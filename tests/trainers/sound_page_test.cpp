// The heart-sound player driven as a learner would: the fetched audio reaches the stethoscope
// view, a late file of an earlier item is dropped, answering and the five-step reading.
#include "base/await.h"
#include "base/lanes.h"
#include "engine/command_registry.h"
#include "support/held_lane.h"
#include "support/prefs_fixture.h"
#include "support/scripted_audio_player.h"
#include "support/test_env.h"
#include "trainers/core/sample_packs.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/ui/sound_quiz_page.h"
#include "trainers/ui/sound_catalog_page.h"
#include "trainers/ui/stethoscope_view.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/kit_test_host.h"
#include "support/pixel_contrast.h"

#include <QVBoxLayout>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace hz::trainers;

namespace {

// Runs the player and catalog pages on a real SoundBankService over a temporary folder, with a
// scripted audio player and promises in place of the network. SetUp writes a pack without
// recordings, so opening an item starts a download that parks under its media key in downloads;
// release() finishes it, which lets a test choose when and in what order files arrive. The reply
// to the AI question is held back in the same way through aiReply. Pages from page() point at the
// fixture's bank, player and command registry, so they must be destroyed before the fixture is.
class SoundPage : public hz::test::PrefsFixture {
 protected:
  // Declared before the bank, so the folder is removed after the bank is gone: members are
  // destroyed in reverse order.
  QTemporaryDir root;
  hz::test::ScriptedAudioPlayer player;
  hz::engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  std::unique_ptr<SoundBankService> bank;
  QMap<QString, std::shared_ptr<QPromise<void>>> downloads;  // by media key, released by the test
  // Null until a page has asked, so a non-null pointer also proves that the question reached the
  // fake.
  std::shared_ptr<QPromise<std::optional<QString>>> aiReply;

  // The base comes first because prefs is dereferenced below, and the pack files are written
  // before loadCatalog() reads the folder.
  void SetUp() override {
    PrefsFixture::SetUp();
    const QString folder = root.filePath("extensions/official.plugin.heart_sound");
    QDir().mkpath(folder);
    // A pack without its recordings, as the first packs were: the player fetches them.
    for (const auto& f : soundPackFiles(true)) {
      if (f.path.endsWith(QLatin1String(".wav"))) continue;
      QFile out(QDir(folder).filePath(f.path));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(f.bytes);
    }
    SoundBankService::Options o;
    // A constant revision: no installation happens during the tests that use this bank. The
    // catalog test counts its own revision up instead.
    o.packs.installRevision = [] { return 0; };
    o.packs.extensionsRoot = root.filePath("extensions");
    o.appSupportDir = root.path();
    o.media.signedUrl = [](QString, QString key) -> hz::base::Task<std::optional<QString>> { co_return "https://m.example/" + key; };
    // A coroutine that stops at its gate until the test lets it go on. Its parameters are taken by
    // value, so they live in the coroutine frame and are still valid after the wait, however long
    // the test holds it.
    o.media.download = [this](QString url, QString file, ByteProgress progress) -> hz::base::Task<> {
      // Strips the prefix that signedUrl put in front, which gives back the bare media key, for
      // example synthetic/heart_normal_s1s2.wav.
      const QString key = url.mid(QStringLiteral("https://m.example/").size());
      auto gate = std::make_shared<QPromise<void>>();
      gate->start();
      // The entry is made before the wait because its presence is what release() looks for. The
      // frame and the map share the promise, since a QPromise destroyed before it is finished
      // cancels its future.
      downloads.insert(key, gate);
      QFuture<void> future = gate->future();
      co_await hz::base::waitFor(std::move(future));
      // Looks up the generated recording by its key. A key without a match would leave the bytes
      // empty and write an empty file.
      QByteArray bytes;
      for (const auto& m : soundMediaFiles(true))
        if (m.path == key) bytes = m.bytes;
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
      out.write(bytes);
      // One report with everything done, after the write, so progress has no steps in between.
      progress(bytes.size(), bytes.size());
    };
    bank = std::make_unique<SoundBankService>(SoundBankSpec::heartSounds(), *prefs, o);
    bank->loadCatalog();
  }
  // Opens a shown page on three fixed questions. Their order matters to the tests: the first plays
  // the normal recording and the second the mitral regurgitation. With studyOnly, both the mode
  // and the flag change, and without a lane argument the page is given a null lane.
  std::unique_ptr<SoundQuizPage> page(bool studyOnly = false, hz::base::Lane* lane = nullptr) {
    SoundQuizPage::Deps d;
    d.commands = &windowCommands;
    d.lane = lane;
    d.bank = bank.get();
    d.player = &player;
    d.args.title = "心音听诊 (2专题·3题)";
    d.args.questions = bank->getQuestionsByIds({"hs_m_01", "hs_m_02", "hs_m_04"});
    d.args.mode = studyOnly ? AuscultationStudyMode::browse : AuscultationStudyMode::quiz;
    d.args.studyOnly = studyOnly;
    // A new promise for each question asked, so a second ask would replace aiReply and leave the
    // first one to its own coroutine.
    d.askAi = [this](QString) -> hz::base::Task<std::optional<QString>> {
      aiReply = std::make_shared<QPromise<std::optional<QString>>>();
      aiReply->start();
      QFuture<std::optional<QString>> future = aiReply->future();
      const std::optional<QString> text = co_await hz::base::waitFor(std::move(future));
      co_return text;
    };
    auto p = std::make_unique<SoundQuizPage>(std::move(d));
    p->resize(600, 1400);
    // Shown because the tests check isVisible(), which is false for a child of a hidden window,
    // and because the page's commands are active while it is shown.
    p->show();
    return p;
  }
  // Waits for the request first, since the page may not have reached its download yet. The
  // assertion also guards operator[], which would insert a null promise for an unknown key. The
  // entry stays in the map after it is finished.
  void release(const QString& key) {
    ASSERT_TRUE(hz::test::waitUntil([&] { return downloads.contains(key); }));
    downloads[key]->finish();
  }
  // Sends a mouse press and release to the widget's centre, so its own event handling is tested. A
  // failed assertion leaves this helper and marks the test as failed, but the calling test goes
  // on.
  static void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
};

}  // namespace

// Two downloads are pending at once: the first item's, then the second's after the move. The older
// one is finished first, so its file would show up in the view or in the player's call log if the
// page took whatever arrived.
TEST_F(SoundPage, FetchedAudioReachesTheViewAndALateFileIsDropped) {
  auto p = page();
  EXPECT_EQ(p->findChild<QLabel*>("soundProgress")->text(), QStringLiteral("心音听诊 第 1 / 3 题"));
  EXPECT_TRUE(p->isAudioLoading());
  // Play is refused with a notice while there is no file to play.
  EXPECT_EQ(p->stethoscope()->session().togglePlayPause(), StethoscopeSession::kNoSourceNotice);
  // Moving on before the first file came: its late arrival is not shown for the new item.
  click(p->findChild<QPushButton*>("soundNext"));
  release("synthetic/heart_normal_s1s2.wav");
  release("synthetic/heart_mitral_regurgitation.wav");
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p->isAudioLoading(); }));
  const auto& in = p->stethoscope()->session().inputs();
  EXPECT_EQ(in.item.id, QStringLiteral("hs_m_02"));
  ASSERT_TRUE(in.audioFile);
  EXPECT_TRUE(in.audioFile->endsWith("heart_mitral_regurgitation.wav"));
  // One load call in total, and the next line checks which file it was: the dropped recording did
  // not reach the player either.
  ASSERT_TRUE(hz::test::waitUntil([&] { return player.calls.filter("load ").size() == 1; }));
  EXPECT_TRUE(player.calls.filter("load ").first().endsWith("heart_mitral_regurgitation.wav"));
  // The scripted player reports its load as done here. The play button is pressed after that, so
  // playback can start.
  player.finishLoading(8000);
  click(p->findChild<QWidget*>("stethoscopePlay"));
  EXPECT_EQ(player.state(), hz::media::AudioPlayer::State::playing);
  // The index is zero-based: the second item is 1.
  EXPECT_EQ(bank->lastProgress()->currentIndex, 1);
}

TEST_F(SoundPage, TheTraceIsReadOnItsLaneAndThePageMayCloseWhileItIsRead) {
  // Declared before the holder and the page, so the lane is destroyed after both of them.
  hz::base::Lane lane(QStringLiteral("io"), 1);
  // An optional, so that the hold can be let go with reset() and taken again with emplace() at
  // chosen moments.
  std::optional<hz::test::HeldLane> held(std::in_place, lane);
  auto p = page(false, &lane);
  release("synthetic/heart_normal_s1s2.wav");
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p->isAudioLoading(); }));
  // Gives a trace delivered too early the chance to arrive; without this the empty check below
  // could pass just because events had not run.
  QCoreApplication::processEvents();
  // The file is there, its trace waits behind the lane's held job.
  EXPECT_TRUE(p->stethoscope()->trace()->envelope().empty());
  held.reset();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p->stethoscope()->trace()->envelope().empty(); }));

  // The next file's trace is still to be read when the page goes.
  held.emplace(lane);
  // The lane is held again before the move, so the new trace job queues behind the hold and cannot
  // finish before the page is destroyed.
  click(p->findChild<QPushButton*>("soundNext"));
  release("synthetic/heart_mitral_regurgitation.wav");
  ASSERT_TRUE(hz::test::waitUntil([&] { return !p->isAudioLoading(); }));
  // The envelope was filled a moment ago, so this also shows that the first item's trace is
  // cleared when the second item comes up.
  EXPECT_TRUE(p->stethoscope()->trace()->envelope().empty());
  // The order is the point of the test: the page goes first, then the hold is released, so the
  // read runs when its page no longer exists.
  p.reset();
  held.reset();
  lane.drain();  // the read ends for nobody (the sanitizer build sees any use of the page)
  // Delivers whatever the finished read posted back to this thread, so a late use of the page
  // would happen inside the test.
  QCoreApplication::processEvents();
}

TEST_F(SoundPage, AnsweringRevealsAndTheReadingIsAskedOnce) {
  auto p = page();
  EXPECT_EQ(p->findChild<QWidget*>("soundExplanation"), nullptr);
  // A copy, so the question stays usable whatever the page does to its run afterwards.
  const AuscultationQuestion q = *p->run().current();
  click(p->findChild<QWidget*>("soundOption_" + q.correctOptionLabel()));
  ASSERT_NE(p->findChild<QWidget*>("soundExplanation"), nullptr);
  EXPECT_EQ(bank->answerOf(q.id), true);
  EXPECT_FALSE(p->findChild<QPushButton*>("soundReveal")->isVisible());
  click(p->findChild<QPushButton*>("soundAiButton"));
  ASSERT_TRUE(aiReply);
  // The button is disabled while a reply is pending, which is what keeps a second click from
  // asking again. It is enabled once more when the reading is shown.
  EXPECT_FALSE(p->findChild<QPushButton*>("soundAiButton")->isEnabled());
  EXPECT_NE(p->findChild<QLabel*>("soundAiRunning"), nullptr);
  // The result is added before finish(), because a finished promise accepts no more results.
  aiReply->addResult(QStringLiteral("**一、解剖与生理机制**"));
  aiReply->finish();
  ASSERT_TRUE(hz::test::waitUntil([&] { return p->findChild<QLabel*>("soundAiReading") != nullptr; }));
  EXPECT_TRUE(p->findChild<QPushButton*>("soundAiButton")->isEnabled());

  // A study-only page shows the explanation without an answer, offers no options and hides the
  // mode switch. The switch still exists as a widget, so its visibility is checked and not its
  // absence.
  auto study = page(true);
  EXPECT_NE(study->findChild<QWidget*>("soundExplanation"), nullptr);
  EXPECT_FALSE(study->findChild<QPushButton*>("soundModeSwitch")->isVisible());
  EXPECT_EQ(study->findChild<QWidget*>("soundOption_A"), nullptr);
}

// The self-test hides what names the answer (the sound's title, its timing and character)
// until the learner has answered; the question and the options stay.
TEST_F(SoundPage, TheSelfTestShowsNothingThatNamesTheAnswerBeforeItIsAnswered) {
  auto p = page();
  // Two rounds: the item the page opens with, and the one reached by Next after the first was
  // answered. The second round shows that the revealed state is not carried over.
  for (int item = 0; item < 2; ++item) {
    if (item == 1) click(p->findChild<QPushButton*>("soundNext"));
    QCoreApplication::processEvents();
    const AuscultationQuestion q = *p->run().current();
    QStringList secrets{q.title, q.quality.value_or(QString()), q.timing.value_or(QString())};
    // Missing fields became empty strings above. They must go, because contains() is true for an
    // empty string and the check would fail on any page.
    secrets.removeAll(QString());
    // Without this guard a question lacking all three fields would pass with nothing checked.
    ASSERT_FALSE(secrets.isEmpty());
    // Collects the text of the labels a learner can see, leaving out the question's stem and
    // whatever lies inside an option, as those may name the finding. It is called again for each
    // secret, so it reads the page as it is then.
    auto shown = [&p] {
      QStringList texts;
      for (const QLabel* l : p->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(p.get()) || l->objectName() == QStringLiteral("soundStem")) continue;
        bool inOption = false;
        // Walks from the label itself up through its parents, so a label nested anywhere inside an
        // option is recognised.
        for (const QObject* o = l; o; o = o->parent()) inOption = inOption || o->objectName().startsWith(QStringLiteral("soundOption_"));
        if (!inOption) texts << l->text();
      }
      // The line break keeps the end of one label and the start of the next from forming a match
      // together.
      return texts.join(QLatin1Char('\n'));
    };
    for (const QString& secret : secrets)
      EXPECT_FALSE(shown().contains(secret)) << q.id.toStdString() << " shows " << secret.toStdString() << " before the answer";
    click(p->findChild<QWidget*>("soundOption_" + q.correctOptionLabel()));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->findChild<QLabel*>("soundTag")->text(), q.title) << "answered: the title is shown";
    // A question without a quality is expected to show the general wording instead.
    EXPECT_TRUE(p->findChild<QLabel*>("stethoscopeDetail")->text().contains(q.quality.value_or(QStringLiteral("听诊杂音"))));
  }
}

// Writes one picture per theme, and runs when the folder is given in the environment. The widget
// tree is built anew for each theme, while the bank, the player and the downloads are shared by
// both rounds.
TEST_F(SoundPage, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  for (bool dark : {false, true}) {
    QWidget host;
    // Theme and palette are set on the host before the page is created, so the page is built under
    // the right theme.
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(640, 1100);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    SoundQuizPage::Deps d;
    d.commands = &windowCommands;
    d.bank = bank.get();
    d.player = &player;
    d.args.title = "二尖瓣听诊区";
    d.args.questions = bank->getQuestionsByIds({"hs_m_02"});
    // A child of the host, which deletes it at the end of the round.
    auto* p = new SoundQuizPage(std::move(d), &host);
    layout->addWidget(p);
    host.show();
    const QString key = "synthetic/heart_mitral_regurgitation.wav";
    // Two ways to go on: a download is waiting, or the page has its file already, as can happen in
    // the dark round after the light one fetched it.
    ASSERT_TRUE(hz::test::waitUntil([&] { return downloads.contains(key) || !p->isAudioLoading(); }));
    // take() removes the entry, so the second round cannot mistake the first round's finished
    // promise for a new request.
    if (downloads.contains(key)) downloads.take(key)->finish();
    ASSERT_TRUE(hz::test::waitUntil([&] { return !p->isAudioLoading(); }));
    QCoreApplication::processEvents();
    player.finishLoading(8000);
    click(p->findChild<QWidget*>("stethoscopePlay"));
    // Moves playback on by 3000, so the picture shows a recording under way and not at its start.
    player.advance(3000);
    click(p->findChild<QWidget*>("soundOption_A"));
    QTest::qWait(300);
    host.grab().save(out + (dark ? "/sound_dark.png" : "/sound_light.png"));
    // The player is shared, so it is stopped before the next round builds a page on it.
    player.stop();
  }
}

// The catalogue's two modes show which is chosen: the chosen one filled, the other tinted,
// in both themes.
TEST_F(SoundPage, TheCatalogsChosenModeShows) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    hz::kit::test::Host host(dark, QSize(600, 1200));
    SoundCatalogPage::Deps d;
    d.bank = bank.get();
    auto* catalog = new SoundCatalogPage(std::move(d), &host);
    auto* v = new QVBoxLayout(&host);
    v->addWidget(catalog);
    QCoreApplication::processEvents();
    auto* browse = catalog->findChild<QPushButton*>("catalogModeBrowse");
    auto* quiz = catalog->findChild<QPushButton*>("catalogModeQuiz");
    ASSERT_TRUE(browse && quiz);
    // Grabs a new picture on each call, because the fill changes with the chosen mode. The
    // rectangle is drawn in by 5 pixels on each side to leave out the button's edge.
    auto fillOf = [&](QPushButton* b) {
      const QImage shot = host.grab().toImage();
      return hz::test::background(shot, hz::test::inWindow(b, b->rect().adjusted(5, 5, -5, -5)));
    };
    // Quiz first, then browse: whichever mode the page opens in, at least one of the two clicks is
    // a real change.
    for (QPushButton* chosen : {quiz, browse}) {
      chosen->click();
      QCoreApplication::processEvents();
      QPushButton* other = chosen == quiz ? browse : quiz;
      EXPECT_TRUE(chosen->isChecked());
      EXPECT_FALSE(other->isChecked());
      EXPECT_GT(hz::test::contrast(fillOf(chosen), fillOf(other)), 2.0) << "the chosen mode stands out";
      // One picture taken after the switch serves both text checks, so the chosen and the other
      // button are measured in the same state.
      const QImage shot = host.grab().toImage();
      EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(chosen, chosen->rect().adjusted(4, 4, -4, -4))), 4.5);
      EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(other, other->rect().adjusted(4, 4, -4, -4))), 4.5);
    }
  }
}

TEST_F(SoundPage, TheCatalogOffersTheDownloadAndStartsRunsOfTheTickedTopics) {
  // Removes the pack that SetUp wrote, before the new service is created, so the catalog opens as
  // not installed.
  QDir(root.filePath("extensions/official.plugin.heart_sound")).removeRecursively();
  SoundBankService::Options o;
  int revision = 0;
  // Reads the variable by reference: raising it later tells the service that the packs have
  // changed.
  o.packs.installRevision = [&revision] { return revision; };
  o.packs.extensionsRoot = root.filePath("extensions");
  o.appSupportDir = root.path();
  // A service of its own, since the fixture's bank has already loaded the catalog from the folder
  // just removed.
  SoundBankService fresh(SoundBankSpec::heartSounds(), *prefs, o);
  std::vector<AuscultationRun::Args> opened;
  QStringList toasts;
  int installs = 0;
  SoundCatalogPage::Deps d;
  d.bank = &fresh;
  d.openPlayer = [&](QWidget*, AuscultationRun::Args a) { opened.push_back(std::move(a)); };
  d.toast = [&](const QString& t) { toasts << t; };
  // Stands in for the installer: it writes the same files as SetUp and counts its calls. It
  // captures locals by reference, and these are declared before the catalog page and so outlive
  // it.
  d.installPack = [&]() -> hz::base::Task<> {
    ++installs;
    const QString folder = root.filePath("extensions/official.plugin.heart_sound");
    QDir().mkpath(folder);
    for (const auto& f : soundPackFiles(true)) {
      if (f.path.endsWith(QLatin1String(".wav"))) continue;
      QFile out(QDir(folder).filePath(f.path));
      if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
      out.write(f.bytes);
    }
    // Raised after the last file is written, so whoever sees the new revision finds the pack
    // complete.
    ++revision;
    // Nothing is awaited here; the co_return is what makes the lambda a coroutine that returns a
    // Task.
    co_return;
  };
  SoundCatalogPage catalog(std::move(d));
  catalog.resize(600, 1200);
  catalog.show();
  EXPECT_EQ(installs, 0);  // opening installs nothing
  click(catalog.findChild<QPushButton*>("catalogInstall"));
  // Both conditions are needed: the start button must exist and the notice about the missing pack
  // must be gone.
  ASSERT_TRUE(hz::test::waitUntil([&] { return catalog.findChild<QPushButton*>("catalogStart") != nullptr &&
                                                catalog.findChild<QWidget*>("catalogNotInstalled") == nullptr; }));
  EXPECT_EQ(installs, 1);
  // Starting with nothing ticked gives a message and opens no player.
  click(catalog.findChild<QPushButton*>("catalogStart"));
  EXPECT_EQ(toasts.last(), QStringLiteral("请至少勾选一个心音听诊专题进行学习"));
  EXPECT_TRUE(opened.empty());
  // Ticked against the catalog's order on purpose: the mitral item is still expected first in the
  // opened run.
  catalog.toggleTopic("hs_aortic_systolic");
  catalog.toggleTopic("hs_mitral_normal");
  EXPECT_EQ(catalog.startText(), QStringLiteral("开始心音训练 (已选 2 专题 · 2 题)"));
  catalog.setMode(AuscultationStudyMode::quiz);
  catalog.start();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].title, QStringLiteral("心音听诊 (2专题·2题)"));
  EXPECT_EQ(opened[0].questions[0].id, QStringLiteral("hs_m_01"));  // catalog order
  EXPECT_FALSE(opened[0].studyOnly);
  catalog.setMode(AuscultationStudyMode::browse);
  // Opens this one topic although two others are still ticked: the title is the topic's own name.
  // In browse mode the run is study-only.
  click(catalog.findChild<QPushButton*>("catalogAlone_hs_mitral_gallop"));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].title, QStringLiteral("奔马律"));
  EXPECT_TRUE(opened[1].studyOnly);
}

// The player stands on the practice frame: its moves are commands of its scope (active while
// it is shown), and an answer is a graded result of the frame's run, kept in the bank.
TEST_F(SoundPage, MovesAreFrameCommandsAndAnAnswerIsAGradedResultKeptInTheBank) {
  auto p = page();
  EXPECT_TRUE(p->commands().isActive());
  // The first item has nothing before it, so the command is disabled.
  EXPECT_FALSE(p->commands().isEnabled(SoundQuizPage::kPrevious));
  ASSERT_TRUE(p->commands().run(SoundQuizPage::kNext));
  EXPECT_EQ(p->findChild<QLabel*>("soundProgress")->text(), QStringLiteral("心音听诊 第 2 / 3 题"));
  const AuscultationQuestion second = *p->run().current();
  // Revealing counts nothing; the chosen option is graded once, right or wrong.
  ASSERT_TRUE(p->commands().run(SoundQuizPage::kReveal));
  EXPECT_NE(p->findChild<QWidget*>("soundExplanation"), nullptr);
  EXPECT_EQ(p->run().practice().gradedCount(), 0);
  EXPECT_FALSE(bank->answerOf(second.id));
  // The mode is switched on the run directly, without the page knowing, which is why rebuild() is
  // called before the options are clicked.
  p->run().switchMode();
  p->run().switchMode();  // back in the self-test, unanswered: hidden again
  p->rebuild();
  // Some option that is not the right one: B when A is correct, otherwise A.
  const QString wrong = second.correctOptionLabel() == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A");
  click(p->findChild<QWidget*>("soundOption_" + wrong));
  // The second click, now on the right option, must change nothing: the result keeps the wrong
  // answer and the wrong count stays at 1.
  click(p->findChild<QWidget*>("soundOption_" + second.correctOptionLabel()));
  const hz::practice::PracticeResult* result = p->run().practice().resultOf(second.id);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->given, wrong);
  EXPECT_FALSE(result->correct);
  EXPECT_EQ(p->run().practice().wrongCount(), 1);
  EXPECT_EQ(bank->answerOf(second.id), false);
  ASSERT_TRUE(p->commands().run(SoundQuizPage::kPrevious));
  // Moving back is saved as well: the stored index returns from 1 to 0.
  EXPECT_EQ(bank->lastProgress()->currentIndex, 0);
  p->hide();
  EXPECT_FALSE(p->commands().isActive());
}
