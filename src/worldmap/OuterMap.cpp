/*
 * Keeps the window of a separately installed map program in step with Tarvel, by calls on one
 * automation object and four layers that belong to its map. Initialize has to come first, and
 * Show(true) has to succeed once before drawing calls have an effect. A paint then opens a batch,
 * fills numbered slots with points and labels, and hands both arrays over when the batch closes;
 * home, DX, path and popup are set outside the batch. Two flags steer this: one says the object
 * exists, the other that its window was shown from here. Most failures are reported where they
 * happen, so a fault in the outside program does not stop the caller.
 */
#include "worldmap/OuterMap.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "platform/ProgramFolder.h"
#include "settings/ColorSwatch.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXAtlasForm.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PaintPipeline.h"

#include <QCheckBox>

namespace {

constexpr quint32 kBlack = 0;
constexpr quint32 kWhite = 16777215;
// Blue sits in the high byte: 16711680 is 0xFF0000.
constexpr quint32 kPathBlue = 16711680;

// The location text of a procedure, as error reports and trace lines name it.
QString procedure(const char* name) { return QStringLiteral("DXAtlasModule.") + QLatin1String(name); }

// Takes a pointer to member so callers can name a box without holding the window. A window or box
// that does not exist counts as unchecked.
bool boxChecked(QCheckBox* TarvelConfig::*box) {
    const TarvelConfig* config = TarvelConfig::Find();
    if (!config) return false;
    QCheckBox* b = config->*box;
    return b && b->isChecked();
}

// The hourglass while a batch runs: on the configuration window when the
// outside map draws, on the built-in map's window before it was ever shown.
void configBusy(bool busy) {
    TarvelConfig* config = TarvelConfig::Find();
    if (!config) return;
    if (busy) config->setCursor(Qt::WaitCursor);
    else config->unsetCursor();
}
void mapBusy(bool busy) {
    DXEarth* map = DXEarth::Find();
    if (!map) return;
    if (busy) map->setCursor(Qt::WaitCursor);
    else map->unsetCursor();
}

// The outside map's label font, as the labels and the pop-up use it.
void setLabelFont(Atlas::Layer& layer) {
    Atlas::LayerFont& f = layer.Font();
    f.SetBold(false);
    f.SetName(QStringLiteral("Ariel"));
    f.SetSize(8);
}

// Longitude comes first in a Point, the reverse of the latitude-first order SetPopupData takes.
Atlas::Point pointOf(const Position& p) { return {DXAtlasModule::GetLongitude(p), DXAtlasModule::GetLatitude(p)}; }

// A start that failed part way leaves the outside map installed without the
// layers or slots it had still to make: a call that needs one fails, and is
// reported, as a call on an object never set.
Atlas::Layer& made(Atlas::Layer* layer) {
    if (!layer) Common::Raise(Common::kObjectVariableNotSet);
    return *layer;
}
template <class T>
T& slotOf(std::vector<T>& slots, int i) {
    // The sign is tested before the cast, since a negative int would turn into a huge size_t.
    // Arrays still empty after a failed start fail here for index 0 as well.
    if (i < 0 || std::size_t(i) >= slots.size()) Common::Raise(Common::kSubscriptOutOfRange);
    return slots[std::size_t(i)];
}

}  // namespace

