// What the toolbox cards and the storage page say the content holds, in a composed window,
// equals the content itself: counted from the banks' catalogs, the materials' catalogs and
// the packs installed, and for a pack not installed from what the extension centre says it
// holds.
#include "app/composition.h"
#include "banks/core/bank_library.h"
#include "base/hash.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/official_catalogue.h"
#include "library/ui/library_ui.h"
#include "library/workspace_ui/learning_toolbox_page.h"
#include "materials/core/materials_area.h"
#include "materials/core/valuable_pdf_item.h"
#include "officialpacks/official_packs.h"
#include "package/package_signature.h"
#include "kit/ui/settings_rows.h"
#include "personal/ui/storage_space_page.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "trainers/area/trainers_area.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using hz::banks::BankKind;

// Members are destroyed in reverse order of declaration, so the UI goes before the engine it
// refers to, the engine before its messenger pair and process, and the temporary folder last. The
// installer's ports capture the fixture itself and read `dir` and `release` when called, so both
// have to outlive the engine.
class ContentCounts : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<hz::engine::Process> process;
  // One fresh key pair plays both sides: it signs the tickets in fetchTicket, and its public half
  // is what the installer checks against.
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Engine> engine;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;

  void SetUp() override {
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    // Empty launch arguments give the main window.
    engine = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                  std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    // The official packages as the stand-in serves them, fetched from this folder.
    engine->services().provide<hz::extensions::ContentPackInstaller>([this](hz::engine::Engine&) {
      // This runs inside the factory, before composeEngine, so the composed window finds an
      // installer that works from the temporary folder and not over the network.
      hz::extensions::ContentPackInstaller::Ports ports;
      // Builds the package on demand and describes it in a ticket. The file has to be written
      // first, because the ticket's hash is taken from the bytes on disk and `download` later
      // copies that same file. A failed write yields no ticket.
      ports.fetchTicket = [this](QString id) -> hz::base::Task<std::optional<hz::extensions::ContentPackTicket>> {
        const QString served = dir.filePath(id + QStringLiteral(".pext"));
        if (!hz::officialpacks::writePext(served, hz::officialpacks::officialPack(id).entries)) co_return std::nullopt;
        hz::extensions::ContentPackTicket t{QStringLiteral("1.1.0"), "https://packs.example/" + id, hz::base::sha256FileHex(served),
                                            QStringLiteral("free"), {}};
        // Signed last: the message covers the id, tier, version and hash, so changing any of them
        // after this line would invalidate the signature.
        t.signature = QString::fromLatin1(release.signature(hz::package::packTicketMessage(id, t.tier, t.version, *t.sha256)).toBase64());
        co_return t;
      };
      ports.download = [this](QString url, QString file, std::function<void(qint64, qint64)>) -> hz::base::Task<int> {
        // QFile::copy refuses to overwrite, so a file left at the target would otherwise turn into
        // a 404.
        QFile::remove(file);
        // The last segment of the address is the pack id, which names the file fetchTicket wrote:
        // an address ending in "/official.plugin.heart_sound" is served from
        // "official.plugin.heart_sound.pext". With no such file the copy fails and the answer is
        // 404.
        if (!QFile::copy(dir.filePath(url.section(QLatin1Char('/'), -1) + QStringLiteral(".pext")), file)) co_return 404;
        co_return 200;
      };
      ports.trustedKey = release.publicKey;
      return std::make_unique<hz::extensions::ContentPackInstaller>(dir.filePath(QStringLiteral("extensions")), ports);
    });
    ui = std::make_unique<hz::engine::ui::WindowUi>(*engine);
    // Composition takes the UI as well as the engine, so it comes after both exist and after the
    // installer is provided.
    hz::app::composeEngine(*engine, *ui);
  }

  // "6 大章节 · 46 病种 · 92 切片", counted here from the bank's catalog.
  QString bankLine(BankKind kind, const QString& chapters) {
    const auto catalog = engine->get<hz::banks::BankLibrary>().service(kind).loadCatalog();
    EXPECT_NE(catalog, nullptr);
    qsizetype topics = 0, items = 0;
    for (const auto& system : catalog->systems)
      for (const auto& topic : system.topics) {
        ++topics;
        items += qsizetype(topic.questions.size());
      }
    // An empty catalog would let a card that says zero agree with a count of zero, so the count
    // itself must be positive.
    EXPECT_GT(items, 0);
    return QStringLiteral("%1 %2 · %3 病种 · %4 切片").arg(catalog->systems.size()).arg(chapters).arg(topics).arg(items);
  }
  // Counts distinct image paths, not questions: three questions of which two share a picture give
  // 2.
  qsizetype bankPictures(BankKind kind) {
    QSet<QString> paths;
    for (const auto& system : engine->get<hz::banks::BankLibrary>().service(kind).loadCatalog()->systems)
      for (const auto& topic : system.topics)
        for (const auto& q : topic.questions) paths.insert(q.imagePath);
    return paths.size();
  }
  // Subjects are merged by name across categories while files are summed. A subject found in two
  // categories with 3 and 2 files counts as 1 subject and 5 files. `format` is UTF-8 and takes
  // subjects as %1 and files as %2.
  static QString notesLine(hz::materials::NotesCatalogService& notes, const char* format) {
    QSet<QString> subjects;
    qsizetype files = 0;
    for (const auto& category : notes.loadCatalog())
      for (const auto& subject : category.subjects) {
        subjects.insert(subject.name);
        files += qsizetype(subject.files.size());
      }
    EXPECT_GT(files, 0);
    return QString::fromUtf8(format).arg(subjects.size()).arg(files);
  }
};

}  // namespace

