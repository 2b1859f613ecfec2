// A page that shows every widget of the kit, for looking at the kit as a whole.
//   kit_gallery [--dark] [--shot <file.png>] [--open dialog|menu|spotlight|multi|sheet|time|date|specialty]
#include "base/async_scope.h"
#include "base/await.h"
#include "engine/ui/root_application.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "ai/ui/specialty_confirm_dialog.h"
#include "kit/ui/styled_list_item.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace hz::kit;
using namespace hz::ai;

namespace {

// The label is made without a parent; the layout it is added to hands it over to the gallery once
// that layout is part of the grid.
QLabel* heading(const QString& t) {
  auto* l = new QLabel(t);
  l->setFont(kitFont(13, 700));
  return l;
}

// A small coloured pill used as sample content for triggers, rows and badges. It takes no input
// and its text and colour are fixed at construction.
class Chip : public QWidget {
 public:
  Chip(QString text, QColor c) : text_(std::move(text)), c_(c) {}
  // Measures with the font that paintEvent uses; the two must stay equal or the text gets cut. A
  // text 40 px wide gives a hint of 56 by 22, 8 px of room on each side.
  QSize sizeHint() const override { return QSize(QFontMetrics(kitFont(12, 600)).horizontalAdvance(text_) + 16, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c_, 0.15));
    // A radius of 11 is half the hinted height of 22, which makes the ends fully round.
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    p.setPen(c_);
    p.setFont(kitFont(12, 600));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor c_;
};

// The constructor builds all samples in three columns and keeps pointers to the four triggers
// whose menus can be opened by name. open() then puts one overlay on top, either through such a
// trigger or by starting a dialog on this window.
class Gallery : public QWidget {
 public:
  Gallery(bool dark) {
    // The colour source is filled and attached before any child is made, because the theme seed
    // below and colors() both read from it.
    source_.setThemeColor(QColor::fromRgba(ThemeColorSource::kDefaultThemeColor));
    attachThemeColorSource(this, &source_);
    setThemeIsDark(this, dark);
    const AppTheme theme = buildAppTheme(themeSeed(&source_, dark), dark);
    setPalette(theme.palette());
    // Makes the window paint the theme's background colour; the palette alone would not fill it.
    setAutoFillBackground(true);
    setFont(appFont());
    setWindowTitle(QStringLiteral("衡知册 kit"));

    // Giving the grid this widget as parent installs it as the window's layout. The column layouts
    // are built apart and their widgets become children of the gallery when each column joins the
    // grid.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(10);

    // Column 1: fields and triggers.
    auto* c1 = new QVBoxLayout;
    c1->setSpacing(10);
    c1->addWidget(heading(QStringLiteral("AppGlassTextField")));
    GlassTextFieldOptions search;
    search.hintText = QStringLiteral("搜索笔记");
    search.prefixIcon = KitIcon::Search;
    auto* clear = new QToolButton;
    clear->setAutoRaise(true);
    clear->setIcon(QIcon(kitIconPixmap(KitIcon::Close, 16, Qt::gray)));
    search.suffix = clear;
    c1->addWidget(new AppGlassTextField(search));
    GlassTextFieldOptions labelled;
    labelled.labelText = QStringLiteral("昵称");
    labelled.hintText = QStringLiteral("请输入昵称");
    auto* nick = new AppGlassTextField(labelled);
    nick->setText(QStringLiteral("小衡"));
    c1->addWidget(nick);
    GlassTextFieldOptions multi;
    multi.hintText = QStringLiteral("多行输入（5 到 7 行）");
    multi.maxLines = 7;
    multi.minLines = 3;
    c1->addWidget(new AppGlassTextField(multi));
    c1->addWidget(heading(QStringLiteral("AppGlassTextFormField")));
    GlassTextFieldOptions code;
    code.hintText = QStringLiteral("6 位验证码");
    // The filter lets through zero to six digits, so a half-typed code is accepted while typing;
    // the validator below is what insists on exactly six.
    code.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")));
    // An empty result means the text is valid; otherwise the returned text is the error message.
    code.validator = [](const QString& t) -> std::optional<QString> {
      if (t.size() != 6) return QStringLiteral("请输入 6 位验证码");
      return std::nullopt;
    };
    auto* codeField = new AppGlassTextFormField(code);
    codeField->setText(QStringLiteral("123"));
    // Validates by hand so that the error look is on the page without any typing: "123" passes the
    // filter but has three characters, not six.
    codeField->validate();
    c1->addWidget(codeField);
    GlassTextFieldOptions pw;
    pw.hintText = QStringLiteral("密码");
    pw.obscureText = true;
    // Shows the disabled and the obscured look together; the text is still set from code.
    pw.enabled = false;
    auto* pwField = new AppGlassTextFormField(pw);
    pwField->setText(QStringLiteral("secret"));
    c1->addWidget(pwField);

    c1->addWidget(heading(QStringLiteral("GlassDropdownButton / GlassMultiDropdownButton")));
    auto* triggers = new QHBoxLayout;
    // Each item starts with the value that identifies it, and the button is given the value
    // selected at the start: 1 here, 2 for the button in the list item further down, which reuses
    // this list. Colours are written with alpha first, so 0xFFEF4444 is opaque.
    QList<GlassDropdownItem> sort = {{1, QStringLiteral("按修改时间"), KitIcon::Star, {}, {}},
                                     {2, QStringLiteral("按名称"), KitIcon::Folder, {}, {}},
                                     {3, QStringLiteral("删除"), KitIcon::Close, QColor::fromRgba(0xFFEF4444), {}}};
    auto* sortLabel = new Chip(QStringLiteral("排序: 按修改时间"), colors().primary());
    dropdown_ = new GlassDropdownButton(sort, 1, sortLabel);
    triggers->addWidget(dropdown_);
    // The icon's enum number doubles as the item's value, so the starting selection has to be
    // converted with the same int() cast. Six items in four columns fill two rows.
    QList<GlassDropdownItem> icons;
    for (KitIcon i : {KitIcon::Star, KitIcon::Folder, KitIcon::Settings, KitIcon::School, KitIcon::Search, KitIcon::Info})
      icons << GlassDropdownItem{int(i), QStringLiteral("图标"), i, {}, {}};
    GlassDropdownOptions gridOpts;
    gridOpts.gridColumns = 4;
    iconDropdown_ = new GlassDropdownButton(icons, int(KitIcon::Star), nullptr, KitIcon::Settings, gridOpts);
    triggers->addWidget(iconDropdown_);
    QList<GlassDropdownItem> filters = {{QStringLiteral("vok"), QStringLiteral("联想卡"), {}, {}, {}},
                                        {QStringLiteral("tesk"), QStringLiteral("总结表格"), {}, {}, {}},
                                        {QStringLiteral("kivrel"), QStringLiteral("创意记忆"), {}, {}, {}},
                                        {QStringLiteral("ravel"), QStringLiteral("思维导图"), {}, {}, {}}};
    // The starting selection names items by their value strings, not by their labels, so both
    // lists must be changed together.
    multi_ = new GlassMultiDropdownButton(new Chip(QStringLiteral("筛选条件: 全部"), colors().primary()), filters,
                                          {QStringLiteral("vok"), QStringLiteral("tesk")});
    triggers->addWidget(multi_);
    // Takes up the spare width so that the triggers stay together at the left.
    triggers->addStretch(1);
    c1->addLayout(triggers);
    c1->addStretch(1);
    grid->addLayout(c1, 0, 0);

    // Column 2: fitting texts, rows, list items.
    auto* c2 = new QVBoxLayout;
    c2->setSpacing(8);
    c2->addWidget(heading(QStringLiteral("FitOrHideText (240 / 90 / 30 px)")));
    for (int w : {240, 90, 30}) {
      auto* t = new FitOrHideText(QStringLiteral("通义千问 Qwen-Plus 增强版"), 1,
                                  {QStringLiteral("Qwen-Plus"), QStringLiteral("Qwen")});
      t->setFixedWidth(w);
      // A fixed height keeps the place in the column whatever the widget shows at that width.
      t->setFixedHeight(20);
      c2->addWidget(t);
    }
    c2->addWidget(heading(QStringLiteral("AdaptiveTitleText (300 / 190 / 120 px)")));
    for (int w : {300, 190, 120}) {
      auto* t = new AdaptiveTitleText(QStringLiteral("病理生理学第三章 水电解质代谢紊乱"), 16, 500, 2);
      // Only the width is fixed here, which leaves the height free for a title that wraps to a
      // second line.
      t->setFixedWidth(w);
      c2->addWidget(t);
    }
    c2->addWidget(heading(QStringLiteral("FitOrHideRow (spacing 3, 150 px)")));
    auto* row = new FitOrHideRow(3);
    row->addWidget(new Chip(QStringLiteral("pH 7.31"), QColor::fromRgba(0xFF2563EB)));
    row->addWidget(new Chip(QStringLiteral("PaCO₂ 28"), QColor::fromRgba(0xFF10B981)));
    row->addWidget(new Chip(QStringLiteral("HCO₃⁻ 14"), QColor::fromRgba(0xFFF59E0B)));
    row->addWidget(new Chip(QStringLiteral("AG 22"), QColor::fromRgba(0xFFEF4444)));
    // Too narrow for all four chips on purpose: their padding takes 4 * 16 = 64 and the gaps 3 * 3
    // = 9, which leaves 77 px for all the texts. The height matches the chip's own hint.
    row->setFixedSize(150, 22);
    c2->addWidget(row);
    c2->addWidget(heading(QStringLiteral("StyledListItem")));
    StyledListItem::Options a;
    a.icon = KitIcon::Settings;
    a.title = QStringLiteral("偏好设置");
    a.subtitle = QStringLiteral("主题色、自动保存间隔与字体");
    auto* badge = new Chip(QStringLiteral("新"), QColor::fromRgba(0xFFEF4444));
    a.titleBadge = badge;
    c2->addWidget(new StyledListItem(a));
    StyledListItem::Options b;
    // No icon and no subtitle, so this row shows the long title with only the required part of the
    // options filled.
    b.title = QStringLiteral("一个很长很长的标题会先缩小字号再换行，最后用省略号结束");
    c2->addWidget(new StyledListItem(b));
    StyledListItem::Options c;
    c.icon = KitIcon::Folder;
    c.title = QStringLiteral("资料夹排序");
    auto* inlineDrop = new GlassDropdownButton(sort, 2, nullptr, KitIcon::ExpandMore);
    c.trailing = inlineDrop;
    // Kept so that open("spotlight") can open the menu of a trigger that sits inside a list item.
    spotlightDrop_ = inlineDrop;
    c2->addWidget(new StyledListItem(c));
    c2->addStretch(1);
    grid->addLayout(c2, 0, 1);

    // Column 3: pickers inline, toasts and buttons.
    auto* c3 = new QVBoxLayout;
    c3->setSpacing(8);
    c3->addWidget(heading(QStringLiteral("Wheel pickers")));
    auto* pickers = new QHBoxLayout;
    auto* tp = new TimeWheelPicker(QTime(8, 30));
    tp->setFixedWidth(120);
    pickers->addWidget(tp);
    // The arguments are first day, starting day and last day. The start lies inside the range, so
    // it is shown unchanged.
    auto* dp = new DateWheelPicker(QDate(2024, 1, 1), QDate(2025, 3, 7), QDate(2026, 12, 31));
    dp->setFixedWidth(200);
    pickers->addWidget(dp);
    c3->addLayout(pickers);
    c3->addWidget(heading(QStringLiteral("AppGlassDialogAction")));
    auto* actions = new QGridLayout;
    // The four actions run through the combinations of the two trailing flags, with callbacks that
    // do nothing.
    actions->addWidget(new AppGlassDialogAction(QStringLiteral("取消"), [] {}), 0, 0);
    actions->addWidget(new AppGlassDialogAction(QStringLiteral("确定"), [] {}, true), 0, 1);
    actions->addWidget(new AppGlassDialogAction(QStringLiteral("删除"), [] {}, false, true), 1, 0);
    actions->addWidget(new AppGlassDialogAction(QStringLiteral("永久删除"), [] {}, true, true), 1, 1);
    // Passes an empty callback instead of one that does nothing, which gives the action in its
    // unavailable state.
    actions->addWidget(new AppGlassDialogAction(QStringLiteral("不可用"), {}), 2, 0);
    c3->addLayout(actions);
    c3->addWidget(heading(QStringLiteral("Read-only chip")));
    auto* chip = new hz::engine::ui::ReadOnlyChip(this);
    // Fixing the chip to its own hint stops the column from stretching it to full width.
    chip->setFixedSize(chip->sizeHint());
    c3->addWidget(chip);
    c3->addStretch(1);
    grid->addLayout(c3, 0, 2);
    // Equal stretch factors share out the extra width evenly among the three columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
  }