// Can run again: state from an earlier run is dropped before a new object is made. The outcome is
// one of three: no object, an object with setup complete, or an object with setup cut short, which
// still counts as installed.
void OuterMap::Initialize() {
    Common::DebugLog(procedure("Initialize"));
    DXAtlasForm::Unload();
    shown_ = false;
    installed_ = false;
    // The layers belong to the map of the object released next, so these pointers must not outlive
    // it.
    pathLayer_ = spotLayer_ = labelLayer_ = popupLayer_ = nullptr;
    object_.reset();
    try {
        object_ = Atlas::Create();
    } catch (const Atlas::CannotCreate&) {
        Common::DebugLog(procedure("Initialize: DX Atlas not installed, response = ") + Platform::ReadError().Text());
        return;
    } catch (...) {
        Common::ReportCurrentException(procedure("Initialize"));
        return;
    }
    // Set before the guarded setup, so a failure below does not undo it. Later calls then rely on
    // made and slotOf to catch what was not created.
    installed_ = true;
    Common::GuardVoid(procedure("Initialize"), [this] {
        DXAtlasForm::Form_Load();
        Atlas::Map& map = object_->map();
        pathLayer_ = &map.AddCustomLayer(Atlas::kPathLayer);
        spotLayer_ = &map.AddCustomLayer(Atlas::kPointLayer);
        labelLayer_ = &map.AddCustomLayer(Atlas::kLabelLayer);
        popupLayer_ = &map.AddCustomLayer(Atlas::kLabelLayer);
        spotPoints_.assign(kSlots, Atlas::kBlankPoint);
        spotLabels_.assign(kSlots, Atlas::kBlankLabel);
        const ColorSwatch* swatch = TarvelConfig::Load()->DXSwatch[1];
        // Raising here abandons the rest of the setup, but the four layers and the blank slots
        // already exist by now.
        if (!swatch) Common::Raise(Common::kObjectVariableNotSet);
        spotLayer_->SetSecondColor(swatch->ColorValue());
        spotLayer_->SetFirstColor(swatch->ColorValue());
        labelLayer_->SetLabelFlag(true);
        labelLayer_->SetFirstColor(kBlack);
        setLabelFont(*labelLayer_);
        popupLayer_->SetLabelFlag(false);
        popupLayer_->SetFirstColor(kBlack);
        popupLayer_->SetSecondColor(kWhite);
        setLabelFont(*popupLayer_);
        pathLayer_->SetVisible(true);
        spotLayer_->SetVisible(true);
        labelLayer_->SetVisible(boxChecked(&TarvelConfig::DXAtlasDisplayLabelsCheck));
        popupLayer_->SetVisible(false);
        spotCount_ = 0;
        previousSpotCount_ = 0;
        DXAtlasModule::InitializeGridFiles(Platform::ProgramFolder());  // reports its own failure
    });
}

// The two steps are guarded separately, so a failed save does not keep the event window from being
// unloaded. Unlike SaveSettings, this saves even when the map is hidden.
void OuterMap::Finalize() {
    if (installed_) Common::BestEffort(procedure("Finalize"), [this] { object_->SaveSettings(QString()); });
    Common::BestEffort(procedure("Finalize"), [] { DXAtlasForm::Unload(); });
}

// Does not look at shown_, so it can be true for a window that Show never opened, while Shown is
// then false. A failing query counts as not visible.
bool OuterMap::Enabled() const {
    if (!installed_) return false;
    return Common::Guard(procedure("Enabled"), [this] { return object_->Visible(); }, false);
}

// Has no guard: an exception from Visible goes to the caller, which is why the drawing methods
// call it inside theirs.
bool OuterMap::Shown() const { return shown_ && object_ && object_->Visible(); }

// Hiding leaves shown_ set, so the next Show(true) takes the last branch.
void OuterMap::Show(bool visible) {
    Common::GuardVoid(procedure("Show"), [&] {
        if (!installed_) {
            shown_ = false;
            return;
        }
        if (!visible) {
            object_->SetVisible(false);
            return;
        }
        if (!shown_) {
            object_->SetVisible(true);
            // Set after the call succeeds, and before the paint below, whose drawing calls would
            // otherwise be ignored.
            shown_ = true;
        } else if (object_->Visible()) {
            // Hidden and shown again so the window comes up where the operator looks.
            object_->SetVisible(false);
            object_->SetVisible(true);
            object_->BringToFront();
        } else {
            object_->SetVisible(true);
        }
        TarvelModule::PaintEarthMap();
    });
}

void OuterMap::LoadSettings() {
    Common::GuardVoid(procedure("LoadSettings"), [this] {
        if (installed_) object_->LoadSettings(QString());
    });
}

void OuterMap::SaveSettings() {
    Common::GuardVoid(procedure("SaveSettings"), [this] {
        if (installed_ && object_->Visible()) object_->SaveSettings(QString());
    });
}

