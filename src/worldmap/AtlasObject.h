#pragma once
// Our stand-in for the outside map program's automation object: the members
// the bridge uses and nothing more. The atlas holds the map; the map holds
// the markers and the custom layers; a layer takes colours, a visibility,
// its data (replacing what it showed) and a font. Coordinates are decimal
// degrees, north and east positive, longitude first.
//
// An object comes from the factory in use. The default one cannot create
// any (there is no such program on this platform), which is how the bridge
// learns that the outside map is not installed; tests install a recording
// fake.
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Atlas {

struct Point {
    float Longitude = 0;
    float Latitude = 0;
    bool operator==(const Point&) const = default;
};
struct Label {
    float Longitude = 0;
    float Latitude = 0;
    QString Text;
    bool operator==(const Label&) const = default;
};
struct Segment {
    Point From;
    Point To;
};

// A point the map does not draw: what unused slots of a batch hold.
inline constexpr Point kBlankPoint{360, 360};
inline const Label kBlankLabel{360, 360, QStringLiteral(" ")};

// The layer kinds the bridge creates.
enum LayerKind : int { kPointLayer = 1, kPathLayer = 2, kLabelLayer = 4 };

class LayerFont {
public:
    virtual ~LayerFont() = default;
    virtual void SetBold(bool bold) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetSize(int size) = 0;
};

class Layer {
public:
    virtual ~Layer() = default;
    virtual void SetFirstColor(quint32 color) = 0;
    virtual void SetSecondColor(quint32 color) = 0;
    // A flag whose meaning is the outside map's: set on the label layer,
    // cleared on the popup layer.
    virtual void SetLabelFlag(bool flag) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetData(const std::vector<Point>& points) = 0;
    virtual void SetData(const std::vector<Label>& labels) = 0;
    virtual void SetData(const std::vector<Segment>& segments) = 0;
    virtual LayerFont& Font() = 0;
};

class Map {
public:
    virtual ~Map() = default;
    // Bracket a group of changes so the map redraws once.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void SetHomeLatitude(float v) = 0;
    virtual void SetHomeLongitude(float v) = 0;
    virtual void SetDXLatitude(float v) = 0;
    virtual void SetDXLongitude(float v) = 0;
    virtual void SetDxVisible(bool visible) = 0;
    virtual double Width() const = 0;
    virtual double Zoom() const = 0;
    virtual double CenterLongitude() const = 0;
    // A new custom layer of the kind, owned by the map.
    virtual Layer& AddCustomLayer(int kind) = 0;
};

// The two events of an event-bound object: latitude, then longitude.
struct Events {
    std::function<void(float latitude, float longitude)> MapClicked;
    std::function<void(float latitude, float longitude)> MouseMoved;
};

class Object {
public:
    virtual ~Object() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void BringToFront() = 0;
    // "" is the outside map's own settings file.
    virtual void LoadSettings(const QString& file) = 0;
    virtual void SaveSettings(const QString& file) = 0;
    // Marks the squares listed in a grid-square file; the empty one clears them.
    virtual void LoadSquares(const QString& path) = 0;
    virtual Map& map() = 0;
    // Binds the events; empty handlers unbind them.
    virtual void BindEvents(Events events) = 0;
};

// Thrown when no object can be created; what() is the reason.
struct CannotCreate : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Factory = std::function<std::unique_ptr<Object>()>;

// A new object from the factory in use; throws CannotCreate.
std::unique_ptr<Object> Create();
// Installs a factory; an empty one restores the default, which creates none.
void SetFactory(Factory factory);

}  // namespace Atlas
