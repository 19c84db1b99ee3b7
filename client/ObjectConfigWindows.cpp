#include "client/ObjectConfigWindows.h"

#include "offline/FilterDlg.h"
#include "offline/VclIbRecord.h"

#include "client/ServerWrites.h"
#include "common/Exception.h"
#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "common/ui/SmartWindow.h"
#include "connection/CSConnection.h"
#include "connection/DataConnection.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/PrvOrvelProperties.h"
#include "records/ServerXml.h"

#include <QApplication>
#include <QFontMetrics>
#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QList>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace ObjectConfigWindows {

namespace {

QString tag(const char *prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

void setEntry(std::vector<QString> &list, int n, const QString &value)
{
    if (list.size() < size_t(n) + 1)
        list.resize(size_t(n) + 1);
    list[size_t(n)] = value;
}

// Replaces the element's content by one text.
void setElementText(QDomElement element, const QString &value)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(value));
}

// Captions and input names come from language files; escaped, a name such
// as "Drzwi & bagażnik" still gives a readable description.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Whether two elements are one tree: names, attributes, and child nodes
// of the same kinds and texts in the same order.
bool sameElement(const QDomNode &a, const QDomNode &b)
{
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName() || a.nodeValue() != b.nodeValue())
        return false;
    if (a.isElement()) {
        const QDomNamedNodeMap x = a.attributes();
        const QDomNamedNodeMap y = b.attributes();
        if (x.count() != y.count())
            return false;
        for (int i = 0; i < x.count(); ++i) {
            const QDomNode other = y.namedItem(x.item(i).nodeName());
            if (other.isNull() || other.nodeValue() != x.item(i).nodeValue())
                return false;
        }
    }
    QDomNode p = a.firstChild();
    QDomNode q = b.firstChild();
    for (; !p.isNull() && !q.isNull(); p = p.nextSibling(), q = q.nextSibling())
        if (!sameElement(p, q))
            return false;
    return p.isNull() && q.isNull();
}

void showExceptionBox(const QString &message)
{
    Prompt::message(Prompt::Icon::Warning, QStringLiteral("Exception"), QStringLiteral("Exception: ") + message);
}

} // namespace

QString InputName(const ObjectDesc &object, int n)
{
    return n < 0 ? DeviceInputs::GetInputName(n) : FilterDlg::GetInputName(object, unsigned(n));
}

QString InputStateText(const ObjectDesc &object, int n, bool on)
{
    return VclIbRecord::GetInputStateText(object, n, on);
}

QDomDocument BuildInputsDocument(const ObjectDesc &object)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("INPUTS"));
    doc.appendChild(root);
    auto add = [&](const QString &name, const QString &value) {
        QDomElement e = doc.createElement(name);
        e.appendChild(doc.createTextNode(value));
        root.appendChild(e);
    };
    for (int n = 0; n < InputCount; ++n) {
        add(tag("INPUT", n), InputName(object, n));
        add(tag("ON", n), InputStateText(object, n, true));
        add(tag("OFF", n), InputStateText(object, n, false));
    }
    return doc;
}

