#pragma once
// What the user-object dialogs need of one map's manager: finding, adding,
// changing and deleting push-pins (the records live in the one push-pin
// database; each map shows them as its own objects), and the per-map
// visibility of categories. PushpinHostOf<M> binds the operations to a map
// manager of any class that has them under these names.

#include "libwin/MapDefs.h"
#include "libwin/MapPushpinDatabase.h"

#include <QString>

#include <cstdint>

// Push-pin names, comments and category names are UTF-8, so they keep every
// character the user typed; the dialogs show QString. So are category picture
// names and push-pin file names, file names of this system: a folder such as
// "muñoz" or "北京" keeps its name (the map engine's own paths stay in code
// page 1250).
inline QString PushpinText(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

inline MapText PushpinMapText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

class TPushpinMapHost
{
public:
    virtual ~TPushpinMapHost() = default;
    // Id of a push-pin object within 20 pixels of a screen point, -1 when none.
    virtual int32_t FindPushpinAtScreen(MapPoint screen) = 0;
    virtual MapPoint ScreenToGps(MapPoint screen) = 0;
    virtual MapPushpinRecord *GetPushpinRecord(int32_t id) = 0;
    // An id names an object of the plan the map shows now; the map may show
    // another plan after a wait (a replay or a followed vehicle going on to
    // a parent or child plan), and every record then has a new id. So a
    // record is changed or deleted by its index in the database.
    // Removes the record from the database and from every map.
    virtual void DeletePushpinRecord(int index) = 0;
    // Re-creates its objects on every map after the record changed.
    virtual void UpdatePushpinRecord(int index) = 0;
    // Adds it to the database and every map; false for a duplicate.
    virtual bool AddPushpin(const MapPushpinRecord &record) = 0;
    virtual bool IsPushpinCategoryVisible(int category) = 0;
    virtual void SetPushpinCategoryVisible(int category, bool visible) = 0;
    virtual void HidePushpins() = 0;
    virtual void ShowPushpins() = 0;
    virtual bool GetShowPushpins() = 0;
    virtual void SetShowPushpins(bool on) = 0;
    virtual void Refresh() = 0;
};

template <class Manager>
class PushpinHostOf : public TPushpinMapHost
{
public:
    explicit PushpinHostOf(Manager *manager) : m(manager) {}
    int32_t FindPushpinAtScreen(MapPoint s) override { return m->FindPushpinAtScreen(s); }
    MapPoint ScreenToGps(MapPoint s) override { return m->ScreenToGps(s); }
    MapPushpinRecord *GetPushpinRecord(int32_t id) override { return m->GetPushpinRecord(id); }
    void DeletePushpinRecord(int index) override { m->DeletePushpinRecord(index); }
    void UpdatePushpinRecord(int index) override { m->UpdatePushpinRecord(index); }
    bool AddPushpin(const MapPushpinRecord &r) override { return m->AddPushpin(r); }
    bool IsPushpinCategoryVisible(int c) override { return m->IsPushpinCategoryVisible(c); }
    void SetPushpinCategoryVisible(int c, bool v) override { m->SetPushpinCategoryVisible(c, v); }
    void HidePushpins() override { m->HidePushpins(); }
    void ShowPushpins() override { m->ShowPushpins(); }
    bool GetShowPushpins() override { return m->GetShowPushpins(); }
    void SetShowPushpins(bool on) override { m->SetShowPushpins(on); }
    void Refresh() override { m->Refresh(); }

private:
    Manager *m;
};
