/*
 * Turns free text into one name from a fixed list: an excerpt goes to the classifier, and its
 * answer counts only if, once trimmed, it equals an entry. A missing classifier, an exception and
 * an unknown answer all end in the same general choice, so awaiting the classification yields a
 * listed name.
 */
#include "ai/core/specialties.h"

#include "base/log.h"

namespace hz::ai {

const QStringList& presetSpecialties() {
  static const QStringList list = QStringLiteral(
      "系统解剖学,组织胚胎学,细胞生物学,基础化学,有机化学,局部解剖学,生物化学与分子生物学,生理学,病理生理学,"
      "病理学,免疫学,微生物学,寄生虫学,药理学,医学统计学,预防医学,医学遗传学,医学伦理学,实验机能学,诊断学,"
      "医学影像学,卫生法学,法医学,流行病学,全科医学,循证医学,中医学,医学心理学,核医学,内科学,外科学,妇产科学,"
      "儿科学,神经病学,精神病学,麻醉药理学,麻醉生理学,麻醉解剖学,临床麻醉学,危重病医学,疼痛诊疗学,儿童内科学,"
      "传染病学,耳鼻咽喉科学,口腔科学,眼科学,眼科学基础,眼病学,眼视光学理论和方法,眼视光器械学,眼镜学,接触镜学,"
      "屈光手术学,斜视弱视学,双眼视觉学,低视力学,视觉神经生理学,眼视光公共卫生学,皮肤性病学")
                                    .split(QLatin1Char(','));
  return list;
}

QStringList specialtyChoices() {
  QStringList choices = presetSpecialties();
  choices << kGeneralMedicine;
  return choices;
}

QString classificationExcerpt(const QString& text) {
  if (text.size() <= 500) return text;
  // The limit counts UTF-16 units: a surrogate pair at indexes 499 and 500 moves the cut back to
  // 499.
  int n = 500;
  // Never cut a character in half.
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

QString normalizeSpecialty(const QString& answer) {
  const QString trimmed = answer.trimmed();
  return specialtyChoices().contains(trimmed) ? trimmed : kGeneralMedicine;
}

// Both arguments come by value because the coroutine still needs them after it suspends.
base::Task<QString> classifySpecialty(SpecialtyClassifier classifier, QString text) {
  if (!classifier) {
    base::logLine(QStringLiteral("[SpecialtyConfirm] 学科分类服务不可用，使用综合医学"));
    co_return kGeneralMedicine;
  }
  QString answer;
  try {
    answer = co_await classifier(classificationExcerpt(text));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[SpecialtyConfirm] 学科分类失败: ") + QString::fromUtf8(e.what()));
    co_return kGeneralMedicine;
  } catch (...) {
    co_return kGeneralMedicine;
  }
  co_return normalizeSpecialty(answer);
}

}  // namespace hz::ai
