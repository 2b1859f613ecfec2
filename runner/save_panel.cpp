/*
 * Turns a method call into a save dialog and a single reply. The call's CBOR arguments become a
 * request with defaults filled in, and the request decides the starting format and name. From then
 * on the panel keeps the dialog's filter, the name's extension and the current format in step, and
 * builds its reply from them when the dialog finishes. The panel becomes a child of its dialog,
 * which deletes itself on closing, so the caller keeps no pointer to either.
 */
#include "save_panel.h"

#include <QCborArray>
#include <QCborMap>
#include <QComboBox>
#include <QFileInfo>

namespace hz::runner {

namespace {

// A missing key and a value that is not text give the same empty result.
std::optional<QString> textMember(const QCborMap& map, const char* key) {
  const QCborValue v = map.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// A map from text to text, or nothing.
std::optional<SavePanelFormat> readFormat(const QCborValue& value) {
  if (!value.isMap()) return std::nullopt;
  const QCborMap map = value.toMap();
  // Members nobody reads count too: {"key": "png", "scale": 2} is rejected for its number.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (!it.key().isString() || !it.value().isString()) return std::nullopt;
  }
  return SavePanelFormat{textMember(map, "key"), textMember(map, "label"), textMember(map, "extension")};
}

}  // namespace

SavePanelRequest readSavePanelArguments(const QCborValue& arguments) {
  SavePanelRequest r;
  if (!arguments.isMap()) return r;
  const QCborMap map = arguments.toMap();
  if (auto v = textMember(map, "dialogTitle")) r.dialogTitle = *v;
  if (auto v = textMember(map, "defaultFileName")) r.defaultFileName = *v;
  if (auto v = textMember(map, "initialFormatKey")) r.initialFormatKey = *v;
  r.formatLabel = textMember(map, "formatLabel");
  const QCborValue formats = map.value(QStringLiteral("formats"));
  if (formats.isArray()) {
    for (const QCborValue& entry : formats.toArray()) {
      auto f = readFormat(entry);
      if (!f) {
        // One bad entry makes the whole list count as missing.
        r.formats.clear();
        break;
      }
      r.formats.push_back(*f);
    }
  }
  return r;
}

SavePanelChoice initialSavePanelChoice(const SavePanelRequest& request) {
  if (request.formats.empty()) return {request.initialFormatKey, QStringLiteral("qmind")};
  for (const SavePanelFormat& f : request.formats) {
    // Compares the key as sent: an entry without one is not matched here, though keyOrDefault
    // gives it "qmind".
    if (f.key && *f.key == request.initialFormatKey) return {request.initialFormatKey, f.extensionOrDefault()};
  }
  const SavePanelFormat& first = request.formats.front();
  return {first.keyOrDefault(), first.extensionOrDefault()};
}

// With "png", "map.png" stays as it is, "map" becomes "map.png" and "map.PNG" becomes
// "map.PNG.png".
QString initialSavePanelName(const QString& defaultFileName, const QString& extension) {
  const QString ending = QLatin1Char('.') + extension;
  QString name = defaultFileName;
  if (name.endsWith(ending, Qt::CaseSensitive)) name.chop(ending.size());
  return name + ending;
}

// With "svg", "a.b.png" becomes "a.b.svg" and "plan", having no dot, becomes "plan.svg".
QString swapSavePanelExtension(const QString& name, const QString& extension) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return (dot >= 0 ? name.left(dot) : name) + QLatin1Char('.') + extension;
}

QString savePanelFormatLabel(const SavePanelRequest& request) {
  if (request.formatLabel) return *request.formatLabel;
  return request.formats.size() == 1 ? QStringLiteral("文件格式:") : QStringLiteral("导出格式:");
}

// Qt takes the pattern from the parentheses. For the extension "png", the title "PNG" gives "PNG
// (*.png)", a title already ending in "(*.png)" is kept, and an empty one gives the bare pattern.
QString savePanelNameFilter(const SavePanelFormat& format) {
  const QString pattern = QStringLiteral("(*.") + format.extensionOrDefault() + QLatin1Char(')');
  const QString title = format.itemTitle();
  if (title.endsWith(pattern)) return title;
  return title.isEmpty() ? pattern : title + QLatin1Char(' ') + pattern;
}

