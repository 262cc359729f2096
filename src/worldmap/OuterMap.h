#pragma once
// The outside map program, when one is installed: what the paint pipeline,
// the plots and the map choice ask of it, done over the automation object of
// AtlasObject.h. Without the program the object cannot be created, so
// Initialize stops at once, Installed and Enabled answer false and every
// other call does nothing.
//
// The map shows one batch of points and labels at a time: the arrays hold
// all 16384 slots for the run, and a batch blanks only the slots that the
// previous one used beyond its own count.
#include "core/Position.h"
#include "worldmap/AtlasObject.h"

#include <QString>
#include <memory>
#include <vector>

class OuterMap {
public:
    static constexpr int kSlots = 16384;

    // Start-up: creates the object, the hidden event window, the four layers,
    // the blank slots and the grid-square folder.
    void Initialize();
    // Shutdown: the outside map saves its settings; the event window goes.
    void Finalize();
    bool Installed() const { return installed_; }
    bool Enabled() const;  // installed and visible
    // Shown at least once and visible now: what every drawing call needs.
    bool Shown() const;
    void Show(bool visible);
    void LoadSettings();
    void SaveSettings();

    // A batch: StartDisplay, any number of SetSpot, EndDisplay (see Batch).
    void StartDisplay();
    // The label shows the call, or the full label with details.
    void SetSpot(const MapCoord& coord, const QString& call, const QString& label, bool details);
    void EndDisplay();

    void SetQTH(const Position& qth);
    void SetDX(const Position& dx);
    void SetDXVisible(bool visible);
    void SetPath(const Position& from, const Position& to);
    void SetPointColor(quint32 color);
    // The labels of the current batch and the single hover popup.
    void SetLabelVisibility(bool visible);
    void SetPopupVisibility(bool visible);
    // The popup at decimal degrees (north and east positive).
    void SetPopupData(float latitude, float longitude, const QString& text);
    // Marks the squares listed in a grid-square file (no guard of its own).
    void LoadSquares(const QString& path);

    int SpotCount() const { return spotCount_; }

private:
    std::unique_ptr<Atlas::Object> object_;
    bool installed_ = false;
    bool shown_ = false;  // made visible by Show(true) at least once
    Atlas::Layer* pathLayer_ = nullptr;
    Atlas::Layer* spotLayer_ = nullptr;
    Atlas::Layer* labelLayer_ = nullptr;
    Atlas::Layer* popupLayer_ = nullptr;
    std::vector<Atlas::Point> spotPoints_;
    std::vector<Atlas::Label> spotLabels_;
    int spotCount_ = 0;
    int previousSpotCount_ = 0;
};

namespace DXAtlasModule {
// The module for the run.
OuterMap& Module();
// Installs the factory of automation objects and starts the module afresh
// (not initialized); an empty factory restores the default, which creates none.
void SetObjectFactory(Atlas::Factory factory);

inline bool Installed() { return Module().Installed(); }
inline bool Enabled() { return Module().Enabled(); }
inline void Initialize() { Module().Initialize(); }

// One batch of points, closed however the walk that fills it ends.
class Batch {
public:
    Batch() { Module().StartDisplay(); }
    ~Batch() { Module().EndDisplay(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// What the operator reads on choosing the outside map where there is none.
QString NotInstalledMessage();
// Why "Update grid status" can do nothing here: no outside map, or no grid
// files it could read (the folder could not be written at the start); ""
// when it can run.
QString GridStatusProblem();
}  // namespace DXAtlasModule
