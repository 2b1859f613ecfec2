#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"
#include "personal/core/feedback_report.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QHBoxLayout;

namespace hz::kit { class AppGlassTextField; }

namespace hz::personal {

// "帮助与反馈": a type, a description, up to three attachments of at most 15 MiB each and a
// contact address, sent to the backend with the session (the backend trusts no user field of
// the body); every report is also kept on the device without its files.
class HelpFeedbackPage : public QWidget {
  Q_OBJECT
 public:
  // The files the user chose (paths); empty when cancelled.
  using FilePicker = std::function<QStringList(QWidget* parent)>;
  HelpFeedbackPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }
  const std::vector<FeedbackAttachment>& attachments() const { return attachments_; }
  QString selectedType() const { return type_; }
  void selectType(const QString& type);
  kit::AppGlassTextField* descriptionField() const { return description_; }
  kit::AppGlassTextField* contactField() const { return contact_; }
  QAbstractButton* submitButton() const { return submit_; }
  QAbstractButton* addButton() const { return add_; }
  bool isSending() const { return sending_; }
  // Adds chosen files as the add area does.
  void addFiles(const std::vector<PickedFile>& files);
  void removeAttachment(int index);
  void send();

 Q_SIGNALS:
  void sent(bool ok);

 private:
  base::Task<> runSend();
  void redrawAttachments();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  FilePicker picker_;
  QString type_;
  std::vector<FeedbackAttachment> attachments_;
  bool sending_ = false;
  QList<QAbstractButton*> typeChips_;
  kit::AppGlassTextField* description_ = nullptr;
  kit::AppGlassTextField* contact_ = nullptr;
  QWidget* tiles_ = nullptr;
  QHBoxLayout* tileRow_ = nullptr;
  QAbstractButton* add_ = nullptr;
  QAbstractButton* submit_ = nullptr;
};

}  // namespace hz::personal
