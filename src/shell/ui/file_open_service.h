#pragma once

#include "base/task.h"
#include "base/time.h"
#include "channel/method_channel.h"
#include "engine/ui/window_ui.h"
#include "seams/ui/app_ready_seam.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace hz::engine { class Engine; }

namespace hz::shell {

inline const QString kFileOpenChannel = QStringLiteral("com.dravemo.harlomet/file_open");

// Granted to one waiting open when the running one ends.
class FileOpenTurn : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void granted();
};

// The single entry through which local documents reach the editors: files from the host,
// the launch arguments, the menu's pickers and other screens. A file that arrives before
// the home frame is ready waits as the one pending path; opens run one at a time, in the
// order they were asked for.
class FileOpenService : public QObject, public seams::AppReadySeam {
  Q_OBJECT
 public:
  using FilePicker = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;

  FileOpenService(engine::Engine& engine, engine::ui::WindowUi& ui);
  ~FileOpenService() override;

  // Start-up of a main window: the host's file channel, a file among the launch arguments
  // and the host's initial file.
  void init(QStringList launchArguments);
  std::optional<QString> pendingFilePath() const { return pending_; }
  // After the first frame of the home frame (or the login page): opens a file that
  // arrived earlier.
  void notifyAppReady(QWidget* context = nullptr) override;
  // True when an editor was opened or the request repeated the last open within 1.2 s.
  base::Task<bool> openLocalFile(QString path, QPointer<QWidget> context = {});
  // A path or link handed over at run time.
  void handleIncomingFile(const QString& text);

  base::Task<bool> pickAndOpenQmind(QPointer<QWidget> context = {});
  base::Task<bool> pickAndImportMarkdown();
  base::Task<bool> pickAndImportDocx(QPointer<QWidget> context = {});
  base::Task<bool> createAndOpenLocalFile(QPointer<QWidget> context, QString path, QString title);

  // Opens a Word, Markdown or text file in the document editor: the shell's opener of
  // those types while the editor's own area is not built.
  base::Task<bool> openDocument(QString p, QPointer<engine::ui::Navigator> nav, QPointer<QWidget> context);
  // Closes the top page of the root navigator, else the window.
  void handleCloseWindowOrPage();

  bool isAppReady() const { return ready_; }
  bool isOpening() const { return opening_; }
  void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }

 private:
  base::Task<bool> openHeld(QString p, QPointer<QWidget> context);
  void releaseOpening();
  // A file handed over at start-up is read ahead by its type while the splash page shows.
  void readAhead(const QString& path);
  base::Task<> queryInitialFile();
  void consumePending(QPointer<QWidget> context);
  base::Task<> recordRecent(QString path);
  void toast(const QPointer<QWidget>& context, const QString& text, kit::ToastKind kind);
  void rootToast(const QString& text, kit::ToastKind kind);
  engine::ui::Navigator* navigatorFor(const QPointer<QWidget>& context) const;

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  channel::MethodChannel channel_;
  bool initialised_ = false;
  std::optional<QString> pending_;
  QString readAheadPath_;  // the file the editors were last asked to read ahead
  bool ready_ = false;
  bool opening_ = false;
  std::deque<std::shared_ptr<FileOpenTurn>> waiting_;
  std::optional<QString> lastOpenedPath_;
  std::optional<base::Timestamp> lastOpenedTime_;
  FilePicker picker_;
};

}  // namespace hz::shell
