// The object-or-group chooser (rows, search, tabs, double click), the group
// chooser and the record details window's parts that need no server; each
// of these windows as wide as its title and with no text cut.
#include "client/BrowseDetailsDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/ChooseObjDlg.h"
#include "client/ChooseObjectDlg.h"
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "tests/support/CutTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Objects 1.. named in the given order (the caller passes them sorted, as
// the store's name order would), groups 11.. likewise.
struct Lists
{
    CSObjectData::ObjectMap objects;
    QList<int> objectIds;
    QList<int32_t> groupIds;
};

Lists makeLists(const QStringList &objectNames, const QStringList &groupNames)
{
    Lists l;
    for (int i = 0; i < objectNames.size(); ++i) {
        l.objects[i + 1].Id = i + 1;
        l.objects[i + 1].Name = objectNames[i];
        l.objectIds << i + 1;
    }
    QByteArray groups = "<GROUP>";
    for (int i = 0; i < groupNames.size(); ++i) {
        groups += "<ROW><GROUPID>" + QByteArray::number(11 + i) + "</GROUPID><GROUPNAME>" + groupNames[i].toUtf8()
                  + "</GROUPNAME></ROW>";
        l.groupIds << 11 + i;
    }
    GroupDictionary.LoadXml(groups + "</GROUP>");
    return l;
}

QStringList gridNames(const QTableWidget *grid)
{
    QStringList names;
    for (int r = 1; r < TChooseObjForm::GridRowCount(grid); ++r)
        names << grid->item(r - 1, 1)->text();
    return names;
}

TEST(ChooseObj, FillWritesHeaderAndOneRowPerId)
{
    TChooseObjForm form;
    const Lists l = makeLists({"Bus", "Koparka", "Łada"}, {"Ciężarowe", "Osobowe"});
    form.Fill(l.objects, l.objectIds, l.groupIds);

    EXPECT_EQ(TChooseObjForm::GridRowCount(form.ObjStringGrid), 4);
    EXPECT_EQ(TChooseObjForm::GridRowCount(form.GroupStringGrid), 3);
    EXPECT_EQ(gridNames(form.ObjStringGrid), QStringList({"Bus", "Koparka", "Łada"}));
    EXPECT_EQ(gridNames(form.GroupStringGrid), QStringList({"Ciężarowe", "Osobowe"}));
    EXPECT_EQ(form.ObjStringGrid->horizontalHeaderItem(1)->text(), "Nazwa");
    EXPECT_EQ(form.GroupStringGrid->horizontalHeaderItem(1)->text(), "Nazwa");
    // The first data row is current: OK at once takes the first entries.
    EXPECT_EQ(form.GetSelectedObjectId(), 1);
    EXPECT_EQ(form.GetSelectedGroupId(), 11);
    EXPECT_EQ(form.ChosenTab(), TChooseObjForm::ObjectsTab);

    // Filling again replaces the rows.
    const Lists fewer = makeLists({"Dźwig"}, {});
    form.Fill(fewer.objects, fewer.objectIds, fewer.groupIds);
    EXPECT_EQ(gridNames(form.ObjStringGrid), QStringList({"Dźwig"}));
    EXPECT_EQ(gridNames(form.GroupStringGrid), QStringList({""}));
}

TEST(ChooseObj, EmptyListsShowOneEmptyRowAndChooseNothing)
{
    TChooseObjForm form;
    const Lists l = makeLists({}, {});
    form.Fill(l.objects, l.objectIds, l.groupIds);
    EXPECT_EQ(TChooseObjForm::GridRowCount(form.ObjStringGrid), 2);
    EXPECT_EQ(TChooseObjForm::GridRowCount(form.GroupStringGrid), 2);
    EXPECT_EQ(form.GetSelectedObjectId(), -1);
    EXPECT_EQ(form.GetSelectedGroupId(), -1);
    form.TextEdit->setText(QStringLiteral("a"));
    form.Edit1->setText(QStringLiteral("a"));
    EXPECT_EQ(form.GetSelectedObjectId(), -1);
    EXPECT_EQ(form.GetSelectedGroupId(), -1);
}

struct SearchCase
{
    const char *legend;
    QStringList names; // shown in this order on both tabs
    QString typed;
    int objectRow;     // grid row the object search selects
    int groupRow;      // grid row the group search selects
};

class ChooseObjSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(ChooseObjSearch, SelectsFirstRowNotBelowTheText)
{
    const SearchCase &c = GetParam();
    TChooseObjForm form;
    const Lists l = makeLists(c.names, c.names);
    form.Fill(l.objects, l.objectIds, l.groupIds);

