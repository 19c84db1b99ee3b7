#include "offline/RecordTrackDatabase.h"

#include "common/SysUtil.h"
#include "platform/PrivateTempFolder.h"

#include <QFile>
#include <QFileInfo>

RecordTrackDatabase::RecordTrackDatabase(TItineraryModule *module)
    : Module(module)
{
}

RecordTrackDatabase::~RecordTrackDatabase()
{
    if (!m_traceFileName.isEmpty())
        QFile::remove(m_traceFileName);
}

void RecordTrackDatabase::RegisterControl(IRecordTrackControl *control)
{
    m_controls.push_back(control);
    control->SetDatabase(this);
}

void RecordTrackDatabase::Select(IRecordTrackControl *sender, double dateTime, int64_t recordIndex)
{
    // No guard here: each view keeps its own against echo (see the
    // interface), so a selection is passed on exactly once per control.
    for (IRecordTrackControl *control : m_controls)
        if (control != sender)
            control->SelectAt(dateTime, recordIndex);
}

QString RecordTrackDatabase::GetTraceFileName()
{
    // The private folder may have gone while the window was open (taken
    // away by hand or by a sweep); the report then goes into the folder
    // made anew under a new name, never into the one that is gone.
    if (!m_traceFileName.isEmpty()
        && QFileInfo(m_traceFileName).absolutePath() != QFileInfo(PrivateTempFolder::Path()).absoluteFilePath())
        m_traceFileName.clear();
    if (m_traceFileName.isEmpty())
        m_traceFileName = SysUtil::NewTempFileName(QStringLiteral("trace"));
    return m_traceFileName;
}
