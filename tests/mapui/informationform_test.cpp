// The push-pin loading window: shown before the file is read,
// gone afterwards, also when the file turns out malformed.
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapInformationForm.h"

#include "common/SXMLParcer.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects every top-level widget that is a visible information form. The loading callback uses
// the count to require exactly one showing form, and the check after Load uses it to require none.
QList<TVclMapInformationForm *> VisibleForms()
{
    QList<TVclMapInformationForm *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TVclMapInformationForm *>(w); form && form->isVisible())
            out.append(form);
    return out;
}

TEST(VclMapInformationForm, ShownWhileThePushpinFileIsReadAndClosedAfterwards)
{
    struct Case { const char *legend; QByteArray content; bool throws; };
    // Both files hold one complete pushpin. The malformed one then opens a tag of 300 letters that
    // is never closed, so Load is expected to throw XMLParcerError, yet the record read before the
    // error still counts as one.
    const Case cases[] = {
        {"good file", "<pushpins><pushpin><text>A</text></pushpin></pushpins>", false},
        {"malformed file", "<pushpins><pushpin><text>A</text></pushpin><" + QByteArray(300, 'n') + ">", true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("p.pin"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.content);
        }
        QString textWhileLoading;
        // The show callback records the panel text only when exactly one form is visible, so a
        // missing or doubled form leaves textWhileLoading empty and the text check fails.
        MapPushpinDatabase::SetLoadingNotice(
            [&] {
                TVclMapInformationForm::ShowWhileLoading();
                const auto forms = VisibleForms();
                if (forms.size() == 1)
                    textWhileLoading = forms.first()->MainPanel->text();
            },
            &TVclMapInformationForm::HideAfterLoading);

        MapPushpinDatabase db;
        // Load takes a narrow char path, so the Qt path is turned into cp1250 bytes first.
        const QByteArray name = CodePage::toCp1250(path);
        if (c.throws)
            EXPECT_THROW(db.Load(name.constData(), true), XMLParcerError) << c.legend;
        else
            EXPECT_NO_THROW(db.Load(name.constData(), true)) << c.legend;
        // The notice is set through a static call and outlives db, so it is cleared after each
        // case, also after a throwing load.
        MapPushpinDatabase::SetLoadingNotice(nullptr, nullptr);

        EXPECT_EQ(textWhileLoading, QStringLiteral("Ładowanie obiektów użytkownika...")) << c.legend;
        EXPECT_TRUE(VisibleForms().isEmpty()) << c.legend;
        EXPECT_EQ(db.GetRecordCount(), 1) << c.legend;
    }
}

} // namespace
