// The picture-bank player offscreen: a chapter played through with right and wrong answers
// (the wrong one lands in the bank's mistake-book groups), pictures from the media folder
// decoded at the size shown, a picture that arrives after the player moved on, the keys, and
// which openings may move the bank's resume point.
#include "banks/core/bank_grading.h"
#include "engine/command_registry.h"
#include "banks/core/bank_library.h"
#include "banks/samples/sample_catalogs.h"
#include "banks/ui/bank_ai_panel.h"
#include "banks/ui/bank_player_page.h"
#include "base/await.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace hz::banks;
using hz::test::waitUntil;

namespace {

const QString kArrhythmia = QStringLiteral("心律失常与传导异常");

class BankPlayerPageTest : public hz::test::PrefsFixture {
 protected:
  hz::engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  std::unique_ptr<BankLibrary> banks;
  std::unique_ptr<BankPlayerPage> page;
  QStringList toasts;
  int backs = 0;

  void SetUp() override {
    PrefsFixture::SetUp();
    banks = std::make_unique<BankLibrary>(*prefs, BankLibrary::Folders{dir.filePath("s"), dir.filePath("d")});
    banks->service(BankKind::Ecg).loadCatalog();
  }
  BankService& ecg() { return banks->service(BankKind::Ecg); }

