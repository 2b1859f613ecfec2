#pragma once

#include "mindmap/settings/qelt_mnemonic.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;
class QLabel;

namespace hz::engine::ui { class WindowUi; }
namespace hz::kit {
class AppGlassTextField;
class SettingsGroup;
}  // namespace hz::kit

namespace hz::personal {

struct MnemonicCategoryInfo {
  mindmap::MnemonicCategoryType type;
  QString word;  // as stored
  QString label;
  QString symbol;
  QRgb colour;
};
const std::vector<MnemonicCategoryInfo>& mnemonicCategories();
const MnemonicCategoryInfo& mnemonicCategory(mindmap::MnemonicCategoryType type);

// Which records show for a search text and a category filter, in stored order.
std::vector<mindmap::QeltMnemonic> filterMnemonics(const std::vector<mindmap::QeltMnemonic>& all, const QString& query,
                                                  std::optional<mindmap::MnemonicCategoryType> filter);

// "我的口诀与记忆法库": the account's own memory aids, searched, filtered by kind, added, edited
// and deleted. The five samples are given once, to a library never written; a library the
// user emptied stays empty.
class MnemonicLibraryPage : public QWidget {
  Q_OBJECT
 public:
  MnemonicLibraryPage(engine::ui::WindowUi& ui, mindmap::QeltMnemonicService& library, QWidget* parent = nullptr);

  const std::vector<mindmap::QeltMnemonic>& all() const { return all_; }
  std::vector<mindmap::QeltMnemonic> shown() const;
  void setSearch(const QString& text);
  void setFilter(std::optional<mindmap::MnemonicCategoryType> filter);
  QString emptyText() const;
  // Saves a record from the dialog's values; false (and nothing stored) without a keyword or
  // content. An empty id makes a new record.
  bool save(const QString& id, const QString& keyword, const QString& content, const QString& specialty,
            mindmap::MnemonicCategoryType type);
  void remove(const QString& id);
  // The add/edit dialog (for a record, or a new one) and the delete confirmation.
  void openEditor(const std::optional<mindmap::QeltMnemonic>& record);
  void confirmRemove(const QString& id);

 private:
  void load();
  void redraw();

  engine::ui::WindowUi& ui_;
  mindmap::QeltMnemonicService& library_;
  std::vector<mindmap::QeltMnemonic> all_;
  QString query_;
  std::optional<mindmap::MnemonicCategoryType> filter_;
  kit::AppGlassTextField* search_ = nullptr;
  QWidget* chips_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QLabel* empty_ = nullptr;
};

}  // namespace hz::personal
