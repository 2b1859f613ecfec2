/*
 * Checks the specialty list, the excerpt cut for classification, and how a classifier's answer
 * becomes a specialty. Small classifiers are run through classifySpecialty: a listed answer is
 * kept, while an unlisted one, an exception or an absent classifier gives kGeneralMedicine.
 */
#include "ai/core/specialties.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz::ai;

namespace {

template <class T>
T runTask(hz::base::Task<T> task) {
  return hz::test::awaitTask(std::move(task), 3000);
}

}  // namespace

TEST(Specialties, ListExcerptAndClassifierFallbacks) {
  EXPECT_EQ(presetSpecialties().size(), 59);
  EXPECT_EQ(presetSpecialties().first(), QStringLiteral("系统解剖学"));
  EXPECT_EQ(specialtyChoices().size(), 60);
  EXPECT_EQ(specialtyChoices().last(), QStringLiteral("综合医学"));
  EXPECT_EQ(classificationExcerpt(QString(1000, QLatin1Char('x'))).size(), 500);
  EXPECT_EQ(classificationExcerpt(QStringLiteral("短")), QStringLiteral("短"));

  QString seen;
  auto echo = [&seen](QString answer) -> SpecialtyClassifier {
    return [&seen, answer](QString text) -> hz::base::Task<QString> {
      seen = text;
      co_return answer;
    };
  };
  EXPECT_EQ(runTask(classifySpecialty(echo(QStringLiteral("药理学")), QString(1000, QLatin1Char('a')))), QStringLiteral("药理学"));
  // The text had 1000 characters, so the classifier was handed the excerpt.
  EXPECT_EQ(seen.size(), 500);
  EXPECT_EQ(runTask(classifySpecialty(echo(QStringLiteral("天文学")), QStringLiteral("t"))), kGeneralMedicine);
  // The unreachable co_return makes this a coroutine, so the exception travels in the task and is
  // not thrown by the call itself.
  SpecialtyClassifier failing = [](QString) -> hz::base::Task<QString> {
    throw std::runtime_error("network");
    co_return QString();
  };
  EXPECT_EQ(runTask(classifySpecialty(failing, QStringLiteral("t"))), kGeneralMedicine);
  EXPECT_EQ(runTask(classifySpecialty({}, QStringLiteral("t"))), kGeneralMedicine);
}
