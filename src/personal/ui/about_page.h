#pragma once

#include "engine/engine_fwd.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace hz::kit { class SettingsRow; }

namespace hz::personal {

class SettingsScaffold;

// "关于": the icon, name, installed version and platform, the manual update check, the user
// agreement and privacy policy in the browser, the medical disclaimer and the copyright.
class AboutPage : public QWidget {
  Q_OBJECT
 public:
  // Opens an address outside the program; false when the system could not.
  using UrlOpener = std::function<bool(const QUrl&)>;
  AboutPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  void setUrlOpener(UrlOpener open) { open_ = std::move(open); }
  static QString installedVersion();
  QString versionLine() const;
  kit::SettingsRow* updateRow() const { return update_; }
  kit::SettingsRow* agreementRow() const { return agreement_; }
  kit::SettingsRow* privacyRow() const { return privacy_; }
  kit::SettingsRow* disclaimerRow() const { return disclaimer_; }
  QUrl agreementUrl() const;
  QUrl privacyUrl() const;
  void showDisclaimer();
  static QStringList disclaimerParagraphs();

 private:
  void openLink(const QUrl& url);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  UrlOpener open_;
  QUrl webBase_;
  QWidget* version_ = nullptr;
  kit::SettingsRow* update_ = nullptr;
  kit::SettingsRow* agreement_ = nullptr;
  kit::SettingsRow* privacy_ = nullptr;
  kit::SettingsRow* disclaimer_ = nullptr;
};

}  // namespace hz::personal
