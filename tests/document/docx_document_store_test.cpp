// Where a save of a Word document goes: this device's file (a Word package by its Markdown
// sibling), the Word note, or nowhere with the reason; a written file joins the recent files,
// and the lease key names what a save writes.
#include "document/core/docx_document_store.h"

#include "seams/core/edit_lease_key.h"
#include "seams/core/recent_files_seam.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::document;

namespace {

// Stands in for the editor's side of the store. The text it gives for a file carries the JSON it
// was handed, so saving "{}" must leave "# 讲义\n{}" on disk.
class Parts final : public DocxStoredParts {
 public:
  QString fileTextOf(const QString& json) override { return QStringLiteral("# 讲义\n") + json; }
  // A title of spaces, not an empty one, which the lease key test needs to show that blank titles
  // get the fallback name.
  QString noteTitle() const override { return QStringLiteral("  "); }
  QString cardDocId() const override { return QStringLiteral("doc"); }
  const std::vector<review::RecallItem>& currentCards() override { return cards; }
  std::vector<review::RecallItem> cards;
};

class Recent final : public seams::RecentFilesSeam {
 public:
  base::Task<> recordFileOpen(QString path) override {
    paths << path;
    co_return;
  }
  QStringList paths;
};

// Gives a marker for a file that cannot be opened, so a missing file does not compare equal to an
// empty one.
QString read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(none)");
}

}  // namespace

TEST(DocxDocumentStore, ASaveWritesWhereTheDocumentIsKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* what;
    bool toCloud;
    QString file;  // in the folder; empty: none
    std::optional<QString> failure;
    QStringList written;  // the files of the folder after the save
  };
  const Case cases[] = {
      {"nowhere to write", false, QString(),
       QStringLiteral("没有可写入的位置：请开启“同步至云端”，或用“另存为”选择本地文件"), {}},
      {"a Word package by its Markdown sibling", false, QStringLiteral("讲义.docx"), std::nullopt, {QStringLiteral("讲义.md")}},
      {"a text file with its Markdown copy", false, QStringLiteral("笔记.txt"), std::nullopt,
       {QStringLiteral("笔记.txt"), QStringLiteral("笔记.txt.md")}},
      {"a note without the note stores", true, QString(), QStringLiteral("笔记库不可用"), {}},
  };
  for (const Case& c : cases) {
    // Each case starts from an emptied folder, since the listing below would otherwise also show
    // the files of earlier cases.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    Parts parts;
    Recent recent;
    std::optional<QString> path;
    if (!c.file.isEmpty()) path = dir.filePath(c.file);
    // Only the recent files seam is supplied. The note case counts on the null entries to get its
    // failure text.
    DocxDocumentStore store({nullptr, &recent, nullptr}, parts, c.toCloud, path, std::nullopt);
    EXPECT_EQ(test::awaitTask(store.save(QStringLiteral("{}"))), c.failure) << c.what;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), c.written) << c.what;
    for (const QString& f : c.written) EXPECT_EQ(read(dir.filePath(f)), QStringLiteral("# 讲义\n{}")) << c.what;
    // The document's own path is recorded, not its sibling's: 讲义.docx is listed although 讲义.md was
    // written. Cases without a file all expect a failure, so an empty path is not dereferenced.
    EXPECT_EQ(recent.paths, c.failure ? QStringList() : QStringList{*path}) << c.what;
  }
}

TEST(DocxDocumentStore, TheLeaseKeyNamesWhatASaveWrites) {
  Parts parts;
  DocxDocumentStore store({}, parts, true, std::nullopt, std::nullopt);
  EXPECT_EQ(store.leaseKey(), seams::cloudNoteLeaseKey(notes::kWordNotesBook, QString(), QStringLiteral("未命名Word笔记")))
      << "a blank title names the note as it will be stored";
  // The cloud flag is still on here, so this shows that a set path takes precedence over the note.
  store.setPath(QDir::temp().filePath(QStringLiteral("讲义.md")));
  EXPECT_EQ(store.leaseKey(), QStringLiteral("file:") + QDir::temp().filePath(QStringLiteral("讲义.md")));
  store.setPath(std::nullopt);
  // With the path gone the note would again give a key; the flag must be off too before there is
  // none.
  store.setToCloud(false);
  EXPECT_EQ(store.leaseKey(), std::nullopt);
}
