// The application object keeps exceptions out of the event loop, each shown
// with its text, and shows every Qt file dialog with the program's dates. It is itself the process's
// QApplication, so this test has its own main instead of the shared one.
#include "common/Exception.h"
#include "common/ui/OrvelApplication.h"
#include "libwin/MapDefs.h"
#include "libwin/MapXMLLayerControl.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Thrower : public QObject
{
public:
    std::function<void()> action;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (action)
            action();
        return true;
    }
};

TEST(OrvelApplication, ExceptionsBecomeErrorBoxesAndTheLoopGoesOn)
{
    struct Case { const char *legend; std::function<void()> thrower; QString expectedText; };
    const Case cases[] = {
        {"program exception", [] { throw Exception(QString::fromUtf8("Błąd komunikacji z serwerem!")); },
         QString::fromUtf8("Błąd komunikacji z serwerem!")},
        {"conversion error", [] { throw EConvertError(QStringLiteral("TextUtil::ToInt")); },
         QStringLiteral("TextUtil::ToInt")},
        // A standard exception and the map library's, with their texts.
        {"standard exception", [] { throw std::runtime_error("vector too long"); }, QStringLiteral("vector too long")},
        {"map exception", [] { throw MapException("address outside the file", "MapData", 203); },
         QStringLiteral("address outside the file")},
        {"map style file error",
         [] { throw MapStyleFileError("layer style file cut short", MapText("/mapy/plan.LYR"), 77); },
         QStringLiteral("layer style file cut short")},
        // Nothing to tell: the box says nothing.
        {"anything else", [] { throw 42; }, QString()},
    };
    qApp->setApplicationDisplayName(QStringLiteral("OrvelClient"));
    for (const Case &c : cases) {
        ScriptedPrompt prompt;
        Thrower target;
        target.action = c.thrower;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        ASSERT_TRUE(TestEnv::waitFor([&] { return target.handled == 2; }, 2000))
            << c.legend << ": the second event was still delivered";
        ASSERT_EQ(prompt.count(), 2) << c.legend;
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error) << c.legend;
        EXPECT_EQ(prompt.last().buttons, Prompt::Buttons::Ok) << c.legend;
        EXPECT_EQ(prompt.last().caption, QStringLiteral("OrvelClient")) << c.legend;
        EXPECT_EQ(prompt.last().text, c.expectedText) << c.legend;
    }
}

TEST(OrvelApplication, TimerSlotThrowingInsideRunningLoop)
{
    // A timer handler that throws while exec() runs: shown, and the loop ends
    // normally later.
    ScriptedPrompt prompt;
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("boom")); });
    QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("boom"));
}

TEST(OrvelApplication, NormalEventsAreUntouched)
{
    ScriptedPrompt prompt;
    Thrower target;
    QEvent e(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &e));
    EXPECT_EQ(target.handled, 1);
    EXPECT_EQ(prompt.count(), 0);
}

// A file of size bytes, last modified at the given local time.
bool WriteFile(const QString &path, qsizetype size, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size || !file.flush())
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// What the detail view of a shown file dialog shows of one file, once the
// dialog has read its folder.
struct Shown
{
    QString size;
    QString date;
    QString cut; // the findings of the size, kind and date, empty when whole
};

Shown ShownFile(QFileDialog &dialog, const QString &name)
{
    Shown shown;
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return {QString(), QString(), QStringLiteral("no detail view")};
    QModelIndex row;
    TestEnv::waitFor([&] {
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            if (model->index(r, 0, view->rootIndex()).data().toString() == name)
                row = model->index(r, 0, view->rootIndex());
        return row.isValid();
    }, 3000);
    if (!row.isValid())
        return {QString(), QString(), QStringLiteral("no row for ") + name};
    TestEnv::waitFor([] { return false; }, 50);
    shown.size = row.siblingAtColumn(1).data().toString();
    shown.date = row.siblingAtColumn(3).data().toString();
    const QHeaderView *header = view->header();
    QStringList cut;
    for (int column = 1; column <= 3; ++column) {
        const QString text = row.siblingAtColumn(column).data().toString();
        const int needed = view->fontMetrics().horizontalAdvance(text) + 6;
        const int given = header->sectionSize(column);
        const int end = header->sectionViewportPosition(column) + given;
        if (needed > given || end > view->viewport()->width())
            cut << QStringLiteral("\"%1\" needs %2 px, has %3, the column ends at %4 of %5")
                       .arg(text)
                       .arg(needed)
                       .arg(given)
                       .arg(end)
                       .arg(view->viewport()->width());
    }
    shown.cut = cut.join(QStringLiteral("; "));
    return shown;
}

// A file dialog shows its files' dates and sizes in the program's language
// (the default locale), whatever the system's, and the size, the kind and
// the date whole: the programs' own dialogs and the ones Qt's static
// functions make.
TEST(OrvelApplication, FileDialogsShowDatesInTheProgramsLanguage)
{
    const QLocale before;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("raport.csv")), 1536,
                          QDateTime(QDate(2025, 12, 14), QTime(10, 0))));
    ASSERT_TRUE(WriteFile(folder.filePath(QStringLiteral("wrzesień.txt")), 12, QDateTime(QDate(2025, 9, 3), QTime(8, 5))));

    const struct
    {
        const char *language;
        QLocale locale;
        const char *date;
        const char *size;
        const char *september;
    } languages[] = {
        {"Polish", QLocale(QLocale::Polish, QLocale::Poland), "14 gru 2025 10:00", "1,50 KiB", "3 wrz 2025 08:05"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "14 Dec 2025 10:00", "1.50 KiB",
         "3 Sep 2025 08:05"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        QLocale::setDefault(l.locale);

        // The programs' own dialog, made once and shown again.
        QFileDialog own(nullptr, QString(), folder.path());
        own.setOption(QFileDialog::DontUseNativeDialog);
        own.setViewMode(QFileDialog::Detail);
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(showing);
            own.show();
            const Shown shown = ShownFile(own, QStringLiteral("raport.csv"));
            EXPECT_EQ(shown.date, QString::fromUtf8(l.date));
            EXPECT_EQ(shown.size, QString::fromUtf8(l.size));
            EXPECT_EQ(shown.cut, QString());
            own.hide();
        }

        // One that Qt's static function makes and runs.
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->setViewMode(QFileDialog::Detail);
            shown = ShownFile(*dialog, QString::fromUtf8("wrzesień.txt"));
            dialog->reject();
        });
        QFileDialog::getOpenFileName(nullptr, QString(), folder.path(), QString(), nullptr,
                                     QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(shown.date, QString::fromUtf8(l.september));
        EXPECT_EQ(shown.cut, QString());
    }
    QLocale::setDefault(before);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's file dialogs keep their columns and folders in the user's
    // settings: these runs keep theirs apart, and start without any.
    const TestEnv::UserFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
