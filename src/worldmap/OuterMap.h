#pragma once
// The outside map program, when one is installed: the calls the paint
// pipeline and the map choice make of it. No such program exists on this
// platform, so the provider in use by default is the null one, which reports
// "not installed" and ignores every call; tests install a recording fake.
#include "core/Position.h"

#include <QString>
#include <memory>

class OuterMap {
public:
    virtual ~OuterMap() = default;
    virtual bool Installed() const = 0;
    virtual bool Enabled() const = 0;  // installed and shown
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void Show(bool visible) = 0;
    virtual void StartDisplay() = 0;
    virtual void EndDisplay() = 0;
    virtual void SetSpot(const MapCoord& coord, const QString& call, const QString& label) = 0;
    virtual void SetQTH(const Position& qth) = 0;
    virtual void SetDX(const Position& dx) = 0;
    virtual void SetDXVisible(bool visible) = 0;
    virtual void SetPath(const Position& from, const Position& to) = 0;
    virtual void SetPointColor(quint32 color) = 0;
    // The outside map's own settings file ("" is its default one).
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    // The labels of the current batch and the single hover popup.
    virtual void SetLabelVisibility(bool visible) = 0;
    virtual void SetPopupVisibility(bool visible) = 0;
    // The popup at decimal degrees (north and east positive).
    virtual void SetPopupData(float latitude, float longitude, const QString& text) = 0;
    // Shown at least once and visible now: what every drawing call needs.
    virtual bool Shown() const = 0;
    // Marks the grid squares listed in a "Grid.wkd" or "Grid.cfm" file as
    // worked or confirmed; the empty "Clear" file removes the marks.
    virtual void LoadSquares(const QString& path) = 0;
};

// Reports "not installed"; every call does nothing.
class NullOuterMap : public OuterMap {
public:
    bool Installed() const override { return false; }
    bool Enabled() const override { return false; }
    void Initialize() override {}
    void Finalize() override {}
    void Show(bool) override {}
    void StartDisplay() override {}
    void EndDisplay() override {}
    void SetSpot(const MapCoord&, const QString&, const QString&) override {}
    void SetQTH(const Position&) override {}
    void SetDX(const Position&) override {}
    void SetDXVisible(bool) override {}
    void SetPath(const Position&, const Position&) override {}
    void SetPointColor(quint32) override {}
    void LoadSettings() override {}
    void SaveSettings() override {}
    void SetLabelVisibility(bool) override {}
    void SetPopupVisibility(bool) override {}
    void SetPopupData(float, float, const QString&) override {}
    bool Shown() const override { return false; }
    void LoadSquares(const QString&) override {}
};

namespace DXAtlasModule {
// The provider in use (the null one until another is installed).
OuterMap& Provider();
// Installs a provider; nullptr restores the null one.
void SetProvider(std::unique_ptr<OuterMap> provider);

inline bool Installed() { return Provider().Installed(); }
inline bool Enabled() { return Provider().Enabled(); }

// Start-up: the provider's own start, then, when it is installed, the
// grid-square files' folder under the program folder.
void Initialize();
// What the operator reads on choosing the outside map where there is none.
QString NotInstalledMessage();
}  // namespace DXAtlasModule
