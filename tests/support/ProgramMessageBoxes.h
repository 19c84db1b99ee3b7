#pragma once
// The programs' own message boxes (MessageBoxPrompt, installed as the
// programs install it, each box centred on the window it speaks for) in
// place of a test's scripted answers, while the object lives: for the cases
// that look at the boxes themselves. Link orvel_common_ui.
#include "common/ui/ScreenFit.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"

class ProgramMessageBoxes
{
public:
    ProgramMessageBoxes() : m_previous(MessageBoxPrompt::install(&ScreenFit::CentreOnOwnerAtEveryShowing)) {}
    ~ProgramMessageBoxes()
    {
        // The boxes as they were before any program installed them.
        MessageBoxPrompt::install();
        Prompt::setHandler(m_previous);
    }
    ProgramMessageBoxes(const ProgramMessageBoxes &) = delete;
    ProgramMessageBoxes &operator=(const ProgramMessageBoxes &) = delete;

private:
    Prompt::Handler m_previous;
};
