#pragma once
// A window's saved geometry as QWidget::saveGeometry writes it, for tests
// that hand a window a placement of their own (WindowPlacement reads it
// from the registry as base64 text).
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QRect>
#include <QString>

namespace TestEnv {

// In its version major (1 up to Qt 5.3, 2 up to 5.11, 3 since): normal is
// the window's own area (the frame given as the same), on screen 0 of 1920
// pixels, neither maximised nor full screen; as base64 text.
inline QString SavedGeometry(quint16 major, const QRect &normal)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << quint32(0x1D9D0CB) << major << quint16(0) << normal << normal << qint32(0) << quint8(0) << quint8(0);
    if (major > 1)
        out << qint32(1920);
    if (major > 2)
        out << normal;
    return QString::fromLatin1(blob.toBase64());
}

// The window's own area in a saved geometry of that text; an invalid
// rectangle when the text is none.
inline QRect SavedNormalGeometry(const QString &text)
{
    const QByteArray blob = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    in >> magic >> major >> minor >> frame >> normal;
    return in.status() == QDataStream::Ok && magic == 0x1D9D0CB ? normal : QRect();
}

} // namespace TestEnv
