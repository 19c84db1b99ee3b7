/*
 * While an instance lives, file URLs opened through QDesktopServices reach open instead of a
 * browser, which keeps the first link address of each page.
 */
#include "tests/support/BrowserCatcher.h"

#include <QDesktopServices>
#include <QFile>
#include <QIODevice>
#include <QString>

BrowserCatcher::BrowserCatcher()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

BrowserCatcher::~BrowserCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void BrowserCatcher::open(const QUrl &url)
{
    QFile f(url.toLocalFile());
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString page = QString::fromUtf8(f.readAll());
    // Text between the first <a href=" and the next quote; the &amp; escape is undone so query
    // separators come back.
    QString href = page.section(QStringLiteral("<a href=\""), 1).section(QLatin1Char('"'), 0, 0);
    href.replace(QLatin1String("&amp;"), QLatin1String("&"));
    opened << QUrl::fromEncoded(href.toLatin1());
}