  // The questions of the ECG chapter of arrhythmias, in catalog order.
  // The first seven strips of the arrhythmia chapter: a list to play through.
  std::vector<BankQuestion> chapter() {
    std::vector<BankQuestion> qs;
    for (const BankCategory& c : ecg().catalog()->systems)
      if (c.systemDisplayName == kArrhythmia)
        for (const BankTopic& t : c.topics) qs.insert(qs.end(), t.questions.begin(), t.questions.end());
    qs.resize(std::min<size_t>(qs.size(), 7));
    return qs;
  }
  // Writes each question's sample picture into the bank's media folder.
  void writePictures(const std::vector<BankQuestion>& qs) {
    for (const BankQuestion& q : qs) {
      const std::optional<QByteArray> png = samples::renderSampleMedia(QStringLiteral("ecg"), q.imagePath);
      ASSERT_TRUE(png);
      const QString path = QDir(banks->mediaFolder(BankKind::Ecg)).filePath(q.imagePath);
      QDir().mkpath(QFileInfo(path).path());
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(*png);
    }
  }
  PlayerRequest requestFor(const std::vector<BankQuestion>& qs, StudyMode mode, ProgressScope scope, bool studyOnly = false) {
    PlayerRequest r;
    r.kind = BankKind::Ecg;
    r.title = kArrhythmia;
    for (const BankQuestion& q : qs) r.questionIds << q.id;
    r.initialMode = mode;
    r.studyOnly = studyOnly;
    r.scope = scope;
    return r;
  }
  BankAiChats::Send sendAi;
  void open(const PlayerRequest& r, std::vector<BankQuestion> qs, BankPlayerPage::FetchImage fetch = {}) {
    BankPlayerPage::Deps d;
    d.commands = &windowCommands;
    d.sendAi = sendAi;
    d.banks = banks.get();
    d.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    d.fetchImage = std::move(fetch);
    d.back = [this] { ++backs; };
    page = std::make_unique<BankPlayerPage>(r, std::move(qs), std::move(d));
    page->resize(480, 860);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  QAbstractButton* row(const QString& label) {
    for (QAbstractButton* b : page->optionRows())
      if (b->objectName() == QStringLiteral("playerOption_") + label) return b;
    return nullptr;
  }
  QString look(const QString& label) { return row(label)->property("look").toString(); }
  // A label whose option is right, or wrong, for the current question.
  QString labelWhere(bool correct) {
    for (const BankOption& o : page->currentQuestion().options)
      if (isCorrectOption(page->currentQuestion(), o) == correct) return o.label;
    return {};
  }
};

// Pictures handed out by the test when it chooses: each question's request waits for it.
struct HeldPictures {
  std::map<QString, std::unique_ptr<QPromise<QString>>> held;
  QStringList delivered;  // handed back to the page, which goes on from here at once
  std::vector<std::unique_ptr<QPromise<QString>>> retired;
  BankPlayerPage::FetchImage fetch() {
    return [this](BankQuestion q, BankImageStore::Progress) -> hz::base::Task<std::optional<QString>> {
      auto& p = held[q.id];
      if (p) retired.push_back(std::move(p));  // an earlier showing's request stays pending
      p = std::make_unique<QPromise<QString>>();
      p->start();
      QFuture<QString> future = p->future();
      const QString path = co_await hz::base::waitFor(std::move(future));
      delivered << q.id;
      if (path.isEmpty()) co_return std::nullopt;
      co_return path;
    };
  }
  void release(const QString& id, const QString& path) {
    held.at(id)->addResult(path);
    held.at(id)->finish();
  }
};

QString writePng(const QString& path, QColor color) {
  QImage image(320, 160, QImage::Format_RGB32);
  image.fill(color);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

}  // namespace

TEST_F(BankPlayerPageTest, PlaysAChapterGradingRightAndWrongAndKeepsTheWrongOneForTheMistakeBook) {
  const std::vector<BankQuestion> qs = chapter();
  ASSERT_EQ(qs.size(), 7u);
  writePictures(qs);
  open(requestFor(qs, StudyMode::Quiz, ProgressScope::BankPosition), qs);

  // The first picture comes from the media folder and is drawn.
  ASSERT_TRUE(waitUntil([&] { return !page->imageFile().isEmpty(); }));
  EXPECT_TRUE(page->imageFile().startsWith(banks->mediaFolder(BankKind::Ecg)));
  ASSERT_TRUE(waitUntil([&] {
    page->stage()->repaint();
    return page->showsPicture();
  }));
  EXPECT_FALSE(page->stageText()->isVisible());
  EXPECT_FALSE(page->previousButton()->isEnabled());
  EXPECT_EQ(page->featureButton()->text(), QStringLiteral("◌ ❓ 观察心电图并在下方作答"));

  // Right: the chosen row is green, the others faded; a second tap does nothing.
  const QString right = labelWhere(true);
  QTest::mouseClick(row(right), Qt::LeftButton);
  EXPECT_EQ(page->selectedLabel(), right);
  EXPECT_EQ(look(right), QStringLiteral("correct"));
  EXPECT_EQ(look(labelWhere(false)), QStringLiteral("faded"));
  EXPECT_TRUE(page->isFeatureRevealed());
  EXPECT_EQ(page->featureButton()->text(), QStringLiteral("👁 诊断：") + qs[0].featureName);
  QTest::mouseClick(row(labelWhere(false)), Qt::LeftButton);
  EXPECT_EQ(page->selectedLabel(), right);

  // Wrong on the next: the chosen row red, the right one green.
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->currentIndex(), 1);
  const QString wrong = labelWhere(false);
  QTest::mouseClick(row(wrong), Qt::LeftButton);
  EXPECT_EQ(look(wrong), QStringLiteral("wrong"));
  EXPECT_EQ(look(labelWhere(true)), QStringLiteral("correct"));

  ASSERT_TRUE(waitUntil([&] { return ecg().answers().size() == 2; }));
  EXPECT_EQ(ecg().answers()[0], std::make_pair(qs[0].id, true));
  EXPECT_EQ(ecg().answers()[1], std::make_pair(qs[1].id, false));
  // The mistake book's ECG folder lists the wrong one, under its chapter and topic.
  const std::vector<WrongGroup> groups = ecg().wrongGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].title.startsWith(kArrhythmia));
  EXPECT_EQ(groups[0].questionIds, QStringList{qs[1].id});

  // Back and forth: a new showing, unanswered again; answered right now, the latest counts.
  QTest::mouseClick(page->previousButton(), Qt::LeftButton);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_TRUE(page->selectedLabel().isEmpty());
  EXPECT_EQ(look(wrong), QStringLiteral("neutral"));
  QTest::mouseClick(row(labelWhere(true)), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return ecg().wrongGroups().empty(); }));

  // To the end: "下一张" is disabled there and nothing more happens.
  for (int i = 0; i < 10; ++i) QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->currentIndex(), 6);
  EXPECT_FALSE(page->nextButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return page->imageFile().endsWith(qs[6].imagePath); }));
}

