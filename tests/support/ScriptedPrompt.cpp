#include "tests/support/ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
{
    m_previous = Prompt::setHandler([this](const Prompt::Request &request) {
        m_requests.append(request);
        return m_answers.isEmpty() ? request.defaultAnswer : m_answers.dequeue();
    });
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::setHandler(std::move(m_previous));
}

void ScriptedPrompt::enqueue(Prompt::Answer answer)
{
    m_answers.enqueue(answer);
}
