#pragma once
// An outside map for tests: every object it makes records each call, read or
// write, as one line in one shared list, in order. All objects show the same
// window, as the real program's do. Layers are named by creation order,
// "layer1" to "layer4" (path, points, labels, popup as the bridge makes them).
// A read ends in "?"; writes() leaves the reads out.
#include "core/Common.h"
#include "worldmap/AtlasObject.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>

struct AtlasRecord {
    QStringList calls;
    bool visible = false;
    double width = 1000, zoom = 1, centerLongitude = 0;
    // The last data each layer was given, by layer number.
    std::map<int, std::vector<Atlas::Point>> points;
    std::map<int, std::vector<Atlas::Label>> labels;
    std::map<int, std::vector<Atlas::Segment>> segments;
    // The handlers of the last object that bound its events.
    Atlas::Events events;
    // A call whose line starts with this fails (error 5); "" fails none.
    QString failOn;
    // Runs at each call as it is recorded, to see what else holds then.
    std::function<void(const QString& line)> onCall;
    int layers = 0;

    QStringList writes() const {
        QStringList w;
        for (const QString& c : calls)
            if (!c.endsWith(QLatin1Char('?'))) w << c;
        return w;
    }
    void add(const QString& line) {
        calls << line;
        if (onCall) onCall(line);
        if (!failOn.isEmpty() && line.startsWith(failOn)) Common::Raise(Common::kInvalidProcedureCall);
    }
    Atlas::Factory factory();
};

namespace RecordingAtlasDetail {

inline QString num(double v) { return QString::number(v); }
inline QString point(const Atlas::Point& p) { return num(p.Longitude) + QLatin1Char(',') + num(p.Latitude); }

class Font : public Atlas::LayerFont {
public:
    Font(AtlasRecord* r, QString name) : r_(r), name_(std::move(name)) {}
    void SetBold(bool b) override { r_->add(name_ + ".Font.Bold=" + num(b)); }
    void SetName(const QString& n) override { r_->add(name_ + ".Font.Name=" + n); }
    void SetSize(int s) override { r_->add(name_ + ".Font.Size=" + num(s)); }

private:
    AtlasRecord* r_;
    QString name_;
};

class Layer : public Atlas::Layer {
public:
    Layer(AtlasRecord* r, int n) : r_(r), n_(n), name_(QStringLiteral("layer%1").arg(n)), font_(r, name_) {}
    void SetFirstColor(quint32 c) override { r_->add(name_ + ".FirstColor=" + QString::number(c)); }
    void SetSecondColor(quint32 c) override { r_->add(name_ + ".SecondColor=" + QString::number(c)); }
    void SetLabelFlag(bool f) override { r_->add(name_ + ".LabelFlag=" + num(f)); }
    void SetVisible(bool v) override { r_->add(name_ + ".Visible=" + num(v)); }
    void SetData(const std::vector<Atlas::Point>& p) override {
        r_->add(name_ + QStringLiteral(".Data(%1 points)").arg(p.size()));
        r_->points[n_] = p;
    }
    void SetData(const std::vector<Atlas::Label>& l) override {
        QString line = name_ + QStringLiteral(".Data(%1 labels)").arg(l.size());
        if (l.size() == 1) line = name_ + ".Data(" + num(l[0].Longitude) + ',' + num(l[0].Latitude) + ',' + l[0].Text + ')';
        r_->add(line);
        r_->labels[n_] = l;
    }
    void SetData(const std::vector<Atlas::Segment>& s) override {
        QString line = name_ + ".Data(";
        for (const Atlas::Segment& g : s) line += point(g.From) + ';' + point(g.To);
        r_->add(line + ')');
        r_->segments[n_] = s;
    }
    Atlas::LayerFont& Font() override {
        r_->add(name_ + ".Font?");
        return font_;
    }

private:
    AtlasRecord* r_;
    int n_;
    QString name_;
    RecordingAtlasDetail::Font font_;
};

class Map : public Atlas::Map {
public:
    explicit Map(AtlasRecord* r) : r_(r) {}
    void BeginUpdate() override { r_->add("map.BeginUpdate"); }
    void EndUpdate() override { r_->add("map.EndUpdate"); }
    void SetHomeLatitude(float v) override { r_->add("map.HomeLatitude=" + num(v)); }
    void SetHomeLongitude(float v) override { r_->add("map.HomeLongitude=" + num(v)); }
    void SetDXLatitude(float v) override { r_->add("map.DXLatitude=" + num(v)); }
    void SetDXLongitude(float v) override { r_->add("map.DXLongitude=" + num(v)); }
    void SetDxVisible(bool v) override { r_->add("map.DxVisible=" + num(v)); }
    double Width() const override { return read("map.Width?", r_->width); }
    double Zoom() const override { return read("map.Zoom?", r_->zoom); }
    double CenterLongitude() const override { return read("map.CenterLongitude?", r_->centerLongitude); }
    Atlas::Layer& AddCustomLayer(int kind) override {
        r_->add(QStringLiteral("map.AddCustomLayer(%1)").arg(kind));
        layers_.push_back(std::make_unique<Layer>(r_, ++r_->layers));
        return *layers_.back();
    }

private:
    double read(const char* line, double v) const {
        r_->add(QLatin1String(line));
        return v;
    }
    AtlasRecord* r_;
    std::vector<std::unique_ptr<Layer>> layers_;
};

class Object : public Atlas::Object {
public:
    explicit Object(AtlasRecord* r) : r_(r), map_(r) {}
    bool Visible() const override {
        r_->add("Visible?");
        return r_->visible;
    }
    void SetVisible(bool v) override {
        r_->add("Visible=" + num(v));
        r_->visible = v;
    }
    void BringToFront() override { r_->add("BringToFront"); }
    void LoadSettings(const QString& f) override { r_->add("LoadSettings(" + f + ')'); }
    void SaveSettings(const QString& f) override { r_->add("SaveSettings(" + f + ')'); }
    void LoadSquares(const QString& path) override {
        r_->add("LoadSquares(" + path.section(QLatin1Char('/'), -1) + ')');
    }
    Atlas::Map& map() override { return map_; }
    void BindEvents(Atlas::Events e) override {
        r_->add(e.MapClicked ? "BindEvents" : "UnbindEvents");
        r_->events = std::move(e);
    }

private:
    AtlasRecord* r_;
    Map map_;
};

}  // namespace RecordingAtlasDetail

inline Atlas::Factory AtlasRecord::factory() {
    return [this]() -> std::unique_ptr<Atlas::Object> {
        add("Create");
        return std::make_unique<RecordingAtlasDetail::Object>(this);
    };
}