TEST_F(BankPlayerPageTest, APictureThatArrivesAfterTheMoveIsNotShownOnTheNextItem) {
  const std::vector<BankQuestion> qs = chapter();
  HeldPictures pictures;
  open(requestFor(qs, StudyMode::Quiz, ProgressScope::BankPosition), qs, pictures.fetch());
  const QString first = writePng(dir.filePath("first.png"), Qt::red);
  const QString second = writePng(dir.filePath("second.png"), Qt::blue);

  ASSERT_TRUE(pictures.held.count(qs[0].id));
  page->goToNext();
  ASSERT_TRUE(pictures.held.count(qs[1].id));
  // The first item's picture arrives late: the second item keeps loading.
  pictures.release(qs[0].id, first);
  ASSERT_TRUE(waitUntil([&] { return pictures.delivered.contains(qs[0].id); }));
  EXPECT_TRUE(page->imageFile().isEmpty());
  EXPECT_TRUE(page->isImageLoading());
  EXPECT_EQ(page->stageText()->text(), QStringLiteral("正在调阅心电图切片..."));

  pictures.release(qs[1].id, second);
  ASSERT_TRUE(waitUntil([&] { return page->imageFile() == second; }));
  EXPECT_FALSE(page->isImageLoading());
  ASSERT_TRUE(waitUntil([&] {
    page->stage()->repaint();
    return page->showsPicture();
  }));
  EXPECT_EQ(page->stage()->grab().toImage().pixelColor(page->stage()->rect().center()), QColor(Qt::blue));
}

TEST_F(BankPlayerPageTest, DownloadProgressAndAMissingPictureShowTheirTexts) {
  const std::vector<BankQuestion> qs = chapter();
  struct Case {
    qint64 received, total;
    QString shown;
  };
  const std::vector<Case> cases = {
      {999, 1000, QStringLiteral("正在调阅高清心电图 (99%)...")},
      {40, 0, QStringLiteral("正在调阅心电图切片...")},
      {40, -1, QStringLiteral("正在调阅心电图切片...")},
      {1, 2, QStringLiteral("正在调阅高清心电图 (50%)...")},
  };
  for (const Case& c : cases) {
    HeldPictures pictures;
    BankPlayerPage::FetchImage held = pictures.fetch();
    open(requestFor(qs, StudyMode::Quiz, ProgressScope::BankPosition), qs,
         [&, held](BankQuestion q, BankImageStore::Progress progress) {
           progress(c.received, c.total);
           return held(std::move(q), std::move(progress));
         });
    EXPECT_EQ(page->stageText()->text(), c.shown);
    pictures.release(qs[0].id, QString());  // nothing found
    ASSERT_TRUE(waitUntil([&] { return !page->isImageLoading(); }));
    EXPECT_EQ(page->stageText()->text(), QStringLiteral("暂未获取到心电图，请重试"));
    page.reset();
  }
}

TEST_F(BankPlayerPageTest, ArrowAndKeypadKeysMoveButARepeatDoesNot) {
  const std::vector<BankQuestion> qs = chapter();
  HeldPictures pictures;
  open(requestFor(qs, StudyMode::Browse, ProgressScope::BankPosition), qs, pictures.fetch());
  page->setFocus();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int delta;
  };
  const std::vector<Case> cases = {{Qt::Key_Right, {}, 1}, {Qt::Key_Down, {}, 1}, {Qt::Key_6, Qt::KeypadModifier, 1},
                                   {Qt::Key_2, Qt::KeypadModifier, 1}, {Qt::Key_Left, {}, -1}, {Qt::Key_Up, {}, -1},
                                   {Qt::Key_4, Qt::KeypadModifier, -1}, {Qt::Key_8, Qt::KeypadModifier, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const int before = page->currentIndex();
    QTest::keyClick(page.get(), c.key, c.mods);
    EXPECT_EQ(page->currentIndex(), before + c.delta);
  }
  // Back at the start: a move before the first does nothing; a held key's repeats count once.
  EXPECT_EQ(page->currentIndex(), 0);
  QTest::keyClick(page.get(), Qt::Key_Left);
  EXPECT_EQ(page->currentIndex(), 0);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(page.get(), &repeat);
  EXPECT_EQ(page->currentIndex(), 0);

  // Browse mode in the ECG bank: the name shows from the start; a tap hides it for this showing.
  EXPECT_TRUE(page->isFeatureRevealed());
  EXPECT_FALSE(page->quizArea()->isVisible());
  page->featureButton()->click();
  EXPECT_FALSE(page->isFeatureRevealed());
  EXPECT_EQ(page->featureButton()->text(), QStringLiteral("◌ 点击揭晓心电诊断"));
  page->goToNext();
  EXPECT_TRUE(page->isFeatureRevealed());
  // The switch to quiz shows the name only once answered.
  page->modeButton()->click();
  EXPECT_EQ(page->mode(), StudyMode::Quiz);
  EXPECT_FALSE(page->isFeatureRevealed());
  EXPECT_TRUE(page->quizArea()->isVisible());
}

