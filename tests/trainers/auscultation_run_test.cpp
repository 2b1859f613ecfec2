// A sound player's run: one choice per showing, revealing without recording, the modes, the
// position with its mode text, and the five-step reading per item.
#include "support/prefs_fixture.h"
#include "trainers/core/auscultation_run.h"
#include "trainers/core/sound_bank_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::trainers;

namespace {

// Each test gets a lung-sound bank over an empty temporary folder and the base fixture's
// preferences. No pack is loaded: the items are built by hand, and what a run has recorded is read
// back through the bank.
class Run : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir root;
  std::unique_ptr<SoundBankService> bank;
  // The base fixture is set up first, since the bank is built on its prefs.
  void SetUp() override {
    PrefsFixture::SetUp();
    SoundBankService::Options o;
    o.packs.installRevision = [] { return 0; };
    o.packs.extensionsRoot = root.path();
    o.appSupportDir = root.path();
    bank = std::make_unique<SoundBankService>(SoundBankSpec::lungSounds(), *prefs, o);
  }
  // Option B is wrapped in an ideographic and a plain space, so the answer 湿啰音 matches it only
  // after trimming, while 哮鸣音 matches C as it stands.
  static AuscultationQuestion item(const char* id, const char* answer) {
    AuscultationQuestion q;
    q.id = id;
    q.correctAnswerText = QString::fromUtf8(answer);
    q.options = {{"A", "正常肺泡呼吸音"}, {"B", QStringLiteral("\u3000湿啰音 ")}, {"C", "哮鸣音"}};
    return q;
  }
  // Item b's answer is the text of no option, which sets up the fallback case. The start index
  // goes in unchecked, so a test can pass one outside the list.
  AuscultationRun::Args args(bool studyOnly = false, int start = 0) {
    AuscultationRun::Args a;
    a.title = "呼吸音";
    a.questions = {item("a", "湿啰音"), item("b", "不存在"), item("c", "哮鸣音")};
    a.initialIndex = start;
    a.mode = studyOnly ? AuscultationStudyMode::browse : AuscultationStudyMode::quiz;
    a.studyOnly = studyOnly;
    return a;
  }
};

}  // namespace

TEST_F(Run, OneChoicePerShowingAndRevealWithoutRecording) {
  AuscultationRun run(*bank, args());
  EXPECT_FALSE(run.revealed());
  EXPECT_EQ(run.current()->correctOptionLabel(), QStringLiteral("B"));  // an ideographic space is trimmed too
  EXPECT_TRUE(run.choose("B"));
  EXPECT_FALSE(run.choose("A"));
  EXPECT_EQ(bank->answerOf("a"), true);
  run.move(1);
  EXPECT_FALSE(run.revealed());
  run.showAnswer();
  EXPECT_TRUE(run.revealed());
  EXPECT_FALSE(bank->answerOf("b"));  // showing the answer records nothing
  // The reveal did not use up this showing's choice, so C is accepted. The fallback answer is A,
  // so it is recorded as wrong.
  EXPECT_TRUE(run.choose("C"));
  EXPECT_EQ(bank->answerOf("b"), false);  // no text matches: the first option counts
  run.move(-1);
  EXPECT_FALSE(run.selected());  // back on an answered item: unanswered again
  // The item has no choice in this showing, so whether it is revealed depends on the mode alone:
  // shown after the first switch, hidden after the second.
  run.switchMode();
  EXPECT_TRUE(run.revealed());
  run.switchMode();
  EXPECT_FALSE(run.revealed());
  EXPECT_EQ(bank->lastProgress()->mode, QStringLiteral("quiz"));
  EXPECT_EQ(bank->lastProgress()->currentIndex, 0);
}

TEST_F(Run, StudyOnlyAndTheStartClamped) {
  // With three items, 57 is clamped to the last index, 2, and -3 further down to 0.
  AuscultationRun study(*bank, args(true, 57));
  EXPECT_EQ(study.index(), 2);
  EXPECT_TRUE(study.revealed());
  EXPECT_FALSE(study.canGoForward());
  // Neither a move nor a choice came before this, so building the run is enough to save a
  // position.
  EXPECT_EQ(bank->lastProgress()->mode, QStringLiteral("study"));
  AuscultationRun run(*bank, args(false, -3));
  EXPECT_EQ(run.index(), 0);
  EXPECT_FALSE(run.canGoBack());
}

TEST_F(Run, FiveStepReadingPerItem) {
  AuscultationRun run(*bank, args());
  EXPECT_TRUE(run.beginAi("a"));
  EXPECT_FALSE(run.beginAi("a"));  // one request per item at a time
  EXPECT_TRUE(run.beginAi("b"));
  // Ending a request frees the item, which is why "a" can begin again below. The text is trimmed;
  // no text gives the "nothing received" message, and the failure flag gives its own message,
  // replacing the earlier reading.
  run.endAi("a", QStringLiteral("  **解析**  "), false);
  run.endAi("b", std::nullopt, false);
  EXPECT_EQ(run.aiReading("a"), QStringLiteral("**解析**"));
  EXPECT_EQ(run.aiReading("b"), QStringLiteral("暂未获取到精读内容，请稍后重试。"));
  EXPECT_TRUE(run.beginAi("a"));
  run.endAi("a", std::nullopt, true);
  EXPECT_EQ(run.aiReading("a"), QStringLiteral("精读生成失败，请稍后重试。"));
  const QString prompt = run.aiPrompt(*run.current());
  // The item sets no added-sound type, so the prompt says 未提供 in its place instead of dropping the
  // line.
  EXPECT_TRUE(prompt.contains(QStringLiteral("【附加音类型】：未提供")));
  EXPECT_TRUE(prompt.contains(QStringLiteral("【标准答案】：湿啰音")));
  EXPECT_TRUE(prompt.endsWith(QStringLiteral("5. 【临床意义与下一步】：结合本题情境说明临床意义，必要时给出进一步评估的原则。\n")));
}
