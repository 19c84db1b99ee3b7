// Report answers from the server into every CSV copy: whatever the bytes,
// the copy is built or an error text is given, never a crash.
#include "reports/ReportCsv.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportCsv::Format format;
    format.separator = QStringLiteral(";");
    format.decimalPoint = QStringLiteral(".");
    for (ReportCsv::Kind kind : {ReportCsv::Kind::General, ReportCsv::Kind::Drivers, ReportCsv::Kind::Days,
                                 ReportCsv::Kind::Fillings, ReportCsv::Kind::PointWarnings,
                                 ReportCsv::Kind::SpeedWarnings, ReportCsv::Kind::Private, ReportCsv::Kind::Vehicles}) {
        QString error;
        const QByteArray csv = ReportCsv::Build(kind, answer, format, error);
        (void)csv;
    }
    return 0;
}
