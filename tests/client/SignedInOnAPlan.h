#pragma once
// The main window signed in to the fake monitoring server (SignedInWindow)
// on the generated plan (MainWindowPlan), the whole fleet filling the table
// at the first login, as the work area is shown.
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInWindow.h"

#include <QString>

class SignedInOnAPlan : public SignedInWindow
{
protected:
    void WriteMapSettings() const
    {
        m_plan.WriteMapSettings();
        WinRegistry::WriteBool(ClientStartup::ClientKey, QStringLiteral("ShowAllObjectsAtStart"), true);
    }

    MainWindowPlan m_plan;
};
