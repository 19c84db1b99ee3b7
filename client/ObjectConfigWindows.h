#pragma once
// The two windows of the vehicle table's row menu that edit server-side data
// of one object in windows built from XML descriptions (TSmartWindow):
//
//  - object data: the server sends the window's description (FORM) and the
//    current values (ITEMS) in one OBJINFO answer; after OK the edited ITEMS
//    go back in an OBJINFO write;
//  - input configuration: the client describes the window itself, one row
//    per digital input the unit has (a name and the texts of its ON and OFF
//    states), with the values in an INPUTS document of all 32 inputs; after
//    OK the texts go into the object's live description at once and the
//    INPUTS element is sent inside a CONFIG write.
//
// Both edited elements travel as UTF-8 inside the otherwise 8-bit request
// bodies, as the server reads them.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

class ObjectDesc;
struct DeviceVariant;

namespace ObjectConfigWindows {

constexpr int InputCount = 32;

// The object's own name of input n when its list has an entry n (even an
// empty one), else the default name.
QString InputName(const ObjectDesc &object, int n);
// The same for the text of input n in state on or off.
QString InputStateText(const ObjectDesc &object, int n, bool on);

// The INPUTS document (root INPUTS; INPUT0, ON0, OFF0, ... OFF31) holding
// the object's current texts.
QDomDocument BuildInputsDocument(const ObjectDesc &object);

// Description of the input configuration window, one row per input the
// variant has; rows (when given) receives their number.
QString BuildInputsFormText(const DeviceVariant &variant, int *rows = nullptr);

// Copies INPUTn, ONn and OFFn of every input n into the object's three text
// lists, growing them to 32 entries; a missing element leaves its entry.
void StoreInputTexts(const QDomElement &inputs, ObjectDesc &object);

// The element as compact XML in UTF-8, carried in a QString so that the
// 8-bit request builders put exactly those bytes on the wire. Characters no
// XML document holds are left out of its texts, so that it is well-formed.
QString Utf8Fragment(const QDomElement &element);

// An OBJINFO answer (its bytes, UTF-8): the document, its OBJ element's
// ITEMS (the values the window edits and the write sends back) and FORM (the
// window's description). A missing OBJ or ITEMS reads as an empty one (ITEMS
// is then added to the document); a missing FORM stays null. Throws the
// parser's Exception when the answer is not well-formed XML, bytes that are
// no UTF-8 included: their texts could not be written back as they came, so
// no window offers to write them over what the server keeps.
struct ObjectInfo
{
    QDomDocument doc;
    QDomElement items;
    QDomElement form;
};
ObjectInfo ReadObjectInfo(const QByteArray &answer);

// Takes what a window wrote into edited (a copy of values it pruned and
// edited) back into values: each child edited stands for the first child of
// its name in values (added when values has none); every other child of
// values, the values the window had no control for, stays as it was.
void WriteBackEdited(const QDomElement &edited, QDomElement values);

// The "Dane obiektu" command for the object of the current table row (the
// caller runs it only after the first login): not signed in -> the notice;
// a negative id -> nothing; otherwise OBJINFO read, the window, and its OK
// sends the OBJINFO write: the ITEMS as read with the window's values
// written over them (WriteBackEdited). A write not taken is told and keeps
// the window open.
void EditObjectData(int objectId);

// The "Konfiguracja wejść" command for the object of the current table row:
// reloads the object's input texts and data, shows the window, and its OK
// stores the texts and sends them (a write not taken is told and keeps the
// window open). Texts that could not be read again (no answer, or an answer
// that is no configuration) are told and open no window. A negative id does
// nothing.
void EditInputsConfig(int objectId);

} // namespace ObjectConfigWindows
