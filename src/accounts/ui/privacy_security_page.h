#pragma once

#include "base/task.h"

#include <QWidget>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::kit { class SwitchRow; }

namespace hz::accounts {


// The AI data consent dialog: true (and the consent stored) when the user agreed.
base::Task<bool> showAiAuthorizationDialog(engine::Engine& engine, QWidget* context, QString actionDescription = {});
// For a feature the user asked for: true at once with a stored consent; false when the
// screen is gone; else the dialog with the feature's text.
base::Task<bool> checkOrRequestPermission(engine::Engine& engine, QWidget* context, QString feature);

// "隐私与安全": the AI data consent as a switch, the disclosure of the outside model
// provider, and the privacy policy and terms of service.
class PrivacySecurityPage : public QWidget {
  Q_OBJECT
 public:
  // Opens a web page; false when no browser could be started (default: the desktop's).
  using UrlOpener = std::function<bool(const QUrl&)>;

  PrivacySecurityPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
  bool consentShown() const;
  // The switch turned on (asks first) or off.
  base::Task<> setConsent(bool on);
  base::Task<> showDisclosure();
  void openPolicy(const QString& path);

  static QString siteBaseUrl();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  UrlOpener opener_;
  kit::SwitchRow* consent_ = nullptr;
};

}  // namespace hz::accounts
