#include "kit/ui/page_header.h"

#include "kit/ui/box_look.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::kit {

namespace {

void useHeaderButton(QToolButton* b) {
  useFlatTextButton(b, [](const KitStyle& st) { return st.colors.text; });
  b->setFont(kitFont(16));
}

}  // namespace

QToolButton* pageBackButton(QWidget* page, const QString& objectName) {
  auto* back = new QToolButton(page);
  if (!objectName.isEmpty()) back->setObjectName(objectName);
  back->setText(QStringLiteral("‹"));
  back->setToolTip(QStringLiteral("返回"));
  back->setAccessibleName(QStringLiteral("返回"));
  back->setAutoRaise(true);
  return back;
}

QVBoxLayout* pageColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

HubHeader addHubHeader(QVBoxLayout* column, QWidget* page, const QString& title, const QString& name,
                       std::function<void()> onBack) {
  HubHeader h;
  h.row = new QHBoxLayout();
  h.row->setContentsMargins(8, 8, 8, 8);
  h.back = pageBackButton(page, name + QStringLiteral("Back"));
  useHeaderButton(h.back);
  QObject::connect(h.back, &QToolButton::clicked, page, [onBack = std::move(onBack)] {
    if (onBack) onBack();
  });
  h.title = sizedLabel(title, 18, true, page);
  h.title->setObjectName(name + QStringLiteral("Title"));
  followTextColor(h.title, [](const KitStyle& st) { return st.colors.text; });
  h.row->addWidget(h.back);
  h.row->addWidget(h.title, 1);
  column->addLayout(h.row);
  return h;
}

QToolButton* hubAction(QWidget* page, const QString& glyph, const QString& toolTip, const QString& objectName) {
  auto* b = new QToolButton(page);
  b->setObjectName(objectName);
  b->setText(glyph);
  b->setToolTip(toolTip);
  useHeaderButton(b);
  return b;
}

}  // namespace hz::kit
