#pragma once
// Map texts (Windows-1250 bytes, as the engine keeps them) to and from Qt
// and std strings, for the libwin tests.
#include "libwin/MapDefs.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QString>

#include <string>

// A map text holding the given text in Windows-1250.
inline MapText Cp(const QString &text)
{
    const QByteArray bytes = CodePage::toCp1250(text);
    return MapText(bytes.constData(), int(bytes.size()));
}

// A map text's content as UTF-8.
inline std::string Text(const MapText &t)
{
    return CodePage::fromCp1250(t.c_str()).toStdString();
}
