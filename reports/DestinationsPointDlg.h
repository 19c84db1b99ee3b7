#pragma once
// The editor of the alarm rules and the allowed work area of one object or
// of the whole company. One editor serves the program: the main window loads
// it from a CONFIG answer (LoadConfig / LoadCompanyConfig), sets its
// caption, shows it modally and, after OK, sends GetConfig back in a CONFIG
// write.
//
// The rules live in the controls while the editor is open (input rows,
// speed, recipients) and in the point list (destination points); the
// conversions to and from the rules document are AlarmRulesDocument's, the
// point editing is DestinationPoints'. The map is any map back-end
// (TMapFramePanelBase): the points are its trace points, a new point goes
// where the map's centre is. By default the editor makes an own-engine
// panel (TMapFramePanel) and sets it up from the client's map settings.
//
// Safety rules the editor adds to the form's behaviour:
//  - OK is refused while a speed mode is chosen without a limit (an empty
//    limit would make the stored rules unreadable);
//  - an OK that changed nothing sends nothing (the server keeps its rules
//    as they are); after a change the rules are written over the document
//    as read (AlarmRulesDocument::Write), so that what the editor cannot
//    show, or the user did not change, goes back as it came;
//  - when the server's rules could not be read, or were read only in part
//    (an error ended the reading before their end), the user is told on
//    showing; before changed rules are sent the user is asked when they
//    could not be read (they would be replaced whole), when they were read
//    in part, when the writing would drop parts of the server's document
//    the editor cannot show, and before "Domyślne" writes the empty rules
//    over rules that hold anything (AlarmRulesDocument::Losses, named in
//    the question); No keeps the editor open and sends nothing;
//  - the speed limit takes only what the rules' reader takes back, the point
//    name no control character (TypedText), the zone size only what a point
//    keeps;
//  - with a saver set (the main window's write request), OK closes the
//    editor only once the rules are saved: a refused or failed write keeps
//    it open with every edit;
//  - recipients and the speed limit loaded from the server are shown as
//    they are (a negative limit keeps its '-'); typing filters apply to what
//    the user types, and a typed e-mail address is checked as a whole
//    before OK.

#include "libwin/MapDefs.h"
#include "records/PrvOrvelProperties.h"
#include "reports/AlarmRules.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace ColumnFit {
class UserWidths;
}
class ObjectDesc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TMapFramePanelBase;

class TDestinationForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDestinationForm(QWidget *owner = nullptr);
    ~TDestinationForm() override;

    // ---- rules documents ----
    // The object's rules from the CONFIG answer (UTF-8 bytes; empty: the
    // default rules), with the object's device variant, the main map's
    // centre and scale and the object's description.
    void LoadConfig(int objectId, const QByteArray &configAnswer, const DeviceVariant &variant, MapPoint mapCentre,
                    int mapScale, const ObjectDesc &object);
    // The same with the answer as decoded text.
    void LoadConfig(int objectId, const QString &configAnswer, const DeviceVariant &variant, MapPoint mapCentre,
                    int mapScale, const ObjectDesc &object);
    // The company's rules: no device variant, no input rows written.
    void LoadCompanyConfig(const QByteArray &configAnswer, MapPoint mapCentre, int mapScale);
    void LoadCompanyConfig(const QString &configAnswer, MapPoint mapCentre, int mapScale);
    // The edited rules as the CHECK fragment of a CONFIG write: its UTF-8
    // bytes as 8-bit characters, which the request builders send unchanged.
    void GetConfig(QString &config) const;
    // The rules the controls hold.
    AlarmRules Rules() const;
    // Whether the last load could not read the server's answer.
    bool LastLoadUnreadable() const { return m_unreadable; }
    // Whether the last load read the server's answer to its end (an empty
    // answer counts as whole, an unreadable one does not).
    bool LastLoadWhole() const { return m_whole; }
    // Whether the rules shown differ from those loaded ("Domyślne" counts
    // as a change): only then does OK write them.
    bool RulesChanged() const;

    // What OK does before the editor closes: sends the rules (GetConfig's
    // text) and tells the user when they were not saved; false keeps the
    // editor open as it is. None: OK just closes.
    using Saver = std::function<bool(const QString &rules)>;
    void SetSaver(Saver saver) { m_saver = std::move(saver); }

    // ---- map ----
    // Makes the editor's map panel (the factory's, or an own-engine panel
    // set up from the registry) unless it has a map loaded.
    void SetupMapPanel();
    // Fills the grid and the map's trace from the point list.
    void RefreshPointList();
    // Creates the map back-end for the editor (tests and other back-ends);
    // none: an own-engine TMapFramePanel.
    using MapPanelFactory = std::function<TMapFramePanelBase *(QWidget *parent)>;
    static void SetMapPanelFactory(MapPanelFactory factory);
    TMapFramePanelBase *MapPanel() const { return m_mapPanel; }

    // ---- handlers ----
    void FormActivate();
    void FormResize();
    // True when the editor may close with that result.
    bool FormCloseQuery(int result);
    void OkButtonClick();
    void SetDefaultButtonClick();
    void MaxSpeedChange();
    void SMS1Change();
    void SMS2Change();
    void AlarmSpeedRadioButtonClick();
    void WarningSpeedRadioButtonClick();
    void AddButtonClick();
    void ChangeButtonClick();
    void DeleteButtonClick();
    void StringGridClick();

    // The destination points being edited.
    const QList<PointDesc> &Points() const { return m_points; }
    // The current grid row in the form's numbering (1 = first point).
    int CurrentGridRow() const;
    void SetCurrentGridRow(int row);

    // ---- components ----
    QWidget *BottomPanel = nullptr;
    QWidget *ButtonPanel = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *SetDefaultButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QWidget *LeftPanel = nullptr;
    QTabWidget *AlarmConfigPageControl = nullptr;
    QWidget *GeneralTabSheet = nullptr;
    QWidget *DestTabSheet = nullptr;
    QGroupBox *DigitalInputsGroupBox = nullptr;
    std::array<QLabel *, 3> DigitalInputsLabels{};
    std::array<QRadioButton *, AlarmRules::InputCount> NonRadioButtonBit{};
    std::array<QRadioButton *, AlarmRules::InputCount> AlarmRadioButtonBit{};
    std::array<QRadioButton *, AlarmRules::InputCount> WarningRadioButtonBit{};
    std::array<QLabel *, AlarmRules::InputCount> LabelBit{};
    QGroupBox *SpeedGroupBox = nullptr;
    QLabel *SpeedLabel = nullptr;
    QLineEdit *MaxSpeed = nullptr;
    QLabel *SpeedAlarmWarningOffLabel = nullptr;
    QRadioButton *NonSpeedRadioButton = nullptr;
    QRadioButton *AlarmSpeedRadioButton = nullptr;
    QRadioButton *WarningSpeedRadioButton = nullptr;
    QGroupBox *SmsEmailGroupBox = nullptr;
    QLabel *AlarmLabel = nullptr;
    QLabel *WarningLabel = nullptr;
    QLabel *SmsLabel = nullptr;
    QLineEdit *SMS1 = nullptr;
    QLineEdit *SMS2 = nullptr;
    QCheckBox *AlarmSMS1 = nullptr;
    QCheckBox *WarningSMS1 = nullptr;
    QCheckBox *AlarmSMS2 = nullptr;
    QCheckBox *WarningSMS2 = nullptr;
    QLabel *EmailLabel = nullptr;
    QLineEdit *Email1 = nullptr;
    QLineEdit *Email2 = nullptr;
    QCheckBox *AlarmEmail1 = nullptr;
    QCheckBox *WarningEmail1 = nullptr;
    QCheckBox *AlarmEmail2 = nullptr;
    QCheckBox *WarningEmail2 = nullptr;
    QWidget *DestTopPanel = nullptr;
    QTableWidget *StringGrid = nullptr;
    QWidget *DestBottomPanel = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *ChangeButton = nullptr;
    QLineEdit *DistEdit = nullptr;
    QComboBox *DestPointTypeBox = nullptr;
    QLabel *KmLabel = nullptr;
    QLabel *PointName = nullptr;
    QLineEdit *PointNameEdit = nullptr;
    QComboBox *PointAlarmBox = nullptr;

    // Every showing is a new editing: it starts on the general page with
    // no point chosen and the point fields as for a new point.
    void setVisible(bool visible) override;

