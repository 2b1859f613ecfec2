// The NeuroLab content pack installed from the page, as a learner gets it from the stand-in:
// nothing is installed on opening, the page offers the download, a failed ticket is told and
// can be retried, and after the install the practice bank is there and 练一练 opens.
#include "backend/standin_fixture.h"
#include "engine/command_registry.h"
#include "extensions/core/content_pack_installer.h"
#include "kit/kit_test_host.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/neurolab_page.h"
#include "officialpacks/official_packs.h"
#include "platform/preference_store.h"
#include "support/test_env.h"
#include "trainers/area/trainers_area.h"

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::neurolab;

namespace {

class NeuroLabInstall : public test::StandInTest {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  QTemporaryDir folders;
  QNetworkAccessManager network;
  test::Account user;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<extensions::ContentPackInstaller> packs;
  std::vector<double> fractions;

  void SetUp() override {
    StandInTest::SetUp();
    user = signUp(QStringLiteral("neuro@example.com"));
    prefs = std::make_unique<platform::PreferenceStore>(folders.filePath("p.sqlite"));
    extensions::ContentPackInstaller::Ports ports;
    // The captures belong to the closure and not to the coroutine, so the closure must live as
    // long as a task it started. The id is taken by value and therefore copied into the coroutine.
    ports.fetchTicket = [this](QString id) -> base::Task<std::optional<extensions::ContentPackTicket>> {
      const auto reply = call("GET", "/api/content/pack/" + id, base::Json(), as(user));
      const auto json = reply.json();
      // Any status but 200, or a body that is not JSON, becomes "no ticket", which the installer
      // has to report as a failed install.
      if (reply.status != 200 || !json) co_return std::nullopt;
      const auto text = [&json](const char* key) { return QString::fromStdString(json->at(key).get<std::string>()); };
      co_return extensions::ContentPackTicket{text("version"), text("url"), text("sha256"), text("tier"), text("signature")};
    };
    ports.download = [this](QString url, QString file, std::function<void(qint64, qint64)> progress) {
      return trainers::streamUrlToFile(network, url, file, progress);
    };
    // The stand-in signs its tickets with a release key of its own.
    const auto key = call("GET", "/test/release_key", base::Json(), anon()).json();
    // The key arrives as base64 text, while the port takes the decoded bytes. It is set before the
    // installer is built, since the ports are handed over at construction.
    if (key) ports.trustedKey = QByteArray::fromBase64(QByteArray::fromStdString(key->at("public_key").get<std::string>()));
    packs = std::make_unique<extensions::ContentPackInstaller>(folders.filePath("extensions"), ports);
  }
  // The stand-in's official NeuroLab pack, made from our own teaching samples.
  void publishPack() { officialpacks::publishPack(server.dataPath() + "/official", officialpacks::officialPack(kPluginId)); }
};

TEST_F(NeuroLabInstall, ThePageInstallsThePackWhenAsked) {
  // The service reads the very folder the installer writes to; that is how the questions get into
  // the bank after an install.
  NeuroLabService service(*prefs, packs->folderOf(kPluginId));
  QStringList toasts;
  std::vector<QWidget*> pushed;
  // Declared after the service and the two lists, so the host and the page it owns are destroyed
  // first and the page's callbacks never outlive what they capture by reference.
  kit::test::Host host(false, QSize(1000, 900));
  ui::NeuroLabPage::Deps d;
  d.commands = &windowCommands;
  d.service = &service;
  d.toast = [&](const QString& t) { toasts << t; };
  d.push = [&](QWidget* page) { pushed.push_back(page); };
  d.installRevision = [this] { return packs->installRevision(); };
  d.isPackInstalled = [this] { return packs->isInstalled(kPluginId); };
  // Notes each fraction and passes it on to the page. The inner function holds its own copy of
  // onProgress, because it is still called after this outer one has returned.
  d.installPack = [this](std::function<void(double)> onProgress) {
    return packs->install(kPluginId, [this, onProgress](double f) {
      fractions.push_back(f);
      onProgress(f);
    });
  };
  auto* page = new ui::NeuroLabPage(std::move(d), &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(page);
  QCoreApplication::processEvents();

  auto* box = page->findChild<QWidget*>(QStringLiteral("neurolabInstallBox"));
  auto* text = page->findChild<QLabel*>(QStringLiteral("neurolabInstallText"));
  auto* button = page->findChild<QPushButton*>(QStringLiteral("neurolabInstall"));
  // The pointers are used without further checks below, so a missing widget has to end the test
  // here.
  ASSERT_TRUE(box && text && button);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(page->packPresent());
  EXPECT_EQ(packs->installRevision(), 0) << "opening the page installs nothing";
  EXPECT_EQ(page->openPractice(), nullptr);
  EXPECT_EQ(toasts.last(), QStringLiteral("「练一练」需要先下载 NeuroLab 内容包"));
  if (const QByteArray shots = qgetenv("HZ_SHOTS_DIR"); !shots.isEmpty()) {  // for looking at the offer
    host.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/neurolab_install_light.png"));
    host.setDark(true);
    QCoreApplication::processEvents();
    host.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/neurolab_install_dark.png"));
    host.setDark(false);
  }

  // The stand-in has no pack yet: the failure is told and the button offers a retry.
  button->click();
  ASSERT_TRUE(test::waitUntil([&] { return !page->isInstalling(); }, 10000));
  // Only the start of the message is fixed; the cause that follows is left open.
  EXPECT_TRUE(text->text().startsWith(QStringLiteral("内容包安装失败：")));
  EXPECT_EQ(button->text(), QStringLiteral("重试"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(box->isVisible());

  publishPack();
  // Taken before the click, so that an update sent early in the install is counted too.
  const int updates = page->serviceUpdates();
  button->click();
  EXPECT_FALSE(button->isEnabled()) << "one install at a time";
  ASSERT_TRUE(test::waitUntil([&] { return !page->isInstalling(); }, 10000));
  // The failed attempt did not count: the revision goes from 0 straight to 1.
  EXPECT_EQ(packs->installRevision(), 1);
  EXPECT_TRUE(page->packPresent());
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(toasts.last(), QStringLiteral("NeuroLab 内容包已安装，可以开始「练一练」"));
  EXPECT_GT(page->serviceUpdates(), updates);
  EXPECT_FALSE(service.bank().allQuestions().empty());
  ASSERT_FALSE(fractions.empty());
  // The list is not emptied between the two attempts, so it must not fall anywhere across both of
  // them.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

  QWidget* selection = page->openPractice();
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(pushed, std::vector<QWidget*>{selection});
  // The push callback above only notes the pointer, so the test destroys the page itself, while
  // the service is still alive.
  delete selection;
}

}  // namespace
