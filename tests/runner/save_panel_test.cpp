/*
 * Checks how loosely typed call arguments become a save panel request, how the request decides the
 * first format, file name and filter texts, and how a live dialog turns accept, cancel or the loss
 * of its window into one answer. The rule tests call plain functions; the dialog tests share a
 * fixture that opens a panel on a real window and collects its answers. The remaining tests change
 * state of the whole process, namely environment variables, the default locale and installed
 * translators, and put it back at their end so that later tests don't see it.
 */
#include "qt_translations.h"
#include "save_panel.h"

#include <QCborArray>
#include <QCborMap>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QTemporaryDir>
#include <QWidget>

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

using namespace hz::runner;
using hz::channel::MethodCall;
using hz::channel::MethodResult;

namespace {

// Builds a map whose values are all texts, which is the form a format entry must have. Keys go in
// as Latin-1, so they have to be plain ASCII here.
QCborMap entry(std::initializer_list<std::pair<const char*, QString>> members) {
  QCborMap m;
  for (const auto& [k, v] : members) m.insert(QLatin1String(k), v);
  return m;
}

// The order matters, as the tests pick by index: 0 is pdf, 1 qmind, 2 png and 3 markdown. The
// first entry is also the fallback for an unknown format key, and the last has no label on
// purpose.
QCborArray exportFormats() {
  return {entry({{"key", QStringLiteral("pdf")}, {"label", QStringLiteral("PDF 文档 (*.pdf)")}, {"extension", QStringLiteral("pdf")}}),
          entry({{"key", QStringLiteral("qmind")}, {"label", QStringLiteral("衡知册思维簿 (*.qmind)")}, {"extension", QStringLiteral("qmind")}}),
          entry({{"key", QStringLiteral("png")}, {"label", QStringLiteral("PNG 高清图 (*.png)")}, {"extension", QStringLiteral("png")}}),
          entry({{"key", QStringLiteral("markdown")}, {"extension", QStringLiteral("md")}})};
}

TEST(SavePanelRules, ArgumentsFallBackToDefaults) {
  // An argument that isn't a map at all is no error: every field takes its default.
  const SavePanelRequest none = readSavePanelArguments(QCborValue(QStringLiteral("x")));
  EXPECT_EQ(none.dialogTitle, QStringLiteral("导出思维导图"));
  EXPECT_EQ(none.defaultFileName, QStringLiteral("思维导图"));
  EXPECT_EQ(none.initialFormatKey, QStringLiteral("qmind"));
  EXPECT_FALSE(none.formatLabel.has_value());
  EXPECT_TRUE(none.formats.empty());

  QCborMap wrong;
  // Fields are judged one by one. The number and the boolean are dropped for their defaults, while
  // the valid file name between them is kept.
  wrong.insert(QStringLiteral("dialogTitle"), 3);
  wrong.insert(QStringLiteral("defaultFileName"), QStringLiteral("笔记"));
  wrong.insert(QStringLiteral("formatLabel"), true);
  QCborArray formats = exportFormats();
  // An entry with a key alone is still valid. It becomes the fifth format, and its missing
  // extension reads as "qmind" below.
  formats.append(entry({{"key", QStringLiteral("json")}}));
  wrong.insert(QStringLiteral("formats"), formats);
  const SavePanelRequest partial = readSavePanelArguments(wrong);
  EXPECT_EQ(partial.dialogTitle, QStringLiteral("导出思维导图"));
  EXPECT_EQ(partial.defaultFileName, QStringLiteral("笔记"));
  EXPECT_FALSE(partial.formatLabel.has_value());
  ASSERT_EQ(partial.formats.size(), 5u);
  EXPECT_EQ(partial.formats[4].extensionOrDefault(), QStringLiteral("qmind"));

  // One entry that is not a map of texts empties the whole list.
  QCborMap badEntry;
  badEntry.insert(QStringLiteral("key"), 1);
  formats.append(badEntry);
  // The map holds its own copy of the array from the earlier insert, so the longer array must be
  // put in again to be seen.
  wrong.insert(QStringLiteral("formats"), formats);
  EXPECT_TRUE(readSavePanelArguments(wrong).formats.empty());
}

TEST(SavePanelRules, InitialFormatNameAndSwaps) {
  SavePanelRequest r;
  // With no formats to search, the requested key is taken as it is, while the extension falls back
  // to "qmind" because no entry supplies one.
  r.initialFormatKey = QStringLiteral("png");
  EXPECT_EQ(initialSavePanelChoice(r).key, QStringLiteral("png"));  // no entries
  EXPECT_EQ(initialSavePanelChoice(r).extension, QStringLiteral("qmind"));
  r = readSavePanelArguments(QCborMap{{QStringLiteral("formats"), exportFormats()},
                                      {QStringLiteral("initialFormatKey"), QStringLiteral("png")}});
  EXPECT_EQ(initialSavePanelChoice(r).extension, QStringLiteral("png"));
  r.initialFormatKey = QStringLiteral("docx");  // no such entry: the first one
  EXPECT_EQ(initialSavePanelChoice(r).key, QStringLiteral("pdf"));
  EXPECT_EQ(initialSavePanelChoice(r).extension, QStringLiteral("pdf"));
  // The single entry has neither key, label nor extension. The first entry is still chosen, as
  // "docx" matches nothing, and its empty key becomes "qmind".
  r.formats = {SavePanelFormat{std::nullopt, std::nullopt, std::nullopt}};
  EXPECT_EQ(initialSavePanelChoice(r).key, QStringLiteral("qmind"));

  // The swap is applied to initial, not to name, as in the dialog where the first name is already
  // filled in when the user changes the format.
  struct NameCase {
    const char* name;
    const char* ext;
    const char* initial;
    const char* swappedToPng;
  };
  // An extension is added unless the name already ends with it, and the comparison is case
  // sensitive: "NOTE.QMIND" becomes "NOTE.QMIND.qmind". The swap then replaces only what follows
  // the last dot, so "a.b" with "md" goes to "a.b.md" and on to "a.b.png". An empty name leaves
  // just the extension, ".json" and then ".png".
  const NameCase cases[] = {
      {"笔记.qmind", "qmind", "笔记.qmind", "笔记.png"},
      {"a.b", "md", "a.b.md", "a.b.png"},
      {"NOTE.QMIND", "qmind", "NOTE.QMIND.qmind", "NOTE.QMIND.png"},
      {"plan", "pdf", "plan.pdf", "plan.png"},
      {"", "json", ".json", ".png"},
  };
  for (const NameCase& c : cases) {
    const QString initial = initialSavePanelName(QString::fromUtf8(c.name), QString::fromUtf8(c.ext));
    EXPECT_EQ(initial, QString::fromUtf8(c.initial)) << c.name;
    EXPECT_EQ(swapSavePanelExtension(initial, QStringLiteral("png")), QString::fromUtf8(c.swappedToPng)) << c.name;
  }
  // With no dot there is nothing to replace, so the extension is appended.
  EXPECT_EQ(swapSavePanelExtension(QStringLiteral("abc"), QStringLiteral("png")), QStringLiteral("abc.png"));

  SavePanelRequest one;
  one.formats = {SavePanelFormat{QStringLiteral("qmind"), std::nullopt, QStringLiteral("qmind")}};
  EXPECT_EQ(savePanelFormatLabel(one), QStringLiteral("文件格式:"));
  EXPECT_EQ(savePanelNameFilter(one.formats[0]), QStringLiteral("qmind (*.qmind)"));  // the key stands in
  // A second entry, even an equal one, changes the caption: it depends on the number of formats.
  one.formats.push_back(one.formats[0]);
  EXPECT_EQ(savePanelFormatLabel(one), QStringLiteral("导出格式:"));
  // A caption given in the request wins over both built-in ones, whatever the number of formats.
  one.formatLabel = QStringLiteral("类型:");
  EXPECT_EQ(savePanelFormatLabel(one), QStringLiteral("类型:"));
  // A label that already carries its pattern is used unchanged; the pattern isn't added a second
  // time.
  EXPECT_EQ(savePanelNameFilter(SavePanelFormat{QStringLiteral("pdf"), QStringLiteral("PDF 文档 (*.pdf)"), QStringLiteral("pdf")}),
            QStringLiteral("PDF 文档 (*.pdf)"));
}

class SavePanelDialog : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  // The panels' callbacks write here. Members are destroyed in reverse order, this one before
  // window, so a test has to finish each panel it opened before it returns.
  std::vector<MethodResult> answers;

