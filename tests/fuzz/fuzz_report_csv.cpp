// Report answers from the server into every CSV copy: whatever the bytes,
// the copy is built or an error text is given, never a crash.
//
// Checked, with 0x1F as the separator: the copy splits again whatever its
// texts hold (a line break or the separator inside a text is replaced), its
// item lines follow the answer's items one for one, in order, each with its
// kind's number of fields, the first of them the item's object or driver
// name as the file holds it, and every name the file does not hold as it
// is was told; an unreadable answer leaves the header that comes before the
// items only.
#include "platform/CodePage.h"
#include "records/ServerXml.h"
#include "reports/ReportCsv.h"
#include "tests/fuzz/FuzzSupport.h"

#include "common/Exception.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using ReportCsv::Kind;

const QString kSeparator = QStringLiteral("\x1f");

QString childText(const QDomElement &parent, const char *name)
{
    return ServerXml::ChildText(parent, QLatin1String(name));
}

// One expected item line: its first field and its number of fields (a
// line whose every cell is followed by the separator splits into one more,
// empty, field).
struct Line
{
    QString first;
    int fields;
};

// Lines before the items, and the item lines, of a readable answer.
void Expected(Kind kind, const QDomElement &report, int &before, QList<Line> &items)
{
    const auto eachItem = [&](const char *key, int fields) {
        for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
            const QString car = childText(row, "CAR_NAME");
            for (const QDomElement &e : ServerXml::Children(row))
                if (childText(e, key).size() > 2)
                    items.append({car, fields});
        }
    };
    switch (kind) {
    case Kind::General:
        before = 1;
        for (const QDomElement &car : ServerXml::Children(report))
            items.append({childText(car, "CAR_NAME"), 9 + 32 + 1});
        break;
    case Kind::Drivers:
        before = 1;
        for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
            const QString driver = childText(row, "DRIVER_NAME");
            for (int n = int(ServerXml::Children(row, "CAR").size()); n > 0; --n)
                items.append({driver, 6});
            items.append({driver, 6});
            items.append({QStringLiteral(";;;;"), 1});
        }
        break;
    case Kind::Days:
        before = 4;
        eachItem("D", 12 + 1);
        break;
    case Kind::Fillings:
        before = 4;
        for (const QDomElement &row : ServerXml::Children(report, "ROW"))
            for (int n = int(ServerXml::Children(row, "FILLING").size()); n > 0; --n)
                items.append({childText(row, "CAR_NAME"), 5 + 1});
        break;
    case Kind::PointWarnings:
        before = 4;
        eachItem("EVENTTIME", 4 + 1);
        break;
    case Kind::SpeedWarnings:
        before = 4;
        eachItem("EVENTTIME", 3 + 1);
        break;
    case Kind::Private:
        // Settings lines of their own before the items: counted from the end.
        before = -1;
        for (const QDomElement &row : ServerXml::Children(report, "ROW"))
            items.append({childText(row, "CAR_NAME"), 5 + 1});
        break;
    case Kind::Vehicles:
        before = 3;
        for (const QDomElement &row : ServerXml::Children(report, "ROW"))
            items.append({childText(row, "OBJNAME"), 4 + 1});
        break;
    }
}

// A name as a cell of the copy holds it: line breaks and the separator
// inside it replaced by blanks.
QString held(QString text)
{
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n' || c == kSeparator.at(0))
            c = u' ';
    return text;
}

void CheckCopy(Kind kind, const QByteArray &answer, const QByteArray &csv, const QString &error,
               const ExportText::TextLosses &losses)
{
    QList<QByteArray> lines = csv.split('\n');
    FUZZ_CHECK(lines.takeLast().isEmpty());
    for (QByteArray &l : lines) {
        FUZZ_CHECK(l.endsWith('\r'));
        l.chop(1);
    }
    const bool withHeader = kind == Kind::General || kind == Kind::Drivers;
    if (!error.isEmpty()) {
        FUZZ_CHECK(lines.size() == (withHeader ? 1 : 0));
        return;
    }
    QDomElement report;
    try {
        report = ServerXml::RequireRoot(ServerXml::Load(answer), QStringLiteral("REPORT"));
    } catch (const Exception &) {
        FUZZ_CHECK(!"an answer the copy read reads again");
    }
    int before = 0;
    QList<Line> items;
    Expected(kind, report, before, items);
    if (before >= 0)
        FUZZ_CHECK(lines.size() == before + items.size());
    else
        FUZZ_CHECK(lines.size() >= items.size());
    const qsizetype first = lines.size() - items.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QList<QByteArray> fields = lines[first + i].split('\x1f');
        FUZZ_CHECK(fields.size() == items[i].fields);
        FUZZ_CHECK(fields[0] == CodePage::toCp1250(held(items[i].first)));
        if (fields[0] != CodePage::toCp1250(items[i].first)) {
            bool told = false;
            for (const ExportText::TextLosses::Change &c : losses.Changes())
                told = told || (c.text == items[i].first && CodePage::toCp1250(c.written) == fields[0]);
            FUZZ_CHECK(told);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportCsv::Format format;
    format.separator = QStringLiteral(";");
    format.decimalPoint = QStringLiteral(".");
    for (Kind kind : {Kind::General, Kind::Drivers, Kind::Days, Kind::Fillings, Kind::PointWarnings,
                      Kind::SpeedWarnings, Kind::Private, Kind::Vehicles}) {
        QString error;
        const QByteArray csv = ReportCsv::Build(kind, answer, format, error);
        (void)csv;
        ReportCsv::Format split = format;
        split.separator = kSeparator;
        QString splitError;
        ExportText::TextLosses losses;
        const QByteArray copy = ReportCsv::Build(kind, answer, split, splitError, &losses);
        FUZZ_CHECK(splitError == error);
        CheckCopy(kind, answer, copy, splitError, losses);
    }
    return 0;
}
