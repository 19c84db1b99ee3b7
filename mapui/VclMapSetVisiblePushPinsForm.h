#pragma once
// The categories of user objects: which categories this map shows, the
// bitmap of each category, whether user objects are drawn at all, and the
// import of a .uam file of objects into a category named after the file.
//
// Names and bitmaps belong to the one push-pin database (all maps); the
// visibility and the drawing switch belong to this dialog's map. Grid
// changes reach them on OK only; an import adds its objects at once.

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;
class TPushpinMapHost;

class TVclMapSetVisiblePushPinsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TVclMapSetVisiblePushPinsForm(QWidget *owner = nullptr);

    // The map whose categories the dialog shows; set by the panel.
    TPushpinMapHost *MapManager = nullptr;

    QPushButton *OK = nullptr;
    QPushButton *CancelButton = nullptr;
    QLabel *PuhspinNumLabel = nullptr;
    QLabel *Label2 = nullptr;
    QTableWidget *StringGrid = nullptr;
    QCheckBox *CDisplayAll = nullptr;
    QPushButton *UAMButton = nullptr;
    QFileDialog *OpenPictureDialog = nullptr;
    QFileDialog *OpenUAMDialog = nullptr;

    void FormActivate();
    void OKClick();
    void CancelButtonClick();
    void StringGridDblClick();
    void UAMButtonClick();
    // The import itself, of a chosen file; false when it could not be read
    // (reported in a message box; nothing changed).
    bool ImportUamFile(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Columns as wide as their texts while the grid has room.
    void FitColumns();
};
