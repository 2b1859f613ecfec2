// The composer as a user drives it: files dropped and picked, the pending strip and its
// remove badges, the files a sent question keeps, and the active skill's chip.
#include "tovik_world.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace hz::assistant::test {
namespace {

class TovikComposerTest : public TovikWorld {
 protected:
  void SetUp() override {
    TovikWorld::SetUp();
    photo = files.filePath(QStringLiteral("photo.PNG"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(photo, "PNG"));
    text = files.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }

  // Drags local files onto the composer box and drops them.
  void drop(const QStringList& paths) {
    QWidget* box = part("composerBox");
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at = box->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    draggingSeen = page->composer()->isDraggingFiles() && part("composerDropHint")->isVisible();
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &dropped);
  }
  QStringList tiles() const {
    QStringList out;
    for (QWidget* t : page->findChildren<QWidget*>(QStringLiteral("pendingAttachment")))
      if (t->isVisible()) out << t->property("path").toString();
    return out;
  }
  QWidget* tile(const QString& path) const {
    for (QWidget* t : page->findChildren<QWidget*>(QStringLiteral("pendingAttachment")))
      if (t->isVisible() && t->property("path").toString() == path) return t;
    return nullptr;
  }

  QTemporaryDir files;
  QString photo, text;
  bool draggingSeen = false;
};

TEST_F(TovikComposerTest, DroppedFilesWaitInTheStripAndGoWithTheQuestion) {
  open();
  EXPECT_FALSE(part("pendingAttachments")->isVisible());
  drop({photo, text});
  EXPECT_TRUE(draggingSeen);
  EXPECT_FALSE(page->composer()->isDraggingFiles());
  settle();
  EXPECT_EQ(tiles(), (QStringList{photo, text}));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("已添加 2 个文件至对话附件|2000")});
  EXPECT_EQ(page->chat().pendingAttachments(), (QStringList{photo, text}));
  // The pending tile of photo.PNG is a file icon over its extension (only lower-case endings show pictures).
  auto* face = tile(photo)->findChild<QLabel*>(QStringLiteral("pendingAttachmentFace"));
  EXPECT_FALSE(face->property("picture").toBool());
  EXPECT_TRUE(face->text().endsWith(QStringLiteral("PNG")));

  // The same files again: nothing added, no notice.
  drop({text});
  settle();
  EXPECT_EQ(tiles().size(), 2);
  EXPECT_EQ(toasts.size(), 1);

  QTest::mouseClick(tile(photo)->findChild<QToolButton*>(QStringLiteral("pendingAttachmentRemove")), Qt::LeftButton);
  settle();
  EXPECT_EQ(tiles(), QStringList{text});
  drop({photo});
  settle();
  EXPECT_EQ(tiles(), (QStringList{text, photo}));

  type(QStringLiteral("看看这张片子"));
  clickSend();
  settle();
  EXPECT_TRUE(tiles().isEmpty());
  EXPECT_TRUE(page->chat().pendingAttachments().isEmpty());
  const base::Json& question = page->chat().messages()[0];
  EXPECT_EQ(question["attachments"], base::Json::array({base::toStd(text), base::toStd(photo)}));
  // In the sent question the picture on this computer is a thumbnail, the text file a chip.
  QWidget* row = page->chatPanel()->row(0);
  auto* thumb = row->findChild<QToolButton*>(QStringLiteral("attachmentThumbnail"));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->property("path").toString(), photo);
  auto* chip = row->findChild<QWidget*>(QStringLiteral("attachmentChip"));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->property("path").toString(), text);
  ASSERT_TRUE(waitIdleWith(2));
  // A tap on the thumbnail shows the whole picture over the page until it is closed.
  QTest::mouseClick(page->chatPanel()->row(0)->findChild<QToolButton*>(QStringLiteral("attachmentThumbnail")), Qt::LeftButton);
  QWidget* preview = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (preview = host->findChild<QWidget*>(QStringLiteral("attachmentPreview"))) != nullptr; }));
  QTest::qWait(350);  // the route's entrance
  QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("attachmentPreviewClose")), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return host->findChild<QWidget*>(QStringLiteral("attachmentPreview")) == nullptr; }));
}