QString BuildInputsFormText(const DeviceVariant &variant, int *rows)
{
    // The design's columns hold the default texts in the original dialog
    // font; in a wider font a column grows to its widest default text and
    // the columns after it move right, so no name or state is cut.
    const QFontMetrics metrics(QApplication::font());
    int nameWidth = 0;
    int stateWidth = 0;
    for (int n = 0; n < InputCount; ++n) {
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(DeviceInputs::GetInputName(n)));
        for (int state : {0, 1})
            stateWidth = std::max(stateWidth, metrics.horizontalAdvance(DeviceInputs::GetInputStateText(n, state)));
    }
    const int labelWidth = std::max(130, nameWidth + 6);
    const int nameEditWidth = std::max(200, nameWidth + 16);
    const int onLabelWidth = std::max(20, metrics.horizontalAdvance(QStringLiteral("ON:")) + 4);
    const int stateEditWidth = std::max(100, stateWidth + 16);
    const int offLabelWidth = std::max(30, metrics.horizontalAdvance(QStringLiteral("OFF:")) + 4);
    const int nameEditLeft = 10 + labelWidth;
    const int onLabelLeft = nameEditLeft + nameEditWidth + 10;
    const int onEditLeft = onLabelLeft + onLabelWidth + 10;
    const int offLabelLeft = onEditLeft + stateEditWidth + 10;
    const int offEditLeft = offLabelLeft + offLabelWidth + 10;
    const int panelWidth = offEditLeft + stateEditWidth + 10;
    auto control = [](const char *kind, const QString &name, int left, const QString &top, int width, int height) {
        return QStringLiteral("<%1><NAME>%2</NAME><LEFT>%3</LEFT><TOP>%4</TOP><WIDTH>%5</WIDTH><HEIGHT>%6</HEIGHT>")
            .arg(QLatin1String(kind), name)
            .arg(left)
            .arg(top)
            .arg(width)
            .arg(height);
    };

    QString body;
    int k = 0;
    for (int n = 0; n < InputCount; ++n) {
        if (!PrvOrvelProperties::SupportsInputs(variant, uint32_t(1) << n))
            continue;
        const QString num = QString::number(n);
        const QString top = QString::number(32 * k + 8);
        body += control("LABEL", QStringLiteral("Label") + num, 10, top, labelWidth, 13) + QStringLiteral("<CAPTION>")
                + escaped(DeviceInputs::GetInputName(n)) + QStringLiteral("</CAPTION></LABEL>");
        body += control("EDIT", QStringLiteral("INPUT") + num, nameEditLeft, top, nameEditWidth, 21)
                + QStringLiteral("</EDIT>");
        body += control("LABEL", QStringLiteral("LabelOn") + num, onLabelLeft, top, onLabelWidth, 13)
                + QStringLiteral("<CAPTION>ON:</CAPTION></LABEL>");
        body += control("EDIT", QStringLiteral("ON") + num, onEditLeft, top, stateEditWidth, 21)
                + QStringLiteral("</EDIT>");
        body += control("LABEL", QStringLiteral("LabelOff") + num, offLabelLeft, top, offLabelWidth, 13)
                + QStringLiteral("<CAPTION>OFF:</CAPTION></LABEL>");
        body += control("EDIT", QStringLiteral("OFF") + num, offEditLeft, top, stateEditWidth, 21)
                + QStringLiteral("</EDIT>");
        ++k;
    }
    if (rows)
        *rows = k;

    const QString caption = Translate(QStringLiteral("OrvelClient*CSGroupForm*DigitalInputs"),
                                      QStringLiteral("Wejścia cyfrowe"));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
           + QStringLiteral("<FORM><NAME>DigitalInputs</NAME><LEFT>242</LEFT>")
           + QStringLiteral("<TOP>282</TOP><WIDTH>%1</WIDTH><HEIGHT>515</HEIGHT>").arg(panelWidth + 10)
           + QStringLiteral("<CAPTION>") + escaped(caption)
           + QStringLiteral("</CAPTION><TEXTHEIGHT>13</TEXTHEIGHT><PANEL>")
           + QStringLiteral("<NAME>P</NAME><LEFT>15</LEFT><TOP>8</TOP><WIDTH>%1</WIDTH><HEIGHT>").arg(panelWidth)
           + QString::number(32 * k + 16) + QStringLiteral("</HEIGHT>") + body + QStringLiteral("</PANEL></FORM>");
}

void StoreInputTexts(const QDomElement &inputs, ObjectDesc &object)
{
    for (int n = 0; n < InputCount; ++n) {
        const struct
        {
            const char *prefix;
            std::vector<QString> &list;
        } parts[] = {{"INPUT", object.InputNames}, {"ON", object.InputOnTexts}, {"OFF", object.InputOffTexts}};
        for (const auto &part : parts) {
            const QDomElement e = inputs.firstChildElement(tag(part.prefix, n));
            if (!e.isNull())
                setEntry(part.list, n, e.text());
            else if (part.list.size() < size_t(n) + 1)
                part.list.resize(size_t(n) + 1);
        }
    }
}

QString Utf8Fragment(const QDomElement &element)
{
    // The document writer copies a character that no XML document holds
    // (a control character) as it is, which makes the whole request one
    // the server refuses: such characters are left out. The boxes the texts
    // come from keep them out in the first place (TypedText).
    const QDomElement clean = element.cloneNode(true).toElement();
    QList<QDomNode> pending{clean};
    while (!pending.isEmpty()) {
        const QDomNode node = pending.takeLast();
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isCharacterData()) {
                QDomCharacterData data = child.toCharacterData();
                const QString kept = XMLParcer::XmlCharsOnly(data.data());
                if (kept.size() != data.data().size())
                    data.setData(kept);
            } else {
                pending.append(child);
            }
        }
    }
    QString xml;
    QTextStream stream(&xml);
    clean.save(stream, -1);
    stream.flush();
    // Each UTF-8 byte as the 8-bit character the request builders turn back
    // into that byte (the code page keeps all 256 bytes).
    return CodePage::fromCp1250(xml.toUtf8());
}

void WriteBackEdited(const QDomElement &edited, QDomElement values)
{
    QSet<QString> done;
    for (QDomElement e = edited.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The window writes into the first child of a name (SetItemValue).
        if (done.contains(e.tagName()))
            continue;
        done.insert(e.tagName());
        const QDomElement target = values.firstChildElement(e.tagName());
        const QDomNode copy = values.ownerDocument().importNode(e, true);
        if (target.isNull())
            values.appendChild(copy);
        else if (!sameElement(target, e))
            values.replaceChild(copy, target);
    }
}

