#pragma once

// Memory aids for several topics at once: the mnemonic library first, the AI for the rest,
// one topic after another.
#include "base/task.h"

#include <QList>
#include <QString>

#include <utility>

namespace hz::ai { class MedicalAiParserService; }

namespace hz::mindmap {

class QeltMnemonicService;

struct MnemonicTopic {
  QString nodeId;
  QString text;  // the topic's title as stored
};

// What the AI is asked for a topic's plain text, and the instruction it is given.
QString mnemonicAiPrompt(const QString& plainText);
QString mnemonicAiSystemPrompt();
// The card text of an AI reply.
QString aiMnemonicText(const QString& reply);

// Each topic's card text (node id, text) in list order. A topic whose text is only markup,
// whose reply is empty or whose call fails is left out, without a message.
base::Task<QList<std::pair<QString, QString>>> findMnemonics(QList<MnemonicTopic> topics, QeltMnemonicService* library,
                                                            ai::MedicalAiParserService* gateway);

}  // namespace hz::mindmap
