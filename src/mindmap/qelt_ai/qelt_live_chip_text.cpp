/*
 * Turns the status of a background run into the chip's badge and texts by testing error, finished
 * and a known total in that order, so an earlier state hides the later ones.
 */
#include "mindmap/qelt_ai/qelt_live_chip_text.h"

namespace hz::mindmap {

QeltLiveChipText qeltLiveChipText(const QeltLiveStatus& status) {
  using Badge = QeltLiveChipText::Badge;
  // A failed run has ended too, whatever its finished flag says.
  if (status.error) {
    return {Badge::error, QStringLiteral("智能学习生成失败"), QStringLiteral("导图本身不受影响，您可继续正常编辑"), true};
  }
  if (status.finished) {
    return {Badge::sparkle, QStringLiteral("智能学习深度解析已完成"), QStringLiteral("已成功补齐：") + status.summary, true};
  }
  // Until the total is known the preparing text is shown; with 3 of 8 done the title ends in
  // "(3/8)".
  if (status.total > 0) {
    const QString subtitle =
        status.summary.isEmpty() ? QStringLiteral("知识正在实时补全中...") : QStringLiteral("已补入 ") + status.summary;
    return {Badge::spinner,
            QStringLiteral("智能学习正在深度构建知识网络 (%1/%2)").arg(status.done).arg(status.total), subtitle,
            false};
  }
  return {Badge::spinner, QStringLiteral("智能学习准备中…"), QStringLiteral("正在分析导图上下文与知识要点"), false};
}

}  // namespace hz::mindmap
