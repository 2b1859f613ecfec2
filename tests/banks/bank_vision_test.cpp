// Picture recognition: the reply parser and its classifiers, the channel settings with the
// key in the secret service, and the calls to a loopback OpenAI-compatible fake and to the
// stand-in's vision proxy.
#include "backend/standin_fixture.h"
#include "banks/core/vision_channel.h"
#include "banks/core/vision_recognition.h"
#include "banks/fake_openai_server.h"
#include "base/json.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QImage>
#include <QTemporaryDir>

using namespace hz::banks;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Returns the message of the std::exception that run throws, and an empty string when it throws
// nothing. A check for a non-empty message therefore also fails when no error was raised.
QString errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

}  // namespace

TEST(VisionReply, ParsesWrappedRepliesAndClassifiesThem) {
  // The rows fix which sign wins. An ECG flag beats both the named system and the pathology flag.
  // A missing system name gives respiratory_system, but an empty one gives neuro_system. The
  // diagnosis 心房颤动 selects chapter 02 even though the reply names the arrhythmia chapter. 肝癌 is
  // filed under its organ, the digestive diseases. A reply without flags can still be classed, as
  // with 窦性心律 together with QRS, or with 镜下可见.
  struct Case {
    const char* name;
    QString reply;
    bool parses;
    const char* systemKey;
    const char* ecgChapter;        // "" when not an ECG
    const char* pathologyChapter;  // "" when not pathology
  } cases[] = {
      {"fenced", "```json\n{\"systemDisplayName\":\"消化系统\",\"diagnosis\":\"肝血管瘤\"}\n```", true, "digestive_system", "", ""},
      {"prose around", "结果如下：{\"systemDisplayName\":\"头颈部\",\"diagnosis\":\"x\"} 谢谢", true, "head_neck_system", "", ""},
      {"confidence as text", R"({"diagnosis":"x","confidence":"0.9"})", false, "", "", ""},
      {"diagnosis as number", R"({"diagnosis":5})", false, "", "", ""},
      {"not an object", "[1,2]", false, "", "", ""},
      {"ecg overrides the system", R"({"isEcg":true,"systemDisplayName":"呼吸系统","isPathology":true,"diagnosis":"x"})", true,
       "cardiovascular_system", "04_心律失常", ""},
      {"no system name", R"({"diagnosis":"x","topicName":"t"})", true, "respiratory_system", "", ""},
      {"empty system name", R"({"systemDisplayName":"","diagnosis":"x","topicName":"t"})", true, "neuro_system", "", ""},
      {"atrial keyword first", R"({"isEcg":true,"ecgSystemDisplayName":"心律失常与传导异常","diagnosis":"心房颤动"})", true,
       "cardiovascular_system", "02_心房和心室异常", ""},
      {"case of latin letters", R"({"isEcg":true,"diagnosis":"BRUGADA 综合征","topicName":"t"})", true, "cardiovascular_system",
       "05_其他心电学异常", ""},
      {"ecg by two keywords", R"({"diagnosis":"窦性心律","features":"QRS 正常","topicName":"t"})", true, "cardiovascular_system",
       "01_正常心电图和电轴偏移", ""},
      {"organ before tumour", R"({"isPathology":true,"diagnosis":"肝癌"})", true, "respiratory_system", "", "11_消化系统疾病"},
      {"infarct is circulation", R"({"isPathology":true,"diagnosis":"心肌梗死","topicName":"t"})", true, "respiratory_system",
       "", "03_局部血液循环障碍"},
      {"default topic counts once", R"({"diagnosis":"x","features":"镜下可见"})", true, "respiratory_system", "", "04_炎症"},
  };
  for (const Case& c : cases) {
    const auto r = parseVisionReply(c.reply);
    ASSERT_EQ(r.has_value(), c.parses) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->systemKey, QLatin1String(c.systemKey)) << c.name;
    // The display name is worked out from the key, so the model's own wording is not passed on.
    EXPECT_EQ(r->systemDisplayName, resolveSystemDisplayName(r->systemKey)) << c.name;
    EXPECT_EQ(r->ecgSystemKey.value_or(QString()), QString::fromUtf8(c.ecgChapter)) << c.name;
    EXPECT_EQ(r->pathologySystemKey.value_or(QString()), QString::fromUtf8(c.pathologyChapter)) << c.name;
    EXPECT_FALSE(r->isEcg && r->isPathology) << c.name;
  }
  // A reply holding just the flag still gives a complete result: options, question and confidence
  // come from defaults.
  const auto defaults = parseVisionReply(R"({"isEcg":true})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->options.size(), 4u);
  EXPECT_EQ(defaults->options[1].text, QStringLiteral("正常窦性心律"));
  EXPECT_EQ(defaults->question, QStringLiteral("结合该心电图表现，最明确的临床诊断是？"));
  EXPECT_DOUBLE_EQ(defaults->confidence, 0.95);
  EXPECT_EQ(defaults->bank(), BankKind::Ecg);
}

