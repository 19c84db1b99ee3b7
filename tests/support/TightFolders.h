#pragma once
// Folders where writing fails as it does on a user's machine: a file system
// that is full after a few kilobytes, and one mounted read-only. Each is a
// small tmpfs mounted in a temporary folder of the test and taken away with
// the object. Mounting needs the super-user (as the suite runs in CI); a
// test that gets no folder skips with the reason.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <sys/mount.h>

class TightFolder
{
public:
    // A file system of bytes (rounded up to pages by the kernel).
    static TightFolder Small(qint64 bytes) { return TightFolder(bytes, {}); }
    // A read-only file system holding these files (name: content).
    static TightFolder ReadOnly(const std::map<QString, QByteArray> &files = {})
    {
        return TightFolder(qint64(1) << 20, files, true);
    }

    TightFolder(TightFolder &&other) noexcept
        : m_base(std::move(other.m_base)), m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
    {
        other.m_path.clear();
    }
    TightFolder &operator=(TightFolder &&) = delete;
    ~TightFolder()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }

    // Empty when the folder could not be made; error() says why.
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return QDir(m_path).filePath(name); }
    QString error() const { return m_error; }

private:
    TightFolder(qint64 bytes, const std::map<QString, QByteArray> &files, bool readOnly = false)
    {
        if (!m_base || !m_base->isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        const QString point = m_base->filePath(QStringLiteral("fs"));
        QDir().mkpath(point);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_error = QStringLiteral("cannot mount a small file system here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_path = point;
        for (const auto &[name, content] : files) {
            QFile file(filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                m_error = QStringLiteral("cannot fill the file system");
                return;
            }
        }
        if (readOnly
            && ::mount(nullptr, QFile::encodeName(point).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       options.constData())
                   != 0)
            m_error = QStringLiteral("cannot make the file system read-only (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }

    std::unique_ptr<QTemporaryDir> m_base = std::make_unique<QTemporaryDir>();
    QString m_path;
    QString m_error;
};

// In a test: TIGHT_FOLDER_OR_SKIP(folder) after making it.
#define TIGHT_FOLDER_OR_SKIP(folder)                                                                               \
    do {                                                                                                           \
        if ((folder).path().isEmpty() || !(folder).error().isEmpty())                                              \
            GTEST_SKIP() << (folder).error().toStdString();                                                        \
    } while (false)