TEST_F(TovikComposerTest, TheMenuPicksFilesAndReportsFailures) {
  open();
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  ASSERT_TRUE(part("attachmentMenu")->isVisible());
  picked = {files.filePath(QStringLiteral("讲义.pdf")), files.filePath(QStringLiteral("讲义.pdf"))};
  QTest::mouseClick(part<QPushButton>("attachDocument"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(part("attachmentMenu")->isVisible());
  EXPECT_EQ(toasts.back(), QStringLiteral("已添加资料: 讲义.pdf|2200"));
  // Picking the same file twice through the menu adds it twice.
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachDocument"), Qt::LeftButton);
  settle();
  EXPECT_EQ(tiles().size(), 2);

  picked = {files.filePath(QStringLiteral("a.jpg")), files.filePath(QStringLiteral("b.jpg"))};
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachAlbum"), Qt::LeftButton);
  settle();
  EXPECT_EQ(toasts.back(), QStringLiteral("已添加图片: a.jpg|2200"));
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachCamera"), Qt::LeftButton);
  settle();
  EXPECT_EQ(toasts.back(), QStringLiteral("已拍摄照片: b.jpg|2200"));
  EXPECT_EQ(picks, (QList<AttachmentSource>{AttachmentSource::Document, AttachmentSource::Document,
                                            AttachmentSource::Album, AttachmentSource::Camera}));

  // A cancelled pick adds nothing; a failing one says why and keeps the list.
  picked = {std::nullopt};
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachDocument"), Qt::LeftButton);
  settle();
  EXPECT_EQ(tiles().size(), 4);
  EXPECT_EQ(toasts.back(), QStringLiteral("已拍摄照片: b.jpg|2200"));
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachDocument"), Qt::LeftButton);
  settle();
  EXPECT_EQ(toasts.back(), QStringLiteral("选择文件失败: picker closed|2600"));
  QTest::mouseClick(part<QToolButton>("composerPlus"), Qt::LeftButton);
  QTest::mouseClick(part<QPushButton>("attachCamera"), Qt::LeftButton);
  settle();
  EXPECT_EQ(toasts.back(), QStringLiteral("获取图片失败: picker closed|2600"));
  EXPECT_EQ(tiles().size(), 4);
}

TEST_F(TovikComposerTest, SkillChipAndTheBackspaceRule) {
  open();
  EXPECT_EQ(input()->placeholderText(), QStringLiteral("提问或键入 @ 选择 Skill 流程..."));
  const AssistantSkill skill = officialSkills().front();
  skills->selectSkill(skill.id);
  auto* chip = part<QToolButton>("activeSkillChip");
  ASSERT_TRUE(chip->isVisible());
  EXPECT_TRUE(chip->text().contains(skill.name));
  EXPECT_EQ(input()->placeholderText(), QStringLiteral("输入关于") + skill.name + QStringLiteral("的问题..."));

  // With text, Backspace deletes a character and keeps the skill; in an empty input it clears it.
  type(QStringLiteral("a"));
  QTest::keyClick(input(), Qt::Key_Backspace);
  EXPECT_TRUE(input()->toPlainText().isEmpty());
  EXPECT_EQ(skills->activeSkillId(), skill.id);
  QTest::keyClick(input(), Qt::Key_Backspace);
  EXPECT_FALSE(skills->activeSkillId().has_value());
  EXPECT_FALSE(chip->isVisible());

  skills->selectSkill(skill.id);
  QTest::mouseClick(chip, Qt::LeftButton);
  EXPECT_FALSE(skills->activeSkillId().has_value());
  EXPECT_EQ(part<QLabel>("composerDisclaimer")->text(),
            QStringLiteral("AI 生成内容仅供医学教学与学习参考，不能替代临床执业医师诊断"));
}

}  // namespace
}  // namespace hz::assistant::test