TEST(VisionChannel, PresetsStoredFormAndTheEndpointRule) {
  VisionChannelConfig c = VisionChannelConfig::preset(VisionProvider::Custom);
  c.baseUrl = " https://example.com/v1/// ";
  c.apiKey = "k";
  EXPECT_EQ(c.normalizedBaseUrl(), QStringLiteral("https://example.com/v1"));
  EXPECT_TRUE(c.isValid());  // an empty model is fine

  // Neither a provider nor a key is given. Address and model are filled from a preset, but without
  // a key the user's own channel is not valid.
  const auto stored = VisionChannelConfig::fromJson(Json::parse(R"({"useOfficialAi":false})"));
  EXPECT_EQ(stored.baseUrl, VisionChannelConfig::preset(VisionProvider::AliyunQwen).baseUrl);
  EXPECT_EQ(stored.model, QStringLiteral("qwen-vl-max"));
  EXPECT_FALSE(stored.isValid());
  EXPECT_EQ(VisionChannelConfig::fromJson(Json::parse(R"({"provider":"openAi"})")).provider, VisionProvider::Custom);
  EXPECT_EQ(VisionChannelConfig::fromJson(Json::parse(R"({"provider":"nope","model":"m"})")).model, QStringLiteral("m"));
  EXPECT_THROW(VisionChannelConfig::fromJson(Json::parse(R"({"useOfficialAi":"no"})")), std::runtime_error);
  EXPECT_FALSE(c.toJson().contains("apiKey"));

  // https is accepted for a remote host, plain http just for the loopback forms. A host in a
  // private network is refused too, because the key would still cross that network unencrypted.
  struct Case {
    const char* url;
    bool usable;
  } endpoints[] = {{"https://api.example.com/v1", true},  {"http://127.0.0.1:8080/v1", true}, {"http://localhost:1/v1", true},
                   {"http://[::1]:9/v1", true},            {"http://api.example.com/v1", false}, {"http://10.0.0.2/v1", false},
                   {"ftp://api.example.com", false},       {"example.com/v1", false},            {"", false}};
  for (const Case& e : endpoints) {
    c.baseUrl = QString::fromUtf8(e.url);
    EXPECT_EQ(c.isValid(), e.usable) << e.url;
  }
}

namespace {

class VisionCalls : public hz::test::StandInTest {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;
  hz::net::MemorySecretStore secrets;
  hz::net::QtHttpTransport transport;
  hz::test::FakeOpenAiServer fake;
  // Empty means signed out. analyze() hands over a lambda that reads this member when called, so a
  // test signs in by assigning it.
  std::optional<QString> token;

