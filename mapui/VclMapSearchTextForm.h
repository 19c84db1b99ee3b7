#pragma once
// The list dialog in which the user picks one of several found places: the
// matches of a map text search, or the addresses the navigation server
// found. Each row shows two texts and the position; after the modal run the
// caller reads how it ended (`choice`) and which row was current
// (`selectedRow`), and takes the place through ChosenEntry, which answers -1
// for anything that is not a real choice.
//
// Every run starts as "cancelled, no row": a run ended through the window
// frame (or Escape) never reports the answer of an earlier run.

#include "libwin/MapDefs.h"
#include "mapui/ClientNavInterface.h"

#include <QDialog>
#include <QString>

#include <vector>

class QPushButton;
class QTableWidget;

// One found place: two texts and its position (micro-degrees).
struct FindPointDesc
{
    QString first;
    QString second;
    MapPoint point{0, 0};
};

class TVclMapSearchTextForm : public QDialog
{
    Q_OBJECT

public:
    enum Choice { ChoiceChoose = 1, ChoiceView = 2, ChoiceCancel = 3 };

    explicit TVclMapSearchTextForm(QWidget *owner = nullptr);

    void SetFindPoints(const std::vector<FindPointDesc> &points, const QString &caption);
    // kind: the status of the server's address answer (1 countries, 4 cities,
    // 5 streets, 9 house numbers, 10 named objects).
    void SetAddresses(const std::vector<ClientNavAddress> &addresses, int kind, const QString &caption);
    static FindPointDesc EntryOfAddress(const ClientNavAddress &address, int kind);

    const std::vector<FindPointDesc> &Entries() const { return m_entries; }
    // The index of the chosen entry: selectedRow when the run ended with
    // Choose on a row that holds an entry; -1 otherwise.
    int ChosenEntry() const;

    int choice = ChoiceChoose;
    int selectedRow = 0;

    QTableWidget *StringGrid = nullptr;
    QPushButton *ChooselButton = nullptr;
    QPushButton *ViewButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void FormActivate();
    void ChooselButtonClick() { End(ChoiceChoose); }
    void ViewButtonClick() { End(ChoiceView); }
    void CancelButtonClick() { End(ChoiceCancel); }
    void StringGridDblClick() { End(ChoiceChoose); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void End(int how);

    std::vector<FindPointDesc> m_entries;
};
