#include "common/FileFailure.h"

#include "common/Translator.h"
#include "platform/ReplacedFile.h"

#include <QDir>
#include <QLatin1Char>
#include <QStringLiteral>

namespace FileFailure {

QString FailureText(const QString &path, bool link, const QString &reason)
{
    QString text = QDir::toNativeSeparators(path);
    if (link)
        text += QStringLiteral(": ")
                + Translate(QStringLiteral("OrvelClient*FileFailure*NameIsLink"),
                            QStringLiteral("pod tą nazwą jest dowiązanie symboliczne; nic nie zapisano przez nie."));
    else if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

QString FailureText(const ReplacedFile &file)
{
    // The file's own text names the file that failed (the new one, or the
    // one kept beside it) and the reason.
    if (file.outcome() == ReplacedFile::Outcome::Link)
        return FailureText(file.path(), true, QString());
    return file.errorString();
}

QString WithReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

} // namespace FileFailure