  // The base class is set up first because analyze() needs its server. If the fake fails to start,
  // the ASSERT ends SetUp and the test body does not run.
  void SetUp() override {
    StandInTest::SetUp();
    prefs = std::make_unique<hz::platform::PreferenceStore>(dir.filePath("p.sqlite"));
    ASSERT_TRUE(fake.start());
  }
  // Every call makes a new object over the same preferences and secrets. What a second one returns
  // must come from those stores and not from memory, which is how a test plays another window.
  std::unique_ptr<VisionChannelSettings> settings() {
    return std::make_unique<VisionChannelSettings>(*prefs, secrets, transport);
  }
  QString picture(const char* name, const char* format, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 80, 120));
    const QString path = dir.filePath(QLatin1String(name));
    image.save(path, format);
    return path;
  }
  // Key and model have blanks around them, which lets the tests show that they are stored as typed
  // and trimmed when a recognition request is built.
  VisionChannelConfig own(const QString& base) {
    VisionChannelConfig c = VisionChannelConfig::preset(VisionProvider::Custom);
    c.apiKey = "  sk-test  ";
    c.baseUrl = base;
    c.model = " vision-model ";
    return c;
  }
  VisionResult analyze(VisionChannelSettings& s, const QString& file, std::optional<QString> hint) {
    VisionRecognition recognition({&s, &transport, server.baseUrl(), [this] { return token; }});
    return awaitTask(recognition.analyzeImage(file, hint));
  }
};

}  // namespace

