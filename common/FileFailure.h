#pragma once
// How the programs tell that a file was not written: the file's name with
// the system's reason, or, for a symbolic link at the name, that nothing
// was written through it; under the writer's own message, on a line of its
// own.

#include <QString>

class ReplacedFile;

namespace FileFailure {

QString FailureText(const QString &path, bool link, const QString &reason);
// The same for a file that was not saved (ReplacedFile).
QString FailureText(const ReplacedFile &file);
// A message with the reason on a line of its own (none when it is empty).
QString WithReason(const QString &message, const QString &reason);

} // namespace FileFailure
