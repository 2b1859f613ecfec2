// The picture banks' shipped catalogs as the build makes them: every question has its own
// picture, every chapter at least its share, the pictures are labelled teaching samples, and
// the size table the media manager shows is the size of the pictures served.
#include "banks/core/bank_service.h"
#include "banks/core/media_packs.h"
#include "banks/samples/ecg_patterns.h"
#include "banks/samples/sample_catalogs.h"
#include "banks/samples/schematics.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::banks;

TEST(SampleCatalogs, EveryChapterHasItsOwnPicturesAndEveryQuestionOne) {
  struct Case {
    BankKind kind;
    size_t minimumPerChapter;
  } cases[] = {{BankKind::Ecg, 5}, {BankKind::Atlas, 2}, {BankKind::Pathology, 2}};
  for (const Case& c : cases) {
    const auto catalog = shippedCatalog(c.kind);  // after the atlas' regrouping into seven systems
    SCOPED_TRACE(traitsOf(c.kind).word.toStdString());
    ASSERT_FALSE(catalog.empty());
    QSet<QString> pictures, ids;
    for (const BankCategory& system : catalog) {
      size_t questions = 0;
      for (const BankTopic& t : system.topics) {
        EXPECT_EQ(t.questionCount, qsizetype(t.questions.size())) << t.topicId.toStdString();
        for (const BankQuestion& q : t.questions) {
          ++questions;
          EXPECT_FALSE(pictures.contains(q.imagePath)) << "one picture a question: " << q.imagePath.toStdString();
          pictures.insert(q.imagePath);
          ids.insert(q.id);
          EXPECT_EQ(q.options.size(), 4u);
          int right = 0;
          for (const auto& o : q.options) right += o.text == q.correctAnswerText;
          EXPECT_EQ(right, 1) << q.id.toStdString();
        }
      }
      EXPECT_GE(questions, c.minimumPerChapter) << system.systemDisplayName.toStdString();
    }
    EXPECT_EQ(ids.size(), pictures.size());
  }
  EXPECT_EQ(shippedCatalog(BankKind::Ecg).size(), ecg::ecgChapters().size());
}

TEST(SampleCatalogs, TheSizeTableIsTheSizeOfEveryPictureServed) {
  QFile shipped(QStringLiteral(":/banks/media_pack_sizes.json"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray table = shipped.readAll();
  qint64 total = 0;
  for (BankKind kind : kAllBanks) {
    const QHash<QString, qint64> sizes = parseSizeTable(table, kind);
    const auto items = packItems(shippedCatalog(kind), sizes);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(qsizetype(items.size()), sizes.size()) << "the table names the catalog's pictures and no others";
    for (const MediaPackItem& item : items) {
      const QFileInfo served(QStringLiteral(HZ_BANK_SAMPLES_DIR "/official/") + traitsOf(kind).mediaCollection + QLatin1Char('/') + item.path);
      ASSERT_TRUE(served.isFile()) << item.path.toStdString();
      EXPECT_EQ(item.size, served.size()) << item.path.toStdString();
      total += item.size;
    }
  }
  EXPECT_GT(total, 2 << 20) << "megabytes of pictures";
  // One picture rendered again gives the same bytes: the pictures do not depend on when or
  // where they are made.
  const auto again = samples::renderSampleMedia(QStringLiteral("ecg"), ecg::ecgStrips().front().imagePath());
  ASSERT_TRUE(again);
  QFile first(QStringLiteral(HZ_BANK_SAMPLES_DIR "/official/ecg/") + ecg::ecgStrips().front().imagePath());
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(*again, first.readAll());
  EXPECT_FALSE(samples::renderSampleMedia(QStringLiteral("atlas"), QStringLiteral("x/unknown.png")));
}

TEST(SampleCatalogs, SchematicsAreLabelledAndDrawn) {
  for (const auto* list : {&samples::atlasSchematics(), &samples::pathologySchematics()})
    for (const samples::SchematicItem& item : *list) {
      SCOPED_TRACE(item.stem.toStdString());
      EXPECT_EQ(item.wrong.size(), 3);
      EXPECT_FALSE(item.wrong.contains(item.answer));
      const QImage image = samples::renderSchematic(item);
      // The caption strip carries the label; the picture below it is drawn, not empty.
      QSet<QRgb> colours;
      for (int y = samples::kSchematicCaptionHeight; y < samples::kSchematicHeight; y += 7)
        for (int x = 0; x < samples::kSchematicWidth; x += 7) colours.insert(image.pixel(x, y));
      EXPECT_GT(colours.size(), 4);
      int light = 0;
      for (int x = 16; x < 400; ++x)
        for (int y = 10; y < samples::kSchematicCaptionHeight - 10; ++y) light += qGray(image.pixel(x, y)) > 200;
      EXPECT_GT(light, 100) << "the label is written";
    }
  EXPECT_TRUE(samples::schematicLabel().contains(QStringLiteral("示意图")));
}

// The tool that writes the sample pictures takes a folder relative to the working one as that
// folder (scripts pass one), not as a path leaving it.
TEST(SampleMedia, ARelativeFolderIsTheFolderUnderTheWorkingOne) {
  QTemporaryDir work;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  int written = 0;
  try {
    written = samples::writeSampleMedia(QStringLiteral("out/official"));
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  QDir::setCurrent(before);
  EXPECT_GT(written, 0);
  int files = 0;
  for (QDirIterator it(work.filePath(QStringLiteral("out/official")), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
    ++files;
  EXPECT_EQ(files, written);
}
