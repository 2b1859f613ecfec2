// The studio's text: the labelled document of the selected sources, its split into parts and
// their condensation by a fake AI, three at a time, each falling back to its own truncation.
#include "ai/core/ai_gateway.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/sources/studio_content.h"
#include "base/await.h"
#include "assistant/memory_notebook_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::assistant::test {
namespace {

using hz::test::awaitTask;

// Creates missing parent folders and overwrites an existing file. A failed ASSERT_TRUE leaves this
// helper only, not the calling test, and it compiles here because the function returns void.
void put(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// The breaks stand between the lines and not after the last, so the length is count * width +
// count - 1: lines(600, 100) has 60,599 characters.
QString lines(int count, int width, QChar c = u'x') {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QString(width, c);
  return out.join(u'\n');
}

TEST(StudioSplit, PartsOfAtMost24000AtLineBreaks) {
  struct Case {
    const char* name;
    QString text;
    std::vector<qsizetype> sizes;
  };
  // In the first case a 238th line would bring the part to 24,037, so it is left out; the 126
  // lines remaining after two parts make 12,725. The break between two parts belongs to neither.
  // In the last case "tail" is not joined to the 6,000 left of the long line, although both would
  // fit in one part. The short text is trimmed to 3 characters.
  const Case cases[] = {
      // 237 lines of 100 and their breaks fill a part to 23,936 characters.
      {"60,000 characters in lines of 100", lines(600, 100), {23936, 23936, 12725}},
      {"one line of 50,000", QString(50000, u'y'), {24000, 24000, 2000}},
      {"short text", QStringLiteral("  甲\n乙  \n"), {3}},
      {"a long line inside text", QStringLiteral("head\n") + QString(30000, u'z') + QStringLiteral("\ntail"), {4, 24000, 6000, 4}},
  };
  for (const Case& c : cases) {
    const QStringList parts = StudioContent::splitForCondense(c.text);
    std::vector<qsizetype> sizes;
    for (const QString& p : parts) sizes.push_back(p.size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
  // Nothing is lost between the parts of a text of lines.
  EXPECT_EQ(StudioContent::splitForCondense(lines(600, 100)).join(u'\n'), lines(600, 100));
}

// The callbacks in d capture the fixture, so a test may change consent, answer or delayMs even
// after a StudioContent has been built from d. A plain value such as condenseTimeoutMs has to be
// set before that.
class StudioFixture : public ::testing::Test {
 protected:
  QTemporaryDir root;
  MemoryNotebookStore store{root.path()};
  bool consent = true;
  QStringList parsed;
  QStringList prompts;
  QStringList systemPrompts;
  int inFlight = 0;
  int mostInFlight = 0;
  QStringList events;  // "start k" / "end k" in the order they happened
  std::function<QString(int k, const QString& prompt)> answer = [](int k, const QString&) {
    return QStringLiteral("要点%1").arg(k);
  };
  // Gives 2, 1 and 3 ms for parts 1, 2 and 3, and repeats for later groups, so the shortest wait
  // is not the first part's and the order of finishing can differ from the order of starting.
  std::function<int(int k)> delayMs = [](int k) { return 3 - k % 3; };
  StudioContentDeps d = [this] {
    StudioContentDeps deps;
    deps.store = &store;
    deps.consentAllowed = [this] { return consent; };
    deps.parseDocument = [this](QString path, QString name) -> base::Task<QString> {
      parsed << name;
      co_return QStringLiteral("解析出的文字：") + QFileInfo(path).fileName();
    };
    deps.textAiCaller = [this](QString prompt, QString system) -> base::Task<QString> {
      // Recovers the part's number from the prompt, as the text between the first 第 and the next
      // slash: "第 3/7 段" gives 3. A change in the prompt's wording would break this.
      const int k = prompt.section(u'第', 1).section(u'/', 0, 0).trimmed().toInt();
      prompts << prompt;
      systemPrompts << system;
      events << QStringLiteral("start %1").arg(k);
      // Counted before the first suspension, so calls that overlap are seen together and
      // mostInFlight keeps the peak.
      mostInFlight = std::max(mostInFlight, ++inFlight);
      co_await base::sleepFor(std::chrono::milliseconds(delayMs(k)));
      --inFlight;
      events << QStringLiteral("end %1").arg(k);
      co_return answer(k, prompt);
    };
    return deps;
  }();
  Notebook notebook;

  void SetUp() override { notebook.id = QStringLiteral("nb1"); }
  QString folder() { return store.localFolder(notebook.id); }
  // Returns a reference into the vector, which holds until the next call, since push_back may move
  // the elements.
  NotebookSourceItem& source(const QString& id, const QString& title, std::optional<QString> path = std::nullopt,
                             bool selected = true) {
    NotebookSourceItem s;
    s.id = id;
    s.title = title;
    s.localPath = path;
    s.isSelected = selected;
    notebook.sources.push_back(s);
    return notebook.sources.back();
  }
  // Puts the extracted text where an ingestion would have left it, so the source can be read
  // without its original file or a parse.
  void parsedText(const QString& id, const QString& text) { put(QDir(folder()).filePath(id + QStringLiteral(".parsed.txt")), text); }
};

TEST_F(StudioFixture, GathersSelectedSourcesAndReadsOnlyTheNotebooksOwnFiles) {
  StudioContent studio(d);
  // Inside the temporary directory but outside the notebook's folder, so a source that points here
  // must not be read.
  const QString outside = root.filePath(QStringLiteral("home/私密.txt"));
  put(outside, QStringLiteral("不该读到"));
  put(root.filePath(QStringLiteral("home/私密.pdf")), QStringLiteral("%PDF"));
  put(QDir(folder()).filePath(QStringLiteral("c.pdf")), QStringLiteral("%PDF"));
  put(QDir(folder()).filePath(QStringLiteral("e.md")), QStringLiteral("# 笔记"));
  parsedText(QStringLiteral("a"), QStringLiteral("甲的文字\n"));
  source(QStringLiteral("a"), QStringLiteral("甲"));
  source(QStringLiteral("b"), QStringLiteral("乙"), std::nullopt, false);
  source(QStringLiteral("c"), QStringLiteral("丙.pdf"), QDir(folder()).filePath(QStringLiteral("c.pdf")));
  source(QStringLiteral("d"), QStringLiteral("丁"), outside);
  source(QStringLiteral("x"), QStringLiteral("戊.pdf"), root.filePath(QStringLiteral("home/私密.pdf")));
  source(QStringLiteral("e"), QStringLiteral("己.md"), QDir(folder()).filePath(QStringLiteral("e.md")));
  // The sources that point outside, 丁 and 戊.pdf, keep their header but get no text. The unselected
  // 乙 does not appear at all.
  const QString want = QStringLiteral(
      "=== 资料：甲 ===\n甲的文字\n\n\n=== 资料：丙.pdf ===\n解析出的文字：c.pdf\n\n=== 资料：丁 ===\n=== 资料：戊.pdf ===\n"
      "=== 资料：己.md ===\n# 笔记");
  EXPECT_EQ(awaitTask(studio.extractNotebookContent(notebook, 1 << 30)), want);
  // Just the PDF inside the folder was handed to the parser. 戊.pdf is missing here, so a file
  // outside is not uploaded either.
  EXPECT_EQ(parsed, QStringList{QStringLiteral("丙.pdf")});
  // The parsed text is kept: the next gathering reads it and uploads nothing.
  EXPECT_EQ(awaitTask(studio.extractNotebookContent(notebook, 1 << 30)), want);
  EXPECT_EQ(parsed.size(), 1);

  // Cut at the maximum; later sources are not read once it is reached.
  EXPECT_EQ(awaitTask(studio.extractNotebookContent(notebook, 10)), want.left(10));

  // Nothing selected: every source.
  for (auto& s : notebook.sources) s.isSelected = false;
  // 乙 was left out above because others were selected; with no selection left it is included.
  EXPECT_TRUE(awaitTask(studio.extractNotebookContent(notebook, 1 << 30)).contains(QStringLiteral("=== 资料：乙 ===")));
}

TEST_F(StudioFixture, ShortDocumentsAreUsedAsTheyAre) {
  StudioContent studio(d);
  const QString header = QStringLiteral("=== 资料：甲 ===\n");
  // The header counts towards the length: 13 characters plus 34,987 of text give exactly 35,000,
  // the longest document that is still used whole.
  parsedText(QStringLiteral("a"), QString(35000 - header.size(), u'字'));
  source(QStringLiteral("a"), QStringLiteral("甲"));
  int progressCalls = 0;
  const StudioPrepared out = awaitTask(studio.prepareStudioContent(notebook, [&](int, int) { ++progressCalls; }));
  EXPECT_FALSE(out.condensed);
  EXPECT_EQ(out.originalChars, 35000);
  EXPECT_EQ(out.text.size(), 35000);
  // Progress belongs to condensing, so not even a first call with zero parts done is made.
  EXPECT_EQ(progressCalls, 0);
  EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(StudioFixture, LongDocumentsAreCondensedThreePartsAtATime) {
  StudioContent studio(d);
  parsedText(QStringLiteral("a"), lines(1600, 100));  // about 161,600 characters: 7 parts
  source(QStringLiteral("a"), QStringLiteral("甲"));
  std::vector<std::pair<int, int>> progress;
  const StudioPrepared out =
      awaitTask(studio.prepareStudioContent(notebook, [&](int done, int total) { progress.push_back({done, total}); }));
  const int n = 7;
  ASSERT_EQ(prompts.size(), n);
  EXPECT_TRUE(out.condensed);
  // Measured on the whole labelled document before condensing: 13 for the header line and 161,599
  // for the text.
  EXPECT_EQ(out.originalChars, QStringLiteral("=== 资料：甲 ===\n").size() + lines(1600, 100).size());
  QStringList want;
  for (int k = 1; k <= n; ++k) want << QStringLiteral("要点%1").arg(k);
  // The answers are put together by part number, whatever order they finished in.
  EXPECT_EQ(out.text, want.join(QStringLiteral("\n\n")));
  // Groups of three: 4 starts only after 1-3 have ended, 7 after 4-6.
  EXPECT_EQ(mostInFlight, 3);
  const auto at = [&](const QString& e) { return events.indexOf(e); };
  for (int k = 1; k <= 3; ++k) EXPECT_LT(at(QStringLiteral("end %1").arg(k)), at(QStringLiteral("start 4")));
  for (int k = 4; k <= 6; ++k) EXPECT_LT(at(QStringLiteral("end %1").arg(k)), at(QStringLiteral("start 7")));
  // Part 3 starts before part 1 ends, which shows that a group really runs side by side and not
  // one after another.
  EXPECT_LT(at(QStringLiteral("start 3")), at(QStringLiteral("end 1")));
  // Progress from (0, n) to (n, n), one step per finished part.
  ASSERT_EQ(progress.size(), static_cast<size_t>(n + 1));
  // The first number counts finished parts and does not name one, so it rises evenly even when the
  // parts finish out of order.
  for (int i = 0; i <= n; ++i) EXPECT_EQ(progress[static_cast<size_t>(i)], std::make_pair(i, n));
  // The prompt names the part and the budget (35,000 / 7), and carries the part.
  const QStringList parts = StudioContent::splitForCondense(QStringLiteral("=== 资料：甲 ===\n") + lines(1600, 100));
  ASSERT_EQ(parts.size(), n);
  for (const QString& p : prompts) {
    // The part is identified by the number in the prompt, not by the prompt's place in the list.
    const int k = p.section(u'第', 1).section(u'/', 0, 0).trimmed().toInt();
    EXPECT_TRUE(p.startsWith(QStringLiteral("下面是学习资料的一部分（第 %1/7 段）。").arg(k))) << k;
    EXPECT_TRUE(p.contains(QStringLiteral("不超过 5000 字。\n\n"))) << k;
    EXPECT_TRUE(p.endsWith(QStringLiteral("\n\n") + parts[k - 1])) << k;
  }
  EXPECT_EQ(systemPrompts.first(), QStringLiteral("你负责把长篇学习资料压缩成不丢知识点的要点笔记。"));
}

TEST_F(StudioFixture, AFailedSlowOrBlankPartFallsBackToItsOwnStart) {
  // The header and the first line make 20,013 characters. Another 20,000 would pass the limit of
  // 24,000, so every further line becomes a part of its own.
  parsedText(QStringLiteral("a"), lines(3, 20000, u'a') + u'\n' + lines(1, 20000, u'b') + u'\n' + lines(1, 20000, u'c'));
  source(QStringLiteral("a"), QStringLiteral("甲"));
  // Five parts: the header with the first line, then one line of 20,000 each.
  d.condenseTimeoutMs = 1500;  // far above the other parts' few milliseconds, even on a loaded machine
  answer = [](int k, const QString&) -> QString {
    if (k == 2) throw std::runtime_error("model down");
    if (k == 3) return QStringLiteral("   ");
    return QStringLiteral("要点%1").arg(k);
  };
  // Part 4 would take a minute, so it is the timeout that ends it.
  delayMs = [](int k) { return k == 4 ? 60000 : 1; };
  // Built after the timeout was changed, because d is handed over at construction.
  StudioContent studio(d);
  const StudioPrepared out = awaitTask(studio.prepareStudioContent(notebook, {}));
  const QStringList parts = StudioContent::splitForCondense(QStringLiteral("=== 资料：甲 ===\n") +
                                                            lines(3, 20000, u'a') + u'\n' + lines(1, 20000, u'b') + u'\n' +
                                                            lines(1, 20000, u'c'));
  ASSERT_EQ(parts.size(), 5);
  // The same share that the prompt grants a part: 35,000 / 5 = 7,000 characters.
  const qsizetype budget = 35000 / 5;
  // An exception, a blank answer and a timeout all end the same way, with the first 7,000
  // characters of the original part in its own place. The answers for parts 1 and 5 are not
  // affected.
  const QStringList want{QStringLiteral("要点1"), parts[1].left(budget), parts[2].left(budget), parts[3].left(budget),
                         QStringLiteral("要点5")};
  EXPECT_EQ(out.text, want.join(QStringLiteral("\n\n")));
  EXPECT_TRUE(out.condensed);
}

TEST_F(StudioFixture, AnswersLongerThanTheLimitAreCutAndNothingRunsWithoutConsent) {
  parsedText(QStringLiteral("a"), lines(3, 20000));
  source(QStringLiteral("a"), QStringLiteral("甲"));
  answer = [](int, const QString&) { return QString(20000, u'长'); };
  StudioContent studio(d);
  // Three answers of 20,000 joined by two blank lines would make 60,004 characters, so the result
  // is cut to 35,000. The model's answers are not relied on to keep to their budget.
  EXPECT_EQ(awaitTask(studio.prepareStudioContent(notebook, {})).text.size(), 35000);

  consent = false;
  prompts.clear();
  source(QStringLiteral("c"), QStringLiteral("丙.pdf"), QDir(folder()).filePath(QStringLiteral("c.pdf")));
  put(QDir(folder()).filePath(QStringLiteral("c.pdf")), QStringLiteral("%PDF"));
  // Refused before anything leaves the computer: neither the parser nor the model is called. The
  // studio built earlier notices the change because it asks for consent on each run.
  EXPECT_THROW(awaitTask(studio.prepareStudioContent(notebook, {})), ai::AiPrivacyNotAllowedException);
  EXPECT_TRUE(prompts.isEmpty());
  EXPECT_TRUE(parsed.isEmpty());
  // Gathering alone uploads nothing either: the document keeps only its header.
  EXPECT_TRUE(awaitTask(studio.extractNotebookContent(notebook, 1 << 30)).endsWith(QStringLiteral("=== 资料：丙.pdf ===")));
  EXPECT_TRUE(parsed.isEmpty());
}

}  // namespace
}  // namespace hz::assistant::test
