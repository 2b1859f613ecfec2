/*
 * Checks how a map becomes a file: the wrapped qmind text, the JSON and Markdown forms, the file
 * names and paths, and the final write to disk. All but the last test work on values in memory;
 * that one writes into a temporary folder. The expected texts are compared exactly, so member
 * order, indentation and blank lines are part of what is fixed here. Times are passed in through
 * one helper, which keeps the output the same on every run.
 */
#include "mindmap/model/document_reader.h"
#include "mindmap/export/mind_map_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::base::Timestamp;

namespace {

// Local time, read once the test's time zone is set.
Timestamp when() { return Timestamp::fromLocal(2025, 3, 7, 14, 5, 9, 123456); }

// Lists the keys in the order the object yields them. Comparing the list with a vector therefore
// checks the order and the absence of extra members, not just that the expected ones exist.
std::vector<std::string> fileKeysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

TEST(QmindFile, WrapsTheDocumentWithTheFixedMembers) {
  RavelNode root(QStringLiteral("[#00001]"), QStringLiteral("根"));
  const QString document = QStringLiteral(R"({"rootNode":{"id":"[#00001]","text":"根"},"layout":"down"})");
  const QString text = MindMapExportService::generateQmindString(document, QStringLiteral("  心脏  "), root, when());
  const Json j = Json::parse(text.toStdString());
  EXPECT_EQ(fileKeysOf(j), (std::vector<std::string>{"format", "version", "appName", "generator", "exportedAt", "meta",
                                                 "mindMap"}));
  EXPECT_EQ(j["format"], "qmind");
  EXPECT_EQ(j["version"], "1.0");
  EXPECT_EQ(j["appName"], "衡知册");
  EXPECT_EQ(j["generator"], "QELT Mind Map Core");
  // The time is written without a zone, with all six digits of the microseconds.
  EXPECT_EQ(j["exportedAt"], "2025-03-07T14:05:09.123456");
  EXPECT_EQ(fileKeysOf(j["meta"]), (std::vector<std::string>{"title", "bookTitle", "chapterTitle", "nodeTitle"}));
  EXPECT_EQ(j["meta"]["title"], "心脏");
  // The node title repeats the trimmed title, not the root's text, which is 根 here.
  EXPECT_EQ(j["meta"]["nodeTitle"], "心脏");
  EXPECT_EQ(j["meta"]["bookTitle"], "");
  EXPECT_EQ(fileKeysOf(j["mindMap"]), (std::vector<std::string>{"rootNode", "layout"}));  // embedded, order kept
  // Two spaces of indentation, with the format as the first member after the opening brace.
  EXPECT_TRUE(text.contains(QStringLiteral("\n  \"format\": \"qmind\",\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\"text\": \"根\"")));  // non-ASCII as is

  // The title falls back to the root's text, untrimmed, then to "思维导图".
  auto metaTitle = [&](const QString& title, const QString& rootText) {
    const RavelNode r(QStringLiteral("r"), rootText);
    return Json::parse(MindMapExportService::generateQmindString(document, title, r, when()).toStdString())["meta"]["title"];
  };
  // A title of blanks counts as missing. A given title is trimmed, as "  心脏  " was above, but the
  // root's text keeps its spaces.
  EXPECT_EQ(metaTitle(QStringLiteral("  "), QStringLiteral(" R ")), " R ");
  EXPECT_EQ(metaTitle(QString(), QString()), "思维导图");

  // A document text that does not decode becomes the root alone.
  const Json broken = Json::parse(MindMapExportService::generateQmindString(QStringLiteral("{oops"), {}, root, when()).toStdString());
  // The layout is gone because it could only have come from the document text. The root is a
  // separate argument, so the topic still reaches the file.
  EXPECT_EQ(fileKeysOf(broken["mindMap"]), std::vector<std::string>{"rootNode"});
  EXPECT_EQ(broken["mindMap"]["rootNode"]["text"], "根");
}

TEST(QmindFile, ANewMapHoldsOneTopicAndOpensAsAWrappedDocument) {
  const QString text = MindMapExportService::createInitialQmindString(QStringLiteral("A"), when());
  const Json j = Json::parse(text.toStdString());
  EXPECT_EQ(fileKeysOf(j["mindMap"]), (std::vector<std::string>{"rootNode", "floatingNodes", "summaries", "layout"}));
  const QString id = QString::fromStdString(j["mindMap"]["rootNode"]["id"].get<std::string>());
  // An id is five lowercase hex digits inside [# and ], for example [#0a1b2].
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[#[0-9a-f]{5}\\]$")).match(id).hasMatch()) << id.toStdString();
  // A second map with the same title gets another root id, so the id does not depend on the title
  // alone.
  EXPECT_NE(Json::parse(MindMapExportService::createInitialQmindString(QStringLiteral("A")).toStdString())["mindMap"]
                ["rootNode"]["id"],
            j["mindMap"]["rootNode"]["id"]);
  // The new text goes back through the reader, which must notice the wrapper and take the map out
  // of it.
  auto opened = openDocument(text, OpenOptions{});
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->qmindWrapper);
  EXPECT_EQ(opened->document.title, QStringLiteral("A"));
  EXPECT_EQ(opened->document.rootNode.text, QStringLiteral("A"));
}

// The structure alone: the root's tree loses its study annotations (a topic without any gets
// an empty list), floating topics and summaries keep theirs, and a text that is no map
// stays as it is.
TEST(ExportText, TheStructureAloneDropsTheRootTreesAnnotations) {
  // There is one annotation in each place that matters: a1 on the root, a2 two levels down, a3 on
  // a floating topic and a4 inside a summary. Topic c has none. The adjacent literals join into
  // one JSON text.
  const QString map = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"心衰","qeltAnnotations":[{"id":"a1","type":"vok"}],"children":[)"
      R"({"id":"c","text":"利尿","children":[{"id":"g","text":"呋塞米","qeltAnnotations":[{"id":"a2","type":"tesk"}]}]}]},)"
      R"("floatingNodes":[{"id":"f","text":"浮动","qeltAnnotations":[{"id":"a3","type":"kivrel"}]}],)"
      R"("summaries":[{"id":"s","node":{"id":"sn","qeltAnnotations":[{"id":"a4","type":"ravel"}]}}],"layout":"down"})");
  const Json stripped = Json::parse(MindMapExportService::withoutStudyAnnotations(map).toStdString());
  EXPECT_EQ(stripped["rootNode"]["qeltAnnotations"], Json::array());
  EXPECT_EQ(stripped["rootNode"]["children"][0]["qeltAnnotations"], Json::array()) << "added where there was none";
  // Topic g is a grandchild of the root, so this holds only if the whole tree is walked.
  EXPECT_EQ(stripped["rootNode"]["children"][0]["children"][0]["qeltAnnotations"], Json::array());
  EXPECT_EQ(stripped["floatingNodes"][0]["qeltAnnotations"].size(), 1u);
  EXPECT_EQ(stripped["summaries"][0]["node"]["qeltAnnotations"].size(), 1u);
  EXPECT_EQ(stripped["layout"], "down");
  // Three ways of being no map: text that does not parse, a root that is not an object, and a top
  // level that is an array. The last two are valid JSON and still come back without being
  // reformatted.
  for (const QString& notAMap : {QStringLiteral("not json"), QStringLiteral(R"({"rootNode":"x"})"), QStringLiteral("[1]")})
    EXPECT_EQ(MindMapExportService::withoutStudyAnnotations(notAMap), notAMap);
}

TEST(ExportText, JsonAndMarkdownForms) {
  // Key b stays ahead of a, so members are not sorted, and an empty list stays on one line.
  EXPECT_EQ(MindMapExportService::generateJsonString(QStringLiteral(R"({"b":1,"a":[]})")),
            QStringLiteral("{\n  \"b\": 1,\n  \"a\": []\n}"));
  EXPECT_EQ(MindMapExportService::generateJsonString(QStringLiteral("not json")), QStringLiteral("not json"));

  RavelNode root(QStringLiteral("r"), QStringLiteral("R"));
  root.children.emplace_back(QStringLiteral("c"), QStringLiteral("<b>C</b>"));
  root.children[0].content = QStringLiteral(" x ");
  root.children.emplace_back(QStringLiteral("e"), QStringLiteral("<u></u>"));  // cleans to nothing
  root.children[1].content = QStringLiteral("hidden");
  root.children[1].children.emplace_back(QStringLiteral("g"), QStringLiteral("G"));
  // The heading level follows the depth. Topic e has no text left after cleaning, so its heading
  // and its content "hidden" are both left out. Its child G is still written, and at level three,
  // because e counts as a level. The content " x " is trimmed.
  EXPECT_EQ(MindMapExportService::generateMarkdown(root), QStringLiteral("# R\n\n## **C**\n\nx\n\n### G\n"));

  RavelNode deep(QStringLiteral("0"), QStringLiteral("L0"));
  // The pointer moves into the element just added. It stays valid because each list receives a
  // single element and is not touched again once the pointer has gone deeper.
  RavelNode* at = &deep;
  for (int i = 1; i <= 7; ++i) {
    at->children.emplace_back(QString::number(i), QStringLiteral("L%1").arg(i));
    at = &at->children.back();
  }
  // Markdown has six heading levels. L0 takes one mark and L5 takes six, so L6 and L7 stay at six.
  EXPECT_TRUE(MindMapExportService::generateMarkdown(deep).endsWith(QStringLiteral("\n###### L6\n\n###### L7\n")));

  // Tags match in either case, and underline is dropped because it gets no Markdown form.
  EXPECT_EQ(MindMapExportService::cleanRichTextForMarkdown(QStringLiteral("<B>a</B> <em>b</em> <u>c</u>")),
            QStringLiteral("**a** *b* c"));
  // An opening tag closed by a different one gives no emphasis; both tags are just removed.
  EXPECT_EQ(MindMapExportService::cleanRichTextForMarkdown(QStringLiteral("<b>a</i>")), QStringLiteral("a"));
  EXPECT_EQ(MindMapExportService::cleanRichTextForMarkdown(QStringLiteral("<strong>a\nb</strong>")),
            QStringLiteral("**a\nb**"));
}

TEST(ExportNames, FormatsTitlesAndPathsStayInTheirFolder) {
  EXPECT_EQ(exportFormatForKey(QStringLiteral("md")), MindMapExportFormat::markdown);
  EXPECT_EQ(exportFormatForKey(QStringLiteral("markdown")), MindMapExportFormat::markdown);
  EXPECT_EQ(exportFormatForKey(QStringLiteral("qmind")), MindMapExportFormat::qmind);
  // A key that is not known falls back to PDF.
  EXPECT_EQ(exportFormatForKey(QStringLiteral("docx")), MindMapExportFormat::pdf);
  ASSERT_EQ(exportPanelFormats().size(), 5u);
  EXPECT_EQ(exportPanelFormats()[0].key, "pdf");
  EXPECT_EQ(qmindPanelFormat().label, QStringLiteral("衡知册思维簿 (*.qmind)"));

  EXPECT_EQ(safeFileName(QStringLiteral("a/b:c")), QStringLiteral("a_b_c"));
  // The name .. alone would mean the parent folder, so its dots are replaced. In a longer name
  // such as "...x." the dots stay.
  EXPECT_EQ(safeFileName(QStringLiteral("..")), QStringLiteral("__"));
  EXPECT_EQ(safeFileName(QStringLiteral("a\nb\x7f")), QStringLiteral("a_b_"));
  EXPECT_EQ(safeFileName(QStringLiteral("...x.")), QStringLiteral("...x."));
  // An extension that already names the format is rewritten in lower case here, whereas
  // withExtension below leaves .QMIND as it was typed.
  EXPECT_EQ(suggestedExportFileName(QStringLiteral("Plan.PDF"), MindMapExportFormat::pdf), QStringLiteral("Plan.pdf"));
  EXPECT_EQ(suggestedExportFileName(QStringLiteral("  "), MindMapExportFormat::png), QStringLiteral("思维导图.png"));
  // Only the slash has to be replaced: ".._x.md" is one plain name and no longer leads out of a
  // folder.
  EXPECT_EQ(suggestedExportFileName(QStringLiteral("../x"), MindMapExportFormat::markdown), QStringLiteral(".._x.md"));
  EXPECT_EQ(withExtension(QStringLiteral("/tmp/x"), MindMapExportFormat::qmind), QStringLiteral("/tmp/x.qmind"));
  EXPECT_EQ(withExtension(QStringLiteral("/tmp/x.QMIND"), MindMapExportFormat::qmind), QStringLiteral("/tmp/x.QMIND"));

  EXPECT_EQ(fileInFolder(QStringLiteral("/tmp/d"), QStringLiteral("a.md")), QStringLiteral("/tmp/d/a.md"));
  // The result is empty when the name is .. or contains a slash, and also when there is no folder,
  // so callers must test it before use.
  EXPECT_FALSE(fileInFolder(QStringLiteral("/tmp/d"), QStringLiteral("..")));
  EXPECT_FALSE(fileInFolder(QStringLiteral("/tmp/d"), QStringLiteral("a/b")));
  EXPECT_FALSE(fileInFolder(QString(), QStringLiteral("a")));
}

TEST(NewMapConfig, LocalFilesAreNamedAfterTheTitleInsideTheFolder) {
  const QString dir = QStringLiteral("/home/u/Documents/solvane/users/u1");
  struct Case {
    const char* typed;
    const char* file;
    const char* title;
  };
  // The file name is cleaned while the title keeps what was typed: "../../.ssh/x" becomes
  // ".._.._.ssh_x" plus the extension. An extension in any case is not added twice, and just one
  // is taken off the title, so "a.qmind.qmind" is titled "a.qmind".
  const Case cases[] = {
      {"Notes", "Notes.qmind", "Notes"},
      {"   ", "未命名思维簿.qmind", "未命名思维簿"},
      {"心血管.QMIND", "心血管.QMIND", "心血管"},
      {"a.qmind.qmind", "a.qmind.qmind", "a.qmind"},
      {"../../.ssh/x", ".._.._.ssh_x.qmind", "../../.ssh/x"},
  };
  for (const auto& c : cases) {
    const auto config = localCreationConfig(dir, QString::fromUtf8(c.typed));
    // Must stop the test on failure, since the next lines dereference the result.
    ASSERT_TRUE(config) << c.typed;
    EXPECT_TRUE(config->isLocal);
    EXPECT_EQ(*config->localFilePath, dir + QLatin1Char('/') + QString::fromUtf8(c.file));
    EXPECT_EQ(config->title, QString::fromUtf8(c.title));
  }
  EXPECT_FALSE(localCreationConfig(QString(), QStringLiteral("Notes")));  // no folder chosen yet
  const MindMapCreationConfig cloud = cloudCreationConfig(QStringLiteral(" "), QStringLiteral("我的学习"));
  EXPECT_FALSE(cloud.isLocal);
  EXPECT_EQ(cloud.title, QStringLiteral("未命名思维簿"));
  EXPECT_EQ(cloud.folderName, QStringLiteral("我的学习"));
}

TEST(ExportWrite, ReplacesFilesCrashSafelyKeepingPermissionsAndLinks) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("map.qmind"));
  ASSERT_TRUE(writeExportFile(path, "one"));
  ::chmod(QFile::encodeName(path).constData(), 0600);
  // The file now has mode 0600. A replacement that put a new file in its place without copying the
  // mode would fail the check below.
  ASSERT_TRUE(writeExportFile(path, "two"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "two");
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  // The mask removes the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QString link = dir.filePath(QStringLiteral("link.qmind"));
  ASSERT_TRUE(QFile::link(path, link));
  // Writing through the link must change map.qmind and leave the link a link.
  ASSERT_TRUE(writeExportFile(link, "three"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  // The file is opened anew because f was opened before this write and may still refer to the
  // replaced contents.
  QFile g(path);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), "three");
  // The two entries are map.qmind and link.qmind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);  // no temporary files left
  QString error;
  // A missing folder is not created; the write fails and fills in the error text.
  EXPECT_FALSE(writeExportFile(dir.filePath(QStringLiteral("missing/x.md")), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
