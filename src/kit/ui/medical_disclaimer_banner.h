#pragma once

#include <QMargins>
#include <QWidget>

namespace hz::kit {

// A fixed amber strip with an information icon and a medical disclaimer, placed by pages that
// show medical content or AI interpretations. It cannot be dismissed and stores nothing.
class MedicalDisclaimerBanner : public QWidget {
  Q_OBJECT
 public:
  static QString learningText() {
    return QStringLiteral("免责声明：本功能内容及 AI 解析仅供医学学习与考试训练，不能替代执业医师的诊断，不可作为临床诊疗依据。");
  }
  static QString imageRecognitionText() {
    return QStringLiteral(
        "免责声明：AI 识图结果仅供医学学习与归类复习，可能存在错误，不能替代执业医师的诊断；请勿上传含个人身份信息的图片。");
  }

  explicit MedicalDisclaimerBanner(QString text, QMargins margin = {}, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  const QMargins& margin() const { return margin_; }
  // The strip inside the margin.
  QRect stripRect() const { return rect().marginsRemoved(margin_); }
  QColor fillColor() const;
  QColor borderColor() const;
  QColor iconColor() const;
  QColor textColor() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRectF textRect(const QRect& strip) const;
  QString text_;
  QMargins margin_;
};

}  // namespace hz::kit