// With a map never shown, this merely puts the hourglass on the built-in map. With a hidden one it
// changes nothing, so the counts still describe the last batch that was opened.
void OuterMap::StartDisplay() {
    try {
        if (!shown_) {
            mapBusy(true);
            return;
        }
        if (!object_->Visible()) return;
        configBusy(true);
        object_->map().BeginUpdate();
        // Remembers how many slots the last batch filled, which EndDisplay needs to blank the
        // leftovers. This must precede the reset to zero.
        previousSpotCount_ = spotCount_;
        spotCount_ = 0;
    } catch (...) {
        Common::ReportCurrentException(procedure("StartDisplay"));
        configBusy(false);
        mapBusy(false);
    }
}

// Point and label share one index, so the two arrays stay parallel. Valid indices run from 0 to
// 16383.
void OuterMap::SetSpot(const MapCoord& coord, const QString& call, const QString& label, bool details) {
    Common::GuardVoid(procedure("SetSpot"), [&] {
        Common::DebugLog(procedure("SetSpot, theCall = ") + call);
        if (!Shown() || spotCount_ >= kSlots) return;  // a full batch ignores the rest silently
        Position p;
        TarvelModule::GetPosition(coord, p);
        const Atlas::Point point = pointOf(p);
        slotOf(spotPoints_, spotCount_) = point;
        slotOf(spotLabels_, spotCount_) = {point.Longitude, point.Latitude, details ? label : call};
        // Advanced last, so a spot whose conversion throws takes no slot and the next spot reuses
        // the index.
        ++spotCount_;
    });
}

// Runs from the destructor of Batch, where an escaping exception would end the program, so
// failures in the body are caught and reported here.
void OuterMap::EndDisplay() {
    try {
        if (!shown_) {
            mapBusy(false);
            return;
        }
        // Comes before the visibility test, so the hourglass also goes when the map was hidden
        // during the batch.
        configBusy(false);
        if (!object_->Visible()) return;
        // After 5 spots, a batch of 3 blanks slots 3 and 4; a batch of 7 blanks none, having
        // overwritten the old ones.
        for (int i = spotCount_; i < previousSpotCount_; ++i) {
            slotOf(spotPoints_, i) = Atlas::kBlankPoint;
            slotOf(spotLabels_, i) = Atlas::kBlankLabel;
        }
        // The whole array is handed over, blanks included, whatever the count.
        made(spotLayer_).SetData(spotPoints_);
        made(labelLayer_).SetData(spotLabels_);  // also while labels are hidden
        object_->map().EndUpdate();
    } catch (...) {
        Common::ReportCurrentException(procedure("EndDisplay"));
        configBusy(false);
        mapBusy(false);
    }
}

void OuterMap::SetQTH(const Position& qth) {
    Common::GuardVoid(procedure("SetQTH"), [&] {
        if (!Shown()) return;
        Atlas::Map& map = object_->map();
        map.BeginUpdate();
        // Both coordinates are set within one update, so they reach the map as a single change.
        map.SetHomeLatitude(DXAtlasModule::GetLatitude(qth));
        map.SetHomeLongitude(DXAtlasModule::GetLongitude(qth));
        map.EndUpdate();
    });
}

void OuterMap::SetDX(const Position& dx) {
    Common::GuardVoid(procedure("SetDX"), [&] {
        if (!Shown()) return;
        Atlas::Map& map = object_->map();
        map.BeginUpdate();
        map.SetDXLatitude(DXAtlasModule::GetLatitude(dx));
        map.SetDXLongitude(DXAtlasModule::GetLongitude(dx));
        map.EndUpdate();
    });
}

void OuterMap::SetDXVisible(bool visible) {
    Common::GuardVoid(procedure("SetDXVisible"), [&] {
        if (Shown()) object_->map().SetDxVisible(visible);
    });
}

void OuterMap::SetPath(const Position& from, const Position& to) {
    Common::GuardVoid(procedure("SetPath"), [&] {
        if (!Shown()) return;
        const std::vector<Atlas::Segment> path{{pointOf(from), pointOf(to)}};
        Atlas::Map& map = object_->map();
        map.BeginUpdate();
        Atlas::Layer& layer = made(pathLayer_);
        // Initialize gives this layer no colour, so it is set with each path.
        layer.SetSecondColor(kPathBlue);
        layer.SetFirstColor(kPathBlue);
        layer.SetData(path);
        map.EndUpdate();
    });
}

