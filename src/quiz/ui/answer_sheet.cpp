/*
 * Builds the grid of numbered question cells with its legend, tally and at most one action button,
 * all from a single AnswerSheetModel taken at construction. The sheet does not track later changes
 * to the quiz, so it has to be created anew to show them. Every click goes through closeThen,
 * which asks the route to close and then runs the model's callback, once per sheet.
 * showAnswerSheet puts the widget into a modal route and supplies the close function.
 */
#include "quiz/ui/answer_sheet.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::quiz {

namespace {

// Colours as ARGB values for the light and the dark theme. They are picked when the cell's look is
// evaluated, so both sets travel with the cell.
struct SheetCellLook {
  QRgb fill, fillDark, number, numberDark;
};

// The open state leaves the switch and shares the final return, which also catches a value outside
// the enum. With no default branch, compilers can warn when a new state is added and not handled
// here.
SheetCellLook sheetCellLook(SheetCell c) {
  switch (c) {
    case SheetCell::correct: return {0xFFC8E6C9, 0xFF064E3B, 0xFF1B5E20, 0xFF6EE7B7};
    case SheetCell::wrong: return {0xFFFFCDD2, 0xFF7F1D1D, 0xFFB71C1C, 0xFFFCA5A5};
    case SheetCell::answered: return {0xFFBBDEFB, 0xFF1E3A8A, 0xFF0D47A1, 0xFF93C5FD};
    case SheetCell::open: break;
  }
  // The number colours of an open cell are translucent, with alpha 0x8A and 0x99, unlike those of
  // the other states.
  return {0xFFF5F5F5, 0xFF0F172A, 0x8A000000, 0x99FFFFFF};
}

// Text form of the state for the cell's "cellState" property; it follows the same fall-through to
// open as sheetCellLook.
const char* sheetCellStateName(SheetCell c) {
  switch (c) {
    case SheetCell::correct: return "correct";
    case SheetCell::wrong: return "wrong";
    case SheetCell::answered: return "answered";
    case SheetCell::open: break;
  }
  return "open";
}

// A numbered cell 1.1 times as wide as high, whatever width its column gives it.
class SheetCellButton : public QPushButton {
 public:
  SheetCellButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout that the height depends on the width; together with the two overrides below
    // this lets the grid give each row a fitting height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // A column 70 wide gives 63, as the fraction is cut off. The minimum height, set to 40 for the
  // cells, is the floor.
  int heightForWidth(int width) const override { return std::max(minimumHeight(), static_cast<int>(width / 1.1)); }
};

// Both colours are written into the rich text itself, so a theme change has to rebuild the whole
// string. The label is escaped because it is inserted into HTML.
QWidget* sheetLegendDot(const QString& label, const QString& colour, QWidget* parent) {
  auto* w = new QLabel(parent);
  w->setTextFormat(Qt::RichText);
  // The dot keeps its colour; the label is the caption grey, readable on the sheet.
  kit::onThemeChange(w, [w, label, colour] {
    const QColor caption = kit::readableTextOn(w, kit::styleFor(w).colors.textCaption);
    w->setText(QStringLiteral("<span style='color:%1'>●</span> <span style='color:%2'>%3</span>").arg(colour, caption.name(), label.toHtmlEscaped()));
  });
  return w;
}

}  // namespace

