// CONFIG answers into the alarm rules, as the object editor (with a device
// variant) and the company editor (no input rows written) read them.
// Properties:
//  - reading never throws;
//  - what is written is well-formed, and written, stored as the server keeps
//    it (MESSAGING beside CHECK), read and written again gives the same text;
//  - written untouched, a document of one ITEMS gives back its CHECK as read
//    (the MESSAGING beside it moved in), compared as trees;
//  - after one change a user can make (an input row, the speed limit or
//    mode, a point added, renamed or deleted, a recipient's number or flag;
//    which one the input decides)
//    only the change differs from the CHECK as read (and the masks, when the
//    rows shown are the unit's defaults), a mask written over differs in the
//    changed row's bit and keeps what of its text the reader did not take,
//    the elements the editor does not know stay (but in a point deleted or
//    a speed switched off), the rules read back are the rules changed, and
//    every SPEED dropped by a new speed mode but the one shown is named
//    among the losses;
//  - a speed limit typed with no speed mode is no change;
//  - "Domyślne" writes the empty CHECK and names at least every point read
//    among the parts it takes off the server;
//  - no two lines that name what a writing takes off are alike.
#include "reports/AlarmRules.h"

#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/XmlTreeDiff.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// Well-formed XML (a prefix carried as read need not be declared).
bool wellFormed(const QString &text)
{
    QXmlStreamReader strict(text);
    strict.setNamespaceProcessing(false);
    while (!strict.atEnd())
        strict.readNext();
    return !strict.hasError();
}

// The written CHECK as the server keeps it, inside the ITEMS of key.
QByteArray stored(const QByteArray &key, const QString &written)
{
    const QDomDocument doc = ServerXml::Load(written.toUtf8());
    QDomElement check = doc.documentElement();
    const QDomElement messaging = check.firstChildElement(QStringLiteral("MESSAGING"));
    if (!messaging.isNull())
        check.removeChild(messaging);
    QString text;
    QTextStream stream(&text);
    check.save(stream, -1);
    if (!messaging.isNull())
        messaging.save(stream, -1);
    stream.flush();
    return "<CONFIG><ITEMS>" + key + text.toUtf8() + "</ITEMS></CONFIG>";
}

// The CHECK of the answer's only ITEMS as the editor writes it back
// untouched: a MESSAGING inside it dropped, the one beside it moved in last.
// Null when the answer has not one ITEMS with a CHECK.
QDomDocument checkAsRead(const QByteArray &answer)
{
    QDomDocument out;
    QDomDocument doc;
    try {
        doc = ServerXml::Load(answer);
    } catch (...) {
        return out;
    }
    const QDomElement items = doc.documentElement().firstChildElement(QStringLiteral("ITEMS"));
    if (items.isNull() || !items.nextSiblingElement(QStringLiteral("ITEMS")).isNull())
        return out;
    const QDomElement check = items.firstChildElement(QStringLiteral("CHECK"));
    if (check.isNull())
        return out;
    QDomElement copy = out.importNode(check, true).toElement();
    out.appendChild(copy);
    for (QDomElement inner = copy.firstChildElement(QStringLiteral("MESSAGING")); !inner.isNull();
         inner = copy.firstChildElement(QStringLiteral("MESSAGING")))
        copy.removeChild(inner);
    const QDomElement messaging = items.firstChildElement(QStringLiteral("MESSAGING"));
    if (!messaging.isNull())
        copy.appendChild(out.importNode(messaging, true));
    return out;
}

// The elements the editor does not know, each outermost one as its
// canonical text, sorted.
QStringList unknownParts(const QDomElement &e)
{
    static const QStringList known = {"CHECK", "ALARM", "WARNING", "NONE",      "EVENT", "SPEED",
                                      "POINT", "NAME",  "VALUE",   "X",         "Y",     "D",
                                      "MESSAGING", "MSG", "MSGDEST", "MSGTYPE", "ONACTION"};
    QStringList out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out << (known.contains(c.tagName()) ? unknownParts(c) : QStringList{XmlTreeDiff::canonical(c)});
    out.sort();
    return out;
}

