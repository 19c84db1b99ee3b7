#pragma once
// Read-only window of one object's data as the server's OBJDATA answer gives
// it: serial number, name, note, tank sizes, telephone, unit type, group and
// firmware version. Created once at start-up; the history command loads an
// answer into it without showing it, only to read the two tank texts.

#include "common/ui/LibDialog.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The texts of an OBJDATA answer (root OBJDATA, ROW children) as the window
// shows them, read without any window: each ROW with a non-negative OBJID
// gives all of them, so the last such row wins. A ROW whose OBJID is missing
// or no integer ends the reading, as does a parse error (nothing read then);
// what an earlier row gave stays. A missing element gives an empty text.
struct ObjDataTexts
{
    bool filled = false; // false: no row gave texts
    QString serial, name, note, mainTank, extraTank, phone, type, group, version;
};
ObjDataTexts ReadObjData(const QString &answer);

class TViewObjDataForm : public LibDialog
{
public:
    explicit TViewObjDataForm(QWidget *owner = nullptr);

    // Fills the window from an OBJDATA answer (root OBJDATA, ROW children).
    // Every field is emptied first; each ROW with a non-negative OBJID then
    // fills all fields and both tank texts, so the last such row is shown.
    // A ROW whose OBJID is missing or no integer ends the load, as does a
    // parse error; what was filled stays. Never throws, shows nothing.
    void LoadObjData(const QString &answer);

    // OBJTANK and OBJSUPPTANK of the last row loaded, as received; they keep
    // their values when a load fills no row.
    const QString &MainTankText() const { return m_mainTank; }
    const QString &ExtraTankText() const { return m_extraTank; }
    // A tank text as litres: its integer value, 0 when it is no integer.
    static int TankLitres(const QString &text);

    QLabel *NameL;
    QLineEdit *EName;
    QLabel *SerialNumL;
    QLineEdit *ESerial;
    QLabel *GroupL;
    QLineEdit *EGroup;
    QLabel *InfoL;
    QTextEdit *ERNote;
    QLabel *Label1;
    QLineEdit *ObjVersionEdit;
    QGroupBox *ParamsG;
    QLabel *PhoneL;
    QLineEdit *EPhone;
    QLabel *ObjectTypeL;
    QLineEdit *EType;
    QLabel *TankSizeL;
    QLineEdit *ETankSize;
    QPushButton *OkButton;

private:
    void ClearFields();

    QString m_mainTank;
    QString m_extraTank;
};

extern TViewObjDataForm *ViewObjDataForm;