AnswerSheet::AnswerSheet(AnswerSheetModel model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)) {
  setObjectName(QStringLiteral("quizAnswerSheet"));
  // The length of `cells` decides the number of questions everywhere in the sheet. Read model_
  // from here on, since the parameter has been moved from.
  const int count = static_cast<int>(model_.cells.size());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 10, 20, 16);
  column->setSpacing(12);
  auto* handle = new QFrame(this);
  handle->setFixedSize(40, 4);
  kit::BoxLook handleLook;
  handleLook.fill = kit::fixedColor(QColor(0xBD, 0xBD, 0xBD));
  handleLook.radius = 2;
  kit::useBoxLook(handle, handleLook);
  column->addWidget(handle, 0, Qt::AlignHCenter);

  auto* header = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("答题卡 (%1题)").arg(count), this);
  title->setObjectName(QStringLiteral("quizSheetTitle"));
  QFont tf = title->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title->setFont(tf);
  header->addWidget(title);
  header->addStretch(1);
  // While the exam runs, the legend speaks only of answered, unanswered and flagged, and does not
  // mention right or wrong. Otherwise it explains the marked results.
  if (model_.examActive) {
    header->addWidget(sheetLegendDot(QStringLiteral("已答"), QStringLiteral("#2196F3"), this));
    header->addWidget(sheetLegendDot(QStringLiteral("未答"), QStringLiteral("#9E9E9E"), this));
    header->addWidget(sheetLegendDot(QStringLiteral("标疑"), QStringLiteral("#FFB300"), this));
  } else {
    header->addWidget(sheetLegendDot(QStringLiteral("正确"), QStringLiteral("#4CAF50"), this));
    header->addWidget(sheetLegendDot(QStringLiteral("错误"), QStringLiteral("#F44336"), this));
    header->addWidget(sheetLegendDot(QStringLiteral("未答"), QStringLiteral("#9E9E9E"), this));
  }
  column->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridHolder = new QWidget(scroll);
  auto* grid = new QGridLayout(gridHolder);
  grid->setSpacing(12);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    const SheetCellLook look = sheetCellLook(model_.cells[static_cast<std::size_t>(i)]);
    const bool current = i == model_.currentIndex;
    // A `flagged` list shorter than `cells` is accepted: the questions beyond its end count as not
    // flagged instead of being read out of range.
    const bool flagged = i < static_cast<int>(model_.flagged.size()) && model_.flagged[static_cast<std::size_t>(i)];
    auto* cell = new SheetCellButton(QString::number(i + 1), gridHolder);
    cell->setObjectName(QStringLiteral("quizSheetCell_%1").arg(i + 1));
    cell->setProperty("flagged", flagged);
    cell->setProperty("cellState", QString::fromLatin1(sheetCellStateName(model_.cells[static_cast<std::size_t>(i)])));
    cell->setMinimumSize(44, 40);
    cell->setCursor(Qt::PointingHandCursor);
    kit::BoxLook cellLook;
    // fromRgba keeps the alpha byte. The QColor constructor taking a QRgb ignores it and would
    // make the translucent numbers of open cells opaque.
    cellLook.fill = [look](const kit::KitStyle& st) { return QColor::fromRgba(st.colors.dark ? look.fillDark : look.fill); };
    cellLook.text = [look](const kit::KitStyle& st) { return QColor::fromRgba(st.colors.dark ? look.numberDark : look.number); };
    // The lambda is wrapped in ColorPick so that both branches of the conditional have a common
    // type.
    cellLook.border = current ? kit::ColorPick([](const kit::KitStyle& st) { return st.colors.dark ? QColor(0x60, 0xA5, 0xFA) : QColor(0x21, 0x96, 0xF3); })
                              : kit::fixedColor(QColor(0xBD, 0xBD, 0xBD));
    cellLook.borderWidth = current ? 2.0 : 0.8;
    cellLook.radius = 8;
    kit::useBoxLook(cell, cellLook);
    if (current) kit::setFontWeight(cell, QFont::Bold);
    if (flagged) {
      auto* flag = new QLabel(QStringLiteral("⚑"), cell);
      kit::setTextColor(flag, QColor(0xFF, 0xB3, 0x00));
      QFont small = flag->font();
      small.setPixelSize(10);
      flag->setFont(small);
      // The flag lies on top of the button, so clicks on it must pass through to the cell.
      flag->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A fixed place near the upper right of the narrowest cell, which is 44 wide. In a wider
      // cell the flag keeps this distance from the left.
      flag->move(30, 0);
    }
    // The index is captured by value, since the loop variable is gone when the click comes. It is
    // zero-based, while the cell shows i + 1.
    connect(cell, &QPushButton::clicked, this, [this, i] {
      closeThen([this, i] {
        if (model_.onJump) model_.onJump(i);
      });
    });
    // Five cells to a row: index 7, shown as 8, lands in row 1, column 2. Twelve cells fill rows 0
    // to 2, and the stretch set after the loop goes to row (12 + 4) / 5 = 3, the first empty one.
    grid->addWidget(cell, i / 5, i % 5);
  }
  // The rows keep their cells' shape; what is left of the sheet stays below them.
  grid->setRowStretch((count + 4) / 5, 1);
  scroll->setWidget(gridHolder);
  column->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout();
  auto* tally = new QLabel(QStringLiteral("已答 %1/%2 | 未答 %3 | 标疑 %4")
                               .arg(model_.answered)
                               .arg(count)
                               .arg(count - model_.answered)
                               .arg(model_.flags),
                           this);
  tally->setObjectName(QStringLiteral("quizSheetFooter"));
  footer->addWidget(tally, 1);
  // The outer lambda may capture by reference because it is called only inside this constructor.
  // The click handler outlives it and therefore owns its `action`.
  auto addButton = [&](const QString& text, const QString& name, std::function<void()> action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    kit::useFilledButton(b, [](const kit::KitStyle& st) { return st.colors.primary; }, 10, QMargins(16, 8, 16, 8),
                         kit::fixedColor(Qt::white));
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] { closeThen(action); });
    footer->addWidget(b);
  };
  // A running exam takes precedence, so a model with both flags set shows only the submit button.
  // With neither set there is no button, just the tally.
  if (model_.examActive) addButton(QStringLiteral("立即交卷"), QStringLiteral("quizSheetSubmit"), model_.onSubmit);
  else if (model_.examSubmitted) addButton(QStringLiteral("查看成绩"), QStringLiteral("quizSheetReport"), model_.onShowReport);
  column->addLayout(footer);
}

void AnswerSheet::closeThen(const std::function<void()>& action) {
  // Cells and footer button share this guard. A second click while the sheet is still closing
  // would otherwise jump again or submit twice.
  if (done_) return;
  done_ = true;
  // The copy keeps the callable itself alive should close_ end the object that holds it, such as a
  // button's connection. Closing comes first, so the action starts with the sheet already on its
  // way out.
  const std::function<void()> run = action;
  if (close_) close_();
  if (run) run();
}

kit::GlassSheetRoute* showAnswerSheet(QWidget* context, AnswerSheetModel model) {
  // Takes 72 % of the window's height: 900 gives 648. Multiplying first matters, as 72 / 100 is 0
  // in integers. Without a context or window the height is 480.
  const int height = context && context->window() ? context->window()->height() * 72 / 100 : 480;
  return kit::openAppGlassModalPopup(context, [model = std::move(model), height](kit::GlassSheetRoute& route) -> QWidget* {
    auto* r = &route;
    // The model captured by the lambda is const here, so the sheet gets its own copy. The route is
    // the sheet's parent, and the close function refers to it through `r`.
    auto* sheet = new AnswerSheet(model, [r] { r->close(); }, r);
    sheet->setFixedHeight(height);
    sheet->setAutoFillBackground(true);
    return sheet;
  });
}

}  // namespace hz::quiz