  // Built anew on each call around a pointer to source_, so it must not outlive the gallery.
  AppColors colors() const { return AppColors(&source_); }

  // Maps a name from the command line to one overlay. Besides the names listed at the top, it
  // takes dialog3, grid, specialtymenu and progress. An unknown name opens nothing, but the toast
  // at the end still appears, as it does after every overlay.
  void open(const QString& what) {
    if (what == QLatin1String("dialog")) {
      openAppGlassDialog(this, [](GlassDialogRoute& r) -> QWidget* {
        // The action callbacks run long after this builder has returned, so they copy a pointer to
        // the route. close() without a value means no answer, close(true) means confirmed.
        auto* route = &r;
        return new AppGlassAlertDialog(QStringLiteral("删除笔记"),
                                       QStringLiteral("删除后无法恢复，确定要删除「心电图基础」吗？"),
                                       {new AppGlassDialogAction(QStringLiteral("取消"), [route] { route->close(); }),
                                        new AppGlassDialogAction(QStringLiteral("删除"), [route] { route->close(true); }, true, true)});
      });
    } else if (what == QLatin1String("dialog3")) {
      openAppGlassDialog(this, [](GlassDialogRoute& r) -> QWidget* {
        auto* route = &r;
        // The variant with an input field and three actions. The answers 1 and 2 tell the two ways
        // of saving apart, and cancelling gives none.
        GlassTextFieldOptions o;
        o.hintText = QStringLiteral("新名称");
        o.autofocus = true;
        auto* field = new AppGlassTextField(o);
        return new AppGlassAlertDialog(QStringLiteral("重命名"), field,
                                       {new AppGlassDialogAction(QStringLiteral("保存"), [route] { route->close(1); }, true),
                                        new AppGlassDialogAction(QStringLiteral("另存为"), [route] { route->close(2); }),
                                        new AppGlassDialogAction(QStringLiteral("取消"), [route] { route->close(); })});
      });
    } else if (what == QLatin1String("menu")) {
      dropdown_->openMenu();
    } else if (what == QLatin1String("grid")) {
      iconDropdown_->openMenu();
    } else if (what == QLatin1String("spotlight")) {
      spotlightDrop_->openMenu();
    } else if (what == QLatin1String("multi")) {
      multi_->openMenu();
    } else if (what == QLatin1String("sheet")) {
      openAppGlassModalPopup(this, [](GlassSheetRoute&) -> QWidget* {
        // The actions do nothing when pressed, since only the look of the sheet matters here; the
        // builder has no use for the route.
        return new AppGlassActionSheet(
            QStringLiteral("分享导图"), QStringLiteral("选择导出的格式"),
            {new AppGlassActionSheetAction(QStringLiteral("导出 PNG"), [] {}),
             new AppGlassActionSheetAction(QStringLiteral("导出 PDF"), [] {}),
             new AppGlassActionSheetAction(QStringLiteral("删除"), [] {}, true)},
            new AppGlassActionSheetAction(QStringLiteral("取消"), [] {}));
      });
    } else if (what == QLatin1String("time")) {
      openGlassTimePicker(this, QTime(21, 5));
    } else if (what == QLatin1String("date")) {
      openGlassDatePicker(this, QDate(2025, 1, 1), QDate(2025, 6, 18), QDate(2026, 6, 30));
    } else if (what == QLatin1String("specialty")) {
      // open() is a plain function and cannot await, so the task is handed to scope_, and ignore()
      // drops the answer.
      scope_.spawn(ignore(confirmImportSpecialty(this, QStringLiteral("心肌细胞动作电位……"), QStringLiteral("病理学"), {})));
    } else if (what == QLatin1String("specialtymenu")) {
      scope_.spawn(ignore(confirmImportSpecialty(this, QStringLiteral("心肌细胞动作电位……"), QStringLiteral("病理学"), {})));
      // The dialog is built by the spawned task, so its dropdown is looked up by object name after
      // 400 ms, and nothing happens if it is not there. With this as the context, the timer does
      // not fire once the gallery is gone.
      QTimer::singleShot(400, this, [this] {
        if (auto* d = findChild<GlassDropdownButton*>(QStringLiteral("specialtyDropdown"))) d->openMenu();
      });
    } else if (what == QLatin1String("progress")) {
      // Sleeps for an hour before answering, which holds the dialog in its waiting state long
      // enough to look at or to take a screenshot.
      SpecialtyClassifier never = [](QString) -> hz::base::Task<QString> {
        co_await hz::base::sleepFor(std::chrono::hours(1));
        co_return QString();
      };
      scope_.spawn(ignore(confirmImportSpecialty(this, QStringLiteral("文本"), std::nullopt, never)));
    }
    AppToast::showSuccess(this, QStringLiteral("已保存到本地"));
  }