public slots:
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildGeneralPage();
    // Widens the rules' pages to their texts and the editor to both them
    // and the map beside them, as far as the screen allows.
    void FitWidth();
    // The rules' pages' width for the editor's width (RulesSideWidth).
    void ArrangeSides();
    // The point grid's columns to their texts.
    void FitGridColumns();
    // The width the rules' pages need whole, and with the point grid's
    // columns whole too; the map panel's least width.
    int RulesWhole() const;
    int RulesWide() const;
    int MapLeast() const;
    void BuildPointsPage();
    void load(int objectId, const QByteArray &answer, const DeviceVariant *variant, MapPoint centre, int scale,
              const ObjectDesc &object, bool inputs);
    void rulesToControls(const AlarmRules &rules);
    void setRowMode(int input, RuleMode mode);
    void setGridRow(int row, const PointDesc &point, int number);
    DestinationPoints::Fields pointFields() const;
    void showPointError(const QString &message);
    void setRowCount(int pointRows);
    void clearGridRow();
    void startEditing();
    bool typedEmailsValid();
    void tellSpeedTooLarge();
    // Whether the rules may be written: asks when the server's rules were
    // not read whole or the writing would drop parts of them.
    bool mayWrite();

    QList<PointDesc> m_points;
    // The grid row last shown in the point fields, and the map's centre as
    // it showed that point.
    int m_shownPointRow = 0;
    MapPoint m_shownPointCentre{0, 0};
    std::array<bool, AlarmRules::InputCount> m_available{};
    std::array<QString, 2> m_loadedEmail;
    // The document the rules were loaded from, with the rules as the
    // controls showed them then: the writing keeps what was not changed,
    // and closing without OK asks only after a change.
    AlarmRulesDocument::Source m_source;
    bool m_defaults = false;
    bool m_unreadable = false;
    bool m_whole = true;
    // Where an error ended the last reading (for the question before a write).
    QString m_stoppedAt;
    bool m_warnNotWhole = false;
    // The last speed limit the box took (a longer one is refused).
    QString m_speedText;
    bool m_loadingControls = false;
    Saver m_saver;
    // Whether the last done() closed the editor; whether a saver runs.
    bool m_closed = false;
    bool m_saving = false;
    TMapFramePanelBase *m_mapPanel = nullptr;
    // Keeps the widths the user gives the grid's columns through its fits.
    ColumnFit::UserWidths *m_userWidths = nullptr;
    // A map strip's whole and least widths (the texts of the language and
    // the font in use).
    int m_stripWhole = 0;
    int m_stripLeast = 0;
};

extern TDestinationForm *DestinationForm;
