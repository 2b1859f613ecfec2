#pragma once

#include "channel/method_channel.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::runner {

inline const QString kDesktopSavePanelChannel = QStringLiteral("com.qelt.app/desktop_save_panel");
inline const QString kMacSavePanelChannel = QStringLiteral("com.qelt.app/mac_save_panel");

// One entry of the format pop-up as the application sent it; absent members stay absent.
struct SavePanelFormat {
  std::optional<QString> key;
  std::optional<QString> label;
  std::optional<QString> extension;

  QString keyOrDefault() const { return key.value_or(QStringLiteral("qmind")); }
  QString extensionOrDefault() const { return extension.value_or(QStringLiteral("qmind")); }
  // The pop-up item: the label, else the key, else nothing.
  QString itemTitle() const { return label ? *label : key.value_or(QString()); }
};

struct SavePanelRequest {
  QString dialogTitle = QStringLiteral("导出思维导图");
  QString defaultFileName = QStringLiteral("思维导图");
  QString initialFormatKey = QStringLiteral("qmind");
  std::optional<QString> formatLabel;
  std::vector<SavePanelFormat> formats;
};

// The arguments of `showSavePanelWithFormats`; a missing or mistyped value takes its default.
SavePanelRequest readSavePanelArguments(const QCborValue& arguments);

struct SavePanelChoice {
  QString key;
  QString extension;
};
// The format the panel starts with: the entry with the initial key, else the first entry;
// without entries the initial key with the extension "qmind".
SavePanelChoice initialSavePanelChoice(const SavePanelRequest& request);
// The name field at the start: the default name without an ending equal to "." + extension
// (case-sensitive), then "." + extension.
QString initialSavePanelName(const QString& defaultFileName, const QString& extension);
// The name after another format was picked: whatever follows the last "." is replaced.
QString swapSavePanelExtension(const QString& name, const QString& extension);
// The text beside the format list.
QString savePanelFormatLabel(const SavePanelRequest& request);
// The name filter of one entry, which also restricts the listing to its extension.
QString savePanelNameFilter(const SavePanelFormat& format);

// The save dialog of one call: a file dialog whose type list is the format pop-up. Picking a
// format restricts the listing to its extension and swaps the extension of the name. It
// answers exactly once: {"path", "format", "fileName"} when the user confirms, else nil
// (cancelled, or the dialog destroyed with its window).
class SavePanel : public QObject {
  Q_OBJECT
 public:
  using Answer = std::function<void(const channel::MethodResult&)>;
  SavePanel(const SavePanelRequest& request, QWidget* parent, Answer answer);
  ~SavePanel() override;

  QFileDialog* dialog() const { return dialog_; }
  const QString& currentFormatKey() const { return currentKey_; }
  const QString& currentExtension() const { return currentExt_; }
  // The pop-up's action: the entry at `index` becomes the format.
  void chooseFormat(int index);
  void open();

 private:
  void finish(bool accepted);

  QPointer<QFileDialog> dialog_;
  std::vector<SavePanelFormat> formats_;
  QString currentKey_;
  QString currentExt_;
  Answer answer_;
};

// Serves `showSavePanelWithFormats` for a window: nil at once when the window is gone,
// otherwise a panel above it, answered when it closes. Any other method: not implemented.
void handleSavePanelCall(const channel::MethodCall& call, QWidget* window, channel::MethodReply reply);

}  // namespace hz::runner
