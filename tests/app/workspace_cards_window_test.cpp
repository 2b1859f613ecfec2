// The workspace's document list in the composed main window: a card document is listed with
// its category and its card count, and Markdown files, Word files and Word notes are scanned
// for the card syntax, their cards stored under the document and counted on the list.
#include "composed_window.h"

#include "document/core/docx_document.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_doc.h"
#include "flashcards/core/flashcard_service.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_lists.h"
#include "library/workspace_ui/workspace_page.h"
#include "notes/core/storage_service.h"
#include "support/await_task.h"
#include "support/zip_entries.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

QString writeCardFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// A Word file of one paragraph per line.
QByteArray wordFileOf(const QStringList& paragraphs) {
  QByteArray body;
  for (const QString& p : paragraphs) body += "<w:p><w:r><w:t>" + p.toUtf8() + "</w:t></w:r></w:p>";
  return hz::test::zipOf({{"word/", {}},
                          {"word/document.xml", "<?xml version=\"1.0\"?><w:document><w:body>" + body + "</w:body></w:document>"}});
}

const hz::library::RecentDocItem* itemTitled(const std::vector<hz::library::RecentDocItem>& items, const QString& title) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const hz::library::RecentDocItem& i) { return i.title == title; });
  return it == items.end() ? nullptr : &*it;
}

// The texts shown on a document's card of the list.
QStringList shownOn(hz::library::WorkspacePage& page, const QString& title) {
  for (QAbstractButton* card : page.cards()) {
    if (card->accessibleName() != title) continue;
    QStringList texts;
    for (QLabel* l : card->findChildren<QLabel*>()) texts << l->text();
    return texts;
  }
  return {};
}

}  // namespace

TEST(WorkspaceCardsInTheWindow, CardDocumentsAreListedAndDocumentsAreScannedForCards) {
  hz::test::ClosedBackend backend;
  hz::test::ComposedProcess process;
  hz::test::ComposedAppWindow w(*process.process);
  ASSERT_TRUE(w.start());
  auto& cards = w.e().get<hz::flashcards::FlashcardService>();
  auto& files = w.e().get<hz::library::RecentFilesService>();

  // A card document of its own category.
  hz::flashcards::FlashcardDoc deck;
  deck.id = QStringLiteral("deck_cardio");
  deck.title = QStringLiteral("心血管卡组");
  deck.category = QStringLiteral("生理学");
  deck.content = QStringLiteral("心输出量 == 每搏量×心率\n前负荷 == 舒张末容积\n后负荷 == 射血阻力\n");
  awaitTask(cards.saveDocument(deck, hz::flashcards::parseDocument(deck.content, deck.category, deck.id, deck.title)));
  // A Markdown file and a Word file with the card syntax, opened before.
  const QString md = writeCardFile(process.dir.filePath(QStringLiteral("循环.md")),
                                   "# 循环\n每搏量 == 舒张末容积减收缩末容积\n射血分数 == 每搏量/舒张末容积\n");
  const QString docx = writeCardFile(process.dir.filePath(QStringLiteral("讲义.docx")),
                                     wordFileOf({QStringLiteral("第一节 心脏泵血"), QStringLiteral("心动周期 == 一次收缩和舒张")}));
  files.record(md);
  files.record(docx);
  // A Word note whose document holds one card.
  const hz::document::DocxDocument note(QStringLiteral("病理笔记"),
                                        {hz::document::DocxBlock(QStringLiteral("炎症"), hz::document::DocxBlockType::heading1),
                                         hz::document::DocxBlock(QStringLiteral("渗出 == 血管内液体进入组织间隙"),
                                                                 hz::document::DocxBlockType::paragraph)});
  hz::notes::NoteContent stored;
  stored.ravel = note.toJsonText().toStdString();
  stored.hasRavel = true;
  awaitTask(w.e().get<hz::notes::StorageService>().saveContent(hz::library::kWordNotesBook, QString(),
                                                               QStringLiteral("病理笔记"), stored));

  hz::engine::ui::Navigator nav;
  nav.resize(1100, 800);
  w.ui->setRootNavigator(&nav);
  auto* page = qobject_cast<hz::library::WorkspacePage*>(w.ui->createPage(hz::engine::ui::pages::kWorkspaceTab).release());
  ASSERT_NE(page, nullptr);
  nav.push(page);
  nav.show();
  page->setRecentTab(hz::library::WorkspaceRecentTab::document);
  ASSERT_TRUE(waitUntil([&] { return !page->recents().isFetching() && page->recents().documents().size() == 4; }, 10000));
  const auto& items = page->recents().documents();

  const struct {
    QString title;
    QString documentId;
    int cards;
    QString label;  // what the card shows under the title
  } expected[] = {
      {deck.title, QString(), 3, QStringLiteral("生理学")},
      {QStringLiteral("循环.md"), md, 2, QStringLiteral("MD · 闪卡")},
      {QStringLiteral("讲义.docx"), docx, 1, QStringLiteral("Word · 闪卡")},
      {QStringLiteral("病理笔记"), QStringLiteral("docx_cloud_病理笔记"), 1, QStringLiteral("Word · 闪卡")},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.title.toStdString());
    const hz::library::RecentDocItem* item = itemTitled(items, e.title);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->cardCount, e.cards);
    // The scanned cards are stored under the document, for its review.
    if (!e.documentId.isEmpty()) EXPECT_EQ(cards.getCardsByDocId(e.documentId).size(), static_cast<size_t>(e.cards));
    ASSERT_TRUE(waitUntil([&] { return !shownOn(*page, e.title).isEmpty(); }));
    const QStringList shown = shownOn(*page, e.title);
    EXPECT_TRUE(shown.contains(e.label)) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& t) {
      return t.startsWith(QStringLiteral("%1 张闪卡").arg(e.cards));
    })) << shown.join(QStringLiteral(" | ")).toStdString();
  }
  // The cards are read from the documents' text, not from the stored form around it.
  const struct {
    QString documentId;
    QString question;
    QString answer;
  } read[] = {{docx, QStringLiteral("心动周期"), QStringLiteral("一次收缩和舒张")},
              {QStringLiteral("docx_cloud_病理笔记"), QStringLiteral("渗出"), QStringLiteral("血管内液体进入组织间隙")}};
  for (const auto& r : read) {
    SCOPED_TRACE(r.documentId.toStdString());
    const auto stored = cards.getCardsByDocId(r.documentId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().question, r.question);
    EXPECT_EQ(stored.front().answer, r.answer);
  }
  const hz::library::RecentDocItem* shownDeck = itemTitled(items, deck.title);
  ASSERT_NE(shownDeck, nullptr);
  EXPECT_EQ(shownDeck->kind, hz::library::RecentDocKind::flashcardDoc);
}
