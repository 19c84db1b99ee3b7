#pragma once
// Test helper for the prompt service: while it lives, every Prompt::show is
// recorded and answered from a queue of scripted answers (the request's own
// default answer once the queue is empty); a box that does not wait is
// closed with its answer at once. The previous handler comes back when it
// is destroyed.
#include "platform/Prompt.h"

#include <QList>
#include <QQueue>

class ScriptedPrompt
{
public:
    ScriptedPrompt();
    ~ScriptedPrompt();
    ScriptedPrompt(const ScriptedPrompt &) = delete;
    ScriptedPrompt &operator=(const ScriptedPrompt &) = delete;

    // Answers for the next requests, in order.
    void enqueue(Prompt::Answer answer);

    const QList<Prompt::Request> &requests() const { return m_requests; }
    int count() const { return int(m_requests.size()); }
    const Prompt::Request &last() const { return m_requests.last(); }
    void clear() { m_requests.clear(); }

private:
    Prompt::Handler m_previous;
    QList<Prompt::Request> m_requests;
    QQueue<Prompt::Answer> m_answers;
};
