#pragma once
// Two XML elements compared as trees: element names, attributes (in any
// order), each element's own text and its child elements in order. The
// differences are named by the path of element names from the compared
// element down ("CHECK/ALARM/POINT/NAME"), so that a test can say which of
// them a change may cause. Comments and processing instructions are not
// compared; neither are blanks between elements (a parser drops them).
//
// Children are matched as a diff tool matches lines: equal subtrees keep
// their places (a longest common subsequence), and between two such anchors
// the remaining children of one name are paired in order and compared
// further, so that a point whose name changed shows as one text difference
// at POINT/NAME, not as a removed and an added point.
#include <QDomAttr>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace XmlTreeDiff {

struct Difference
{
    enum Kind { Text, Attributes, Removed, Added };
    Kind kind;
    QString path;   // element names from the root, joined by '/'
    QString detail; // the texts, or the element removed or added

    QString toString() const
    {
        static const char *const names[] = {"text", "attributes", "removed", "added"};
        return QLatin1String(names[kind]) + QLatin1Char(' ') + path + QStringLiteral(": ") + detail;
    }
};

// An element's own text: its text and CDATA children, joined; blanks
// beside child elements count as none (a parser drops them).
inline QString ownText(const QDomElement &e)
{
    QString text;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() || n.isCDATASection())
            text += n.nodeValue();
    if (!e.firstChildElement().isNull() && text.trimmed().isEmpty())
        return QString();
    return text;
}

inline QStringList sortedAttributes(const QDomElement &e)
{
    QStringList out;
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        out << a.name() + QStringLiteral("=") + a.value();
    }
    out.sort();
    return out;
}

// A canonical text of the subtree: equal texts, equal trees.
inline QString canonical(const QDomElement &e)
{
    QString out = QLatin1Char('<') + e.tagName();
    for (const QString &a : sortedAttributes(e))
        out += QLatin1Char(' ') + a;
    out += QLatin1Char('>') + ownText(e).toHtmlEscaped();
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out += canonical(c);
    return out + QStringLiteral("</") + e.tagName() + QLatin1Char('>');
}

inline void compare(const QDomElement &a, const QDomElement &b, const QString &path, QList<Difference> &out);

// Children a[from..] and b[from..] between two anchors: those of the same
// name paired in order and compared, the rest removed or added.
inline void compareGap(const QList<QDomElement> &a, const QList<QDomElement> &b, const QString &path,
                       QList<Difference> &out)
{
    std::vector<bool> used(size_t(b.size()), false);
    for (const QDomElement &x : a) {
        qsizetype match = -1;
        for (qsizetype j = 0; j < b.size(); ++j)
            if (!used[size_t(j)] && b[j].tagName() == x.tagName()) {
                match = j;
                break;
            }
        if (match < 0) {
            out.append({Difference::Removed, path + x.tagName(), canonical(x)});
            continue;
        }
        used[size_t(match)] = true;
        compare(x, b[match], path + x.tagName(), out);
    }
    for (qsizetype j = 0; j < b.size(); ++j)
        if (!used[size_t(j)])
            out.append({Difference::Added, path + b[j].tagName(), canonical(b[j])});
}

inline void compare(const QDomElement &a, const QDomElement &b, const QString &path, QList<Difference> &out)
{
    if (sortedAttributes(a) != sortedAttributes(b))
        out.append({Difference::Attributes, path, sortedAttributes(a).join(u' ') + QStringLiteral(" -> ")
                                                      + sortedAttributes(b).join(u' ')});
    // Blanks of an element that gains or loses child elements are no text
    // either way.
    const QString ta = ownText(a);
    const QString tb = ownText(b);
    const bool blanks = ta.trimmed().isEmpty() && tb.trimmed().isEmpty()
                        && (!a.firstChildElement().isNull() || !b.firstChildElement().isNull());
    if (ta != tb && !blanks)
        out.append({Difference::Text, path, QLatin1Char('"') + ta + QStringLiteral("\" -> \"") + tb + QLatin1Char('"')});
    QList<QDomElement> as;
    QList<QDomElement> bs;
    QStringList ac;
    QStringList bc;
    for (QDomElement c = a.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        as << c;
        ac << canonical(c);
    }
    for (QDomElement c = b.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        bs << c;
        bc << canonical(c);
    }
    const QString prefix = path + QLatin1Char('/');
    // Equal heads and tails stay; the middle is matched by a longest common
    // subsequence (small in a document with a few changes; a large middle
    // is only paired by names).
    qsizetype head = 0;
    while (head < as.size() && head < bs.size() && ac[head] == bc[head])
        ++head;
    qsizetype tail = 0;
    while (tail < as.size() - head && tail < bs.size() - head
           && ac[as.size() - 1 - tail] == bc[bs.size() - 1 - tail])
        ++tail;
    const qsizetype n = as.size() - head - tail;
    const qsizetype m = bs.size() - head - tail;
    if (n * m > 4'000'000) {
        compareGap(as.mid(head, n), bs.mid(head, m), prefix, out);
        return;
    }
    std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[size_t(i)][size_t(j)] = ac[head + i] == bc[head + j]
                                            ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                            : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
    QList<QDomElement> gapA;
    QList<QDomElement> gapB;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && ac[head + i] == bc[head + j]) {
            compareGap(gapA, gapB, prefix, out);
            gapA.clear();
            gapB.clear();
            ++i;
            ++j;
        } else if (j < m && (i == n || lcs[size_t(i)][size_t(j + 1)] >= lcs[size_t(i + 1)][size_t(j)])) {
            gapB << bs[head + j++];
        } else {
            gapA << as[head + i++];
        }
    }
    compareGap(gapA, gapB, prefix, out);
}

// The differences from before to after (two elements of the same name).
inline QList<Difference> Compare(const QDomElement &before, const QDomElement &after)
{
    QList<Difference> out;
    if (before.tagName() != after.tagName()) {
        out.append({Difference::Removed, before.tagName(), canonical(before)});
        out.append({Difference::Added, after.tagName(), canonical(after)});
        return out;
    }
    compare(before, after, before.tagName(), out);
    return out;
}

} // namespace XmlTreeDiff
