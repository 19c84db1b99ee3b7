#pragma once
// A window's saved geometry as QWidget::saveGeometry writes it, and its
// splitters' states as QSplitter::saveState writes them, for tests that hand
// a window a placement of their own (WindowPlacement reads them from the
// registry as base64 texts).
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QRect>
#include <QSize>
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

// What a saved geometry of that text tells of the window: its own area (an
// invalid rectangle when the text is none) and whether it was left
// maximised (false when the text does not go that far).
struct SavedWindowState
{
    QRect normal;
    bool maximised = false;
};

inline SavedWindowState ReadSavedGeometry(const QString &text)
{
    const QByteArray blob = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    in >> magic >> major >> minor >> frame >> normal;
    SavedWindowState state;
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB)
        return state;
    state.normal = normal;
    qint32 screen = 0;
    quint8 maximised = 0;
    in >> screen >> maximised;
    state.maximised = in.status() == QDataStream::Ok && maximised != 0;
    return state;
}

// The window's own area in a saved geometry of that text; an invalid
// rectangle when the text is none.
inline QRect SavedNormalGeometry(const QString &text)
{
    return ReadSavedGeometry(text).normal;
}

// Whether a saved geometry of that text is of a window left maximised.
inline bool SavedMaximised(const QString &text)
{
    return ReadSavedGeometry(text).maximised;
}

// The panes' sizes in a splitter's saved state (QSplitter::saveState as
// base64 text), and where what follows them begins; no sizes when the text
// is none.
inline QList<int> SplitterSizes(const QString &text, qint64 *after = nullptr)
{
    const QByteArray blob = QByteArray::fromBase64(text.toLatin1());
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 magic = 0;
    qint32 version = 0;
    QList<int> sizes;
    in >> magic >> version >> sizes;
    if (after)
        *after = in.device()->pos();
    return in.status() == QDataStream::Ok && magic == 0xff ? sizes : QList<int>();
}

// The splitter's saved state with the panes' sizes given instead; the text
// as it was when it is no state.
inline QString SplitterStateWithSizes(const QString &text, const QList<int> &sizes)
{
    qint64 after = 0;
    if (SplitterSizes(text, &after).size() != sizes.size())
        return text;
    // The mark and version as they were, the sizes, then the rest.
    const QByteArray blob = QByteArray::fromBase64(text.toLatin1());
    QByteArray given;
    QDataStream o(&given, QIODevice::WriteOnly);
    o.setVersion(QDataStream::Qt_5_0);
    o << sizes;
    return QString::fromLatin1((blob.left(8) + given + blob.mid(after)).toBase64());
}

// A splitter's saved state as QSplitter::saveState writes it (version 1:
// its panes' sizes, then whether they collapse, the handles' width, opaque
// resizing, the orientation and whether opaque resizing was set), with
// sizes of any number and value; as base64 text.
inline QString SplitterState(const QList<int> &sizes, qint32 orientation = Qt::Horizontal, qint32 handleWidth = -1,
                             qint32 version = 1)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint32(0xff) << version << sizes << false << handleWidth << true << orientation;
    if (version >= 1)
        out << false;
    return QString::fromLatin1(blob.toBase64());
}

} // namespace TestEnv
