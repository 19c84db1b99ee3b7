#pragma once
// A stand-in for the outside SSH client: scripts named plink and ssh in a
// temporary folder put first on the PATH. Each start appends a line to its
// log: the process id and every argument in brackets; for a "-pwfile"
// argument a second line "pwfile <mode> <first line of the file>". The
// script exits at once, or stays (as sleep, same process id) while the
// folder holds a file named "stay". The tunnel's password files go to the
// folder's "tmp" (TMPDIR). Everything is put back when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestEnv {

class StandInSsh
{
public:
    StandInSsh()
    {
        static const char script[] = R"sh(#!/bin/sh
{ printf '%s' "$$"; for a in "$@"; do printf ' [%s]' "$a"; done; printf '\n'; } >> "$ORVEL_TEST_SSH_LOG"
prev=""
for a in "$@"; do
  if [ "$prev" = "-pwfile" ]; then
    printf 'pwfile %s %s\n' "$(stat -c %a "$a")" "$(head -n 1 "$a")" >> "$ORVEL_TEST_SSH_LOG"
  fi
  prev="$a"
done
if [ -e "$ORVEL_TEST_SSH_STAY" ]; then exec sleep 60; fi
exit 0
)sh";
        for (const char *name : {"plink", "ssh"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            m_ok = m_ok && f.open(QIODevice::WriteOnly) && f.write(script) > 0;
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_ok = m_ok && QDir(m_dir.path()).mkdir(QStringLiteral("tmp"));
        m_path = qgetenv("PATH");
        m_tmp = qgetenv("TMPDIR");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        qputenv("ORVEL_TEST_SSH_LOG", QFile::encodeName(logPath()));
        qputenv("ORVEL_TEST_SSH_STAY", QFile::encodeName(m_dir.filePath(QStringLiteral("stay"))));
    }
    ~StandInSsh()
    {
        qputenv("PATH", m_path);
        if (m_tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmp);
        qunsetenv("ORVEL_TEST_SSH_LOG");
        qunsetenv("ORVEL_TEST_SSH_STAY");
    }
    StandInSsh(const StandInSsh &) = delete;
    StandInSsh &operator=(const StandInSsh &) = delete;

    bool ok() const { return m_ok && m_dir.isValid(); }
    // From now on the client stays until it is ended.
    bool stayRunning() const
    {
        QFile f(m_dir.filePath(QStringLiteral("stay")));
        return f.open(QIODevice::WriteOnly);
    }
    QString logPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    QStringList logLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The password files that exist now.
    QStringList passwordFiles() const { return QDir(m_dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files); }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
    QByteArray m_path;
    QByteArray m_tmp;
};

} // namespace TestEnv
