/*
 * Turns the parsed catalog and the set of ticked topic ids into what the catalog page shows and
 * plays: counts, items, a title and a button label. The functions keep no state and walk systems,
 * then topics, in stored order, so the set decides only membership. The button label is built from
 * declared counts, while the player's title takes the number of items actually gathered, so
 * gatherTicked has to run before runTitle.
 */
#include "trainers/core/sound_catalog.h"

namespace hz::trainers {

const SoundCatalogTexts& SoundCatalogTexts::of(bool heart) {
  // The values fill the struct by position, so they must keep the order in which its fields are
  // declared. Both sets are built once, and the returned reference stays valid.
  static const SoundCatalogTexts h{QStringLiteral("心音听诊"), QStringLiteral("合成教学样例 · 4大瓣膜区数字化听诊台"),
                                   QStringLiteral("开始心音训练 (已选 "), QStringLiteral("心音听诊 ("), QStringLiteral("心音听诊专项"),
                                   QStringLiteral("请至少勾选一个心音听诊专题进行学习"), QStringLiteral("心音错题巩固 ("),
                                   QStringLiteral("当前错题本为空，继续保持！"), QStringLiteral("心音收藏夹 ("),
                                   QStringLiteral("暂无收藏的心音题目")};
  static const SoundCatalogTexts l{QStringLiteral("呼吸音听诊"), QStringLiteral("合成教学样例 · 胸壁听诊点数字化工作台"),
                                   QStringLiteral("开始呼吸音训练 (已选 "), QStringLiteral("呼吸音听诊 ("), QStringLiteral("呼吸音听诊专项"),
                                   QStringLiteral("请至少勾选一个呼吸音专题进行学习"), QStringLiteral("呼吸音错题巩固 ("),
                                   QStringLiteral("当前呼吸音错题本为空，继续保持！"), QStringLiteral("呼吸音收藏夹 ("),
                                   QStringLiteral("暂无收藏的呼吸音题目")};
  return heart ? h : l;
}

int totalDeclared(const std::vector<AuscultationSystem>& systems) {
  int n = 0;
  for (const auto& s : systems) n += s.totalQuestions();
  return n;
}

int selectedDeclared(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics) {
  int n = 0;
  for (const auto& s : systems)
    for (const auto& t : s.topics)
      if (topics.contains(t.topicId)) n += t.questionCount;
  return n;
}

std::vector<AuscultationQuestion> gatherTicked(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics,
                                               const std::function<void(std::vector<AuscultationQuestion>&)>& shuffle) {
  std::vector<AuscultationQuestion> out;
  for (const auto& s : systems)
    for (const auto& t : s.topics)
      if (topics.contains(t.topicId)) out.insert(out.end(), t.questions.begin(), t.questions.end());
  // An empty function, the default, tests false and leaves the catalog order.
  if (shuffle) shuffle(out);
  return out;
}

QString topicName(const std::vector<AuscultationSystem>& systems, const QString& topicId, const QString& fallback) {
  for (const auto& s : systems)
    for (const auto& t : s.topics)
      if (t.topicId == topicId) return t.displayName;
  return fallback;
}

QString startLabel(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics, bool heart) {
  if (topics.isEmpty()) return QStringLiteral("请选择上方专题 (当前共") + QString::number(totalDeclared(systems)) + QStringLiteral("题)");
  return SoundCatalogTexts::of(heart).startPrefix + QString::number(topics.size()) + QStringLiteral(" 专题 · ") +
         QString::number(selectedDeclared(systems, topics)) + QStringLiteral(" 题)");
}

QString runTitle(const std::vector<AuscultationSystem>& systems, const QSet<QString>& topics, int gathered, bool heart) {
  const SoundCatalogTexts& t = SoundCatalogTexts::of(heart);
  // With exactly one element, begin() is that topic; its name stands without a count.
  if (topics.size() == 1) return topicName(systems, *topics.begin(), t.fallbackTopic);
  // Two heart topics with 7 items give "心音听诊 (2专题·7题)".
  return t.titlePrefix + QString::number(topics.size()) + QStringLiteral("专题·") + QString::number(gathered) + QStringLiteral("题)");
}

}  // namespace hz::trainers