 private:
  // Shows a dialog without waiting for its answer.
  template <class T>
  static hz::base::Task<> ignore(hz::base::Task<T> t) {
    (void)co_await std::move(t);
  }

  // Declared before the other members and referred to by address from the window's theme and from
  // every AppColors that colors() returns, so it has to stay in place while the page is in use.
  ThemeColorSource source_;
  // Holds the dialog tasks that open() starts, so they can run on after it returns.
  hz::base::AsyncScope scope_;
  // All four trigger pointers are set in the constructor, and open() uses them without a check.
  // The layouts make the buttons children of the gallery, which deletes them.
  GlassDropdownButton* dropdown_ = nullptr;
  GlassDropdownButton* iconDropdown_ = nullptr;
  GlassDropdownButton* spotlightDrop_ = nullptr;
  GlassMultiDropdownButton* multi_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme")});
  parser.addOption({QStringLiteral("shot"), QStringLiteral("Save a screenshot and quit"), QStringLiteral("file")});
  parser.addOption({QStringLiteral("open"), QStringLiteral("Open an overlay"), QStringLiteral("what")});
  // An unknown option prints an error and ends the program here, before any window is made.
  parser.process(app);
  Gallery gallery(parser.isSet(QStringLiteral("dark")));
  // Sets the size of the screenshot too, since the grab takes the whole widget.
  gallery.resize(1280, 820);
  gallery.show();
  const QString what = parser.value(QStringLiteral("open"));
  // The delay gives the window time to be shown and laid out before an overlay is placed on it.
  // Capturing by reference works because main() stays inside app.exec() while the timer runs.
  QTimer::singleShot(300, &gallery, [&] {
    if (!what.isEmpty()) gallery.open(what);
  });
  if (parser.isSet(QStringLiteral("shot"))) {
    const QString file = parser.value(QStringLiteral("shot"));
    // Taken 1.1 s after the overlay was requested, so opening animations get time to finish; the
    // specialty menu, opened at about 700 ms, still has about 700 left. The file name is copied
    // into the callback because the variable is gone when this block ends.
    QTimer::singleShot(1400, &gallery, [&gallery, file] {
      // grab() renders the gallery with its child widgets, so an overlay shows up in the picture
      // only if it is a child and not a window of its own.
      gallery.grab().save(file);
      QApplication::quit();
    });
  }
  return app.exec();
}