    form.PageControl->setCurrentIndex(1);
    // Typed over an earlier text, so that an empty text is a change too.
    form.TextEdit->setText(QStringLiteral("#"));
    form.TextEdit->setText(c.typed);
    EXPECT_EQ(TChooseObjForm::GridRow(form.ObjStringGrid), c.objectRow);
    EXPECT_EQ(form.GetSelectedObjectId(), c.objectRow);
    EXPECT_EQ(form.ChosenTab(), TChooseObjForm::ObjectsTab);

    form.PageControl->setCurrentIndex(0);
    form.Edit1->setText(QStringLiteral("#"));
    form.Edit1->setText(c.typed);
    EXPECT_EQ(TChooseObjForm::GridRow(form.GroupStringGrid), c.groupRow);
    EXPECT_EQ(form.GetSelectedGroupId(), 10 + c.groupRow);
    EXPECT_EQ(form.ChosenTab(), TChooseObjForm::GroupsTab);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChooseObjSearch,
    ::testing::Values(
        SearchCase{"case_insensitive", {"Aa", "AB", "Ac"}, "ab", 2, 2},
        SearchCase{"past_the_end_selects_the_last_row", {"Aa", "AB", "Ac"}, "zz", 3, 3},
        SearchCase{"empty_text_selects_the_first_row", {"Aa", "AB", "Ac"}, "", 1, 1},
        SearchCase{"prefix", {"Bus", "Koparka", "Kosiarka"}, "kos", 3, 3},
        // Object names follow the locale (Ł right after L); group names
        // compare by their 8-bit codes, where Ł (0xA3) comes after M.
        SearchCase{"polish_letters_order_differently", {"Lublin", "Łódź", "Malbork"}, "m", 3, 2},
        SearchCase{"polish_letter_typed", {"Lublin", "Łódź", "Malbork"}, "ł", 2, 2},
        // In code page 1250 Ś (0x8C) is below Ó (0xD3).
        SearchCase{"code_page_order", {"Ósemka", "Śnieżka"}, "ś", 2, 1}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.legend); });

TEST(ChooseObj, TabsSetTheChosenTab)
{
    TChooseObjForm form;
    form.PageControl->setCurrentIndex(1);
    EXPECT_EQ(form.ChosenTab(), TChooseObjForm::GroupsTab);
    form.PageControl->setCurrentIndex(0);
    EXPECT_EQ(form.ChosenTab(), TChooseObjForm::ObjectsTab);
}

// A double click on a data row closes the chooser with OK and the tab of
// that grid, whatever tab was chosen before.
TEST(ChooseObj, DoubleClickClosesWithOkAndItsTab)
{
    const struct
    {
        int startTab;
        bool onGroups;
        int expectedTab;
        int expectedId;
    } cases[] = {{1, false, TChooseObjForm::ObjectsTab, 2},
                 {0, true, TChooseObjForm::GroupsTab, 12}};
    for (const auto &c : cases) {
        TChooseObjForm form;
        const Lists l = makeLists({"Aa", "Bb", "Cc"}, {"Ga", "Gb"});
        form.Fill(l.objects, l.objectIds, l.groupIds);
        form.PageControl->setCurrentIndex(c.startTab);
        QTableWidget *grid = c.onGroups ? form.GroupStringGrid : form.ObjStringGrid;
        form.PageControl->setCurrentWidget(c.onGroups ? form.GroupTabSheet : form.ObjTabSheet);
        // The tab change itself must not decide: start from the other tab.
        if (c.onGroups)
            form.TextEdit->setText(QStringLiteral("a"));
        else
            form.Edit1->setText(QStringLiteral("g"));

        int result = -1;
        QTimer::singleShot(0, &form, [&] {
            const QRect cell = grid->visualItemRect(grid->item(1, 1));
            // A widget double click arrives as press, release, double click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QTimer::singleShot(3000, &form, [&] { form.done(99); });
        result = form.exec();
        EXPECT_EQ(result, 1) << c.onGroups;
        EXPECT_EQ(form.ChosenTab(), c.expectedTab);
        EXPECT_EQ(c.onGroups ? form.GetSelectedGroupId() : form.GetSelectedObjectId(), c.expectedId);
    }
}

TEST(ChooseObj, ShowingPutsTheFocusIntoTheObjectSearch)
{
    TChooseObjForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.TextEdit->hasFocus(); }, 2000));
}

