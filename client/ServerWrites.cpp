/*
 * Sends requests that change server data through the shared connection and turns each answer into
 * accepted or refused. Save queues and waits through CSConnection::Request, then hands the answer
 * to Taken, which treats an empty refusal text as acceptance and otherwise shows TellRefusal's
 * warning box.
 */
#include "client/ServerWrites.h"

#include "client/CSGroupTexts.h"
#include "connection/CSConnection.h"
#include "connection/Requests.h"
#include "platform/Prompt.h"

namespace ServerWrites {

bool Save(const std::function<bool(CSConnection &)> &send)
{
    CSConnection *connection = CSConnection::Instance();
    QByteArray answer;
    // A missing connection and any result other than Answered both end in the communication error,
    // with no answer examined.
    if (!connection
        || connection->Request([&] { return send(*connection); }, answer) != CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return false;
    }
    return Taken(answer);
}

bool Taken(const QByteArray &answer, const QString &lead)
{
    const QString refusal = Requests::Refusal(answer);
    if (refusal.isEmpty())
        return true;
    TellRefusal(refusal, lead);
    return false;
}

void TellRefusal(const QString &reason, const QString &lead)
{
    const QString first =
        lead.isEmpty() ? CSGroupTexts::Text("ServerRefused", "Serwer nie przyjął zmian. Zmiany nie zostały zapisane.")
                       : lead;
    Prompt::message(Prompt::Icon::Warning, CSGroupTexts::Text("Error", "Błąd"), first + QStringLiteral("\n\n") + reason);
}

} // namespace ServerWrites
