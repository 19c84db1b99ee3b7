#pragma once
// Browser window: shows a local document (a report XML file through its
// stylesheet, or an HTML page) with Close, Print and page set-up buttons
// below it. Callers construct it, set its title, let CppWebBrowser navigate
// to the file, show it modally and delete it.
//
// OpenBrowserWindow opens an address in a separate window of the system's web
// browser, which lives on by itself.

#include <QDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <memory>

class QPushButton;
class QWidget;

// The embedded browser: a rich-text view that renders local documents.
class WwwBrowser : public QTextBrowser
{
public:
    explicit WwwBrowser(QWidget *parent = nullptr);

    // Loads and shows a local file. Problems (missing file, broken XML or
    // stylesheet) are shown inside the view, as a browser does.
    void Navigate(const QString &path);
    // Whether the last Navigate showed the document (not an error page).
    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

class TWwwForm : public QDialog
{
public:
    explicit TWwwForm(QWidget *owner = nullptr);
    ~TWwwForm() override;

    // Print with the print dialog shown to the user.
    void PrintButtonClick();
    // Page set-up for the window's printer.
    void PrinterSettingsButtonClick();
    // Prints the shown document on printer without asking. A printer that
    // writes a file (PDF) gets the whole document in memory first, which
    // then replaces the file whole (ReplacedFile); a file that cannot be
    // written is told and left as it was.
    void Print(QPrinter &printer) const;

    WwwBrowser *CppWebBrowser;
    QWidget *Panel1;
    QPushButton *CloseButton;
    QPushButton *PrintButton;
    QPushButton *PrinterSettingsButton;

private:
    std::unique_ptr<QPrinter> m_printer;
};

// The address as the system browser gets it: in a web address the folder
// separators before the query may be written as backslashes.
QUrl BrowserAddress(const QString &address);

// Writes a page that forwards the browser to target: a file only the user
// may read (0600, in the program's private folder, PrivateTempFolder),
// removed a minute later and with the program. Its path; empty when it cannot be written.
QString WriteBrowserHandOverPage(const QUrl &target);

// Opens the address in a separate window of the system's web browser,
// through such a page, so that the address (and a password in it) is on no
// program's command line. Throws Exception when the page cannot be written
// or no browser can be started.
void OpenBrowserWindow(const QString &address);