ObjectInfo ReadObjectInfo(const QByteArray &answer)
{
    ObjectInfo info;
    info.doc = ServerXml::Load(answer);
    // A missing element reads as an empty one.
    QDomElement obj = info.doc.documentElement();
    if (obj.tagName() != QLatin1String("OBJ"))
        obj = info.doc.createElement(QStringLiteral("OBJ"));
    info.items = obj.firstChildElement(QStringLiteral("ITEMS"));
    if (info.items.isNull())
        info.items = obj.appendChild(info.doc.createElement(QStringLiteral("ITEMS"))).toElement();
    info.form = obj.firstChildElement(QStringLiteral("FORM"));
    return info;
}

void EditObjectData(int objectId)
{
    CSConnection *connection = CSConnection::Instance();
    if (!connection || !connection->IsSignedIn()) {
        CSConnection::ShowNotSignedIn();
        return;
    }
    if (objectId < 0)
        return;

    // The answer's bytes as they came: read as text first, bytes that are
    // no UTF-8 would become replacement characters that OK writes back.
    QByteArray answer;
    if (!connection->AskData([&] { return connection->RequestObjInfo(objectId, QString(), false); }, answer))
        return;

    ObjectInfo info;
    try {
        info = ReadObjectInfo(DataConnection::TextPart(answer));
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
        return;
    }
    QDomElement &items = info.items;
    const QDomElement &form = info.form;

    try {
        // The window prunes its values down to the controls its description
        // builds; it edits a copy, so that the values it has no control for
        // (and whatever else the server's ITEMS holds) go back as they came.
        QDomElement edited = items.cloneNode(true).toElement();
        TSmartWindow window;
        window.Load(form, edited); // an empty FORM still shows the (empty) window
        window.MakeResizable();
        // Sent by OK: data the server did not take keeps the window open
        // with every edit.
        window.SetOkCheck([&] {
            WriteBackEdited(edited, items);
            return ServerWrites::Save(
                [&](CSConnection &c) { return c.RequestObjInfo(objectId, Utf8Fragment(items), true); });
        });
        window.exec();
    } catch (const Exception &e) {
        showExceptionBox(e.Message());
    } catch (const std::exception &e) {
        showExceptionBox(QString::fromUtf8(e.what()));
    }
}

void EditInputsConfig(int objectId)
{
    if (objectId < 0)
        return;
    CSConnection *connection = CSConnection::Instance();
    ObjectDataStore.GetObject(objectId).InputsLoaded = false;
    if (connection) {
        // The window shows, and OK sends, all the object's texts: texts not
        // read again from the server now (those of an earlier reading, or
        // the default names) would go back over what the server keeps. No
        // answer has been told already.
        switch (connection->LoadObjectInputs(objectId)) {
        case CSConnection::InputsRead::NoAnswer:
            return;
        case CSConnection::InputsRead::Unreadable:
            CSConnection::ShowCommunicationError();
            return;
        case CSConnection::InputsRead::Earlier:
        case CSConnection::InputsRead::Read:
            break;
        }
        connection->LoadObjectData(objectId);
    }

    const ObjectDesc &object = ObjectDataStore.GetObject(objectId);
    QDomDocument inputsDoc = BuildInputsDocument(object);
    QDomElement inputs = inputsDoc.documentElement();

    QDomDocument formDoc;
    QString error;
    if (!formDoc.setContent(BuildInputsFormText(object.Variant), &error)) {
        Prompt::showException(error);
        return;
    }

    // The window prunes its values down to the rows it shows; it edits a
    // copy, so the inputs without a row keep their texts in what is stored
    // and sent.
    QDomElement edited = inputs.cloneNode(true).toElement();
    TSmartWindow window;
    window.Load(formDoc.documentElement(), edited);
    window.MakeResizable();
    // OK stores the texts (the object's descriptions show them at once) and
    // sends them; texts the server did not take, or a write that got no
    // answer, are told and keep the window open with every edit.
    window.SetOkCheck([&] {
        for (QDomElement e = edited.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QDomElement target = inputs.firstChildElement(e.tagName());
            if (!target.isNull())
                setElementText(target, e.text());
        }
        StoreInputTexts(inputs, ObjectDataStore.GetOrCreateObject(objectId));
        if (!connection)
            return true;
        return ServerWrites::Save(
            [&](CSConnection &c) { return c.SetObjectConfig(objectId, QString(), Utf8Fragment(inputs)); });
    });
    window.exec();
}

} // namespace ObjectConfigWindows
