#pragma once
// The world-map window: the chosen map bitmap with the paint pipeline's
// overlays, the map choice, the auroral-zone switch, the plot controls that
// mirror the configuration window's, the hover tooltip and the pointer
// gestures (a click designates the point after 250 ms unless a double click
// comes first, which activates the nearest spot).
//
// The window is created hidden on first use (Load()), lives until the
// operator closes it or the program ends, and is created again on next use.
#include "platform/WindowSlot.h"
#include "settings/ConfigHooks.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace WorldMap {
class EarthMapPicture;
}

class DXEarth : public QDialog, public Platform::SingleWindow<DXEarth> {
    Q_OBJECT
public:
    static constexpr int kMapKinds = 6;

    // Load() creates it hidden; Unload() saves and destroys it (shutdown, or the operator's close).

    // Public operations.
    void Do_Earthmap_Click();
    void SetInhibitPlotControlPropagation(bool flag);
    void Initialize();
    bool DisplayMap(int16_t kind);
    void UpdateMap();

    // The configuration window's plot controls set into their twins here
    // while this window exists, with its flag held so that the twins' click
    // handling runs but does not push the change back.
    static void MirrorPlotKind(int index);                // PlotKind(index) selected
    static void MirrorProgressFilter(int n, bool checked);  // ProgressFilter(n), n = 1..4
    static void MirrorQSOsCheck(bool checked);

    // Pointer gestures in map units (0..21600, 0..10800); shift 1 Shift,
    // 2 Ctrl, 4 Alt, added together.
    void EarthMap_MouseDown(int shift, double x, double y);
    void EarthMap_Click();
    void EarthMap_DblClick();
    void EarthMap_MouseMove(double x, double y);
    void PaintTimer_Timer();

    // The file of a map kind ("continents7.bmp" or "continents6.bmp" for 1).
    static QString MapFileName(int kind);
    QString MapsPath() const { return mapsPath_; }

    // Members.
    int16_t CurrentMap = -1;
    int16_t MouseShift = 0;
    bool Initialized = false;
    bool InResize = false;
    bool InhibitPlotControlPropagation = false;

    // Controls, named as their objectName.
    WorldMap::EarthMapPicture* EarthMap = nullptr;
    QLabel* Terminator = nullptr;
    QTimer* PaintTimer = nullptr;
    QGroupBox* MapFrame = nullptr;
    std::array<QRadioButton*, kMapKinds> MapSelect{};
    QCheckBox* AuroraEnabledCheck = nullptr;
    QPushButton* ConfigCmd = nullptr;
    QGroupBox* PlotFrame = nullptr;
    std::array<QLabel*, 1> Label1{};
    std::array<QRadioButton*, 3> PlotKind{};
    QCheckBox* QSOsCheck = nullptr;
    std::array<QLabel*, 2> LogLabel{};  // element 1 only
    QFrame* Frame1 = nullptr;
    std::array<QCheckBox*, 5> ProgressFilter{};  // 1..4
    std::array<QFrame*, 2> Shape1{};

    ~DXEarth() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Platform::SingleWindow<DXEarth>;
    static constexpr char kSlotName[] = "DXEarth";
    static Platform::WindowSlot<DXEarth>::Steps SlotSteps();
    DXEarth();
    void buildControls();
    void connectControls();
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void MapSelect_Click(int index);
    void AuroraEnabledCheck_Click();
    void ConfigCmd_Click();
    void PlotKind_Click(int index);
    void ProgressFilter_Click(int n);
    void QSOsCheck_Click();
    int windowStateNumber() const;
    // First run: no stored place, so the window sits just below the main
    // window and keeps following its frame until it is moved elsewhere.
    void placeBelowMainWindow();

    QString mapsPath_;
    // The bitmap last read and what its file was then: the start selects the
    // same map twice, and reading a bitmap again costs a twentieth of it.
    QString shownMapPath_;
    QDateTime shownMapModified_;
    qint64 shownMapSize_ = -1;
    QPointer<QWidget> followedMain_;
    QPoint placedAt_;
    bool placementQueued_ = false;
    bool unloaded_ = false;
    bool suppressNextRelease_ = false;
    // The map option pressed was marked already: its click changes nothing,
    // so only the click itself can ask for the map again.
    bool mapOptionWasMarked_ = false;
};
