#pragma once
// The main window signed in to the fake monitoring server the way the
// program does it: the settings name the server, company and user, the
// window's first show runs the login dialog (answered with the password),
// and the first signed-in tick opens the work area. Builds on the fake
// server, the scripted prompt and the registry sandbox of SignedInServer.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/WinRegistry.h"
#include "tests/client/SignInWindows.h"
#include "tests/client/SignedInServer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

#include <memory>

class SignedInWindow : public SignedInServer
{
protected:
    void SetUp() override
    {
        qputenv("ORVEL_NO_KEYCHAIN", "1");
        m_previousExit = TCSGroupForm::ExitProcess;
        TCSGroupForm::ExitProcess = [this](int code) { m_exitCodes << code; };
        // The store outlives every window; a new window's table has no rows yet.
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
    }

    void TearDown() override
    {
        SignedInServer::TearDown();
        m_windows.reset();
        TCSGroupForm::ExitProcess = m_previousExit;
    }

    // Starts the server and writes where it is and who signs in.
    bool StartServerAndSettings(QStringList options = {})
    {
        if (!StartServer(std::move(options)))
            return false;
        WriteServerSettings();
        return true;
    }

    // Writes where the started server is and who signs in (again, into a
    // registry sandbox of a case's own).
    void WriteServerSettings()
    {
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("OrvelServerPort"), m_server.port());
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelCompany"), QStringLiteral("demo"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("OrvelUser"), QStringLiteral("dispatcher"));
    }

    // Shows the window, signs in with the password "demo" and waits for the
    // first login answer and the first signed-in tick.
    bool ShowSignedIn(TCSGroupForm &form)
    {
        m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
        form.show();
        if (!CSConnection::Instance())
            return false;
        FastLink(*CSConnection::Instance());
        return TestEnv::waitFor([&form] { return form.FirstLoginDone && form.SignedInOnce; }, 5000);
    }

    // The whole fleet in the table.
    static void ShowFleet(TCSGroupForm &form) { form.AddAllMenuClick(&form); }

    // A right click on the object's row, as the user makes it; true when
    // the row menu opened.
    static bool RightClickRow(TCSGroupForm &form, int objectId)
    {
        const int row = ObjectDataStore.GetObject(objectId).Row;
        QWidget *viewport = form.ObjStringGrid->viewport();
        const QPoint pos = form.ObjStringGrid->visualRect(form.Model().index(row - 1, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        return form.PopupMenu1->isVisible();
    }

    // Chooses an item of the open row menu (or of its command submenu).
    static void Choose(TCSGroupForm &form, QAction *item)
    {
        form.PopupMenu1->hide();
        item->trigger();
    }

    std::unique_ptr<SignInWindows> m_windows;
    QList<int> m_exitCodes;
    // The way out the program had before the test (a child process that
    // is to end as the program ends puts it back).
    std::function<void(int)> m_previousExit;
};