TEST_F(VisionCalls, TheKeyLivesInTheSecretServiceAndAnOlderStoredKeyMovesAtOnce) {
  auto s = settings();
  awaitTask(s->save(own("https://api.example.com/v1")));
  const QString stored = prefs->getString(VisionChannelSettings::kPrefKey).value();
  EXPECT_FALSE(stored.contains("sk-test"));
  EXPECT_EQ(secrets.values().value(VisionChannelSettings::kSecretKey), QByteArray("  sk-test  "));
  EXPECT_EQ(awaitTask(settings()->config()).apiKey, QStringLiteral("  sk-test  "));  // another window reads it

  // An older version wrote the key into the preferences.
  awaitTask(secrets.remove(VisionChannelSettings::kSecretKey));
  prefs->setString(VisionChannelSettings::kPrefKey,
                   R"({"useOfficialAi":false,"apiKey":"sk-old","baseUrl":"https://x.example/v1","model":"m","provider":"custom"})");
  // Reading alone does the move: the key is returned, put into the secret store and taken out of
  // the preferences, with no save needed.
  const VisionChannelConfig read = awaitTask(settings()->config());
  EXPECT_EQ(read.apiKey, QStringLiteral("sk-old"));
  EXPECT_EQ(secrets.values().value(VisionChannelSettings::kSecretKey), QByteArray("sk-old"));
  EXPECT_FALSE(prefs->getString(VisionChannelSettings::kPrefKey)->contains("sk-old"));

  // Saving an empty key removes the entry.
  VisionChannelConfig official;
  // A default configuration has an empty key. Saving it has to delete the stored secret, otherwise
  // the previous key would come back on the next read.
  awaitTask(s->save(official));
  EXPECT_FALSE(secrets.values().contains(VisionChannelSettings::kSecretKey));
  prefs->setString(VisionChannelSettings::kPrefKey, "{broken");
  EXPECT_TRUE(awaitTask(settings()->config()).useOfficialAi);
}

TEST_F(VisionCalls, TheOwnEndpointGetsTheOpenAiShapeWithTheRealMediaTypeScaled) {
  auto s = settings();
  awaitTask(s->save(own(fake.base() + "/v1//")));
  fake.answerWith(QStringLiteral("```json\n{\"isEcg\":true,\"diagnosis\":\"心房颤动\",\"topicName\":\"房颤\"}\n```"));
  // The longer side is limited to 2048: 3000 by 1000 is scaled by 2048/3000, and 1000 becomes
  // 682.67, cut to 682. 800 by 600 is below the limit and keeps its size.
  struct Case {
    const char* file;
    const char* format;
    QSize size;
    const char* mediaType;
    QSize sent;
  } cases[] = {
      {"strip.png", "PNG", {3000, 1000}, "image/png", {2048, 682}},
      {"photo.jpg", "JPEG", {800, 600}, "image/jpeg", {800, 600}},
  };
  for (const Case& c : cases) {
    // The hint is three blanks, which counts as no hint: the text checked below equals
    // customUserText() for an absent one.
    const VisionResult r = analyze(*s, picture(c.file, c.format, c.size), QStringLiteral("   "));
    EXPECT_EQ(r.bank(), BankKind::Ecg);
    const auto& request = fake.requests().back();
    EXPECT_EQ(request.path, QByteArray("/v1/chat/completions"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-test"));
    const Json body = Json::parse(request.body.toStdString());
    EXPECT_EQ(body.at("model"), "vision-model");
    EXPECT_DOUBLE_EQ(body.at("temperature").get<double>(), 0.2);
    EXPECT_EQ(body.at("messages")[0].at("content").get<std::string>(), visionSystemPrompt().toStdString());
    // Pins the prompt's length in UTF-16 units, so an edit that changes the length must change
    // this number too.
    EXPECT_EQ(visionSystemPrompt().size(), 1289);
    const Json& parts = body.at("messages")[1].at("content");
    EXPECT_EQ(parts[0].at("text").get<std::string>(), customUserText(std::nullopt).toStdString());
    EXPECT_NE(parts[0].at("text").get<std::string>().find("无特殊补充"), std::string::npos);
    const std::string url = parts[1].at("image_url").at("url").get<std::string>();
    const std::string prefix = std::string("data:") + c.mediaType + ";base64,";
    // rfind with position 0 tests for a prefix. It is an ASSERT because the next line cuts that
    // many characters off the URL.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url.substr(0, 40);
    const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(url.substr(prefix.size()))));
    EXPECT_EQ(sent.size(), c.sent) << c.file;
  }
}

TEST_F(VisionCalls, TheOwnEndpointsFailuresSayWhatWentWrong) {
  auto s = settings();
  const QString file = picture("slide.png", "PNG", {200, 200});
  awaitTask(s->save(own(fake.base())));
  // An error status shows error.message when the body has one, else the body itself. With status
  // 200 three cases differ: no choices, a text without JSON, and a body that is no JSON at all.
  // The last message continues with further detail, hence the prefix comparison in the loop.
  struct Case {
    int status;
    QByteArray reply;
    const char* message;
  } cases[] = {
      {401, R"({"error":{"message":"bad key"}})", "自选 AI 接口返回错误 (bad key)"},
      {500, "oops", "自选 AI 接口返回错误 (oops)"},
      {200, R"({"choices":[]})", "自选 AI 返回内容为空"},
      {200, R"({"choices":[{"message":{"content":"我看不出来"}}]})", "自选 AI 返回的内容未能解析为有效的医学结构化 JSON"},
      {200, "not json", "解析自选 AI 响应数据失败: "},
  };
  for (const Case& c : cases) {
    fake.status = c.status;
    fake.reply = c.reply;
    const QString error = errorOf([&] { analyze(*s, file, std::nullopt); });
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
  }
  EXPECT_TRUE(errorOf([&] { analyze(*s, dir.filePath("missing.png"), std::nullopt); }).startsWith("图片文件不存在"));

  // An address that would carry the key in clear text is never called.
  const int before = fake.requests().size();
  // Such an address can be saved; the refusal comes on use. Recognition throws
  // VisionNotConfigured, while the connection test gives a message that names https.
  awaitTask(s->save(own("http://api.example.com/v1")));
  EXPECT_THROW(analyze(*s, file, std::nullopt), VisionNotConfigured);
  EXPECT_TRUE(errorOf([&] { awaitTask(s->testConnection(own("http://api.example.com/v1"))); }).contains("https://"));
  EXPECT_EQ(fake.requests().size(), before);
}

// A 64 MB answer of the own endpoint was read whole, and an error's whole body became the
// message (314 million characters for a 300 MB one). The answer is read up to its cap, and an
// error says what went wrong in a line.
TEST_F(VisionCalls, LargeAnswersOfTheOwnEndpointAreCutAtTheirCapAndErrorsSayItInALine) {
  auto s = settings();
  const QString file = picture("slide.png", "PNG", {200, 200});
  awaitTask(s->save(own(fake.base())));
  // 64 shifted left by 20 is 67,108,864 bytes. The check on hugeSent() allows a quarter of that,
  // 16,777,216, since socket buffers can take in more than the client reads.
  const qint64 huge = 64ll << 20;
  // Rows come with and without an announced length, because a cap that relied on the length alone
  // would miss an answer that does not state it.
  struct Case {
    int status;
    bool withLength;
    QByteArray body;
    bool test;  // the connection test, else a recognition
    const char* message;
  } cases[] = {
      {500, false, "<html><body><h1>Internal Server Error</h1>\n\t upstream   failed  ", false, "自选 AI 接口返回错误 ("},
      {500, true, "<html><body>upstream failed</body></html>", false, "自选 AI 接口返回错误 ("},
      {200, false, "{\"choices\":[{\"message\":{\"content\":\"", false, "自选 AI 接口的应答过大"},
      {200, true, "{\"choices\":[{\"message\":{\"content\":\"", false, "自选 AI 接口的应答过大"},
      {502, false, "<html><body>bad gateway </body></html>", true, "API 响应失败 (502): 应答过大，未读取"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.withLength ? " with its length" : " without") + (c.test ? " (test)" : ""));
    fake.status = c.status;
    fake.withLength = c.withLength;
    fake.reply = c.body;
    fake.hugeReply = huge;
    const QString error = c.test ? errorOf([&] { awaitTask(s->testConnection(own(fake.base()))); })
                                 : errorOf([&] { analyze(*s, file, std::nullopt); });
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.left(300).toStdString();
    EXPECT_LE(error.size(), 240);
    EXPECT_FALSE(error.contains(QLatin1Char('<')) || error.contains(QLatin1Char('\n')) || error.contains(QLatin1Char('\t')));
    // Nowhere near the whole answer crossed: the client stopped reading at its cap.
    EXPECT_LT(fake.hugeSent(), huge / 4);
  }
  // A page of markup within the cap: its words, in a line.
  fake.hugeReply = 0;
  fake.status = 503;
  // The style block disappears with its content, tags and runs of blanks become one space, and the
  // ampersand entity is decoded, which leaves 503 Service Unavailable & busy and then the run of
  // z. 20000 of them pass the limit of 240, so the message ends in an ellipsis inside the closing
  // bracket.
  fake.reply = "<html><head><style>p { color: red }</style></head><body><h1>503</h1>\n<p>Service \t  Unavailable &amp; busy</p>" +
               QByteArray(20000, 'z') + "</body></html>";
  const QString error = errorOf([&] { analyze(*s, file, std::nullopt); });
  EXPECT_TRUE(error.startsWith(QStringLiteral("自选 AI 接口返回错误 (503 Service Unavailable & busy zzz"))) << error.toStdString();
  EXPECT_LE(error.size(), 240);
  EXPECT_TRUE(error.endsWith(QStringLiteral("…)")));
}

