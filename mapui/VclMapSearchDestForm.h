#pragma once
// The "Szukaj" dialog: where the map should go. Three pages: an address
// found by the navigation server ("Adres", present once a server is given),
// typed coordinates with a zoom ("Pozycja"), or a map text ("Tekst", with the
// ten most recent texts of this run). The dialog only collects the answer;
// its owner reads `resultKind` and the matching value after the modal run.
//
// Every run starts as "cancelled": closing the window through its frame
// answers Cancel, never the kind of an earlier run.

#include "mapui/ClientNavInterface.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

class TVclMapSearchDestForm : public QDialog
{
    Q_OBJECT

public:
    enum ResultKind { ResultPosition = 1, ResultCancelled = 2, ResultText = 3, ResultAddress = 4 };

    explicit TVclMapSearchDestForm(QWidget *owner = nullptr);

    void AddServer(const QString &host, int port);
    bool HasServer() const { return m_client.HasServer(); }
    ClientNavAddress GetAddress() const { return chosenAddress; }
    // (0, 0) when both edits are empty; else x from ELon, y from ELat (a
    // coordinate that does not read gives 0).
    MapPoint GetPosition() const;
    bool IsPositionEmpty() const;
    // The zoom exponent of CScale: "1" 0 ... "1024" 10; a typed number n
    // gives log2(n) truncated; -1 when empty or not a positive number.
    int GetScaleIndex() const;

    int resultKind = ResultCancelled;
    QString searchText;
    ClientNavAddress chosenAddress;

    QTabWidget *PageControl = nullptr;
    QWidget *TabAddress = nullptr;
    QWidget *TabPosition = nullptr;
    QWidget *TabText = nullptr;
    QLineEdit *Country = nullptr;
    QLineEdit *City = nullptr;
    QLineEdit *Street = nullptr;
    QLineEdit *Number = nullptr;
    QLineEdit *Name = nullptr;
    QToolButton *AskCountryButton = nullptr;
    QToolButton *AskCityButton = nullptr;
    QToolButton *AskStreetButton = nullptr;
    QPushButton *SearchButton = nullptr;
    QLineEdit *ELat = nullptr;
    QLineEdit *ELon = nullptr;
    QComboBox *CScale = nullptr;
    QComboBox *CText = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OkButtonClick();
    void CancelButtonClick();
    void SearchButtonClick();
    void AskCountryButtonClick();
    void AskCityButtonClick();
    void AskStreetButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class AskField { Country, City, Street };
    void Ask(AskField field);
    // Shows the list of found addresses; the index of the chosen one or -1.
    int ChooseAddress(const std::vector<ClientNavAddress> &found, int kind);
    // An error box over this dialog (warning: with the warning icon).
    void ShowNavError(const QString &message, bool warning = false);
    // The address search behind the Search, OK and Ask buttons. Its wait
    // shows in the connection's progress window, whose Stop ends both
    // attempts at once; the window keeps repainting and takes no other
    // input meanwhile. False when it was stopped: nothing is shown or
    // changed then.
    bool Find(const QString &country, const QString &city, const QString &street, const QString &number,
              const QString &name, std::vector<ClientNavAddress> &found, NavResult &result);

    ClientNavInterface m_client;
};