  // Opens a panel with the four formats and the file name the rules give for it. The tests don't
  // delete the panel and no longer use the pointer once it has answered.
  SavePanel* open(const QString& initialKey, const QString& defaultName) {
    SavePanelRequest r = readSavePanelArguments(
        QCborMap{{QStringLiteral("formats"), exportFormats()}, {QStringLiteral("initialFormatKey"), initialKey},
                 {QStringLiteral("defaultFileName"), defaultName}});
    auto* panel = new SavePanel(r, window.get(), [this](const MethodResult& a) { answers.push_back(a); });
    // The folder is set before the file, since selectFile resolves a bare name against the
    // dialog's current folder. The temporary folder also keeps the result independent of the
    // machine's files.
    panel->dialog()->setDirectory(dir.path());
    // The extension comes from the panel, not from initialKey, so an unknown key gets the name of
    // the fallback format.
    panel->dialog()->selectFile(initialSavePanelName(defaultName, panel->currentExtension()));
    panel->open();
    return panel;
  }
  // Gives the last part of the selected path. value(0) returns an empty text when nothing is
  // selected, so a comparison fails instead of the list access.
  QString nameField(SavePanel* p) { return QFileInfo(p->dialog()->selectedFiles().value(0)).fileName(); }
};

TEST_F(SavePanelDialog, PickingAFormatSwapsTheExtensionAndTheAnswerNamesThePickedFormat) {
  SavePanel* p = open(QStringLiteral("pdf"), QStringLiteral("a.b"));
  EXPECT_EQ(p->dialog()->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(p->dialog()->selectedNameFilter(), QStringLiteral("PDF 文档 (*.pdf)"));
  EXPECT_EQ(nameField(p), QStringLiteral("a.b.pdf"));
  // Only the last extension goes: "a.b.pdf" becomes "a.b.png", and the ".b" that belongs to the
  // user's name stays.
  p->chooseFormat(2);
  EXPECT_EQ(nameField(p), QStringLiteral("a.b.png"));
  EXPECT_EQ(p->dialog()->selectedNameFilter(), QStringLiteral("PNG 高清图 (*.png)"));
  p->chooseFormat(3);  // an entry without label: its item shows the key
  EXPECT_EQ(p->dialog()->selectedNameFilter(), QStringLiteral("markdown (*.md)"));
  p->chooseFormat(9);  // out of range: nothing changes
  EXPECT_EQ(p->currentFormatKey(), QStringLiteral("markdown"));
  // The user types another extension: the answer still names the picked format.
  p->dialog()->selectFile(QStringLiteral("x.txt"));
  // QFileDialog makes accept protected while QDialog declares it as a public virtual slot. The
  // call through the base class still runs QFileDialog's own version.
  static_cast<QDialog*>(p->dialog())->accept();  // through the public slot
  ASSERT_EQ(answers.size(), 1u);
  const QCborMap a = answers[0].value.toMap();
  // The typed name is kept as it is, with no ".md" added. The caller has to go by the format in
  // the answer, because the file name's ending may say something else.
  EXPECT_EQ(a.value(QStringLiteral("path")).toString(), dir.filePath(QStringLiteral("x.txt")));
  EXPECT_EQ(a.value(QStringLiteral("format")).toString(), QStringLiteral("markdown"));
  EXPECT_EQ(a.value(QStringLiteral("fileName")).toString(), QStringLiteral("x.txt"));
}

TEST_F(SavePanelDialog, TheFormatPopUpIsDisabledWhenItOffersOneFormat) {
  struct Case {
    QCborArray formats;
    bool enabled;
  };
  const QCborArray one{entry({{"key", QStringLiteral("qmind")},
                              {"label", QStringLiteral("衡知册思维簿 (*.qmind)")},
                              {"extension", QStringLiteral("qmind")}})};
  // The panel is built here and not by the fixture's helper, which has the four formats fixed.
  for (const Case& c : {Case{one, false}, Case{exportFormats(), true}}) {
    SavePanelRequest r = readSavePanelArguments(QCborMap{{QStringLiteral("formats"), c.formats}});
    auto* panel = new SavePanel(r, window.get(), [this](const MethodResult& a) { answers.push_back(a); });
    panel->open();
    // This is the object name Qt's own widget dialog gives its type box, so the lookup works only
    // when that dialog is used and not a native one.
    auto* types = panel->dialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // With one format the box is disabled but not hidden. isVisibleTo asks about the box relative
    // to its dialog, whether or not the dialog is on the screen.
    EXPECT_TRUE(types->isVisibleTo(panel->dialog())) << c.formats.size();
    EXPECT_EQ(types->isEnabled(), c.enabled) << c.formats.size();
    EXPECT_EQ(types->count(), c.formats.size());
    // Finishes this panel before the next round opens another on the same window.
    panel->dialog()->reject();
  }
}

TEST_F(SavePanelDialog, CancelOrAVanishingWindowAnswersNilOnce) {
  SavePanel* p = open(QStringLiteral("docx"), QStringLiteral("图"));
  // The key "docx" isn't among the formats, so the first entry is current, as in the rule test
  // above.
  EXPECT_EQ(p->currentFormatKey(), QStringLiteral("pdf"));
  p->dialog()->reject();
  // The answer was already given by the cancel. Destroying the window afterwards must not add a
  // second one, which the count of 1 checks.
  window.reset();
  ASSERT_EQ(answers.size(), 1u);
  // Cancelling counts as a success with a nil value and not as an error, so the caller can tell it
  // from a failure.
  EXPECT_TRUE(answers[0].isSuccess());
  EXPECT_TRUE(answers[0].value.isNull());

  // The helper opens its panel on the fixture's window, so a new one is needed after the reset.
  window = std::make_unique<QWidget>();
  open(QStringLiteral("pdf"), QStringLiteral("图"));
  window.reset();  // the dialog goes with its window
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].value.isNull());

  // No window at all: nil at once; other methods are not served.
  std::vector<MethodResult> direct;
  // With no window there is no dialog to wait for. The callback runs before the call returns, so
  // the results are checked without an event loop.
  handleSavePanelCall(MethodCall{QStringLiteral("showSavePanelWithFormats"), {}}, nullptr,
                      [&](const MethodResult& r) { direct.push_back(r); });
  handleSavePanelCall(MethodCall{QStringLiteral("other"), {}}, nullptr, [&](const MethodResult& r) { direct.push_back(r); });
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_TRUE(direct[0].isSuccess() && direct[0].value.isNull());
  EXPECT_TRUE(direct[1].isNotImplemented());
}

}  // namespace

