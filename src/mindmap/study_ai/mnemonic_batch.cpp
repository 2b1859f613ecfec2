/*
 * Collects a memory aid for each topic, trying the library before the AI. findMnemonics() strips
 * markup from the title, asks the library, and only on a miss awaits one AI call built from the
 * two prompt functions. Calls run one after another, so results keep the topics' order.
 */
#include "mindmap/study_ai/mnemonic_batch.h"

#include "ai/core/ai_gateway.h"
#include "base/log.h"
#include "mindmap/qelt_ai/qelt_ai_generation.h"
#include "mindmap/settings/qelt_mnemonic.h"

#include <QRegularExpression>

namespace hz::mindmap {

QString mnemonicAiPrompt(const QString& plainText) {
  return QStringLiteral("请为医学知识点「") + plainText +
         QStringLiteral("」提炼一句简短易记的押韵助记口诀或巧记法。仅返回口诀与简短拆解，总字数不超过60字。");
}

QString mnemonicAiSystemPrompt() { return QStringLiteral("你是医学考研与执考助记名师，擅长总结高度押韵好记的口诀。"); }

QString aiMnemonicText(const QString& reply) { return QStringLiteral("【AI助记口诀】\n") + reply.trimmed(); }

// Either pointer may be null: without a library every topic goes to the AI, without a gateway only
// library hits are returned. Both must outlive the task, which uses them again after each wait.
base::Task<QList<std::pair<QString, QString>>> findMnemonics(QList<MnemonicTopic> topics, QeltMnemonicService* library,
                                                            ai::MedicalAiParserService* gateway) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  QList<std::pair<QString, QString>> out;
  for (const MnemonicTopic& topic : topics) {
    QString text = topic.text;
    text.remove(tags);
    text = text.trimmed();
    if (text.isEmpty()) continue;
    std::optional<QeltMnemonic> match;
    if (library) {
      try {
        match = library->matchMnemonicForNode(text);
      } catch (const std::exception& e) {
        // An unreadable library is no hit: the AI writes this one.
        base::logLine(QStringLiteral("[MnemonicBatch] 口诀库读取失败: ") + QString::fromUtf8(e.what()));
      }
    }
    if (match) {
      out.append({topic.nodeId, qeltMnemonicText(*match)});
      continue;
    }
    if (!gateway) continue;
    QString reply;
    try {
      reply = co_await gateway->callAi(mnemonicAiPrompt(text), mnemonicAiSystemPrompt());
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[MnemonicBatch] 助记口诀生成失败: ") + QString::fromUtf8(e.what()));
      // One failed call skips its topic only; results already gathered are kept and the loop goes
      // on.
      continue;
    }
    // Checked before the heading is added, since aiMnemonicText() would turn a blank reply into a
    // card with nothing but its heading.
    if (reply.trimmed().isEmpty()) continue;
    out.append({topic.nodeId, aiMnemonicText(reply)});
  }
  co_return out;
}

}  // namespace hz::mindmap
