// The picture banks' sample pictures served as official media: signed per key for a
// signed-in caller, read through the signed address, unknown keys left out.
#include "standin_fixture.h"
#include "banks/core/bank_service.h"
#include "support/bank_samples.h"

#include <QFile>
#include <QImage>

using namespace hz::test;

namespace {

class StandInMedia : public StandInTest {};

}  // namespace

TEST_F(StandInMedia, ServesTheBanksSamplePicturesBySignedAddress) {
  ASSERT_GT(hz::test::copySampleMedia(server.dataPath() + QStringLiteral("/official")), 0);
  const Account user = signUp(QStringLiteral("media@example.com"));
  for (hz::banks::BankKind kind : hz::banks::kAllBanks) {
    const auto catalog = hz::banks::shippedCatalog(kind);
    const QString key = catalog.front().topics.front().questions.front().imagePath;
    const QString collection = hz::banks::traitsOf(kind).mediaCollection;
    const Reply signedUrls =
        call("POST", QStringLiteral("/api/content/media"),
             Json{{"collection", collection.toStdString()}, {"keys", {key.toStdString(), "missing/none.png", "../x.png"}}},
             as(user));
    ASSERT_EQ(signedUrls.status, 200) << signedUrls.body.toStdString();
    const Json urls = signedUrls.json()->at("urls");
    EXPECT_EQ(urls.size(), 1u) << urls.dump();
    EXPECT_GT(signedUrls.json()->at("expires_in").get<int>(), 0);
    const Reply picture = server.get(QString::fromStdString(urls.at(key.toStdString()).get<std::string>()));
    ASSERT_EQ(picture.status, 200);
    QFile stored(server.dataPath() + "/official/" + collection + "/" + key);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.body, stored.readAll());
    EXPECT_FALSE(QImage::fromData(picture.body, "PNG").isNull());
  }
  // Without a session nothing is signed.
  EXPECT_EQ(call("POST", QStringLiteral("/api/content/media"), Json{{"collection", "ecg"}, {"keys", {"a.png"}}}, anon()).status,
            401);
}
