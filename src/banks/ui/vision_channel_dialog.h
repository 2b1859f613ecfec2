#pragma once

// Edits the picture recognition's channel: the official one, or an OpenAI-compatible endpoint
// of the user's own (provider preset, key, base address, model) with a connection test. The
// key is shown as bullets until revealed and saved into the secret service only.
#include "banks/core/vision_channel.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace hz::kit {
class AppGlassDialogAction;
class AppGlassTextField;
class GlassDialogRoute;
}  // namespace hz::kit

namespace hz::banks {

class VisionChannelDialog : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    VisionChannelSettings* settings = nullptr;
    std::function<void(const QString&, kit::ToastKind)> toast;
    std::function<void()> close;
    // Receives the settings after they were saved.
    std::function<void(const VisionChannelConfig&)> saved;
  };
  VisionChannelDialog(VisionChannelConfig initial, Deps deps, QWidget* parent = nullptr);

  bool useOfficial() const { return useOfficial_; }
  VisionProvider selectedProvider() const { return provider_; }
  QPushButton* modeButton(bool official) const { return official ? officialMode_ : ownMode_; }
  QPushButton* presetChip(VisionProvider provider) const;
  kit::AppGlassTextField* keyField() const { return key_; }
  kit::AppGlassTextField* baseField() const { return base_; }
  kit::AppGlassTextField* modelField() const { return model_; }
  QToolButton* revealButton() const { return reveal_; }
  QPushButton* pasteButton() const { return paste_; }
  QLabel* explanation() const { return explanation_; }
  QLabel* promise() const { return promise_; }
  QLabel* testMessage() const { return testMessage_; }
  bool testSucceeded() const { return testOk_; }
  bool isTesting() const { return testing_; }
  kit::AppGlassDialogAction* testAction() const { return test_; }
  kit::AppGlassDialogAction* cancelAction() const { return cancel_; }
  kit::AppGlassDialogAction* saveAction() const { return save_; }

  void selectPreset(VisionProvider provider);
  void pasteFromClipboard();
  base::Task<> testConnection();
  base::Task<> saveConfig();

 private:
  VisionChannelConfig fromFields() const;
  void setMode(bool official);
  void rebuild();

  Deps deps_;
  bool useOfficial_;
  VisionProvider provider_;
  bool testing_ = false;
  std::optional<QString> message_;
  bool testOk_ = false;
  QPushButton* officialMode_ = nullptr;
  QPushButton* ownMode_ = nullptr;
  QLabel* explanation_ = nullptr;
  QWidget* ownPart_ = nullptr;
  QList<QPushButton*> chips_;
  kit::AppGlassTextField* key_ = nullptr;
  kit::AppGlassTextField* base_ = nullptr;
  kit::AppGlassTextField* model_ = nullptr;
  QToolButton* reveal_ = nullptr;
  QPushButton* paste_ = nullptr;
  QLabel* promise_ = nullptr;
  QLabel* testMessage_ = nullptr;
  kit::AppGlassDialogAction* test_ = nullptr;
  kit::AppGlassDialogAction* cancel_ = nullptr;
  kit::AppGlassDialogAction* save_ = nullptr;
  base::AsyncScope scope_;
};

// Shows the dialog for `initial`; `saved` receives what was saved. The route, or nullptr.
kit::GlassDialogRoute* showVisionChannelDialog(QWidget* context, VisionChannelSettings* settings,
                                               VisionChannelConfig initial,
                                               std::function<void(const VisionChannelConfig&)> saved);

}  // namespace hz::banks