TEST_F(ContentCounts, TheToolboxCardsAndTheStorageRowsSayWhatIsInstalled) {
  const QString heart = QStringLiteral("official.plugin.heart_sound");
  // Awaited before the page is created and before the catalog is read below, so both see the pack
  // installed.
  hz::test::awaitTask(hz::trainers::installContentPack(*engine, heart));

  // `made` keeps ownership of the page; `toolbox` is only a typed view of it, null if the id
  // produced another kind of widget.
  std::unique_ptr<QWidget> made = ui->createPage(hz::library::kLearningToolboxPage, hz::base::Json::object());
  auto* toolbox = qobject_cast<hz::library::LearningToolboxPage*>(made.get());
  ASSERT_NE(toolbox, nullptr);
  toolbox->resize(1000, 800);
  toolbox->show();

  // The heart pack's items, counted from the data the pack carries.
  QSet<QString> areas;
  qsizetype items = 0;
  for (const auto& system : engine->get<hz::trainers::HeartSoundService>().loadCatalog())
    for (const auto& topic : system.topics)
      for (const auto& q : topic.questions) {
        ++items;
        // A set, so an area shared by many questions counts once, while `items` grows with each
        // question.
        areas.insert(q.locationCode);
      }
  ASSERT_GT(items, 0);

  const std::vector<std::pair<QString, QString>> expected = {
      {QStringLiteral("ecg_recognition"), bankLine(BankKind::Ecg, QStringLiteral("大章节"))},
      {QStringLiteral("atlas_recognition"), bankLine(BankKind::Atlas, QStringLiteral("大系统"))},
      {QStringLiteral("pathology_recognition"), bankLine(BankKind::Pathology, QStringLiteral("大篇章"))},
      {QStringLiteral("subject_summary"), QStringLiteral("%1 大学科 · %2 份总结大表")
                                              .arg(hz::materials::valuableSubjects().size())
                                              .arg(hz::materials::valuablePdfCatalog().size())},
      {QStringLiteral("featured_notes"), notesLine(engine->get<hz::materials::FeaturedNotesService>(), "%1 大核心学科 · %2 篇精选笔记")},
      {QStringLiteral("handwritten_notes"), notesLine(engine->get<hz::materials::HandwrittenNotesService>(), "%1 门学科 · %2 篇手稿")},
      {QStringLiteral("heart_sound_training"), QStringLiteral("%1 大瓣膜区 · %2 道听诊题 · 杂音时相").arg(areas.size()).arg(items)},
  };
  // Ids in `shown` and widgets in `cards()` run in the same order, which lets the index found in
  // one pick from the other.
  const QStringList shown = toolbox->shownModules();
  for (const auto& [id, line] : expected) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(toolbox->subtitleOf(id), line);
    // And the card draws it.
    const int at = shown.indexOf(id);
    // Fatal, since indexOf gives -1 for a card that isn't shown and that would index outside
    // `cards()`.
    ASSERT_GE(at, 0);
    QStringList texts;
    for (QLabel* l : toolbox->cards()[at]->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(line)) << texts.join(QLatin1Char('|')).toStdString();
  }
  // The lung pack is not installed: no card promises its contents.
  EXPECT_FALSE(shown.contains(QStringLiteral("lung_sound_training")));

  // The storage page is pointed at folders under the temporary directory, so it doesn't measure
  // the user's own.
  hz::personal::StorageRoots roots;
  roots.support = dir.filePath(QStringLiteral("support"));
  roots.documents = dir.filePath(QStringLiteral("documents"));
  roots.temp = dir.filePath(QStringLiteral("temp"));
  hz::personal::StorageSpacePage storage(*engine, *ui, roots);
  using hz::personal::CacheCategory;
  EXPECT_EQ(storage.row(CacheCategory::EcgImages)->subtitle(),
            QStringLiteral("心电图谱 %1 张合成心电图的离线副本").arg(bankPictures(BankKind::Ecg)));
  EXPECT_EQ(storage.row(CacheCategory::AtlasImages)->subtitle(),
            QStringLiteral("影像图谱 %1 张教学示意图的离线副本").arg(bankPictures(BankKind::Atlas)));
  EXPECT_EQ(storage.row(CacheCategory::PathologyImages)->subtitle(),
            QStringLiteral("病理图谱 %1 张教学示意图的离线副本").arg(bankPictures(BankKind::Pathology)));
  // The installed heart pack by its recordings; the lung pack by what the centre says it holds.
  const auto lungPack = hz::officialpacks::officialPack(QStringLiteral("official.plugin.lung_sound"));
  qsizetype heartRecordings = 0;
  // endsWith gives a bool that adds 0 or 1, so entries other than .wav files leave the count
  // alone.
  for (const auto& e : hz::officialpacks::officialPack(heart).entries) heartRecordings += e.name.endsWith(QLatin1String(".wav"));
  EXPECT_EQ(storage.row(CacheCategory::AuscultationAudios)->subtitle(),
            QStringLiteral("心音 %1 段合成音频的离线副本；呼吸音扩展未安装（扩展含 %2）")
                .arg(heartRecordings)
                .arg(hz::extensions::packContentsText(hz::extensions::officialPackContents(lungPack.id))));
  // No row may carry these fixed figures. The pattern matches anywhere in the subtitle, and its
  // last alternative needs the measure word too, so a plain 100 passes. A real count that happened
  // to contain one of the other numbers would fail here.
  for (const auto& info : hz::personal::cacheCategories())
    EXPECT_FALSE(storage.row(info.category)->subtitle().contains(QRegularExpression(QStringLiteral("603|405|358|100 首"))));
}
