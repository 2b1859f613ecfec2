// The vision channel dialog offscreen: presets keep a typed key, the checks before saving
// (also plain http to another computer, which would send the key in clear text), the key
// stored in the secret service only, and the connection test against a loopback fake.
#include "banks/ui/vision_channel_dialog.h"
#include "fake_openai_server.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Fixture that shows the dialog over an in-memory secret store and records what its callbacks
// deliver: toasts, saved configs and the number of closes. Members are destroyed in reverse order,
// so the dialog goes before the settings, and those before the transport and secrets they were
// built from.
class VisionDialog : public hz::test::PrefsFixture {
 protected:
  hz::net::MemorySecretStore secrets;
  hz::net::QtHttpTransport transport;
  std::unique_ptr<VisionChannelSettings> settings;
  std::unique_ptr<VisionChannelDialog> dialog;
  std::vector<std::pair<QString, hz::kit::ToastKind>> toasts;
  std::vector<VisionChannelConfig> saved;
  int closed = 0;

  void SetUp() override {
    PrefsFixture::SetUp();
    // prefs comes from the base fixture, so its SetUp has to run before this line dereferences it.
    settings = std::make_unique<VisionChannelSettings>(*prefs, secrets, transport);
    open(VisionChannelConfig{});
  }
  // The callbacks write into the fixture's own members, so a test reads the outcome there. Closing
  // is only counted: the dialog object stays alive and can be saved again in the same test.
  void open(const VisionChannelConfig& initial) {
    VisionChannelDialog::Deps d;
    d.settings = settings.get();
    d.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts.emplace_back(t, k); };
    d.close = [this] { ++closed; };
    d.saved = [this](const VisionChannelConfig& c) { saved.push_back(c); };
    dialog = std::make_unique<VisionChannelDialog>(initial, std::move(d));
    dialog->resize(520, 700);
    // A Qt child widget reports isVisible() as false until its window is shown, so without this
    // every visibility check on the fields would fail or mean nothing.
    dialog->show();
  }
  void fill(const QString& key, const QString& base, const QString& model) {
    dialog->keyField()->setText(key);
    dialog->baseField()->setText(base);
    dialog->modelField()->setText(model);
  }
  // Waits for the save to finish, so toasts, saved, closed and both stores can be checked on the
  // next line.
  void save() { awaitTask(dialog->saveConfig()); }
};

}  // namespace

TEST_F(VisionDialog, PresetsFillTheAddressAndModelButKeepATypedKey) {
  // A default config opens in the official mode, where the key field is hidden.
  EXPECT_TRUE(dialog->useOfficial());
  EXPECT_FALSE(dialog->keyField()->isVisible());
  // The argument picks the mode: false is the user's own key, true the official channel.
  dialog->modeButton(false)->click();
  EXPECT_FALSE(dialog->useOfficial());
  EXPECT_TRUE(dialog->keyField()->isVisible());
  // Right after the switch the model field holds the official channel's name. That belongs to no
  // preset, so no chip is checked, Custom included.
  EXPECT_EQ(dialog->modelField()->text(), QStringLiteral("官方高级模型通道"));
  for (VisionProvider p : {VisionProvider::AliyunQwen, VisionProvider::ZhipuGlm, VisionProvider::SiliconFlow, VisionProvider::Custom})
    EXPECT_FALSE(dialog->presetChip(p)->isChecked());

  // The key is typed before the preset is chosen, to show that a preset replaces only the address
  // and the model.
  dialog->keyField()->setText("sk-typed");
  dialog->presetChip(VisionProvider::ZhipuGlm)->click();
  EXPECT_TRUE(dialog->presetChip(VisionProvider::ZhipuGlm)->isChecked());
  EXPECT_TRUE(dialog->baseField()->text().startsWith("https://"));
  EXPECT_TRUE(dialog->baseField()->text().endsWith("/api/paas/v4"));
  EXPECT_EQ(dialog->modelField()->text(), QStringLiteral("glm-4v-plus"));
  EXPECT_EQ(dialog->keyField()->text(), QStringLiteral("sk-typed"));
  // Custom has no values of its own: it empties both fields rather than keeping those of the
  // preset before it.
  dialog->presetChip(VisionProvider::Custom)->click();
  EXPECT_TRUE(dialog->baseField()->text().isEmpty());
  EXPECT_TRUE(dialog->modelField()->text().isEmpty());

  // The key shows as bullets until revealed; pasting trims it.
  EXPECT_TRUE(dialog->keyField()->isObscured());
  dialog->revealButton()->click();
  EXPECT_FALSE(dialog->keyField()->isObscured());
  // Spaces in front and a line break behind, as copied text often has. The paste replaces the
  // typed key, it does not add to it.
  QApplication::clipboard()->setText("  sk-pasted\n");
  dialog->pasteButton()->click();
  EXPECT_EQ(dialog->keyField()->text(), QStringLiteral("sk-pasted"));
  // Stops the test here on an empty list, as back() on an empty vector is undefined.
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().first, QStringLiteral("已从剪贴板粘贴 API Key"));
}

