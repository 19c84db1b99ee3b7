#pragma once
// The live store and the vehicle table of a large fleet for the client
// benchmarks: objects 1..count named "Pojazd <id>", every column shown but
// the street, each object on a row of its own, the table flushed.
#include "client/FleetTable.h"
#include "records/PrvOrvelProperties.h"

#include <QString>

inline void FillFleetTable(CSObjectData &store, FleetTable &table, int count)
{
    for (int c = 0; c < CSGroupColControl::ColumnCount; ++c)
        CSGroupColControl::SetVisible(table.Columns, c, c != CSGroupColControl::Street);
    table.ApplyColumns();
    table.RowObjectIds[0] = -1;
    table.RowObjectIds[1] = -1;
    for (int id = 1; id <= count; ++id) {
        ObjectDesc &o = store.GetOrCreateObject(id);
        o.Name = QStringLiteral("Pojazd %1").arg(id);
        PrvOrvelProperties::FindByCode(o.Variant, 1030200);
        table.AddObjectRow(id, false);
    }
    table.FlushTable();
}
