/*
 * Assembles the teaching packs as lists of paths and bytes, without writing anything to disk. Each
 * pack is a manifest plus a data file, and a sound pack also carries its recordings. The counts in
 * a manifest are taken from the generated content itself, so they follow when the content changes.
 */
#include "trainers/core/sample_packs.h"

#include "trainers/core/abg_case_generator.h"

#include <QSet>

namespace hz::trainers {

using base::Json;

std::vector<PackFile> soundPackFiles(bool heart) {
  const char* id = heart ? "official.plugin.heart_sound" : "official.plugin.lung_sound";
  const Json data = soundBankData(heart);
  int items = 0;
  QSet<QString> points;
  for (const Json& system : data.at("systems"))
    for (const Json& topic : system.at("topics"))
      for (const Json& q : topic.at("questions")) {
        ++items;
        // A set, so a site used by several questions counts once while each question counts as an
        // item.
        points.insert(base::jsonString(q, "locationCode"));
      }
  // Fetched before the manifest, which states how many recordings there are; the entries are moved
  // into the result only afterwards.
  std::vector<PackFile> media = soundMediaFiles(heart);
  const Json manifest{{"id", id},
                      {"name", heart ? "心音听诊训练 (合成教学样例)" : "呼吸音听诊训练 (合成教学样例)"},
                      {"version", "1.1.0"},
                      {"kind", "content"},
                      {"contents", Json::array({Json{{"count", points.size()}, {"unit", heart ? "个瓣膜听诊区" : "个胸壁听诊点"}},
                                                Json{{"count", items}, {"unit", "道听诊题"}},
                                                Json{{"count", media.size()}, {"unit", "段合成音频"}}})},
                      {"note", "本项目自编的教学样例：声音由程序合成，非真实患者录音"}};
  // The data file name must match the one SoundBankSpec derives from its prefix, or loadCatalog()
  // will not find the bank.
  std::vector<PackFile> files{{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)},
                              {heart ? QStringLiteral("heart_sound_quiz_data.json") : QStringLiteral("lung_sound_quiz_data.json"),
                               base::dumpJson(data, 2)}};
  // The recordings travel in the pack, under the names the items give.
  for (PackFile& f : media) files.push_back(std::move(f));
  return files;
}

std::vector<PackFile> abgPackFiles() {
  Json cases = Json::array();
  const auto generated = generateAbgTeachingCases();
  // The manifest's count and the question list both come from this one generated set, so they
  // agree.
  for (const auto& c : generated) cases.push_back(c.toJson());
  const Json manifest{{"id", "official.plugin.abg_training"},
                      {"name", "血气和电解质紊乱专练 (教学样例)"},
                      {"version", "1.1.0"},
                      {"kind", "content"},
                      {"contents", Json::array({Json{{"count", generated.size()}, {"unit", "例血气与电解质病例"}}})},
                      {"note", "本项目自编的教学样例：数值由生成器按 Henderson-Hasselbalch、阴离子间隙与代偿公式计算，病史为自编"}};
  return {{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)},
          {QStringLiteral("abg_quiz_data.json"), base::dumpJson(Json{{"note", "教学样例（自编）"}, {"questions", cases}}, 2)}};
}

}  // namespace hz::trainers
