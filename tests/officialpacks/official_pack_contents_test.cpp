// What the extension centre says an official pack holds before it is installed is what the
// pack the project builds holds, counted from its data; the packs and the catalogue name no
// book or data set as their source; the sound packs carry their recordings at their size.
#include "base/json.h"
#include "extensions/core/official_catalogue.h"
#include "officialpacks/official_packs.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace hz;

namespace {

// Gives a pointer into the pack's own entries, usable only while the pack lives, or null when no
// entry has the name.
const QByteArray* entryOf(const officialpacks::OfficialPack& pack, const QString& name) {
  for (const auto& e : pack.entries)
    if (e.name == name) return &e.bytes;
  return nullptr;
}

// A missing entry and one that does not parse both give a null value. Looking up a key in it with
// at() throws, so a pack that lacks its data file fails the test instead of counting as zero.
base::Json jsonEntry(const officialpacks::OfficialPack& pack, const QString& name) {
  const QByteArray* bytes = entryOf(pack, name);
  if (!bytes) return base::Json();
  return base::parseJson(*bytes).value_or(base::Json());
}

// The pack's contents counted from its own files, in the order its manifest lists them.
std::vector<extensions::PackContent> countedContents(const officialpacks::OfficialPack& pack) {
  const auto n = [](size_t v) { return static_cast<int>(v); };
  if (pack.id == QLatin1String("official.plugin.heart_sound") || pack.id == QLatin1String("official.plugin.lung_sound")) {
    const bool heart = pack.id.contains(QLatin1String("heart"));
    const base::Json data = jsonEntry(pack, heart ? QStringLiteral("heart_sound_quiz_data.json") : QStringLiteral("lung_sound_quiz_data.json"));
    // Sets, because several questions may share a point or a recording: three questions on two
    // recordings count as 3 items and 2 recordings.
    QSet<QString> points, recordings;
    size_t items = 0;
    for (const auto& system : data.at("systems"))
      for (const auto& topic : system.at("topics"))
        for (const auto& q : topic.at("questions")) {
          ++items;
          points.insert(base::jsonString(q, "locationCode"));
          recordings.insert(base::jsonString(q, "audioFileName"));
        }
    size_t wavs = 0;
    // Counts only recordings that some question names, so the check below fails when a named file
    // is missing, while a spare recording is simply not counted.
    for (const auto& e : pack.entries) wavs += e.name.endsWith(QLatin1String(".wav")) && recordings.contains(e.name) ? 1 : 0;
    EXPECT_EQ(wavs, static_cast<size_t>(recordings.size())) << "every recording an item names travels in the pack";
    return {{n(points.size()), heart ? QStringLiteral("个瓣膜听诊区") : QStringLiteral("个胸壁听诊点")},
            {n(items), QStringLiteral("道听诊题")},
            {n(wavs), QStringLiteral("段合成音频")}};
  }
  if (pack.id == QLatin1String("official.plugin.abg_training"))
    return {{n(jsonEntry(pack, QStringLiteral("abg_quiz_data.json")).at("questions").size()), QStringLiteral("例血气与电解质病例")}};
  if (pack.id == QLatin1String("official.plugin.neurolab")) {
    const base::Json data = jsonEntry(pack, QStringLiteral("neurolab_data.json"));
    return {{n(data.at("localizerCases").size()), QStringLiteral("个定位病例")},
            {n(data.at("clinicalCases").size()), QStringLiteral("个临床病例")},
            {n(jsonEntry(pack, QStringLiteral("neurolab_quiz.json")).at("questions").size()), QStringLiteral("道练一练题目")}};
  }
  // Any other pack has nothing to count, and its manifest and catalogue entry are then expected to
  // list nothing either.
  return {};
}

std::vector<extensions::PackContent> manifestContents(const officialpacks::OfficialPack& pack) {
  std::vector<extensions::PackContent> out;
  const base::Json manifest = jsonEntry(pack, QStringLiteral("manifest.json"));
  // No manifest or no contents list gives an empty result, which matches the empty count of a pack
  // without countable data.
  if (!manifest.is_object() || !manifest.contains("contents")) return out;
  for (const auto& c : manifest.at("contents")) out.push_back({c.at("count").get<int>(), base::jsonString(c, "unit")});
  return out;
}

}  // namespace

TEST(OfficialPackContents, TheCatalogueSaysWhatEachPackHoldsCountedFromItsData) {
  int contentPacks = 0;
  for (const auto& pack : officialpacks::officialPacks()) {
    SCOPED_TRACE(pack.id.toStdString());
    const auto counted = countedContents(pack);
    EXPECT_EQ(manifestContents(pack), counted);
    // Both comparisons include the order and the units and run before the skip below, so packs
    // without counts are checked as well.
    EXPECT_EQ(extensions::officialPackContents(pack.id), counted);
    if (counted.empty()) continue;
    ++contentPacks;
    // The detail sheet tells it too.
    const extensions::ExtensionItem* item = extensions::officialPlugin(pack.id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->description.contains(extensions::packContentsText(counted))) << item->description.toStdString();
  }
  // Heart sounds, lung sounds, blood gases and neurolab. Without this number the loop would also
  // pass if no id matched any more and every count came back empty.
  EXPECT_EQ(contentPacks, 4);
  EXPECT_EQ(extensions::packContentsText({{4, QStringLiteral("个瓣膜听诊区")}, {15, QStringLiteral("段合成音频")}}),
            QStringLiteral("4 个瓣膜听诊区 · 15 段合成音频"));
}

TEST(OfficialPackContents, NoPackOrCatalogueTextNamesABookOrDataSetAsItsSource) {
  // Matched as plain parts of the text, with case. The opening mark 《 begins a book title in
  // Chinese, so it catches any title without a list of them.
  const QStringList borrowed = {QStringLiteral("PhysioNet"), QStringLiteral("ICBHI"), QStringLiteral("CirCor"), QStringLiteral("数据集"),
                                QStringLiteral("数据库"), QStringLiteral("《"), QStringLiteral("版教材"), QStringLiteral("SOP v")};
  const auto check = [&](const QString& where, const QString& text) {
    for (const QString& b : borrowed) EXPECT_FALSE(text.contains(b)) << where.toStdString() << " names " << b.toStdString();
  };
  for (const auto& item : extensions::officialPlugins()) check(item.id, item.summary + item.description);
  // Only the JSON entries are searched as text; the recordings are binary and are passed over. The
  // pack id and entry name in the message tell which file holds the word.
  for (const auto& pack : officialpacks::officialPacks())
    for (const auto& e : pack.entries)
      if (e.name.endsWith(QLatin1String(".json"))) check(pack.id + '/' + e.name, QString::fromUtf8(e.bytes));
}