// How many bytes of a mask text the reader takes (pairs of hexadecimal
// digits from the start, at most four, none of a text of odd length), and
// the mask they give.
int takenBytes(const QString &text)
{
    static const QString hex = QStringLiteral("0123456789ABCDEFabcdef");
    int n = 0;
    if (text.size() % 2 == 0)
        while (n < 4 && 2 * n + 1 < text.size() && hex.contains(text[2 * n]) && hex.contains(text[2 * n + 1]))
            ++n;
    return n;
}

uint32_t takenMask(const QString &text)
{
    uint32_t m = 0;
    for (int i = 0; i < takenBytes(text); ++i)
        m |= uint32_t(text.mid(2 * i, 2).toUInt(nullptr, 16)) << (8 * i);
    return m;
}

// A mask text written over another: only bit 5 differs, and what of the
// text the reader did not take stays.
bool maskOverwrittenInPlace(const QString &detail)
{
    static const QRegularExpression texts(QStringLiteral("^\"(.*)\" -> \"(.*)\"$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = texts.match(detail);
    if (!m.hasMatch())
        return false;
    const QString before = m.captured(1);
    const QString after = m.captured(2);
    const int taken = takenBytes(before);
    const bool whole = 2 * taken == before.size();
    return (whole || after.mid(2 * taken) == before.mid(2 * taken))
           && (takenMask(before) ^ takenMask(after)) == (1u << 5);
}

struct Change
{
    std::function<bool(AlarmRules &)> make; // false: does not apply
    const char *texts;                      // paths whose text may change
    const char *added;                      // paths of elements that may be added
    const char *removed;                    // paths of elements that may be removed
    bool speedMode = false;
    bool keepsUnknown = true;               // no element holding unknown ones removed
};

const QList<Change> &changes()
{
    static const QList<Change> list = {
        {[](AlarmRules &r) {
             if (!r.inputsWritten || !r.available[5])
                 return false;
             r.inputs[5] = r.inputs[5] == RuleMode::Alarm ? RuleMode::Warning : RuleMode::Alarm;
             return true;
         },
         "CHECK/(ALARM|WARNING|NONE)/EVENT/VALUE", "CHECK/(ALARM|WARNING)(/EVENT(/NAME|/VALUE)?)?", "^$"},
        {[](AlarmRules &r) {
             if (r.speedMode == RuleMode::None)
                 return false;
             r.speedLimit = QStringLiteral("77");
             return true;
         },
         "CHECK/(ALARM|WARNING|NONE)/SPEED/VALUE", "CHECK/(ALARM|WARNING|NONE)/SPEED/VALUE", "^$"},
        {[](AlarmRules &r) {
             r.speedMode = r.speedMode == RuleMode::None ? RuleMode::Alarm : RuleMode::None;
             r.speedLimit = QStringLiteral("120");
             return true;
         },
         "CHECK/(ALARM|WARNING|NONE)/SPEED(/.*)?", "CHECK/(ALARM|WARNING)(/SPEED(/.*)?)?",
         "CHECK/(ALARM|WARNING|NONE)/SPEED(/.*)?", true, false},
        {[](AlarmRules &r) {
             if (r.speedMode == RuleMode::None)
                 return false;
             r.speedMode = r.speedMode == RuleMode::Alarm ? RuleMode::Warning : RuleMode::Alarm;
             return true;
         },
         "CHECK/(ALARM|WARNING|NONE)/SPEED(/.*)?", "CHECK/(ALARM|WARNING)(/SPEED(/.*)?)?",
         "CHECK/(ALARM|WARNING|NONE)/SPEED(/.*)?", true, false},
        {[](AlarmRules &r) {
             r.points.append(PointDesc{21000000, 52200000, 2000, 'N', QStringLiteral("Nowy")});
             return true;
         },
         "^$", "CHECK/NONE(/POINT)?", "^$"},
        {[](AlarmRules &r) {
             if (r.points.isEmpty())
                 return false;
             r.points[0].name = QStringLiteral("Zmieniony");
             return true;
         },
         "CHECK/(ALARM|WARNING|NONE)/POINT/NAME", "CHECK/(ALARM|WARNING|NONE)/POINT/NAME", "^$"},
        {[](AlarmRules &r) {
             if (r.points.isEmpty())
                 return false;
             r.points.removeFirst();
             return true;
         },
         "^$", "^$", "CHECK/(ALARM|WARNING|NONE)/POINT", false, false},
        {[](AlarmRules &r) {
             if (!r.sms[0].alarm && !r.sms[0].warning)
                 r.sms[0].alarm = true;
             r.sms[0].destination = QStringLiteral("+48600999999");
             return true;
         },
         "CHECK/MESSAGING/[^/]+/(MSGDEST|ONACTION)", "CHECK/MESSAGING(/[^/]+(/MSGDEST|/ONACTION)?)?", "^$"},
        {[](AlarmRules &r) {
             if (r.sms[0].destination.isEmpty())
                 return false;
             // A flag more or one less, never none.
             if (!r.sms[0].warning)
                 r.sms[0].warning = true;
             else if (r.sms[0].alarm)
                 r.sms[0].warning = false;
             else
                 r.sms[0].alarm = true;
             return true;
         },
         "CHECK/MESSAGING/[^/]+/ONACTION", "CHECK/MESSAGING/[^/]+/ONACTION", "^$"},
    };
    return list;
}

bool matches(const char *pattern, const QString &path)
{
    static QHash<const char *, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(QStringLiteral("^(%1)$").arg(QLatin1String(pattern))));
    return it->match(path).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    DeviceVariant variant;
    PrvOrvelProperties::FindByCode(variant, 1200200);
    const QDomDocument asRead = checkAsRead(answer);
    for (int objectId : {104, -1}) {
        const bool company = objectId < 0;
        const QByteArray key = company ? QByteArray("<COMPANYID>0</COMPANYID>")
                                       : "<OBJID>" + QByteArray::number(objectId) + "</OBJID>";
        AlarmRules rules;
        const DeviceVariant *v = company ? nullptr : &variant;
        AlarmRulesDocument::ReadResult result = AlarmRulesDocument::Read(rules, answer, objectId, v);
        // The company editor writes no input rows.
        rules.inputsWritten = !company;
        result.source.loaded.inputsWritten = !company;
        const AlarmRulesDocument::Source &source = result.source;
        const auto readBack = [&](const QString &written, AlarmRules &again) {
            again = AlarmRules{};
            again.available = rules.available;
            again.inputs = rules.inputs;
            AlarmRulesDocument::ReadResult back = AlarmRulesDocument::Read(again, stored(key, written), objectId, v);
            again.inputsWritten = !company;
            back.source.loaded.inputsWritten = !company;
            return back;
        };

        // Untouched: nothing changed; written, stored and read, written
        // again the same.
        FUZZ_CHECK(!AlarmRulesDocument::Changed(rules, source));
        if (rules.speedMode == RuleMode::None) {
            AlarmRules typed = rules;
            typed.speedLimit = QStringLiteral("120");
            FUZZ_CHECK(!AlarmRulesDocument::Changed(typed, source));
        }
        {
            AlarmRules defaults = rules;
            defaults.defaults = true;
            FUZZ_CHECK(AlarmRulesDocument::Write(defaults, source) == QStringLiteral("<CHECK></CHECK>"));
            QStringList named = AlarmRulesDocument::Losses(defaults, source);
            FUZZ_CHECK(named.removeDuplicates() == 0);
            qsizetype points = 0;
            for (const QString &line : named)
                points += line.startsWith(QStringLiteral("punkt docelowy")) ? 1 : 0;
            FUZZ_CHECK(points >= rules.points.size());
        }
        if (AlarmRulesDocument::SpeedLimitMissing(rules))
            continue; // the editor refuses to write these
        const QString check = AlarmRulesDocument::Write(rules, source);
        FUZZ_CHECK(wellFormed(check));
        AlarmRules again;
        const auto back = readBack(check, again);
        FUZZ_CHECK(!result.whole || back.whole);
        FUZZ_CHECK(AlarmRulesDocument::Write(again, back.source) == check);

        // The document of one ITEMS comes back as read.
        const bool kept = source.Kept() && !source.check.isEmpty() && !asRead.isNull();
        if (kept) {
            const QDomDocument written = ServerXml::Load(check.toUtf8());
            FUZZ_CHECK(XmlTreeDiff::Compare(asRead.documentElement(), written.documentElement()).isEmpty());
        }

        // One change, chosen by the input (the fuzzer's inputs take turns).
        for (const Change &change : {changes()[qsizetype(qHash(answer) % size_t(changes().size()))]}) {
            AlarmRules changed = rules;
            if (!change.make(changed))
                continue;
            if (!AlarmRulesDocument::Changed(changed, source))
                continue; // made the same as read
            const QString text = AlarmRulesDocument::Write(changed, source);
            FUZZ_CHECK(wellFormed(text));
            QStringList lost = AlarmRulesDocument::Losses(changed, source);
            FUZZ_CHECK(lost.removeDuplicates() == 0);
            if (!kept)
                continue;
            const QDomDocument written = ServerXml::Load(text.toUtf8());
            for (const XmlTreeDiff::Difference &d :
                 XmlTreeDiff::Compare(asRead.documentElement(), written.documentElement())) {
                const char *allowed = d.kind == XmlTreeDiff::Difference::Added     ? change.added
                                      : d.kind == XmlTreeDiff::Difference::Removed ? change.removed
                                      : d.kind == XmlTreeDiff::Difference::Text    ? change.texts
                                                                                   : "^$";
                // Rows shown as the unit's defaults are written with any change.
                const bool rows = !source.inputsRead && d.kind != XmlTreeDiff::Difference::Removed
                                  && matches("CHECK/(ALARM|WARNING|NONE)(/EVENT(/NAME|/VALUE)?)?", d.path);
                FUZZ_CHECK(rows || matches(allowed, d.path));
                if (!rows && d.kind == XmlTreeDiff::Difference::Text && d.path.endsWith(QLatin1String("/EVENT/VALUE")))
                    FUZZ_CHECK(maskOverwrittenInPlace(d.detail));
            }
            if (change.keepsUnknown)
                FUZZ_CHECK(unknownParts(asRead.documentElement()) == unknownParts(written.documentElement()));
            if (change.speedMode && changed.speedMode != RuleMode::None && result.whole) {
                // The speed shown (the last one read) moves or stays with
                // what it holds; only the others go.
                QDomDocument kept = asRead.cloneNode(true).toDocument();
                QList<QDomElement> speeds;
                for (const char *name : {"ALARM", "WARNING", "NONE"})
                    for (QDomElement s = kept.documentElement().firstChildElement(QLatin1String(name))
                                             .firstChildElement(QStringLiteral("SPEED"));
                         !s.isNull(); s = s.nextSiblingElement(QStringLiteral("SPEED")))
                        speeds << s;
                if (!speeds.isEmpty())
                    speeds.removeLast();
                for (QDomElement s : speeds)
                    s.parentNode().removeChild(s);
                FUZZ_CHECK(unknownParts(kept.documentElement()) == unknownParts(written.documentElement()));
            }
            if (change.speedMode) {
                // Every SPEED of the sections dropped but the one shown is named.
                qsizetype speeds = 0;
                for (const char *name : {"ALARM", "WARNING", "NONE"})
                    for (QDomElement s = asRead.documentElement().firstChildElement(QLatin1String(name))
                                             .firstChildElement(QStringLiteral("SPEED"));
                         !s.isNull(); s = s.nextSiblingElement(QStringLiteral("SPEED")))
                        ++speeds;
                qsizetype named = 0;
                for (const QString &lost : AlarmRulesDocument::Losses(changed, source))
                    named += lost.contains(QStringLiteral("prędkość")) ? 1 : 0;
                FUZZ_CHECK(named == speeds - (source.speed.isEmpty() ? 0 : 1));
            }
            if (!result.whole)
                continue; // what was not read is carried, and read no further
            AlarmRules changedBack;
            const auto reread = readBack(text, changedBack);
            FUZZ_CHECK(reread.whole);
            if (changed.speedMode == RuleMode::None)
                changed.speedLimit.clear();
            FUZZ_CHECK(changedBack == changed);
        }
    }
    return 0;
}
