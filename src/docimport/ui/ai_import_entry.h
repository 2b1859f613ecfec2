#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "mindmap/dialogs/new_document_parts.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace hz::ai { class ImportProgress; }
namespace hz::kit {
class AppGlassTextField;
class GlassDialogRoute;
}  // namespace hz::kit
namespace hz::platform { class PreferenceStore; }

namespace hz::docimport {

class BannerBar;

// A choice chip of the structure logic, with an optional small badge.
class LogicChip : public QAbstractButton {
  Q_OBJECT
 public:
  LogicChip(const QString& label, std::optional<QString> badge, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QString> badge_;
};

// The import settings: an optional requirement, the structure logic (written to
// `mindmap_logic_mode` at once) and the model; a model tile starts the import. No buttons of
// its own: a tap outside closes it. A folder's import shows no file name line.
class ImportSettingsDialog : public mindmap::DocDialogCard {
  Q_OBJECT
 public:
  static QString logicModeKey() { return QStringLiteral("mindmap_logic_mode"); }

  ImportSettingsDialog(const QString& fileName, QString logicMode, platform::PreferenceStore* prefs,
                       QWidget* parent = nullptr, bool forFolder = false);
  QString requirement() const { return requirement_; }
  const QString& logicMode() const { return logicMode_; }
  kit::AppGlassTextField* requirementField() const { return field_; }
  LogicChip* textbookChip() const { return textbook_; }
  LogicChip* pptChip() const { return ppt_; }
  QAbstractButton* modelTile(const QString& modelId) const;

 Q_SIGNALS:
  void modelChosen(const QString& modelId);

 private:
  void setLogicMode(const QString& mode);

  platform::PreferenceStore* prefs_;
  QString requirement_;
  QString logicMode_;
  kit::AppGlassTextField* field_ = nullptr;
  LogicChip* textbook_ = nullptr;
  LogicChip* ppt_ = nullptr;
  QAbstractButton* qwen_ = nullptr;
  QAbstractButton* deepseek_ = nullptr;
};

// The dialog shown while a document is uploaded and its text extracted.
class UploadProgressDialog : public mindmap::DocDialogCard {
  Q_OBJECT
 public:
  explicit UploadProgressDialog(ai::ImportProgress& progress, QWidget* parent = nullptr);
  QLabel* label() const { return label_; }
  QLabel* percent() const { return percent_; }

 private:
  void refresh();
  QPointer<ai::ImportProgress> progress_;
  QLabel* label_ = nullptr;
  QLabel* percent_ = nullptr;
  BannerBar* bar_ = nullptr;
};

// The road into an AI import: pick a document, set the import options, upload it with a
// progress dialog, confirm its subject, and hand it to the window's background tasks.
class AiImportEntry : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    // The picked file, or nothing.
    std::function<std::optional<QString>(QWidget* parent)> pickFile;
    platform::PreferenceStore* prefs = nullptr;
    // False stops the import (a guest who did not go on); none: go on.
    std::function<base::Task<bool>(QPointer<QWidget> context)> guestPrompt;
    std::function<base::Task<QString>(QString filePath, QString fileName, ai::ImportProgress* progress)> upload;
    // The confirmed subject (`preset` chosen first when given), or nothing when the user cancelled.
    std::function<base::Task<std::optional<QString>>(QWidget* context, QString text, std::optional<QString> preset)>
        confirmSpecialty;
    // `folder`: where the new note goes; none: the default subject folder.
    std::function<void(QString modelId, QString specialty, QString customPrompt, QString fileName, QString filePath,
                       QString logicMode, QString text, std::optional<QString> folder)>
        startTask;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // A Markdown file, which becomes a map without the AI; none: not available.
    std::function<void(QString filePath)> importMarkdown;
    int settleMs = 300;  // the pause after a finished upload
  };

  static QStringList aiExtensions();

  explicit AiImportEntry(Deps deps, QObject* parent = nullptr);
  ~AiImportEntry() override;

  // The command: the file chooser, then the settings dialog for a supported document.
  base::Task<> pickAndImport(QPointer<QWidget> context);
  // Opens the settings dialog unless one is open already.
  base::Task<> openImportSettingsDialog(QPointer<QWidget> context, QString filePath, QString fileName);
  // A folder page's import: the note goes into `folder`, whose name is the preset subject. The
  // dialog may open twice; a second start for the same folder is ignored while one is prepared,
  // and the task starts as long as `page` is there, whether or not the dialog still is.
  base::Task<> openFolderImportSettings(QPointer<QWidget> page, QString filePath, QString fileName, QString folder);
  base::Task<> startAdvancedImport(QString requirement, QPointer<kit::GlassDialogRoute> dialog, QString fileName,
                                   QString filePath, QString logicMode, QString modelId,
                                   std::optional<QString> folder = std::nullopt, QPointer<QWidget> page = {});
  bool isDialogOpen() const { return dialogOpen_; }
  bool isImportingInto(const QString& folder) const { return importing_.contains(folder); }

 private:
  void alert(QWidget* context, const QString& title, const QString& text);
  kit::GlassDialogRoute* showSettings(QWidget* context, const QString& filePath, const QString& fileName,
                                      std::optional<QString> folder);

  Deps deps_;
  bool dialogOpen_ = false;
  QSet<QString> importing_;  // folders whose import is being prepared
  base::AsyncScope scope_;
};

}  // namespace hz::docimport
