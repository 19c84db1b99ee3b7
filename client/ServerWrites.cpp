#include "client/ServerWrites.h"

#include "client/CSGroupTexts.h"
#include "connection/CSConnection.h"
#include "connection/Requests.h"
#include "platform/Prompt.h"

#include <QByteArray>

namespace ServerWrites {

bool Save(const std::function<bool(CSConnection &)> &send)
{
    CSConnection *connection = CSConnection::Instance();
    QByteArray answer;
    if (!connection
        || connection->Request([&] { return send(*connection); }, answer) != CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return false;
    }
    const QString refusal = Requests::Refusal(answer);
    if (!refusal.isEmpty()) {
        TellRefusal(refusal);
        return false;
    }
    return true;
}

void TellRefusal(const QString &reason)
{
    Prompt::message(Prompt::Icon::Warning, CSGroupTexts::Text("Error", "Błąd"),
                    CSGroupTexts::Text("ServerRefused", "Serwer nie przyjął zmian. Zmiany nie zostały zapisane.")
                        + QStringLiteral("\n\n") + reason);
}

} // namespace ServerWrites
