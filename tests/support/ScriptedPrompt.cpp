#include "tests/support/ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
{
    m_previous = Prompt::setHandler([this](const Prompt::Request &request) {
        m_requests.append(request);
        const Prompt::Answer answer = m_answers.isEmpty() ? request.defaultAnswer : m_answers.dequeue();
        // The scripted user closes a box that does not wait at once.
        if (request.modeless && request.closed)
            request.closed(answer);
        return answer;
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
