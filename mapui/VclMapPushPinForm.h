#pragma once
// User objects (push-pins) on the own-engine map: the dialog that shows one
// object (coordinates, text, category, comment) with OK, Delete and Cancel,
// the add/edit/delete command built on it, and the wait window shown while
// a map's companion file is imported.
//
// Texts of the push-pin database are UTF-8 (MapText); the dialog converts at
// its edges.

#include "libwin/MapDefs.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class MapPushpinDatabase;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPushpinMapHost;

class TVclMapPushPinForm : public QDialog
{
    Q_OBJECT

public:
    enum Result { ResultOk = 1, ResultDelete = 2, ResultCancel = 3 };

    explicit TVclMapPushPinForm(QWidget *owner = nullptr);

    // Stores the texts shown next time. The result starts as Cancel: only
    // the OK button confirms (closing through the frame changes nothing).
    void SetData(const QString &latitude, const QString &longitude, const QString &text);
    int GetResult() const { return m_result; }
    QString GetText() const { return m_text; }

    QPushButton *DeleteButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QLineEdit *ELat = nullptr;
    QLineEdit *ELon = nullptr;
    QLineEdit *EText = nullptr;
    QComboBox *CCategory = nullptr;
    QPlainTextEdit *RComment = nullptr;

    void FormActivate();
    void OkButtonClick() { End(ResultOk); }
    void DeleteButtonClick() { End(ResultDelete); }
    void CancelButtonClick() { End(ResultCancel); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void End(int result);

    QString m_latitude;
    QString m_longitude;
    QString m_text;
    int m_result = ResultOk;
};

// The wait window of the companion-file import: a caption and one panel.
class TVclPushpinImportForm : public QWidget
{
    Q_OBJECT

public:
    explicit TVclPushpinImportForm(QWidget *owner = nullptr);
    QLabel *ImportPanel = nullptr;
};

// The user-object command at a screen point of one map: edit or delete the
// push-pin within 20 pixels of it, or create a new one there. Shows the
// dialog modally; sets the database's modified flag after every change. A
// text that another push-pin at the same position holds (letter case of a-z
// aside) is refused with a message, and the dialog shows again with what the
// user entered.
void RunPushPinCommand(TVclMapPushPinForm &form, TPushpinMapHost &map, MapPushpinDatabase &database,
                       MapPoint screen);
