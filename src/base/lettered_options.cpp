/*
 * Slips the right answer in among the wrong ones and letters the options by their final place.
 */
#include "base/lettered_options.h"

namespace hz::base {

Json letteredOptions(const QString& right, const QStringList& wrong, int position) {
  QStringList texts = wrong.mid(0, 3);
  // Position 5 gives index 1, option B.
  texts.insert(position % 4, right);
  Json list = Json::array();
  const char* labels = "ABCD";
  for (qsizetype i = 0; i < texts.size(); ++i) list.push_back(Json{{"label", std::string(1, labels[i])}, {"text", toStd(texts[i])}});
  return list;
}

}  // namespace hz::base
