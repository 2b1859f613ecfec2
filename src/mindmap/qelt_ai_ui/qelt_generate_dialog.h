#pragma once

#include "base/task.h"
#include "mindmap/model/qelt_annotation.h"

#include <QString>

#include <optional>

class QWidget;

namespace hz::mindmap {

// How the generation dialog was left: write the card by hand, or have the AI write it.
struct QeltDialogChoice {
  enum class Action { manual, start };
  Action action = Action::start;
  QeltType kind = QeltType::vok;
  QString request;  // trimmed
};

// The dialog "AI 生成<kind>": the target topic, a kind row, the user's wishes with
// suggestion chips, and 取消 / 自己手写 / 开始生成. Nothing when it is cancelled or tapped
// away. Its parts carry object names for tests: "qeltKind_<kind>", "qeltRequest",
// "qeltChip_<n>", "qeltTitle".
base::Task<std::optional<QeltDialogChoice>> showQeltGenerateDialog(QWidget* context, QeltType kind,
                                                                     QString plainNodeText);

// A chip's effect on the request: the suggestion alone, or appended after "，".
QString qeltRequestWithSuggestion(const QString& current, const QString& suggestion);

}  // namespace hz::mindmap