SavePanel::SavePanel(const SavePanelRequest& request, QWidget* parent, Answer answer)
    : formats_(request.formats), answer_(std::move(answer)) {
  const SavePanelChoice choice = initialSavePanelChoice(request);
  currentKey_ = choice.key;
  currentExt_ = choice.extension;

  dialog_ = new QFileDialog(parent, request.dialogTitle);
  // Deletes the dialog, and the panel with it, once closed; dialog_ is a QPointer and turns null
  // then.
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // The application's own dialog: the format list drives the name field, which a desktop
  // portal's dialog would not let the host follow.
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->setAcceptMode(QFileDialog::AcceptSave);
  dialog_->setFileMode(QFileDialog::AnyFile);
  dialog_->setLabelText(QFileDialog::Accept, QStringLiteral("存储"));
  dialog_->setSizeGripEnabled(true);

  if (formats_.empty()) {
    dialog_->setNameFilter(QStringLiteral("(*.") + currentExt_ + QLatin1Char(')'));
  } else {
    QStringList filters;
    for (const SavePanelFormat& f : formats_) filters << savePanelNameFilter(f);
    dialog_->setNameFilters(filters);
    dialog_->setLabelText(QFileDialog::FileType, savePanelFormatLabel(request));
    int selected = 0;
    for (size_t i = 0; i < formats_.size(); ++i) {
      // Compares with the default filled in, as currentKey_ was, so a first entry without a key is
      // still found.
      if (formats_[i].keyOrDefault() == currentKey_) {
        selected = static_cast<int>(i);
        break;
      }
    }
    dialog_->selectNameFilter(filters.value(selected));
    // One format leaves nothing to choose: the pop-up stays in view, disabled.
    if (formats_.size() == 1) {
      // fileTypeCombo is the object name inside Qt's own dialog; if the lookup finds nothing, the
      // list merely stays enabled.
      if (auto* types = dialog_->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) types->setEnabled(false);
    }
    // The signal carries the filter's text; its position in the dialog's list is the index into
    // formats_, as both have the same order.
    connect(dialog_, &QFileDialog::filterSelected, this, [this](const QString& filter) {
      if (dialog_) chooseFormat(static_cast<int>(dialog_->nameFilters().indexOf(filter)));
    });
  }
  dialog_->selectFile(initialSavePanelName(request.defaultFileName, currentExt_));

  connect(dialog_, &QDialog::finished, this, [this](int result) { finish(result == QDialog::Accepted); });
  // The panel lives as long as its dialog; a dialog destroyed with its window answers nil.
  setParent(dialog_);
}

// Does nothing if the panel has answered. Otherwise false gives nil without asking the dialog for
// files, since it may already be half destroyed.
SavePanel::~SavePanel() { finish(false); }

void SavePanel::chooseFormat(int index) {
  if (!dialog_ || index < 0 || index >= static_cast<int>(formats_.size())) return;
  const SavePanelFormat& f = formats_[static_cast<size_t>(index)];
  currentKey_ = f.keyOrDefault();
  currentExt_ = f.extensionOrDefault();
  const QString filter = dialog_->nameFilters().value(index);
  // When the user picked the filter it is already selected; a call from code still has to move the
  // list.
  if (dialog_->selectedNameFilter() != filter) dialog_->selectNameFilter(filter);
  // selectedFiles gives full paths; the bare name leaves the dialog in the folder the user went
  // to.
  const QString current = QFileInfo(dialog_->selectedFiles().value(0)).fileName();
  dialog_->selectFile(swapSavePanelExtension(current, currentExt_));
}

void SavePanel::open() {
  if (dialog_) dialog_->open();
}

void SavePanel::finish(bool accepted) {
  if (!answer_) return;
  // Emptied before the call, so that a finish set off by the answer itself returns at the check
  // above.
  const Answer answer = std::exchange(answer_, nullptr);
  const QString path = accepted && dialog_ ? dialog_->selectedFiles().value(0) : QString();
  // Covers a cancelled dialog as well as a confirmed one that names no file.
  if (path.isEmpty()) {
    answer(channel::MethodResult::success());
    return;
  }
  QCborMap out;
  out.insert(QStringLiteral("path"), path);
  out.insert(QStringLiteral("format"), currentKey_);
  out.insert(QStringLiteral("fileName"), QFileInfo(path).fileName());
  answer(channel::MethodResult::success(out));
}

void handleSavePanelCall(const channel::MethodCall& call, QWidget* window, channel::MethodReply reply) {
  if (call.method != QLatin1String("showSavePanelWithFormats")) {
    reply(channel::MethodResult::notImplemented());
    return;
  }
  if (!window) {
    reply(channel::MethodResult::success());
    return;
  }
  auto* panel = new SavePanel(readSavePanelArguments(call.arguments), window,
                              [reply](const channel::MethodResult& r) { reply(r); });
  panel->open();
}

}  // namespace hz::runner