TEST_F(BankPlayerPageTest, OnlyTheBanksStudyListsMoveTheResumePoint) {
  const std::vector<BankQuestion> qs = chapter();
  HeldPictures pictures;
  // A study run of the ticked topics becomes the resume point at once, and follows the moves.
  open(requestFor(qs, StudyMode::Browse, ProgressScope::BankPosition, true), qs, pictures.fetch());
  ASSERT_TRUE(ecg().lastProgress());
  EXPECT_EQ(ecg().lastProgress()->mode, QStringLiteral("study"));
  EXPECT_EQ(ecg().lastProgress()->currentIndex, 0);
  EXPECT_FALSE(page->modeButton()->isVisible());
  page->goToNext();
  page->goToNext();
  EXPECT_EQ(ecg().lastProgress()->currentIndex, 2);
  page.reset();
  const BankProgress saved = *ecg().lastProgress();
  EXPECT_EQ(saved.title, kArrhythmia);
  EXPECT_EQ(saved.currentIndex, 2);

  // Favourites, one topic, the mistake book: opening, moving and leaving keep it.
  std::vector<BankQuestion> one(qs.begin() + 4, qs.begin() + 6);
  PlayerRequest r = requestFor(one, StudyMode::Quiz, ProgressScope::ThisListOnly);
  r.title = QStringLiteral("心电收藏夹");
  HeldPictures more;
  open(r, one, more.fetch());
  page->goToNext();
  page->favoriteButton()->click();
  EXPECT_EQ(toasts.back(), QStringLiteral("已加入心电收藏夹"));
  EXPECT_TRUE(ecg().isFavorite(one[1].id));
  page->commands().run(BankPlayerPage::kBack);
  EXPECT_EQ(backs, 1);
  page.reset();
  ASSERT_TRUE(ecg().lastProgress());
  EXPECT_EQ(ecg().lastProgress()->title, saved.title);
  EXPECT_EQ(ecg().lastProgress()->questionIds, saved.questionIds);
  EXPECT_EQ(ecg().lastProgress()->currentIndex, 2);
  EXPECT_EQ(ecg().lastProgress()->mode, QStringLiteral("study"));
}

TEST_F(BankPlayerPageTest, OpensAtTheClampedIndex) {
  const std::vector<BankQuestion> qs = chapter();
  for (auto [asked, opened] : std::vector<std::pair<qint64, int>>{{99, 6}, {-3, 0}, {3, 3}}) {
    HeldPictures pictures;
    PlayerRequest r = requestFor(qs, StudyMode::Quiz, ProgressScope::BankPosition);
    r.initialIndex = asked;
    open(r, qs, pictures.fetch());
    EXPECT_EQ(page->currentIndex(), opened);
    EXPECT_EQ(page->nextButton()->isEnabled(), opened < 6);
    page.reset();
  }
}

// The AI's replies, held until the test answers them.
struct HeldReplies {
  std::vector<hz::base::Json> asked;
  std::vector<std::unique_ptr<QPromise<QString>>> replies;
  BankAiChats::Send send() {
    return [this](hz::base::Json messages, QString) -> hz::base::Task<hz::base::Json> {
      asked.push_back(std::move(messages));
      replies.push_back(std::make_unique<QPromise<QString>>());
      replies.back()->start();
      QFuture<QString> future = replies.back()->future();
      const QString text = co_await hz::base::waitFor(std::move(future));
      co_return hz::base::Json{{"content", text.toStdString()}};
    };
  }
  void answer(size_t i, const QString& text) {
    replies.at(i)->addResult(text);
    replies.at(i)->finish();
  }
};