TEST_F(VisionCalls, TheConnectionTestPingsTheEndpoint) {
  auto s = settings();
  fake.reply = R"({"choices":[{"message":{"content":"pong"}}]})";
  EXPECT_EQ(awaitTask(s->testConnection(own(fake.base() + "/"))),
            QStringLiteral("连接成功！自选 API Key 校验通过（模型:  vision-model ）。"));
  const Json ping = Json::parse(fake.requests().back().body.toStdString());
  EXPECT_EQ(ping.at("max_tokens"), 10);
  EXPECT_EQ(ping.at("messages")[0].at("content"), "Hello, ping test.");
  fake.status = 403;
  fake.reply = R"({"error":{"message":"denied"}})";
  EXPECT_EQ(errorOf([&] { awaitTask(s->testConnection(own(fake.base()))); }), QStringLiteral("API 响应失败 (403): denied"));
  // A key of one blank counts as missing, so the user is asked for it instead of seeing a failed
  // call.
  VisionChannelConfig blank = own(fake.base());
  blank.apiKey = " ";
  EXPECT_EQ(errorOf([&] { awaitTask(s->testConnection(blank)); }), QStringLiteral("请先输入 API Key"));
  EXPECT_EQ(awaitTask(s->testConnection(VisionChannelConfig{})), QStringLiteral("官方高级模型通道状态正常（免配置·开箱即用）。"));
}

