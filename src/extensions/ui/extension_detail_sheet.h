#pragma once

// The detail sheet of one extension: what it is and does, its tags, and what can be done with
// it here (fetch, switch on or off, remove, run or edit an automation, edit an own skill's
// prompt, read its page on the maker's site, offer an own item to the maker's editors). It
// follows the registry live.
#include "extensions/core/extension_item.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace hz::extensions {

class ExtensionManager;

class ExtensionDetailSheet : public QWidget {
  Q_OBJECT
 public:
  // Each action that leaves the sheet for another page or dialog closes the sheet first;
  // one that is none offers no button.
  struct Actions {
    std::function<void(const ExtensionItem&)> fetch;
    std::function<void(const QString& id)> remove;  // asks first; closes the sheet when done
    std::function<void(const ExtensionItem&)> runAutomation;
    std::function<void(const ExtensionItem&)> editAutomation;
    std::function<void(const ExtensionItem&)> editPrompt;
    std::function<void(const QString& id)> openDocs;
    std::function<void(const ExtensionItem&)> submitReview;
    std::function<void()> close;
  };
  ExtensionDetailSheet(ExtensionManager& manager, ExtensionItem item, Actions actions, int maxHeight, QWidget* parent = nullptr);

  const ExtensionItem& item() const { return item_; }
  QSize sizeHint() const override;
  void rebuild();

 Q_SIGNALS:
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void leaveFor(const std::function<void(const ExtensionItem&)>& action);

  ExtensionManager& manager_;
  ExtensionItem item_;
  Actions actions_;
  int maxHeight_;
  QWidget* inner_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};

}  // namespace hz::extensions