TEST_F(BankPlayerPageTest, TheQuizCardExplainsTheAnswerAsGradedAndTakesFollowUps) {
  HeldReplies ai;
  sendAi = ai.send();
  // A question none of whose options is the answer: every answer is wrong, and the AI is told so.
  BankQuestion odd = chapter()[0];
  odd.id = QStringLiteral("odd");
  odd.correctAnswerText = QStringLiteral("不在选项中的诊断");
  std::vector<BankQuestion> qs = {odd, chapter()[1]};
  HeldPictures pictures;
  open(requestFor(qs, StudyMode::Quiz, ProgressScope::ThisListOnly), qs, pictures.fetch());
  BankAiPanel* panel = page->aiPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());  // shown once answered

  QTest::mouseClick(row(QStringLiteral("A")), Qt::LeftButton);
  EXPECT_EQ(look(QStringLiteral("A")), QStringLiteral("wrong"));
  ASSERT_TRUE(panel->isVisible());
  ASSERT_TRUE(panel->startButton()->isVisible());
  EXPECT_TRUE(ai.asked.empty());  // the ECG bank offers it
  panel->startButton()->click();
  ASSERT_EQ(ai.asked.size(), 1u);
  const QString prompt = QString::fromStdString(ai.asked[0][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.contains(QStringLiteral("用户选择：A (作答错误)")));
  EXPECT_TRUE(panel->waitingLabel()->isVisible());
  EXPECT_EQ(panel->waitingLabel()->text(), QStringLiteral("AI 正在剖析错因与心电征象..."));
  ai.answer(0, QStringLiteral("**解析**"));
  ASSERT_TRUE(waitUntil([&] { return panel->shownMessages() == QStringList{QStringLiteral("**解析**")}; }));
  EXPECT_FALSE(panel->startButton()->isVisible());
  EXPECT_TRUE(panel->retryButton()->isVisible());
  // The copy button reads on any Linux desktop: its words are in the fonts, its sign is drawn.
  auto* copy = panel->findChild<QPushButton*>(QStringLiteral("bankAiCopy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->icon().isNull());
  const QString copyText = copy->text();
  for (const char32_t ch : copyText.toUcs4()) EXPECT_TRUE(QFontMetrics(copy->font()).inFontUcs4(ch)) << int(ch);

  // Keys typed in the follow-up field stay there; a draft stays with its question.
  panel->input()->setFocus();
  QTest::keyClicks(panel->input(), QStringLiteral("why"));
  QTest::keyClick(panel->input(), Qt::Key_Left);
  EXPECT_EQ(page->currentIndex(), 0);
  page->goToNext();
  QTest::mouseClick(row(QStringLiteral("A")), Qt::LeftButton);
  EXPECT_TRUE(panel->input()->text().isEmpty());
  page->goToPrevious();
  QTest::mouseClick(row(QStringLiteral("B")), Qt::LeftButton);
  EXPECT_EQ(panel->shownMessages(), QStringList{QStringLiteral("**解析**")});  // kept, nothing sent again
  EXPECT_EQ(ai.asked.size(), 1u);
  EXPECT_EQ(panel->input()->text(), QStringLiteral("why"));
  QTest::keyClick(panel->input(), Qt::Key_Return);
  ASSERT_EQ(ai.asked.size(), 2u);
  EXPECT_EQ(ai.asked[1].size(), 3u);  // system, the explanation, the question
  EXPECT_FALSE(panel->sendButton()->isEnabled());
  ai.answer(1, QStringLiteral("因为~~如此"));
  ASSERT_TRUE(waitUntil([&] { return panel->shownMessages().size() == 3; }));
  EXPECT_EQ(panel->shownMessages().back(), QStringLiteral("因为～如此"));
  EXPECT_TRUE(panel->sendButton()->isEnabled());
  if (const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR"); !shots.isEmpty())
    page->grab().save(shots + QStringLiteral("/ecg_player_ai.png"));
}
