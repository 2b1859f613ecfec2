#pragma once

// One answer check for the player and everything that talks about an answer (the AI
// explanation's "answered correctly" among them): an option is right when its trimmed text
// is the trimmed answer text; labels are not compared.
#include "banks/core/bank_records.h"

#include <QString>

namespace hz::banks {

// Trims the Unicode White_Space characters (U+3000 among them) and U+FEFF at both ends.
QString trimBankText(const QString& text);

// Whether the option's text is the question's answer.
bool isCorrectOption(const BankQuestion& question, const BankOption& option);
// Whether choosing `label` answers the question right: false for a label no option has, and
// for every label when no option's text is the answer.
bool isCorrectAnswer(const BankQuestion& question, const QString& label);

}  // namespace hz::banks
