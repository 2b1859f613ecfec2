#pragma once

// The pieces shared by the new-document and new-map dialogs: their card, header, option
// cards, the storage switch and the name-and-place page.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "mindmap/export/new_document_rules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace hz::kit {
class AppGlassDialogAction;
class AppGlassTextField;
class GlassDropdownButton;
}  // namespace hz::kit

namespace hz::mindmap {

// What the dialogs need from the window: the note store's folders, the account's default
// local folder and the folder chooser. Empty functions are features not available here.
struct NewDocumentServices {
  // Folder records, or nothing; throws on errors.
  std::function<base::Task<std::optional<base::Json>>()> loadFolders;
  // The default local folder, created when missing; throws when it cannot be.
  std::function<QString()> prepareLocalDirectory;
  // The folder picked, or nothing when cancelled; `start` may be empty. Throws when the
  // chooser cannot open.
  std::function<std::optional<QString>(QWidget* parent, const QString& start)> chooseDirectory;
};

enum class DocGlyph { add, back, close, noteAdd, document, tree, sparkle, folderOpen, cloud, laptop, folder, shield,
                      cloudDone, upload, chevron, info, cloudOff };
void paintDocGlyph(QPainter& p, DocGlyph glyph, const QRectF& box, const QColor& color);

// The glass card of the dialogs: radius 24, nearly opaque fill, a hairline border.
class DocDialogCard : public QWidget {
  Q_OBJECT
 public:
  explicit DocDialogCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class DocGlyphButton : public QAbstractButton {
  Q_OBJECT
 public:
  DocGlyphButton(DocGlyph glyph, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  DocGlyph glyph_;
};

// Header: an icon tile (or a back button), title over subtitle, and a close button.
struct DocHeader {
  QWidget* widget = nullptr;
  DocGlyphButton* back = nullptr;   // only when made with onBack
  DocGlyphButton* close = nullptr;
};
DocHeader makeDocHeader(QWidget* parent, DocGlyph icon, const QString& title, const QString& subtitle,
                        std::function<void()> onClose, std::function<void()> onBack = {});

// The large tappable card of a choice.
class BigOptionCard : public QAbstractButton {
  Q_OBJECT
 public:
  BigOptionCard(DocGlyph glyph, QColor accent, QString title, QString description, std::optional<QString> badge,
                QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // A description too long for one line takes a second one: the card grows by a line.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  const QString& title() const { return title_; }
  const QString& description() const { return description_; }
  const std::optional<QString>& badge() const { return badge_; }
  // The lines the description takes at the card's width.
  int descriptionLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  int linesAt(int width) const;
  DocGlyph glyph_;
  QColor accent_;
  QString title_;
  QString description_;
  std::optional<QString> badge_;
};

// Cloud or this computer.
class StorageSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit StorageSwitch(QWidget* parent = nullptr);
  bool isLocal() const { return local_; }
  void setLocal(bool local);
  QSize sizeHint() const override { return QSize(360, 40); }

 Q_SIGNALS:
  void localChanged(bool local);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool local_ = false;
  double position_ = 0;  // 0 cloud .. 1 local, animated
  QVariantAnimation* anim_ = nullptr;
};

// The folders and the local folder of one dialog, each loaded at most once; the pages show
// them as they arrive. Loading ends with the dialog.
class DocPlaceState : public QObject {
  Q_OBJECT
 public:
  DocPlaceState(NewDocumentServices services, const QString& initialFolder, QObject* parent = nullptr);

  QStringList folders;
  QString selectedFolder = kDefaultStudyFolder;
  bool loadingFolders = true;
  QString localDirectory;
  bool resolvingDirectory = true;

  void loadFoldersOnce();
  void resolveDirectoryOnce();
  // Opens the chooser (retrying once without a start folder) and takes the chosen folder.
  void chooseDirectory(QWidget* parent);

 Q_SIGNALS:
  void changed();

 private:
  base::Task<> fetchFolders();
  NewDocumentServices services_;
  bool foldersStarted_ = false;
  bool directoryStarted_ = false;
  base::AsyncScope scope_;
};

// A name and a place for a new map or Word note, with the two buttons.
class DocPlacePage : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { mindMap, wordNote };
  DocPlacePage(Kind kind, DocPlaceState& state, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  bool isLocal() const;
  void setLocal(bool local);
  kit::AppGlassTextField* titleField() const { return title_; }
  StorageSwitch* storageSwitch() const { return switch_; }
  kit::GlassDropdownButton* folderDropdown() const { return folderButton_; }
  QWidget* locationBox() const { return locationBox_; }
  QLabel* locationText() const { return locationText_; }
  QLabel* loadingText() const { return loadingText_; }
  // A footer button, right-aligned after the earlier ones ("取消" or "返回", then "立即创建").
  kit::AppGlassDialogAction* addButton(const QString& label, std::function<void()> onPressed, bool isDefault = false);
  void focusTitle();

  // The map's configuration or the Word note's, from what the page shows; none when a local
  // document has no folder yet.
  std::optional<MindMapCreationConfig> mindMapConfig() const;
  std::optional<WordNoteConfig> wordNoteConfig() const;

 Q_SIGNALS:
  void submitted();

 private:
  void refresh();

  Kind kind_;
  DocPlaceState& state_;
  StorageSwitch* switch_ = nullptr;
  QLabel* fieldLabel_ = nullptr;
  kit::AppGlassTextField* title_ = nullptr;
  QLabel* suffix_ = nullptr;
  QWidget* localPart_ = nullptr;
  QWidget* cloudPart_ = nullptr;
  QWidget* locationBox_ = nullptr;
  QLabel* locationText_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* folderRow_ = nullptr;
  QLabel* folderFace_ = nullptr;
  kit::GlassDropdownButton* folderButton_ = nullptr;
  QWidget* footer_ = nullptr;
};

}  // namespace hz::mindmap
