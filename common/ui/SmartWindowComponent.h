#pragma once
// One control element of an XML window description, parsed.
//
// A window description is a FORM element whose children describe the window
// and its controls, handed over together with a values element whose children
// hold each control's current value under the control's NAME (the caller
// names the values element: ITEMS in the branding file, INPUTS for the input
// configuration). This class reads one control element: its properties
// (NAME, LEFT, TOP, WIDTH, HEIGHT, CAPTION, ITEMS, VISIBLE, ENABLED, READONLY,
// INCREMENT, MINVALUE, MAXVALUE, PASSWORD) and its value from the values
// element. TSmartWindow builds the control from it and then drops it.
//
// Bad numbers throw EConvertError naming the text, bad XML, a NAME that is no
// XML element name and a broken picture throw Exception; the window shows the
// message and skips that control.

#include <QByteArray>
#include <QDomElement>
#include <QImage>
#include <QString>
#include <QStringList>

class TSmartWindowComponent
{
public:
    // controlText: the XML text (UTF-8) of one control element whose element
    // name is kindName (EDIT, LABEL, ...). values may be null: every value is
    // then empty. Throws on a bad description; see above.
    TSmartWindowComponent(const QByteArray &controlText, const QDomElement &values,
                          const QString &kindName);

    // Reads the properties; called by the constructor.
    void Parse();

    // The value text stored under name in the values element; an IMAGE's
    // value child holding a JPEG element sets the picture instead (and gives
    // the empty text). Never changes the values element.
    QString LookupValue(const QString &name);

    // List text of an ITEMS property: every ';' together with the character
    // after it becomes one line feed.
    static QString ItemsToLines(const QString &text);
    // The entries of a list text, one per line (a final line break makes no
    // empty entry).
    static QStringList Lines(const QString &listText);

    // Helpers shared with the window builder.
    // Text with leading and trailing characters up to code 32 removed.
    static QString TrimControl(const QString &text);
    // Strict decimal integer (optional sign); EConvertError naming the text.
    static int ReadInteger(const QString &trimmedText);
    // Decimal number with '.', truncated toward zero; EConvertError naming the
    // text when it is no number or does not fit a 32-bit integer.
    static int ReadTruncatedNumber(const QString &trimmedText);
    // Positions and sizes of controls and windows are kept within
    // +-kMaxCoordinate (sizes within 0..kMaxCoordinate): descriptions come
    // from config.bin and from the server, and any 32-bit value there would
    // make the extent sums overflow, and a control placed at 100000 or more
    // would be taken for "no control" by the layout.
    static constexpr int kMaxCoordinate = 32767;
    static int ClampCoordinate(int value);
    static int ClampSize(int value);
    // Whether text can be the name of an XML element.
    static bool IsXmlName(const QString &text);

    QString name;
    QString value;
    QString caption;
    QString items; // already converted to list text
    bool enabled = true;
    bool readOnly = false;
    bool visible = true;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int increment = 0;
    int minimum = 0;
    int maximum = 0;
    QChar passwordChar; // null: text shown as typed
    QImage picture;     // IMAGE only; null when none

private:
    QByteArray m_text;
    QDomElement m_values;
    QString m_kind;
};