// Fallback fonts follow the application's language unless the user chose one for fontconfig.
TEST(FontFallbackLanguage, FollowsTheApplicationsLanguageUnlessTheUserSetOne) {
  // Value and presence are saved separately, because qgetenv returns an empty array both for an
  // unset variable and for one set to an empty text.
  const QByteArray was = qgetenv("FC_LANG");
  const bool wasSet = qEnvironmentVariableIsSet("FC_LANG");
  struct Case {
    const char* preset;  // nullptr: not set
    QLocale locale;
    const char* expected;
  };
  // Without a preset the language comes from the locale, region included: the application's gives
  // "zh-cn" and the Taiwan one "zh-tw". In the third case "ja" is preset and must survive a call
  // with the Chinese locale.
  for (const Case& c : {Case{nullptr, applicationLocale(), "zh-cn"}, Case{nullptr, QLocale(QLocale::Chinese, QLocale::Taiwan), "zh-tw"},
                        Case{"ja", applicationLocale(), "ja"}}) {
    // Each round sets up its own start. Otherwise the second case would find the "zh-cn" left by
    // the first and it would be kept like a user's choice.
    if (c.preset) qputenv("FC_LANG", c.preset);
    else qunsetenv("FC_LANG");
    setFontFallbackLanguage(c.locale);
    EXPECT_EQ(qgetenv("FC_LANG"), QByteArray(c.expected));
  }
  if (wasSet) qputenv("FC_LANG", was);
  else qunsetenv("FC_LANG");
}

