/*
 * Checks the rules for opening a user's file and writing it back. A raw path or launch argument is
 * normalised to an existing file, a title is taken from its name and its bytes are decoded; on
 * saving, the edited document goes back into the wrapper it came from and the file is replaced in
 * one step. The path and write tests work on real files in temporary folders. writeUserFile
 * returns a value only on failure, so has_value() being true means the write did not succeed.
 */
#include "shell/core/file_open_rules.h"

#include "base/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace hz::shell;

namespace {

// ASSERT_TRUE needs a function returning void. If it fails, only this helper returns early; the
// calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with text that is not empty.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(FileOpenRules, RecognisesWordFiles) {
  EXPECT_TRUE(isDocxPath(QStringLiteral("/a/B.Docx")));
  EXPECT_FALSE(isDocxPath(QStringLiteral("/a/b.md")));
}

TEST(FileOpenRules, TitlesAndNames) {
  EXPECT_EQ(documentTitleFor(QStringLiteral("/a/读书笔记.txt")), QStringLiteral("读书笔记"));
  // Only the last suffix goes, so a.b.md gives a.b, and a backslash separates folders whatever
  // platform the test runs on.
  EXPECT_EQ(documentTitleFor(QStringLiteral("C:\\docs\\a.b.md")), QStringLiteral("a.b"));
  // Nothing follows the last slash, so the fallback title is used.
  EXPECT_EQ(documentTitleFor(QStringLiteral("/a/")), QStringLiteral("文本文档"));
  EXPECT_EQ(mindMapTitleFor(QStringLiteral("/a/心脏.QMIND")), QStringLiteral("心脏"));
  EXPECT_EQ(mindMapTitleFor(QStringLiteral("/a/map.json")), QStringLiteral("map"));
  EXPECT_EQ(mindMapTitleFor(QStringLiteral("/a/plain")), QStringLiteral("plain"));
  EXPECT_EQ(fileNameOf(QStringLiteral("/a/"), QStringLiteral("思维簿工程.qmind")), QStringLiteral("思维簿工程.qmind"));
}

TEST(FileOpenRules, NormalisesQuotedPathsAndFileUrls) {
  QTemporaryDir dir;
  // The space and the Chinese characters force percent escapes into the encoded URL, so its case
  // below passes only if the escapes are decoded. The assertion on '%' makes sure they are there.
  const QString path = dir.filePath(QStringLiteral("我的 导图.qmind"));
  writeFile(path, "{}");
  const QString url = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
  ASSERT_TRUE(url.contains(QLatin1Char('%')));
  const QStringList raws = {path, QStringLiteral("  \"") + path + QStringLiteral("\" "),
                            QLatin1Char('\'') + path + QLatin1Char('\''), url};
  for (const QString& raw : raws) {
    EXPECT_EQ(normalizeFilePath(raw), path) << raw.toStdString();
  }
  EXPECT_FALSE(normalizeFilePath(QStringLiteral("\"\"")));
  EXPECT_FALSE(normalizeFilePath(dir.filePath(QStringLiteral("missing.qmind"))));
  EXPECT_FALSE(normalizeFilePath(dir.path()));  // a folder is not a file
  // Relative paths resolve against the working directory.
  const QString old = QDir::currentPath();
  QDir::setCurrent(dir.path());
  EXPECT_EQ(normalizeFilePath(QStringLiteral("我的 导图.qmind")), path);
  // The working directory belongs to the whole process and the temporary folder is deleted when
  // the test ends, so it has to be put back for the tests that follow.
  QDir::setCurrent(old);
  // Neither the flag nor the qeltapp link names an existing file, so both are passed over and the
  // third argument is returned as a plain path.
  EXPECT_EQ(extractFilePathFromArgs({QStringLiteral("--flag"), QStringLiteral("qeltapp://notes"), url}), path);
}

TEST(FileOpenRules, BackupTestAndDecoding) {
  EXPECT_TRUE(isBackupWrapper(QStringLiteral(R"({"format":"qmind","backup":{"at":1},"mindMap":{}})")));
  // The backup member has to be an object; true is not enough. The next line shows that an object
  // does not help either when the format is another one.
  EXPECT_FALSE(isBackupWrapper(QStringLiteral(R"({"format":"qmind","backup":true})")));
  EXPECT_FALSE(isBackupWrapper(QStringLiteral(R"({"format":"other","backup":{}})")));
  EXPECT_FALSE(isBackupWrapper(QStringLiteral("not json")));
  EXPECT_EQ(decodeFileText(QByteArray("\xe5\xbf\x83\xe8\x84\x8f")), QStringLiteral("心脏"));
  // The byte 0xFF never occurs in valid UTF-8. The rule is only that such a file still gives some
  // text; which characters is left open.
  EXPECT_FALSE(decodeFileText(QByteArray("\xff\xfe abc")).isEmpty());
}

