#pragma once

// A card document of 5,000 lines: headings, plain text, and 4,000 cards of every kind.
#include <QString>

namespace hz::bench {

inline QString cardDocumentOf5000Lines() {
  QString text;
  for (int i = 0; i < 5000; ++i) {
    switch (i % 10) {
      case 0: text += QStringLiteral("## 第 %1 节\n").arg(i); break;
      case 1: text += QStringLiteral("说明文字，不是卡片 %1\n").arg(i); break;
      case 2: text += QStringLiteral("- 收缩期 %1 <=> 心室收缩的时期\n").arg(i); break;
      case 3: text += QStringLiteral("心脏是{{泵血}}的{{器官}} %1\n").arg(i); break;
      default: text += QStringLiteral("%1. 概念 %2 == 解释文字，较长的一句说明 %2\n").arg(i % 9 + 1).arg(i); break;
    }
  }
  return text;
}

}  // namespace hz::bench
