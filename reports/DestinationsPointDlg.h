#pragma once
// The editor of the alarm rules and the allowed work area of one object or
// of the whole company. One editor serves the program: the main window loads
// it from a CONFIG answer, sets its caption, shows it modally and, after OK,
// sends its rules back.

#include "libwin/MapDefs.h"
#include "records/PrvOrvelProperties.h"

#include <QDialog>
#include <QString>

class ObjectDesc;

class TDestinationForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDestinationForm(QWidget *owner = nullptr);
    ~TDestinationForm() override;

    // The object's rules from the CONFIG answer (empty: default rules).
    void LoadConfig(int objectId, const QString &configAnswer, const DeviceVariant &variant, MapPoint mapCentre,
                    int mapScale, const ObjectDesc &object);
    // The company's rules (no inputs).
    void LoadCompanyConfig(const QString &configAnswer, MapPoint mapCentre, int mapScale);
    // The edited rules as the first fragment of a CONFIG write.
    void GetConfig(QString &config) const;
};

extern TDestinationForm *DestinationForm;