TEST(FileOpenRules, SaveBackKeepsEveryWrapperMemberAndIndentsByTwo) {
  const QString wrapper = QStringLiteral(
      R"({"format":"qmind","version":3,"appName":"衡知册","generator":{"name":"x","ratio":60.0},)"
      R"("exportedAt":"2020-01-01T00:00:00.000","meta":{"tags":["a"]},"mindMap":{"old":true},"customField":[1,2]})");
  // The last argument is in microseconds: 123000 becomes the .123 at the end of exportedAt below.
  const auto now = hz::base::Timestamp::fromLocal(2025, 3, 1, 9, 15, 2, 123000);
  const QString out = composeSaveBackText(wrapper, QStringLiteral(R"({"root":{"title":"心"}})"), now);
  const auto json = hz::base::parseJsonObject(out);
  ASSERT_TRUE(json);
  // Every member in its place; only mindMap and exportedAt are new.
  std::vector<std::string> keys;
  // Walks the members in the order the parsed object holds them. This needs a JSON type that keeps
  // insertion order; a sorting one would put appName first.
  for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "appName", "generator", "exportedAt", "meta",
                                            "mindMap", "customField"}));
  EXPECT_EQ((*json)["customField"], hz::base::Json::parse("[1,2]"));
  EXPECT_EQ((*json)["meta"]["tags"][0], "a");
  EXPECT_EQ((*json)["mindMap"]["root"]["title"], "心");
  EXPECT_EQ((*json)["exportedAt"], "2025-03-01T09:15:02.123");
  EXPECT_TRUE(out.startsWith(QStringLiteral("{\n  \"format\": \"qmind\",\n  \"version\": 3,")));
  // The number has to come out as 60.0 and not 60, so that members the editor never touched keep
  // their written form.
  EXPECT_TRUE(out.contains(QStringLiteral("\n    \"ratio\": 60.0\n")));

  // A bare document, an unreadable document or nothing read at open: the editor's text as is.
  const QString doc = QStringLiteral(R"({"root":{}})");
  EXPECT_EQ(composeSaveBackText(QStringLiteral(R"({"root":{"a":1}})"), doc, now), doc);
  EXPECT_EQ(composeSaveBackText(wrapper, QStringLiteral("{broken"), now), QStringLiteral("{broken"));
  EXPECT_EQ(composeSaveBackText(std::nullopt, doc, now), doc);
}

TEST(FileOpenRules, UserFileIsReplacedWholeOrNotAtAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("map.qmind"));
  writeFile(path, "old content");
  // Owner-only rights are narrower than what a new file usually gets, so the check further down
  // can tell whether the replacement took them over.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

  // A crash between the temporary write and the rename leaves the old file intact.
  hz::base::AtomicWriteOptions crash;
  // Returning false ends the write just before the rename, and that has to be reported as a
  // failure.
  crash.beforeRename = [] { return false; };
  EXPECT_TRUE(writeUserFile(path, QStringLiteral("new content"), crash).has_value());
  EXPECT_EQ(readFile(path), QByteArray("old content"));

  EXPECT_FALSE(writeUserFile(path, QStringLiteral("new content")).has_value());
  EXPECT_EQ(readFile(path), QByteArray("new content"));
  // Covers the interrupted write as well: whatever it left behind must be gone after a successful
  // one.
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
  // The user's file keeps its permissions.
  const auto perms = QFile::permissions(path);
  EXPECT_TRUE(perms & QFileDevice::WriteOwner);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

  // Through a symbolic link the target is written and the link stays.
  const QString link = dir.filePath(QStringLiteral("link.qmind"));
  ASSERT_TRUE(QFile::link(path, link));
  EXPECT_FALSE(writeUserFile(link, QStringLiteral("via link")).has_value());
  // Renaming onto the link's own path would turn the link into a plain file and leave the target
  // with its old text; these two checks catch both.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readFile(path), QByteArray("via link"));

  // Missing folders are not created on the way; the write fails.
  EXPECT_TRUE(writeUserFile(dir.filePath(QStringLiteral("no/such/folder/x.qmind")), QStringLiteral("x")).has_value());
}
