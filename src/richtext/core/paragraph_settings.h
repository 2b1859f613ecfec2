#pragma once

// The values of the paragraph settings dialog and what it answers, apart from its widgets.
#include <QMetaType>
#include <QString>

#include <optional>

namespace hz::richtext {

// What the dialog reads of the first topic it is opened for (the mind map's node keys).
struct ParagraphDialogNode {
  QString text;
  std::optional<QString> textAlign;
  std::optional<double> lineHeight;
  std::optional<double> letterSpacing;
  std::optional<int> firstLineIndent;
  std::optional<double> customWidth;
  std::optional<double> fontSize;
  std::optional<QString> fontFamily;
  bool isBold = false;
  bool isItalic = false;
};

// What "应用" answers; the editor applies it to every topic concerned.
struct ParagraphSettingsResult {
  QString textAlign = QStringLiteral("left");  // "left", "center", "right" or "justify"
  double lineHeight = 1.25;
  double letterSpacing = 0;
  int firstLineIndent = 0;            // characters
  std::optional<double> customWidth;  // absent: the topic sizes itself to its content
  friend bool operator==(const ParagraphSettingsResult&, const ParagraphSettingsResult&) = default;
};

// The values being edited. The text direction only shapes the preview.
struct ParagraphSettingsValues {
  QString textAlign = QStringLiteral("left");
  double lineHeight = 1.25;
  double letterSpacing = 0;
  int firstLineIndent = 0;
  bool hasCustomWidth = false;
  double customWidth = 260;
  QString textDirection = QStringLiteral("ltr");

  static ParagraphSettingsValues fromNode(const ParagraphDialogNode& node);
  ParagraphSettingsResult result() const;
};

QString paragraphDialogTitle(int topicCount);
// The faces of the choice lists.
QString alignLabel(const QString& id);
QString firstLineIndentFace(int indent);
QString lineHeightFace(double lineHeight);
QString letterSpacingFace(double letterSpacing);

// The value rounded to one decimal, halves away from zero, decided on the exact binary value
// (1.25 gives "1.3", 1.15 — just below 1.15 — gives "1.1").
QString oneDecimal(double value);
// A stepper's value text: whole numbers for steps of 1 or more, else one decimal.
QString stepperText(double value, double step, const QString& unit);
// The value after a press of minus (up = false) or plus: clamped, rounded to one decimal.
double stepperNext(double value, double step, double lower, double upper, bool up);

// The preview's text: the node's text trimmed, or the sample; with an indent, every non-empty
// line that does not start with U+3000 or two spaces gets that many U+3000 in front.
QString paragraphPreviewText(const QString& nodeText, int firstLineIndent);

}  // namespace hz::richtext

Q_DECLARE_METATYPE(hz::richtext::ParagraphSettingsResult)
