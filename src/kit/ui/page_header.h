#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace hz::kit {

// The "‹" button that starts a page's header and goes back a page ("返回").
QToolButton* pageBackButton(QWidget* page, const QString& objectName = {});

// A page's column: header, body and footer rows edge to edge (no margins, no spacing).
QVBoxLayout* pageColumn(QWidget* page);

// The header row of a hub (the landing page of a set of study items): "‹" back, the title
// taking the room left, the hub's own actions at the right, 8 px around. Its buttons are
// named `<name>Back` and its title `<name>Title`; the page adds its actions to `row`.
struct HubHeader {
  QHBoxLayout* row = nullptr;
  QToolButton* back = nullptr;
  QLabel* title = nullptr;
};
HubHeader addHubHeader(QVBoxLayout* column, QWidget* page, const QString& title, const QString& name,
                       std::function<void()> onBack);

// An action of a hub header: a flat glyph button in the text colour.
QToolButton* hubAction(QWidget* page, const QString& glyph, const QString& toolTip, const QString& objectName);

}  // namespace hz::kit