void OuterMap::SetPointColor(quint32 color) {
    Common::GuardVoid(procedure("SetPointColor"), [&] {
        if (!Shown()) return;
        // made checks the pointer once, so the next line can use it directly.
        made(spotLayer_).SetSecondColor(color);
        spotLayer_->SetFirstColor(color);
    });
}

void OuterMap::SetLabelVisibility(bool visible) {
    Common::GuardVoid(procedure("SetLabelVisibility"), [&] {
        if (!Shown()) return;
        // Fetched before BeginUpdate, so a missing layer raises an error without leaving an update
        // open.
        Atlas::Layer& layer = made(labelLayer_);
        object_->map().BeginUpdate();
        layer.SetVisible(visible);
        object_->map().EndUpdate();
    });
}

void OuterMap::SetPopupVisibility(bool visible) {
    Common::GuardVoid(procedure("SetPopupVisibility"), [&] {
        if (!Shown()) return;
        Atlas::Layer& layer = made(popupLayer_);
        object_->map().BeginUpdate();
        layer.SetVisible(visible);
        object_->map().EndUpdate();
    });
}

void OuterMap::SetPopupData(float latitude, float longitude, const QString& text) {
    Common::GuardVoid(procedure("SetPopupData"), [&] {
        if (!Shown()) return;
        const Atlas::Map& map = object_->map();
        const double width = map.Width(), zoom = map.Zoom();
        // Floating-point division by zero would not throw but give an infinite ratio, so the error
        // is raised by hand and reported by the guard.
        if (width == 0 || zoom == 0) Common::Raise(Common::kDivisionByZero);
        // Degrees of longitude per twip of text, shrinking as the map gets wider or is zoomed in.
        // With width 1000 and zoom 1 it is 0.025, so a text of 800 twips spans 20 degrees: at
        // longitude 100, right of a centre at 0, the label starts at 80.
        const float ratio = float(25.0 / width / zoom);
        // Right of the centre the label ends at the pointer instead of starting there.
        float labelLongitude = longitude;
        if (longitude > map.CenterLongitude()) labelLongitude -= float(DXAtlasForm::TextWidthTwips(text)) * ratio;
        made(popupLayer_).SetData(std::vector<Atlas::Label>{{labelLongitude, latitude, text}});
    });
}

void OuterMap::LoadSquares(const QString& path) {
    // Needs just the object, so squares can be loaded while the map is hidden.
    if (installed_) object_->LoadSquares(path);
}

namespace DXAtlasModule {
namespace {
std::unique_ptr<OuterMap>& slot() {
    static std::unique_ptr<OuterMap> module = std::make_unique<OuterMap>();
    return module;
}
}  // namespace

OuterMap& Module() { return *slot(); }

void SetObjectFactory(Atlas::Factory factory) {
    DXAtlasForm::Unload();
    Atlas::SetFactory(std::move(factory));
    // Destroys the old module, so a reference obtained earlier from Module() must not be used
    // afterwards. The new factory is first called when Initialize runs.
    slot() = std::make_unique<OuterMap>();
    ResetGridFiles();
}

QString NotInstalledMessage() {
    return QStringLiteral("DX Atlas is not installed on this computer, so Tarvel keeps using its own world map.");
}

QString GridStatusProblem() {
    // Tested first because the grid files are set up only after the object was created; without
    // it, the empty path below would give the wrong reason.
    if (!Module().Installed())
        return QStringLiteral("DX Atlas is not installed on this computer, so Tarvel has no grid status to update.");
    if (GridFiles().WorkedFilePath.isEmpty())
        return QStringLiteral("Tarvel cannot write the grid files that DX Atlas reads in ") + Platform::ProgramFolder() +
               QStringLiteral("/DXAtlas, so it cannot update the grid status; the error log says why.");
    return {};
}
}  // namespace DXAtlasModule