TEST_F(VisionDialog, SavingChecksTheFieldsAndRefusesAKeyInClearTextToAnotherComputer) {
  dialog->modeButton(false)->click();
  struct Case {
    const char* key;
    const char* base;
    const char* model;
    QString warning;  // empty: saved
  };
  // Each row breaks one rule and names the warning for it. Fields holding only spaces count as
  // empty. The last three rows fail on the scheme: plain http to a named host, plain http to a
  // local network address, which is still another computer, and a scheme that is not http at all.
  const std::vector<Case> cases = {
      {"  ", "https://api.example.com/v1", "m", "自选模式下 API Key 不能为空"},
      {"sk-1", " ", "m", "Base URL 接口地址不能为空"},
      {"sk-1", "https://api.example.com/v1", "  ", "模型名称不能为空"},
      {"sk-1", "http://api.example.com/v1", "m", "接口地址必须以 https:// 开头（本机地址除外），以免 API Key 明文传输"},
      {"sk-1", "http://192.168.1.20:8000/v1", "m", "接口地址必须以 https:// 开头（本机地址除外），以免 API Key 明文传输"},
      {"sk-1", "ftp://api.example.com/v1", "m", "接口地址必须以 https:// 开头（本机地址除外），以免 API Key 明文传输"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    // Cleared for each row, so that the single toast expected below belongs to this row. saved and
    // closed are not reset: they must stay empty and 0 through all the rows.
    toasts.clear();
    fill(c.key, c.base, c.model);
    save();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, c.warning);
    EXPECT_EQ(toasts[0].second, hz::kit::ToastKind::Warning);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(closed, 0);
    // A refused save leaves no trace in either store, neither the key in the secrets nor the
    // config in the preferences.
    EXPECT_FALSE(secrets.values().contains(VisionChannelSettings::kSecretKey));
    EXPECT_FALSE(prefs->containsKey(VisionChannelSettings::kPrefKey));
  }

  // Loopback over plain http is this computer: saved, the key in the secret service only.
  dialog->presetChip(VisionProvider::Custom)->click();
  // The spaces around the key and the model are there to be trimmed: " my-vision " is saved as
  // "my-vision".
  fill(" sk-own-secret ", "http://127.0.0.1:9/v1/", " my-vision ");
  save();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(saved[0].useOfficialAi);
  EXPECT_EQ(saved[0].apiKey, QStringLiteral("sk-own-secret"));
  EXPECT_EQ(saved[0].model, QStringLiteral("my-vision"));
  EXPECT_EQ(saved[0].provider, VisionProvider::Custom);
  EXPECT_EQ(secrets.values().value(VisionChannelSettings::kSecretKey), QByteArray("sk-own-secret"));
  // The stored text must first be shown to exist. A missing preference would read as an empty
  // string, which trivially does not contain the key.
  const QString stored = prefs->getString(VisionChannelSettings::kPrefKey).value_or(QString());
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_FALSE(stored.contains("sk-own-secret"));
  // A new settings object over the same stores reads the key back, so it comes from what was
  // stored and not from something the first object remembered.
  EXPECT_EQ(awaitTask(VisionChannelSettings(*prefs, secrets, transport).config()).apiKey, QStringLiteral("sk-own-secret"));

  // The official mode stores its fixed model and provider whatever the fields hold.
  dialog->modeButton(true)->click();
  save();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[1].useOfficialAi);
  // The fields still hold "my-vision" and the loopback address from the save before. The stored
  // name is also not the text the field showed on switching modes, which ends in two more
  // characters.
  EXPECT_EQ(saved[1].model, QStringLiteral("官方高级模型"));
  EXPECT_EQ(saved[1].provider, VisionProvider::OfficialOpenAi);
  EXPECT_EQ(saved[1].apiKey, QStringLiteral("sk-own-secret"));  // a typed key stays stored
}

TEST_F(VisionDialog, TheConnectionTestShowsTheEndpointsAnswerAndAPresetDropsIt) {
  hz::test::FakeOpenAiServer fake;
  ASSERT_TRUE(fake.start());
  dialog->modeButton(false)->click();
  dialog->presetChip(VisionProvider::Custom)->click();
  // The base ends in /v1, and the request is expected at /v1/chat/completions: the rest of the
  // path is added to what the user typed.
  fill("sk-ping", fake.base() + "/v1", "vision-m");
  fake.answerWith("pong");
  awaitTask(dialog->testConnection());
  // One test of the connection sends exactly one request. The assert also guards the indexing
  // below.
  ASSERT_EQ(fake.requests().size(), 1);
  EXPECT_EQ(fake.requests()[0].path, QByteArray("/v1/chat/completions"));
  EXPECT_EQ(fake.requests()[0].header("Authorization"), QByteArray("Bearer sk-ping"));
  EXPECT_TRUE(dialog->testMessage()->isVisible());
  EXPECT_TRUE(dialog->testSucceeded());
  EXPECT_TRUE(dialog->testMessage()->text().contains(QStringLiteral("连接成功！自选 API Key 校验通过（模型: vision-m）。")));
  // The message names the model but must not show the key on screen.
  EXPECT_FALSE(dialog->testMessage()->text().contains("sk-ping"));

  // The same fake now refuses. Both the status and the message inside the error JSON have to reach
  // the user, as "(401): bad key".
  fake.status = 401;
  fake.reply = R"({"error": {"message": "bad key"}})";
  awaitTask(dialog->testConnection());
  EXPECT_FALSE(dialog->testSucceeded());
  EXPECT_TRUE(dialog->testMessage()->text().contains(QStringLiteral("API 响应失败 (401): bad key")));

  // The result on screen was for the old address and model, so choosing a preset hides it.
  dialog->presetChip(VisionProvider::AliyunQwen)->click();
  EXPECT_FALSE(dialog->testMessage()->isVisible());
}
