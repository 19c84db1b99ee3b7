#pragma once
// The record details panel that the main window and the history window show
// for one record of an object, and the object's texts of its input states.

#include <QString>

class DbRecData;
class ObjectDesc;
class QWidget;

namespace VclIbRecord {

// Builds the details panel of the record; the caller places it, shows it and
// frees it.
QWidget *CreatePanel(const ObjectDesc &object, const DbRecData &record, QWidget *owner);

// The object's configured text of input i in that state when it has one,
// else the default state text of the inputs table.
QString GetInputStateText(const ObjectDesc &object, int input, bool on);

} // namespace VclIbRecord
