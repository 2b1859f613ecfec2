/*
 * Converts symptom entries to and from JSON, gives each a look by its category, and filters and
 * counts lists of them. The category text links the parts: the look table, the chips and the
 * dialog's categories hold the same Chinese names, and they are compared as whole strings. A name
 * changed in one place must therefore change in the others and in stored entries.
 */
#include "trainers/core/symptom_item.h"

#include "trainers/core/strict_json.h"

#include <QRegularExpression>
#include <QSet>

namespace hz::trainers {

using base::Json;

SymptomItem SymptomItem::fromJson(const Json& j) {
  SymptomItem s;
  s.id = textOr(j, "id", {});
  s.symptom = textOr(j, "symptom", {});
  s.category = textOr(j, "category", QStringLiteral("综合与其他"));
  s.diseasesRaw = textOr(j, "diseasesRaw", {});
  if (const Json* d = presentMember(j, "diseases")) {
    if (!d->is_array()) throw FormatError("\"diseases\" must be a list");
    // List elements are read more leniently than the other members: one that is not a text is
    // turned into text instead of ending the read.
    for (const Json& e : *d) s.diseases << (e.is_string() ? base::toQt(e.get<std::string>()) : base::jsonValueText(e));
  }
  s.isCustom = optionalBool(j, "isCustom").value_or(false);
  s.isUserCreated = optionalBool(j, "isUserCreated").value_or(false);
  return s;
}

Json SymptomItem::toJson() const {
  // Created as an array so that an entry without diseases is written as an empty list, not as
  // null.
  Json d = Json::array();
  for (const QString& x : diseases) d.push_back(base::toStd(x));
  return Json{{"id", base::toStd(id)},           {"symptom", base::toStd(symptom)}, {"category", base::toStd(category)},
              {"diseasesRaw", base::toStd(diseasesRaw)}, {"diseases", d},               {"isCustom", isCustom},
              {"isUserCreated", isUserCreated}};
}

SymptomItem SymptomItem::copyWith() const {
  SymptomItem c = *this;
  // isUserCreated is left as it was, because it tells an edited shipped entry from one the learner
  // added.
  c.isCustom = true;
  return c;
}

namespace {

struct Look {
  const char* category;
  const char* icon;
  const char* color;
};
// "综合与其他" has no row here, so it gets the default icon and colour that icon() and themeColor()
// return after their loops, as does an unknown category.
const Look kSymptomLooks[] = {
    {"发热与感染", "thermostat", "#B86B77"}, {"呼吸系统", "air", "#5E8B95"},         {"消化系统", "restaurant", "#BA9368"},
    {"循环与心血管", "favorite", "#9E6B78"},  {"血液与出血", "water_drop", "#B5838D"}, {"泌尿与水肿", "opacity", "#6B728E"},
    {"神经与精神", "psychology", "#8F7E9B"},
};

}  // namespace

QString SymptomItem::icon() const {
  for (const auto& l : kSymptomLooks)
    if (category == QString::fromUtf8(l.category)) return QString::fromLatin1(l.icon);
  return QStringLiteral("medical_services");
}

QString SymptomItem::themeColor() const {
  for (const auto& l : kSymptomLooks)
    if (category == QString::fromUtf8(l.category)) return QString::fromLatin1(l.color);
  return QStringLiteral("#6C8C74");
}

const QStringList& symptomChips() {
  static const QStringList chips = {QStringLiteral("全部"),     QStringLiteral("发热与感染"), QStringLiteral("呼吸系统"),
                                    QStringLiteral("消化系统"), QStringLiteral("循环与心血管"), QStringLiteral("血液与出血"),
                                    QStringLiteral("泌尿与水肿"), QStringLiteral("神经与精神"), QStringLiteral("收藏"),
                                    QStringLiteral("待掌握")};
  return chips;
}

const QStringList& symptomCategories() {
  static const QStringList all = {QStringLiteral("发热与感染"), QStringLiteral("呼吸系统"), QStringLiteral("消化系统"),
                                  QStringLiteral("循环与心血管"), QStringLiteral("血液与出血"), QStringLiteral("泌尿与水肿"),
                                  QStringLiteral("神经与精神"), QStringLiteral("综合与其他")};
  return all;
}

// The result points into `items`, so it holds only while that vector lives and is not changed. The
// two callbacks are called for their own chip alone: isFavorite under "收藏", isMastered under
// "待掌握".
std::vector<const SymptomItem*> filterSymptoms(const std::vector<SymptomItem>& items, const QString& chip, const QString& query,
                                               const std::function<bool(const QString&)>& isFavorite,
                                               const std::function<bool(const QString&)>& isMastered) {
  std::vector<const SymptomItem*> out;
  const QString q = query.trimmed().toLower();
  const bool all = chip == QStringLiteral("全部");
  const bool favourites = chip == QStringLiteral("收藏");
  const bool open = chip == QStringLiteral("待掌握");
  for (const SymptomItem& item : items) {
    if (favourites) {
      if (!isFavorite(item.id)) continue;
    } else if (open) {
      // This chip lists what is still to be learned, so mastered entries are the ones left out.
      if (isMastered(item.id)) continue;
    } else if (!all && item.category != chip) {
      continue;
    }
    // Either text may match, and an empty query lets every entry of the chip through.
    if (!q.isEmpty() && !item.symptom.toLower().contains(q) && !item.diseasesRaw.toLower().contains(q)) continue;
    out.push_back(&item);
  }
  return out;
}

int distinctDiseaseCount(const std::vector<SymptomItem>& items) {
  QSet<QString> seen;
  for (const auto& item : items)
    for (const QString& d : item.diseases) seen.insert(d.trimmed());
  // Blank names all trim to the same empty string, so one removal keeps them out of the count.
  // Entries naming "哮喘", " 哮喘 " and "" count as one disease.
  seen.remove(QString());
  return static_cast<int>(seen.size());
}

QStringList splitDiseases(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,，、;；\\r\\n]+"));
  QStringList out;
  // A separator at the end leaves an empty part, and "; ;" leaves a blank one; the trim and test
  // below drop both. "肺炎，哮喘;" gives two diseases.
  for (const QString& part : text.split(separators)) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

}  // namespace hz::trainers