// The choosers and the details window are small: the frame's title bar
// (the title, " — " and the program's name, the icon and the buttons) must
// still show the title whole, and nothing inside is cut.
TEST(Choosers, EachWindowIsAsWideAsItsTitle)
{
    TestEnv::RegistrySandbox sandbox; // the windows keep their placements there
    TChooseObjForm objOrGroup;
    const Lists lists = makeLists({QStringLiteral("Autobus 12"), QStringLiteral("Żuraw")}, {QStringLiteral("Busy")});
    objOrGroup.Fill(lists.objects, lists.objectIds, lists.groupIds);
    TChooseGroupForm group;
    TChooseObjectForm object;
    TBrowseDetailsForm details;
    const struct
    {
        const char *shot;
        QDialog *window;
    } windows[] = {
        {"object-or-group-chooser", &objOrGroup},
        {"group-chooser", &group},
        {"object-chooser", &object},
        {"record-details", &details},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.shot);
        w.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
        EXPECT_EQ(CutTexts::CutTitle(*w.window), QString());
        EXPECT_EQ(CutTexts::Find(*w.window), QStringList());
        CutTexts::SaveShot(*w.window, QLatin1String(w.shot));
        w.window->hide();
    }
}

// ---- group chooser ----

class ChooseGroup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GroupDictionary.LoadXml(QByteArrayLiteral(
            "<GROUP><ROW><GROUPID>7</GROUPID><GROUPNAME>Żurawie</GROUPNAME></ROW>"
            "<ROW><GROUPID>3</GROUPID><GROUPNAME>Busy</GROUPNAME></ROW>"
            "<ROW><GROUPID>5</GROUPID><GROUPNAME>Ciężarowe</GROUPNAME></ROW></GROUP>"));
    }

    // Runs ChooseGroup with the action applied to the open dialog.
    int choose(const std::function<void(TChooseGroupForm &)> &action)
    {
        TChooseGroupForm form;
        QTimer::singleShot(0, &form, [&] { action(form); });
        QTimer::singleShot(3000, &form, [&] { form.done(2); });
        return form.ChooseGroup();
    }
};

TEST_F(ChooseGroup, ListsTheGroupsInServerOrder)
{
    QStringList names;
    choose([&](TChooseGroupForm &f) {
        for (int i = 0; i < f.GroupListBox->count(); ++i)
            names << f.GroupListBox->item(i)->text();
        f.CancelButton->click();
    });
    EXPECT_EQ(names, QStringList({"Żurawie", "Busy", "Ciężarowe"}));
}

TEST_F(ChooseGroup, ReturnsTheChosenIdOrMinusOne)
{
    const struct
    {
        const char *legend;
        int select; // list index to select, -1 none
        bool ok;
        int expected;
    } cases[] = {{"second entry, Ok", 1, true, 3},
                 {"first entry, Ok", 0, true, 7},
                 {"nothing selected, Ok", -1, true, -1},
                 {"entry selected, cancel", 2, false, -1}};
    for (const auto &c : cases) {
        const int id = choose([&](TChooseGroupForm &f) {
            if (c.select >= 0)
                f.GroupListBox->setCurrentRow(c.select);
            (c.ok ? f.OkButton : f.CancelButton)->click();
        });
        EXPECT_EQ(id, c.expected) << c.legend;
    }
}

// ---- record details window ----

TEST(BrowseDetails, AlarmDescriptionDecidesTheInfoPanel)
{
    TestEnv::RegistrySandbox sandbox; // the window keeps its placement there
    using Panel = CSConnection::AlarmDescriptionView::Panel;
    TBrowseDetailsForm form;
    form.show();
    EXPECT_FALSE(form.InfoPanel->isVisible());

    form.ApplyAlarmDescription({Panel::Shown, QStringLiteral("Operator: jan\n\n")});
    EXPECT_TRUE(form.InfoPanel->isVisible());
    EXPECT_EQ(form.DescMemo->toPlainText(), "Operator: jan\n\n");
    EXPECT_TRUE(form.DescMemo->isReadOnly());
    EXPECT_FALSE(form.DescMemo->document()->isModified());
    EXPECT_FALSE(form.ChangeButton->isVisible());

    form.ChangeButtonClick();
    EXPECT_FALSE(form.DescMemo->isReadOnly());
    // The next alarm shown is read-only again.
    form.ApplyAlarmDescription({Panel::Shown, QStringLiteral("?")});
    EXPECT_TRUE(form.DescMemo->isReadOnly());

    form.ApplyAlarmDescription({Panel::Unchanged, QString()});
    EXPECT_TRUE(form.InfoPanel->isVisible());
    EXPECT_EQ(form.DescMemo->toPlainText(), "?");
    form.ApplyAlarmDescription({Panel::Hidden, QString()});
    EXPECT_FALSE(form.InfoPanel->isVisible());
}

TEST(BrowseDetails, ANewPanelReplacesThePreviousOne)
{
    TBrowseDetailsForm form;
    QPointer<QWidget> first = new QFrame;
    form.SetDetailsPanel(first);
    EXPECT_EQ(form.DetailsPanelContent(), first.data());
    QPointer<QWidget> second = new QFrame;
    form.SetDetailsPanel(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(form.DetailsPanelContent(), second.data());
    form.ClearDetailsPanel();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(form.DetailsPanelContent(), nullptr);
}

} // namespace
