#include "common/ui/WwwForm.h"

#include "common/Exception.h"
#include "common/FileFailure.h"
#include "common/Translator.h"
#include "common/ui/DocumentRenderer.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "common/ui/WindowPlacement.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"
#include "platform/ReplacedFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

WwwBrowser::WwwBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(true);
    // As a browser does: lines break between words only; a table too wide
    // for the window scrolls instead of breaking its words.
    setWordWrapMode(QTextOption::WordWrap);
}

void WwwBrowser::Navigate(const QString &path)
{
    const RenderedDocument doc = DocumentRenderer::Render(path);
    setSearchPaths({doc.folder});
    m_loaded = doc.ok;
    if (!doc.ok) {
        setHtml(QStringLiteral("<h3>%1</h3><p>%2</p><pre>%3</pre>")
                    .arg(Translate(QStringLiteral("Libdlg*WwwForm*NavigateError"),
                                   QStringLiteral("Nie można wyświetlić dokumentu"))
                             .toHtmlEscaped(),
                         path.toHtmlEscaped(), doc.error.toHtmlEscaped()));
        return;
    }
    if (doc.isHtml)
        setHtml(doc.html);
    else
        setPlainText(doc.html);
}

TWwwForm::TWwwForm(QWidget *owner) : QDialog(owner), m_printer(std::make_unique<QPrinter>())
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    resize(707, 482);

    CppWebBrowser = new WwwBrowser(this);
    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(41);
    CloseButton = new QPushButton(Translate(QStringLiteral("Libdlg*WwwForm*CloseButton*Caption"), QStringLiteral("Zamknij")),
                                  Panel1);
    PrintButton = new QPushButton(Translate(QStringLiteral("Libdlg*WwwForm*PrintButton*Caption"), QStringLiteral("Drukuj")),
                                  Panel1);
    PrinterSettingsButton = new QPushButton(
        Translate(QStringLiteral("Libdlg*WwwForm*PrinterSettingsButton*Caption"), QStringLiteral("Ustawienia drukowania")),
        Panel1);
    CloseButton->setMinimumWidth(75);
    PrintButton->setMinimumWidth(75);
    PrinterSettingsButton->setMinimumWidth(140);
    // Enter closes the window, wherever the focus is (the document, or a
    // button after a click); Print and page set-up are a click's doing.
    CloseButton->setAutoDefault(false);
    CloseButton->setDefault(true);
    PrintButton->setAutoDefault(false);
    PrinterSettingsButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addWidget(PrintButton);
    buttons->addWidget(PrinterSettingsButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CppWebBrowser, 1);
    layout->addWidget(Panel1);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(PrinterSettingsButton, &QPushButton::clicked, this, [this] { PrinterSettingsButtonClick(); });
    TVclPrinterSelectForm::ApplyCurrentPrinter(*m_printer);
    // At the size the user left it, or its own where none comes back,
    // centred on the screen, frame and all, at every opening, wherever it
    // was moved or saved (on another screen): Qt's own centring of a dialog
    // places the window's own area where its frame should go, and a window
    // manager's title bar then starts above a small screen.
    if (!WindowPlacement::Track(this, QStringLiteral("WwwForm")))
        ScreenFit::Fit(this, size());
    ScreenFit::Keep(this);
    ScreenFit::CentreAtEveryShowing(this);
}

TWwwForm::~TWwwForm() = default;

void TWwwForm::PrintButtonClick()
{
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        Print(*m_printer);
}

void TWwwForm::PrinterSettingsButtonClick()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void TWwwForm::Print(QPrinter &printer) const
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        CppWebBrowser->document()->print(&printer);
        return;
    }
    // The printer's own file output writes into the name as it goes: a full
    // disk would leave a piece of the document there, the old file gone,
    // and nothing said.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setPageRanges(printer.pageRanges());
        writer.setPdfVersion(printer.pdfVersion());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        CppWebBrowser->document()->print(&writer);
    }
    ReplacedFile file(printer.outputFileName());
    if (!file.open() || file.write(pdf.data()) != pdf.size() || !file.commit())
        Prompt::message(Prompt::Icon::Warning, QString(),
                        FileFailure::WithReason(Translate(QStringLiteral("Libdlg*WwwForm*CannotWriteFile"),
                                                          QStringLiteral("Nie można zapisać pliku !")),
                                                FileFailure::FailureText(file)));
}

QUrl BrowserAddress(const QString &address)
{
    QString a = address.trimmed();
    if (a.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    const bool web = a.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                     || a.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web) {
        qsizetype end = a.indexOf(QLatin1Char('?'));
        if (end < 0)
            end = a.size();
        for (qsizetype i = 0; i < end; ++i) {
            if (a.at(i) == QLatin1Char('\\'))
                a[i] = QLatin1Char('/');
        }
    }
    return QUrl(a, QUrl::TolerantMode);
}

namespace {

// How long a hand-over page waits for the browser to read it.
constexpr int kPageLifetimeMs = 60000;

} // namespace

QString WriteBrowserHandOverPage(const QUrl &target)
{
    // The program's private folder, which goes with the program at every
    // way out (PrivateTempFolder::ExitNow included); QTemporaryFile creates
    // the file exclusively, for its owner alone (0600).
    const QString folder = PrivateTempFolder::Path();
    if (folder.isEmpty())
        return QString();
    QTemporaryFile file(folder + QStringLiteral("/page-XXXXXX.html"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString address = QString::fromLatin1(target.toEncoded());
    // A JavaScript string that cannot end the script element early.
    QString script;
    for (const QChar c : address) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('&') || c.unicode() < 0x20)
            script += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            script += c;
    }
    const QString html = address.toHtmlEscaped();
    // location.replace leaves the page out of the browser's history; the
    // refresh and the link serve a browser without scripts.
    const QByteArray page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                           "<meta http-equiv=\"refresh\" content=\"0;url=%1\">\n"
                                           "<script>location.replace(\"%2\");</script>\n"
                                           "</head><body><a href=\"%1\">%1</a></body></html>\n")
                                .arg(html, script)
                                .toUtf8();
    const bool written = file.write(page) == page.size() && file.flush();
    const QString path = file.fileName();
    file.close();
    if (!written) {
        QFile::remove(path);
        return QString();
    }
    if (QCoreApplication::instance())
        QTimer::singleShot(kPageLifetimeMs, QCoreApplication::instance(), [path] { QFile::remove(path); });
    return path;
}

void OpenBrowserWindow(const QString &address)
{
    // The address may carry a password (the fleet-management pages do):
    // given to the browser as an argument, through xdg-open, any local user
    // could read it in the process list. The browser gets the name of a page
    // only the user can read, which forwards it to the address.
    const QString page = WriteBrowserHandOverPage(BrowserAddress(address));
    if (page.isEmpty())
        throw Exception(QStringLiteral("The page for the web browser could not be written"));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        QFile::remove(page);
        throw Exception(QStringLiteral("The web browser could not be started"));
    }
}
