/*
 * Decides whether an answer is right by comparing option text with answer text after trimming
 * both, so padding such as U+3000 makes no difference.
 */
#include "banks/core/bank_grading.h"

namespace hz::banks {

namespace {

// The zero-width space U+200B lies just past the last range, so it is not trimmed.
bool isBankSpace(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x09 && u <= 0x0D) return true;
  switch (u) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

}  // namespace

QString trimBankText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBankSpace(text[begin])) ++begin;
  while (end > begin && isBankSpace(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

bool isCorrectOption(const BankQuestion& question, const BankOption& option) {
  return trimBankText(option.text) == trimBankText(question.correctAnswerText);
}

bool isCorrectAnswer(const BankQuestion& question, const QString& label) {
  // The first option with the label decides; a later duplicate is not looked at.
  for (const BankOption& option : question.options) {
    if (option.label == label) return isCorrectOption(question, option);
  }
  return false;
}

}  // namespace hz::banks
