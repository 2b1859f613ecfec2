#pragma once

// The dialog in which a user reports a problem with study content: type, description, an
// optional screenshot and contact; sent to the feedback route, else the report table, and
// kept on this computer without the screenshot.
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "kit/ui/glass_dialog.h"
#include "materials/core/issue_report.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace hz::kit { class AppGlassTextField; }
namespace hz::net { class HttpTransport; }
namespace hz::platform { class PreferenceStore; }

namespace hz::materials {

struct IssueReportContext {
  net::HttpTransport* http = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  // Read when the report is sent: the session may have changed meanwhile.
  std::function<IssueReportEndpoint()> endpoint;
  std::function<QString()> userId;      // "" when signed out
  std::function<QString()> displayUid;  // "" when none
  std::function<QString()> email;       // the session's e-mail, or ""
  QString clientVersion;
  std::function<QString()> now;  // local ISO-8601 text
  // A picture file the user chose, or none when cancelled.
  std::function<base::Task<std::optional<QString>>(QWidget* parent)> pickPicture;
  // Runs the submission; it outlives the dialog.
  std::function<void(base::Task<>)> spawn;
  std::function<void(const QString&, kit::ToastKind)> toast;
};

class IssueReportDialog : public QWidget {
  Q_OBJECT
 public:
  IssueReportDialog(IssueReportContext context, QString module, QString itemTitle, QWidget* parent = nullptr);

  // Opens the dialog over `parent`'s window; the route, or nullptr.
  static kit::GlassDialogRoute* open(QWidget* parent, IssueReportContext context, const QString& module,
                                     const QString& itemTitle = {});

  void setRoute(kit::GlassDialogRoute* route) { route_ = route; }
  QString selectedType() const { return selectedType_; }
  void selectType(const QString& type);
  bool isSubmitting() const { return submitting_; }
  bool hasScreenshot() const { return screenshot_.has_value(); }
  // Parts for tests and tools.
  QLabel* headerLine() const { return header_; }
  kit::AppGlassTextField* descriptionField() const { return description_; }
  kit::AppGlassTextField* contactField() const { return contact_; }
  QPushButton* submitButton() const { return submit_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* pickButton() const { return pick_; }
  QPushButton* removeScreenshotButton() const { return remove_; }
  QLabel* screenshotCaption() const { return shotCaption_; }
  QPushButton* typeChip(const QString& type) const;

  void submit();
  void pickScreenshot();
  void removeScreenshot();

 Q_SIGNALS:
  void submitted(bool delivered);

 private:
  base::Task<> runSubmit(IssueReportContext context, IssueReportFields fields, bool withScreenshot);
  base::Task<> runPick();
  void refresh();
  void close();

  IssueReportContext ctx_;
  QString module_;
  QString itemTitle_;
  QString selectedType_;
  bool submitting_ = false;
  bool picking_ = false;
  std::optional<QByteArray> screenshot_;
  QString screenshotName_;
  QPointer<kit::GlassDialogRoute> route_;

  QLabel* header_ = nullptr;
  kit::AppGlassTextField* description_ = nullptr;
  kit::AppGlassTextField* contact_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* pick_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* shotThumb_ = nullptr;
  QLabel* shotCaption_ = nullptr;
  QWidget* shotRow_ = nullptr;
  std::vector<QPushButton*> chips_;
};

}  // namespace hz::materials
