/*
 * Holds the two process-wide dictionaries and fills them from the server's XML answers. Each
 * LoadXml parses through ServerXml, walks the ROW children, converts the identifier text and
 * stores the name. A parse or conversion exception ends the walk and is shown in a warning box.
 * The driver lookups and sorted lists read the map in ascending identifier order and compare names
 * by their code page 1250 bytes.
 */
#include "records/DriverDatabase.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/ServerXml.h"

#include <algorithm>

DriverDatabase DriverDictionary;
GroupDatabase GroupDictionary;

namespace {

// The caption is fixed, not looked up in the language file.
void showLoadError(const QString &message)
{
    Prompt::message(Prompt::Icon::Warning, QStringLiteral("Błąd"), message);
}

} // namespace

void DriverDatabase::LoadXml(const QByteArray &answer)
{
    // Set before parsing, so identifier 0 is named even when the answer fails; a ROW with DRIVERID
    // 0 overwrites it.
    m_drivers[0].name = QStringLiteral("?");
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = ServerXml::RequireRoot(doc, QStringLiteral("DRIVER"));
        for (QDomElement row = root.firstChildElement(QStringLiteral("ROW")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("ROW"))) {
            // An exception here ends the loop; rows already stored stay.
            const int32_t id = TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("DRIVERID")));
            m_drivers[id].name = ServerXml::ChildText(row, QStringLiteral("DRIVERNAME"));
        }
    } catch (const Exception &e) {
        showLoadError(e.Message());
    } catch (const std::exception &e) {
        showLoadError(QString::fromLocal8Bit(e.what()));
    }
}

QString DriverDatabase::GetNameById(int32_t id)
{
    // operator[] inserts on a miss, which is why this method is not const. Such empty entries
    // later show up in GetSortedNames as empty strings, which sort first.
    const QString &name = m_drivers[id].name;
    if (!name.isEmpty())
        return name;
    return QStringLiteral("ID-") + QString::number(id);
}

int32_t DriverDatabase::GetIdByName(const QString &name) const
{
    // The map is iterated in ascending identifiers, so among duplicate names the lowest identifier
    // wins.
    for (const auto &[id, driver] : m_drivers)
        if (driver.name == name)
            return id;
    return -1;
}

namespace {

// Byte-wise on the 8-bit form, as unsigned bytes.
bool cp1250Less(const QString &a, const QString &b)
{
    const QByteArray x = CodePage::toCp1250(a);
    const QByteArray y = CodePage::toCp1250(b);
    // Compared as unsigned, so code page bytes 0x80 and above (accented letters) sort after every
    // ASCII character.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char p, char q) { return uchar(p) < uchar(q); });
}

} // namespace

void DriverDatabase::GetSortedNames(QStringList &names) const
{
    // Appends without clearing, so whatever the list already held is sorted together with these
    // names.
    for (const auto &[id, driver] : m_drivers)
        if (id != 0)
            names.append(driver.name);
    // The sort is stable and the input comes in ascending identifiers, so equal names keep that
    // order.
    std::stable_sort(names.begin(), names.end(), cp1250Less);
}

void DriverDatabase::GetSortedDrivers(QList<std::pair<int32_t, QString>> &drivers) const
{
    for (const auto &[id, driver] : m_drivers)
        if (id != 0)
            drivers.append({id, driver.name});
    std::stable_sort(drivers.begin(), drivers.end(),
                     [](const auto &a, const auto &b) { return cp1250Less(a.second, b.second); });
}

void GroupDatabase::LoadXml(const QByteArray &answer)
{
    // Both containers are emptied, so the list and the map describe only this answer, unlike the
    // driver dictionary.
    m_ids.clear();
    m_groups.clear();
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = doc.documentElement();
        if (root.isNull() || root.tagName() != QLatin1String("GROUP"))
            return;
        for (QDomElement row = root.firstChildElement(QStringLiteral("ROW")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("ROW"))) {
            const int32_t id = TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("GROUPID")));
            m_groups[id].name = ServerXml::ChildText(row, QStringLiteral("GROUPNAME"));
            // Appended once per row even when an identifier repeats; the map then keeps only the
            // name of the last such row.
            m_ids.append(id);
        }
    } catch (const Exception &e) {
        showLoadError(e.Message());
    } catch (const std::exception &e) {
        showLoadError(QString::fromLocal8Bit(e.what()));
    }
}