// The file dialog's dates follow the application's language unless the user set theirs.
TEST(DateLanguage, FollowsTheApplicationsLanguageUnlessTheUserSetOne) {
  const QByteArray wasAll = qgetenv("LC_ALL"), wasTime = qgetenv("LC_TIME");
  const bool allSet = qEnvironmentVariableIsSet("LC_ALL"), timeSet = qEnvironmentVariableIsSet("LC_TIME");
  struct Case {
    const char* all;   // nullptr: not set
    const char* time;  // nullptr: not set
    // nullptr means that LC_TIME must still be unset after the call.
    const char* expected;
  };
  // With neither variable set, LC_TIME becomes Chinese; an LC_TIME of the user's stays. When
  // LC_ALL is set, LC_TIME is left alone, as LC_ALL overrides the single categories anyway.
  for (const Case& c : {Case{nullptr, nullptr, "zh_CN.UTF-8"}, Case{nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
                        Case{"de_DE.UTF-8", nullptr, nullptr}}) {
    if (c.all) qputenv("LC_ALL", c.all);
    else qunsetenv("LC_ALL");
    if (c.time) qputenv("LC_TIME", c.time);
    else qunsetenv("LC_TIME");
    setDateLanguage();
    // Presence is compared first, since an unset variable and an empty one read the same through
    // qgetenv.
    EXPECT_EQ(qEnvironmentVariableIsSet("LC_TIME"), c.expected != nullptr);
    if (c.expected) EXPECT_EQ(qgetenv("LC_TIME"), QByteArray(c.expected));
  }
  if (allSet) qputenv("LC_ALL", wasAll);
  else qunsetenv("LC_ALL");
  if (timeSet) qputenv("LC_TIME", wasTime);
  else qunsetenv("LC_TIME");
}

// Qt's own texts of the dialog read in Chinese once the host loaded Qt's translations; the
// saved picture (HZ_SHOTS_DIR) shows the whole dialog.
TEST_F(SavePanelDialog, QtsOwnTextsAreChinese) {
  // A default-constructed QLocale copies the current default. It has to be taken before the next
  // line, which changes that default to zh_CN.
  const QLocale before;
  const QStringList loaded = installQtTranslations(*QCoreApplication::instance());
  ASSERT_TRUE(loaded.contains(QStringLiteral("qtbase"))) << "scripts/setup installs qt6-translations-l10n";
  EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
  // A folder without the catalogues: nothing loaded, nothing thrown.
  EXPECT_TRUE(installQtTranslations(*QCoreApplication::instance(), applicationLocale(), dir.path()).isEmpty());
  // The host loads them before it opens any window; so does this test.
  QCoreApplication::processEvents();

  window->resize(900, 600);
  window->show();
  SavePanel* p = open(QStringLiteral("pdf"), QStringLiteral("心脏"));
  // The texts below are gathered from visible widgets only, so the dialog must really be on the
  // screen first; otherwise the lists would be empty and the checks for English would prove
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p->dialog()));
  QStringList texts;
  for (const QLabel* l : p->dialog()->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
  for (const QAbstractButton* b : p->dialog()->findChildren<QPushButton*>())
    if (b->isVisible() && !b->text().isEmpty()) texts << b->text();
  // Several texts are listed with and without "&", because text() returns the shortcut mark as
  // part of the label.
  for (const char* english : {"Cancel", "&Cancel", "Look in:", "File &name:", "Save &as:", "&Save", "Files of type:"})
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join('|').toStdString();
  auto* buttons = p->dialog()->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_TRUE(texts.contains(QStringLiteral("存储"))) << texts.join('|').toStdString();
  // The file list's type column: a folder is named through the icon provider, which Qt's
  // catalogue leaves in English.
  const QAbstractFileIconProvider icons;
  // Asks the provider directly, without the dialog's list, so the result doesn't depend on when
  // the list is filled.
  EXPECT_EQ(icons.type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
  const QString link = dir.filePath(QStringLiteral("链接"));
  // The target is missing on purpose. QFileInfo follows links, so a link to an existing file or
  // folder would be named after its target and not as a shortcut.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("缺失")), link));
  EXPECT_EQ(icons.type(QFileInfo(link)), QStringLiteral("快捷方式"));
  // The picture is taken only when the variable names a folder. The short wait lets the dialog
  // finish painting.
  if (const QByteArray shots = qgetenv("HZ_SHOTS_DIR"); !shots.isEmpty()) {
    QTest::qWait(200);
    p->dialog()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/save_dialog_zh.png"));
  }
  p->dialog()->reject();

  // Translators belong to the application and would outlive the test, leaving later ones with
  // Chinese texts. findChildren returns a separate list, so deleting the objects doesn't disturb
  // the loop.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QLocale::setDefault(before);
}

// The file dialogs' list names a folder's kind in Chinese too (Qt's catalogue leaves it out).
TEST(QtTranslations, TheFileDialogsListNamesAFolderInChinese) {
  const QLocale before;
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("讲义")));
  // Loaded before the dialog is created, so that its texts are looked up with the translations in
  // place.
  installQtTranslations(*QCoreApplication::instance());
  QFileDialog dialog(nullptr, QStringLiteral("选择文件"), dir.path());
  // A native dialog has no QFileSystemModel among its children, so the lookup below needs Qt's
  // own.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  QModelIndex folder;
  // The model reads the folder in the background, so the entry and its type text appear only after
  // the event loop has run for a while. The index is fetched anew in each round, as an earlier one
  // may be invalid.
  ASSERT_TRUE(hz::test::waitUntil([&] {
    folder = model->index(dir.filePath(QStringLiteral("讲义")));
    return folder.isValid() && !model->data(folder.siblingAtColumn(2)).toString().isEmpty();
  }));
  // Column 2 is the type column of QFileSystemModel, after name and size.
  EXPECT_EQ(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  QLocale::setDefault(before);
}
