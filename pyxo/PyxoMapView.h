#pragma once
// Our own stand-in for the outside map control that the map-control back-end
// drives: the control window TPyxoMapView and the objects the back-end
// creates by name (point, text and marker-symbol objects) with exactly the
// members the back-end uses, each named after what it does. It has no map
// data of its own: it keeps what it is given (layers with their objects, the
// centre and the zoom) and draws the point and text objects of its layers on
// a plain background. Layers with place records can be added (AddPlaceLayer)
// so place-name queries find something.
//
// Objects are shared: every holder keeps one reference (std::shared_ptr).

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class PyxoObject
{
public:
    virtual ~PyxoObject() = default;
};
using PyxoRef = std::shared_ptr<PyxoObject>;

class PyxoRasterMarkerSymbol : public PyxoObject
{
public:
    QString PictureFile; // member 5
    int Width = 0;       // member 3
    int Height = 0;      // member 4
};

class PyxoSimpleMarkerSymbol : public PyxoObject
{
public:
    int Style = 0;     // member 5
    double Size = 0.0; // member 6
};

class PyxoTextMarkerSymbol : public PyxoObject
{
public:
    // The style members by number (font, colours, size ...).
    QMap<int, QVariant> Style;
};

class PyxoPointObject : public PyxoObject
{
public:
    double Longitude = 0.0; // member 1, degrees
    double Latitude = 0.0;  // member 2, degrees
    PyxoRef Symbol;         // member 3
    // Fields of a place record (layers added with AddPlaceLayer).
    QMap<QString, QString> Fields;
};

class PyxoTextObject : public PyxoObject
{
public:
    double Longitude = 0.0; // member 1
    double Latitude = 0.0;  // member 2
    QString Text;           // member 3
    PyxoRef Symbol;         // member 4
};

// Created by name, as the control's objects are ("PyxoAX.PointObject", ...);
// null for a name it does not know.
PyxoRef PyxoCreateObject(const QString &progId);

class PyxoRecord : public PyxoObject
{
public:
    QMap<QString, QString> Fields;
    QString Field(const QString &name) const { return Fields.value(name); } // call 2
};

class PyxoFilter : public PyxoObject
{
public:
    void SetPoint(const std::shared_ptr<PyxoPointObject> &p) { Point = p; } // call 5
    double Distance = 0.0; // put 2, metres
    std::shared_ptr<PyxoPointObject> Point;
};

class PyxoLayer;

class PyxoQuery : public PyxoObject
{
public:
    explicit PyxoQuery(const PyxoLayer *layer);
    std::shared_ptr<PyxoFilter> Filter() const { return m_filter; } // get 10
    void Execute();                                                  // call 21
    bool EndOfRecords() const { return m_pos >= int(m_hits.size()); } // get 8
    std::shared_ptr<PyxoRecord> Record() const;                      // get 5
    void Next() { ++m_pos; }                                          // call 17

private:
    const PyxoLayer *m_layer;
    std::shared_ptr<PyxoFilter> m_filter = std::make_shared<PyxoFilter>();
    std::vector<std::shared_ptr<PyxoRecord>> m_hits;
    int m_pos = 0;
};

class PyxoLayer : public PyxoObject
{
public:
    QString Name;
    bool Dynamic = false;                     // put 9
    int AddObject(const PyxoRef &object, int); // call 17 -> object id
    void RemoveAll() { Objects.clear(); }     // call 19
    std::shared_ptr<PyxoQuery> Query() const { return std::make_shared<PyxoQuery>(this); } // call 14

    std::vector<std::pair<int, PyxoRef>> Objects;

private:
    int m_nextId = 1;
};

class PyxoLayerCollection : public PyxoObject
{
public:
    std::shared_ptr<PyxoLayer> NewLayer() { return std::make_shared<PyxoLayer>(); } // call 12
    int Add(const std::shared_ptr<PyxoLayer> &layer);                              // call 2
    int FindLayer(const QString &name) const;                                      // call 3: 1-based, 0 none
    std::shared_ptr<PyxoLayer> Item(int index) const;                              // get 17
    void Clear() { Layers.clear(); }                                               // call 4

    std::vector<std::shared_ptr<PyxoLayer>> Layers;
};

class PyxoExtent : public PyxoObject
{
public:
    double West = 0, South = 0, East = 0, North = 0; // get 1, 2, 3, 4
};

class TPyxoMapView;

class PyxoMap : public PyxoObject
{
public:
    explicit PyxoMap(TPyxoMapView *view) : m_view(view) {}
    std::shared_ptr<PyxoLayerCollection> Layers() const { return m_layers; } // get 14
    std::shared_ptr<PyxoExtent> Extent() const;                              // get 13
    void Zoom(int step);                                                     // call 24
    void ZoomToFull();                                                       // call 25
    void ZoomToDetail(short, short);                                         // call 30
    std::shared_ptr<PyxoPointObject> PointAt(int px, int py, int) const;     // call 33
    void CenterAt(const std::shared_ptr<PyxoPointObject> &p);                // call 38

    double CenterLongitude = 23.9, CenterLatitude = 55.2;
    int ZoomLevel = 6; // pixels per degree = 25 * 2^ZoomLevel

private:
    TPyxoMapView *m_view;
    std::shared_ptr<PyxoLayerCollection> m_layers = std::make_shared<PyxoLayerCollection>();
};

class TPyxoMapView : public QWidget
{
    Q_OBJECT

public:
    explicit TPyxoMapView(QWidget *owner = nullptr);

    void LoadMap(const QString &fileName) { MapName = fileName; }
    void LoadMapByName(const QString &name) { MapName = name; }
    int CurrentTool = 0;
    std::shared_ptr<PyxoMap> get_Map() const { return m_map; }
    void Redraw();
    void RedrawDynamicLayers();

    // For owners and tests: the map loaded, and how often each redraw ran.
    QString MapName;
    int Redraws = 0;
    int DynamicRedraws = 0;
    // A layer of place records (name field -> position) for the queries.
    void AddPlaceLayer(const QString &name, const QString &field,
                       const std::vector<std::pair<QString, std::pair<double, double>>> &places);

    double PixelsPerDegree() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<PyxoMap> m_map;
};
