#pragma once

// The learning toolbox (学习工具集): a grid of study-module cards the user can hide and
// show, and a last card that leads to the extension centre.
#include "library/workspace/learning_modules.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;

namespace hz::platform { class PreferenceStore; }

namespace hz::library {

class LearningToolboxPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    // Whether an official plug-in is installed, enabled and present.
    std::function<bool(const QString& pluginId)> pluginInstalled;
    // Opens a module (its id), or the extension centre for "extension_center".
    std::function<void(const QString& id)> open;
    // Whether a module's page is built in this application; unset: every module's is.
    std::function<bool(const QString& id)> available;
    // A module's line counted from what is installed; empty: its own line.
    std::function<QString(const QString& id)> countLine;
  };
  static QString extensionCenterId() { return QStringLiteral("extension_center"); }
  static QString notYetSubtitle() { return QStringLiteral("尚未开放，敬请期待"); }
  // What a module's card says under its title: what its area counts of it, else the module's
  // own line, or, while its page is not built, that it is not open yet (so no contents are
  // promised that do not exist).
  QString subtitleOf(const QString& id) const;

  explicit LearningToolboxPage(Deps deps, QWidget* parent = nullptr);

  // The module ids whose cards show, in order (the extension centre's card always follows).
  QStringList shownModules() const;
  QList<QAbstractButton*> cards() const { return cards_; }
  int columns() const { return columns_; }
  // Opens the customise dialog; its switches are returned for tests.
  QWidget* showCustomiseDialog();
  QHash<QString, QCheckBox*> customiseSwitches() const { return switches_; }
  void setModuleVisible(const QString& id, bool visible);
  void setAllVisible(bool visible);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool included(const LearningModule& m) const;
  QStringList shownLines() const;
  void rebuild();

  Deps deps_;
  QHash<QString, bool> visibility_;
  QGridLayout* grid_ = nullptr;
  QWidget* gridHolder_ = nullptr;
  QList<QAbstractButton*> cards_;
  QStringList drawn_;  // the module ids the cards were made for
  QStringList drawnLines_;  // and their lines
  QList<QWidget*> cells_;
  QHash<QString, QCheckBox*> switches_;
  int columns_ = 0;
};

}  // namespace hz::library