TEST_F(VisionCalls, TheOfficialChannelNeedsASignedInUser) {
  auto s = settings();
  const QString file = picture("ecg.png", "PNG", {300, 120});
  EXPECT_EQ(errorOf([&] { analyze(*s, file, QStringLiteral("心电图")); }),
            QStringLiteral("官方识图通道返回异常 (a signed-in user is required)"));
  token = QString::fromUtf8(signUp(QStringLiteral("vision@example.com")).token);
  const VisionResult ecg = analyze(*s, file, QStringLiteral("心电图"));
  EXPECT_EQ(ecg.bank(), BankKind::Ecg);
  EXPECT_EQ(ecg.ecgSystemKey.value_or(QString()), QStringLiteral("02_心房和心室异常"));
  EXPECT_EQ(analyze(*s, file, QStringLiteral("病理切片")).bank(), BankKind::Pathology);
  EXPECT_EQ(analyze(*s, file, std::nullopt).systemKey, QStringLiteral("respiratory_system"));
  EXPECT_EQ(errorOf([&] { analyze(*s, file, QStringLiteral("#STANDIN:VISIONNOTJSON")); }),
            QStringLiteral("官方识图通道未返回有效的医学诊断结构化数据"));
  EXPECT_EQ(errorOf([&] { analyze(*s, file, QStringLiteral("#STANDIN:VISIONEMPTY")); }), QStringLiteral("识图通道返回内容为空"));
  EXPECT_EQ(officialClinicalHint(QStringLiteral("  ")).contains("用户线索"), false);
  // A hint that is not blank is inserted untrimmed, hence the two blanks after the colon.
  EXPECT_TRUE(officialClinicalHint(QStringLiteral(" 胸痛 ")).endsWith(" 用户线索:  胸痛 "));
}

namespace {

// A Qt message handler is a plain function and cannot capture, so the target list is reached
// through this pointer. While it is null, lines are dropped.
QStringList* capturedLines = nullptr;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedLines) *capturedLines << message;
}

}  // namespace

TEST(VisionReply, WhatTheModelSaysAboutAPictureStaysOutOfTheLog) {
  QStringList lines;
  capturedLines = &lines;
  // The handler is process-wide and must be put back before lines goes out of scope. The checks in
  // between use EXPECT, which does not leave the test, so a failed one cannot skip the restore.
  const QtMessageHandler previous = qInstallMessageHandler(captureLine);
  // This reply breaks off inside the object, while the next is valid JSON with a number as
  // diagnosis, so a syntax error and a type error are both covered.
  EXPECT_FALSE(parseVisionReply(QStringLiteral("患者张三的片子 {\"diagnosis\": 肺癌")));
  EXPECT_FALSE(parseVisionReply(QStringLiteral(R"({"diagnosis": 5, "features": "患者张三"})")));
  qInstallMessageHandler(previous);
  capturedLines = nullptr;
  // One line per failed reply: the failure stays visible through the fixed start checked below,
  // but no words of the reply may follow it.
  ASSERT_EQ(lines.size(), 2);
  for (const QString& line : lines) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("[AtlasAiVisionService] JSON 解析失败: "))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("张三"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("肺癌"))) << line.toStdString();
  }
}
