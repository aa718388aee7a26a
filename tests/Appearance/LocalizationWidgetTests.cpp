#include "LocalizationTestSupport.h"

#include <Platform/Text/TextView.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace {

// A small window built from source texts, as the views of the program are.
struct SourceTree {
    QWidget root;
    QLabel* label = new QLabel(QStringLiteral("檔案名稱"), &root);
    QLineEdit* field = new QLineEdit(&root);
    QPushButton* button = new QPushButton(QStringLiteral("取消"), &root);
    QCheckBox* tabsBox = new QCheckBox(QStringLiteral("以分頁開啟檔案"), &root);
    QComboBox* popup = new QComboBox(&root);
    QComboBox* history = new QComboBox(&root);
    QTabBar* tabs = new QTabBar(&root);
    QTableView* table = new QTableView(&root);
    QStandardItemModel model{0, 2};

    SourceTree()
    {
        field->setText(QStringLiteral("儲存"));  // the user's own text
        field->setPlaceholderText(QStringLiteral("搜尋"));
        button->setToolTip(QStringLiteral("全部取代"));
        popup->addItems({QStringLiteral("深色"), QStringLiteral("淺色")});
        popup->insertSeparator(1);
        history->setEditable(true);
        history->addItem(QStringLiteral("取代"));
        tabs->addTab(QStringLiteral("編碼"));
        tabs->addTab(QStringLiteral("外觀"));
        model.setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("內容")});
        table->setModel(&model);
    }

    QString header(int section) const { return model.headerData(section, Qt::Horizontal).toString(); }
};

class LocalizationWidgetTest : public ::testing::Test {
protected:
    ScopedLanguageSettings settings;
};

TEST_F(LocalizationWidgetTest, ALanguageSwitchRetranslatesATreeAndBack)
{
    SourceTree tree;
    const AppLanguage sequence[] = {AppLanguage::english, AppLanguage::japanese, AppLanguage::spanish,
                                    AppLanguage::simplifiedChinese, AppLanguage::english};
    for (const AppLanguage language : sequence) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        settings.setLanguage(language);
        Localization::localize(&tree.root);
        EXPECT_EQ(tree.label->text(), Localization::string("檔案名稱"));
        EXPECT_EQ(tree.field->placeholderText(), Localization::string("搜尋"));
        EXPECT_EQ(tree.button->text(), Localization::string("取消"));
        EXPECT_EQ(tree.button->toolTip(), Localization::string("全部取代"));
        EXPECT_EQ(tree.popup->itemText(0), Localization::string("深色"));
        EXPECT_EQ(tree.popup->itemText(2), Localization::string("淺色"));
        EXPECT_EQ(tree.tabs->tabText(1), Localization::string("外觀"));
        EXPECT_EQ(tree.header(0), Localization::string("行"));
        EXPECT_EQ(tree.header(1), Localization::string("內容"));
        // Never touched: the content of editable fields and editable combo boxes.
        EXPECT_EQ(tree.field->text(), QStringLiteral("儲存"));
        EXPECT_EQ(tree.history->itemText(0), QStringLiteral("取代"));
        // Outside the reverse table: translated once, then left as shown.
        EXPECT_EQ(tree.tabsBox->text(), QStringLiteral("Open Files in Tabs"));
    }
    EXPECT_EQ(tree.label->text(), QStringLiteral("File Name"));
    EXPECT_EQ(tree.popup->itemText(0), QStringLiteral("Dark"));
    EXPECT_EQ(tree.header(1), QStringLiteral("Content"));
}

TEST_F(LocalizationWidgetTest, TraditionalChineseLeavesShownTextsAlone)
{
    SourceTree tree;
    QMenu menu(QStringLiteral("檔案"));
    menu.addAction(QStringLiteral("儲存"));
    settings.setLanguage(AppLanguage::english);
    Localization::localize(&tree.root);
    Localization::localize(&menu);
    ASSERT_EQ(tree.button->text(), QStringLiteral("Cancel"));

    settings.setLanguage(AppLanguage::traditionalChinese);
    Localization::localize(&tree.root);
    Localization::localize(&menu);
    EXPECT_EQ(tree.button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(tree.tabs->tabText(0), QStringLiteral("Encoding"));
    EXPECT_EQ(menu.title(), QStringLiteral("File"));
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Save"));
}

TEST_F(LocalizationWidgetTest, EveryLanguageRetranslatesAMenuBuiltFromSourceTexts)
{
    const QStringList fileItems{"新增視窗", "開啟…", "儲存", "另存新檔…", "關閉分頁"};
    const QStringList editItems{"復原", "重做", "剪下", "複製", "貼上", "全選"};
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("檔案"));
    for (const QString& item : fileItems)
        file->addAction(item);
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("最近開啟"));
    recent->addAction(QStringLiteral("清除選單"));
    QMenu* edit = bar.addMenu(QStringLiteral("編輯"));
    for (const QString& item : editItems)
        edit->addAction(item);

    Localization::setPreferredLanguagesForTesting(QStringList{"ko-KR"});
    QString shownIn = QStringLiteral("traditionalChinese");
    for (const AppLanguage language : AppLanguages::allCases) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        settings.setLanguage(language);
        Localization::localize(&bar);
        // Traditional Chinese translates nothing: the menu keeps the last language.
        const AppLanguage expected =
            Localization::resolvedLanguage() == AppLanguage::traditionalChinese
                ? AppLanguages::fromRawValue(shownIn).value()
                : Localization::resolvedLanguage();
        shownIn = AppLanguages::rawValue(expected);
        EXPECT_EQ(file->title(), Localization::string("檔案", expected));
        EXPECT_EQ(recent->title(), Localization::string("最近開啟", expected));
        EXPECT_EQ(recent->actions().first()->text(), Localization::string("清除選單", expected));
        const QList<QAction*> fileActions = file->actions();
        for (int i = 0; i < fileItems.size(); ++i)
            EXPECT_EQ(fileActions[i]->text(), Localization::string(fileItems[i], expected));
        EXPECT_TRUE(fileActions[fileItems.size()]->isSeparator());
        const QList<QAction*> editActions = edit->actions();
        for (int i = 0; i < editItems.size(); ++i)
            EXPECT_EQ(editActions[i]->text(), Localization::string(editItems[i], expected));
    }
}

TEST_F(LocalizationWidgetTest, EditableTextEditorsLayOutLeftToRight)
{
    QWidget root;
    root.setLayoutDirection(Qt::RightToLeft);
    auto* editable = new QPlainTextEdit(&root);
    auto* readOnly = new QPlainTextEdit(&root);
    readOnly->setReadOnly(true);
    QTextOption rtl;
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setAlignment(Qt::AlignRight);
    editable->document()->setDefaultTextOption(rtl);
    readOnly->document()->setDefaultTextOption(rtl);

    auto* textView = new Platform::TextView(&root);
    auto* readOnlyView = new Platform::TextView(&root);
    readOnlyView->setEditable(false);

    Localization::enforceEditorLTR(&root);
    EXPECT_EQ(textView->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(readOnlyView->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(editable->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(editable->document()->defaultTextOption().textDirection(), Qt::LeftToRight);
    EXPECT_EQ(editable->document()->defaultTextOption().alignment(), Qt::AlignLeft);
    EXPECT_EQ(readOnly->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
}

} // namespace
