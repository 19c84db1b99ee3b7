#include "common/ui/WindowPlacement.h"

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"

#include <QEvent>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

namespace WindowPlacement {

namespace {

QString ValueName(const QString &name, const QString &part)
{
    return name + QLatin1Char('.') + part;
}

QByteArray ReadBlob(const QString &valueName)
{
    const QString text = WinRegistry::ReadString(RegistryKey(), valueName, QString());
    if (text.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void WriteBlob(const QString &valueName, const QByteArray &blob)
{
    WinRegistry::WriteString(RegistryKey(), valueName, QString::fromLatin1(blob.toBase64()));
}

// Saves the tracked window's placement when it is hidden or closed.
class Saver : public QObject
{
public:
    Saver(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
        : QObject(window), m_name(name)
    {
        for (QSplitter *s : splitters)
            m_splitters.append(s);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A closed window is hidden first, so the hide covers both.
        if (event->type() == QEvent::Hide && watched == parent()) {
            QList<QSplitter *> alive;
            for (const QPointer<QSplitter> &s : m_splitters)
                if (s)
                    alive.append(s);
            Save(static_cast<QWidget *>(watched), m_name, alive);
        }
        return false;
    }

private:
    QString m_name;
    QList<QPointer<QSplitter>> m_splitters;
};

} // namespace

QString RegistryKey()
{
    return ClientStartup::ClientKey + QStringLiteral("\\Windows");
}

void Restore(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    const QByteArray geometry = ReadBlob(ValueName(name, QStringLiteral("Geometry")));
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    for (QSplitter *s : splitters) {
        const QByteArray state = ReadBlob(ValueName(name, s->objectName()));
        if (!state.isEmpty())
            s->restoreState(state);
    }
}

void Save(const QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    WriteBlob(ValueName(name, QStringLiteral("Geometry")), window->saveGeometry());
    for (QSplitter *s : splitters)
        WriteBlob(ValueName(name, s->objectName()), s->saveState());
}

void Track(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    Restore(window, name, splitters);
    window->installEventFilter(new Saver(window, name, splitters));
}

} // namespace WindowPlacement
