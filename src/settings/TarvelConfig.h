#pragma once
#include <functional>
// The configuration window: the operator's five-tab settings dialog and, at
// the same time, the live store of settings for the whole program. Other
// subsystems read the current value of a setting straight from the control
// that shows it, call the few getters below, and in some places set a
// control, which runs that control's own change handling.
//
// The window is created and loaded on first use (Load()), stays loaded
// for the whole run (closing it only hides it) and is destroyed last at
// shutdown (Unload()), saving once what it loaded.
#include "core/WindowBoxes.h"
#include "platform/WindowSlot.h"
#include "settings/ConfigHooks.h"

#include <QDialog>
#include <QHash>
#include <QRadioButton>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QToolButton;
class ColorSwatch;
namespace SettingsLayout { struct Key; }
namespace SettingsKeys { enum class Id : uint16_t; }

// One callsign entity override.
struct EntityOverideSlot {
    QString SpecialCall;   // upper case; "" when the row is empty
    QString OveridePrefix; // DXCC prefix of the chosen entity; "" for none
};

class TarvelConfig : public QDialog, public Platform::SingleWindow<TarvelConfig> {
    Q_OBJECT
public:
    static constexpr int kOverideRows = 16;

    // Unload() saves (once) and destroys it; the next Load() loads anew.
    // Calls outside this subsystem; may be filled before the window exists.
    static TarvelConfigHooks& GetHooks();
    static void ResetHooksForTests();

    // Operations.
    int32_t GetBackgroundColor(int16_t kind);  // 0x00BBGGRR; kind 0 normal, 1 LotW; else reported, 0
    void SetInhibitPlotControlPropagation(bool flag);
    void UpdateMapQuestZoom(int16_t zoom);
    int16_t GetMapQuestZoom() const { return MapQuestZoom; }
    void UpdateGoogleZoom(int16_t zoom);
    int16_t GetGoogleZoom() const { return GoogleZoom; }
    void InitializeEntityOverides();
    // The start builds and fills the override rows after the main window's
    // first paint: scheduled here, done by EnsureEntityOverides, which
    // whatever reads or changes a row before then calls first. The rows'
    // controls exist once it has run (or the window has been shown).
    void ScheduleEntityOverides() { overidesPending_ = true; }
    void EnsureEntityOverides();
    bool EntityOveridesPending() const { return overidesPending_; }
    QString GetOveridePrefix(const QString& callsign);
    const EntityOverideSlot& EntityOverides(int slot);
    // Paints both DXSwatch swatches (what TarvelModule.SetDXColor shows here).
    void PaintDXSwatches(quint32 color);

    // General tab: the QTH panel and the buttons beside it.
    // Applies the latitude (or longitude) box to the QTH: a text that is no
    // angle of that axis is refused, the box then shows the QTH again and the
    // operator is told why.
    void ApplyQTHBox(bool latitude);
    // Enter and the focus leaving a QTH box ask for its apply, which runs once
    // the input that asked has been handled (the apply yields to the event
    // loop, which must not take that input's rest, such as the release of the
    // click that moved the focus). The tab's buttons apply a box still waiting
    // first, so a click on Save stores the text just typed.
    void ApplyQTHBoxLater(bool latitude);
    void ApplyWaitingQTHBoxes();
    void SetCmd_Click();
    void RecallCmd_Click();
    void StoreCmd_Click();
    void BrowserSelectCmd_Click();
    void BackgroundSwatch_Click(int index);
    // Either plot colour swatch of the World Map tab: the chooser, then the
    // one plot colour set, saved and painted.
    void DXSwatch_Click(int index);
    void ShowErrorLogCmd_Click();
    // The choosers, replaceable in tests: a colour (false on Cancel) and a
    // program file ("" on Cancel) starting in a folder.
    std::function<bool(quint32& color)> chooseColor;
    std::function<QString(const QString& folder)> chooseProgram;
    // The solar position of the World Map tab: now, or the UTC date and time
    // of SolarPositionDateTime ("yyyy-mm-dd hh:nn") and its step buttons.
    void SolarUpdateModeButton_Click(int index);
    void SolarPositionDateTime_Change();
    void SolarPositionDateTime_DblClick();
    void SolarDateChange_Click(int index);
    // The box's text as a date value; false when it is not a date and time
    // from 0100-01-01 00:00 to 9999-12-31 23:59, the times the box can show.
    static bool ReadSolarDateTime(const QString& text, double& dateValue);
    // A date value stepped as button `index` steps it (0 minus a month ...
    // 9 plus a month; a month step keeps the day, cut to the month's end),
    // a step beyond those times staying at the one it passed.
    static double StepSolarDateTime(double dateValue, int index);

    // A box of the loaded window by its handle, as other subsystems reach it
    // and read and write it (Platform::Controls::ShownText); no window:
    // nullptr, the fallback, or nothing written.
    static QWidget* Box(ConfigBoxes::Id box);
    // The loaded window's control of type T by its handle and element (-1:
    // not of an array), as the load and save reach it; tests reach the
    // controls so too, never by a name spelt again. nullptr without the
    // window or such a control.
    template <class T>
    static T* Control(ConfigBoxes::Id box, int element = -1) {
        const TarvelConfig* config = Find();
        return config ? config->boxControl<T>(box, element) : nullptr;
    }
    static QString ControlText(ConfigBoxes::Id box, const QString& fallback);
    static void SetControlText(ConfigBoxes::Id box, const QString& text);
    // Distances in miles: the loaded window's first unit option is chosen.
    static bool DistanceInMiles();

    // Members that are not controls.
    std::array<quint32, 2> CallsignBackground{16777215, 65535};
    int16_t MapQuestZoom = 1;
    int16_t GoogleZoom = 10;
    bool InhibitPlotControlPropagation = false;
    bool InhibitBandFilterEvents = false;
    bool InhibitModeFilterEvents = false;
    bool InhibitOriginFilterEvents = false;

    // ---- Controls, named as their objectName. ----
    QTabWidget* ConfigTab = nullptr;

    // Tab 0 "General".
    QGroupBox* QTHFrame = nullptr;
    QLineEdit* Latitude = nullptr;
    QLineEdit* Longitude = nullptr;
    QPushButton* SetCmd = nullptr;
    QPushButton* RecallCmd = nullptr;
    QPushButton* StoreCmd = nullptr;
    std::array<QRadioButton*, 9> QTHLocationButton{};  // 0 "Unknown" hidden
    QCheckBox* TooltipsCheckbox = nullptr;
    QLineEdit* BrowserPathname = nullptr;
    QPushButton* BrowserSelectCmd = nullptr;
    QGroupBox* DistanceFrame = nullptr;
    std::array<QRadioButton*, 2> DistanceUnitsButton{};
    QLineEdit* MagPoleLatitude = nullptr;
    QLineEdit* MagPoleLongitude = nullptr;
    QCheckBox* BoldProgressDataCheck = nullptr;
    QCheckBox* OpenPrevLogCheck = nullptr;
    QCheckBox* DualMonitorCheck = nullptr;
    QCheckBox* LogDebugInfo = nullptr;
    std::array<ColorSwatch*, 2> BackgroundSwatch{};
    QLabel* DXCCDatabaseVersion = nullptr;
    QLabel* IOTADatabaseVersion = nullptr;
    QLabel* LotWDatabaseVersion = nullptr;
    QPushButton* HelpCmd = nullptr;
    QPushButton* ShowErrorLogCmd = nullptr;

    // Tab 1 "Plot Settings".
    std::array<QRadioButton*, 3> PlotKind{};
    QCheckBox* QSOsCheck = nullptr;
    std::array<QCheckBox*, 5> ProgressFilter{};  // 1..4; element 0 unused
    QLineEdit* SpotLifetime = nullptr;
    std::array<QLabel*, 2> LogLabel{};           // 0 "DX", 1 "Log"
    QGroupBox* BandFilterFrame = nullptr;
    QGroupBox* ModeFilterFrame = nullptr;
    QGroupBox* OriginFilterFrame = nullptr;
    std::array<QCheckBox*, 12> SpotCheck{};
    std::array<QCheckBox*, 33> ModeCheck{};
    std::array<QLabel*, 33> ModeLabel{};
    std::array<QCheckBox*, 9> OriginCheck{};
    QPushButton* NoBandCmd = nullptr;
    QPushButton* TopBandCmd = nullptr;
    QPushButton* LowBandCmd = nullptr;
    QPushButton* TriBandCmd = nullptr;
    QPushButton* WarcBandCmd = nullptr;
    QPushButton* VHFBandCmd = nullptr;
    QPushButton* AllBandCmd = nullptr;
    QPushButton* NoModeCmd = nullptr;
    QPushButton* AllModeCmd = nullptr;
    QPushButton* NoAreaCmd = nullptr;
    QPushButton* AllAreaCmd = nullptr;

    // Tab 2 "Rotator Control".
    QCheckBox* RotorEnableCheckbox = nullptr;
    std::array<QRadioButton*, 13> RotorModelButton{};  // 0 "unused" hidden
    QGroupBox* RotorSpeedFrame = nullptr;
    std::array<QRadioButton*, 3> RotorSpeedButton{};
    QGroupBox* HygainOptionsFrame = nullptr;
    QCheckBox* HygainEndpointCheckbox = nullptr;
    QCheckBox* HygainOvershootCheckbox = nullptr;
    QCheckBox* HygainUnstickCheckbox = nullptr;
    QLabel* SolarOffset = nullptr;
    QLineEdit* RotorOffset = nullptr;
    std::array<QCheckBox*, 17> RotateBand{};
    QGroupBox* RotorInterfaceFrame = nullptr;
    std::array<QRadioButton*, 17> RotorPortButton{};
    std::array<QRadioButton*, 7> RotorPortSpeedButton{};
    std::array<QRadioButton*, 5> RotorPortWordlenButton{};  // 0 "4" hidden
    std::array<QRadioButton*, 3> RotorPortStopbitsButton{};
    std::array<QRadioButton*, 5> RotorPortParityButton{};

    // Tab 3 "World Map".
    QRadioButton* WorldMapNativeButton = nullptr;
    QCheckBox* IncludeAntarcticaCheckbox = nullptr;
    QGroupBox* SolarFrame = nullptr;
    std::array<QRadioButton*, 2> SolarUpdateModeButton{};
    QLineEdit* SolarPositionDateTime = nullptr;
    std::array<QToolButton*, 10> SolarDateChange{};
    QLineEdit* DXSpotDiameter = nullptr;
    QLineEdit* QSOLineWidth = nullptr;
    QLineEdit* OriginSpotDiameter = nullptr;
    QLineEdit* LoggedQSODiameter = nullptr;
    QLineEdit* LoggedEntityDiameter = nullptr;
    std::array<ColorSwatch*, 2> DXSwatch{};
    QCheckBox* XcvrSplitCheck = nullptr;
    QCheckBox* SpotCountryCheck = nullptr;
    std::array<QRadioButton*, 2> LogFilterButton{};
    std::array<QRadioButton*, 5> RTTYMode{};
    std::array<QRadioButton*, 3> CWMode{};
    QCheckBox* SSBviaFDCheck = nullptr;
    QCheckBox* FMviaFDCheck = nullptr;
    QCheckBox* AMviaFDCheck = nullptr;
    QRadioButton* WorldMapDXAtlasButton = nullptr;
    QCheckBox* DXAtlasDisplayLabelsCheck = nullptr;
    QCheckBox* DXAtlasDisplayLabelDetailsCheck = nullptr;
    QCheckBox* UpdateGridCheck = nullptr;
    QGroupBox* MapQuestZoomFrame = nullptr;
    QScrollBar* MapQuestScroll = nullptr;
    QLabel* MapQuestZoomValue = nullptr;
    QGroupBox* GoogleFrame = nullptr;
    QScrollBar* GoogleZoomScroll = nullptr;
    QLabel* GoogleZoomValue = nullptr;

    // Tab 4 "Entity Overides": built by EnsureEntityOverides, null before.
    std::array<QLineEdit*, kOverideRows> SpecialCall{};
    std::array<QComboBox*, kOverideRows> EntityOverideCombo{};
    std::array<QLineEdit*, kOverideRows> EntityOveride{};  // hidden: selected list position

    // The index of the selected option of an option array, -1 for none.
    template <std::size_t N>
    static int SelectedIndex(const std::array<QRadioButton*, N>& options);

    ~TarvelConfig() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class Platform::SingleWindow<TarvelConfig>;
    static constexpr char kSlotName[] = "TarvelConfig";
    static Platform::WindowSlot<TarvelConfig>::Steps SlotSteps();
    TarvelConfig();
    void buildGeneralTab(QWidget* tab);
    void buildPlotTab(QWidget* tab);
    void buildRotatorTab(QWidget* tab);
    void buildWorldMapTab(QWidget* tab);
    void buildOveridesTab(QWidget* tab);
    void connectGeneralHandlers();
    void connectPlotHandlers();
    void connectRotatorHandlers();
    void connectWorldMapHandlers();
    void connectOverideHandlers();
    void ensureOveridesTab();
    void fixWindowSize();

    // Load and save (Form_Load, Form_Unload).
    void formLoad();
    void formUnload();
    void loadKey(const SettingsLayout::Key& key);
    QString controlValue(const SettingsLayout::Key& key) const;
    void setControlValue(const SettingsLayout::Key& key, const QString& value);
    QChar decimalSeparator() const;
    // The window's control of a handle (element -1: not of an array), from a
    // table made once of the controls their makers marked with their handle
    // (ConfigWidgets::Named): the load and save look up every key's control,
    // and searching the widget tree for each was a tenth of the start-up.
    template <class T>
    T* boxControl(ConfigBoxes::Id box, int element = -1) const {
        for (QWidget* w : boxWidgets(box, element))
            if (auto* t = qobject_cast<T*>(w)) return t;
        return nullptr;
    }
    const QList<QWidget*>& boxWidgets(ConfigBoxes::Id box, int element) const;

    // Plot Settings handlers.
    void plotKindClick(int index);
    void progressFilterClick(int n);
    void qsosCheckClick();
    void filterCheckClick(const bool& inhibit, const QString& handler);
    void groupCommand(const QString& handler, const std::vector<QCheckBox*>& checks, bool value, bool& inhibit);
    void repaintEarthMap();

    // Entity Overides handlers.
    void specialCallChange(int row);
    void entityOverideComboClick(int row);
    void reResolve(int row);

    // General / World Map / Rotator handlers that save their key on change.
    void saveOnChange(const SettingsLayout::Key& key, const QString& value);
    void dxSizeChange(SettingsKeys::Id key, QLineEdit* box);

    std::array<EntityOverideSlot, kOverideRows> overides_{};
    mutable QHash<std::pair<int, int>, QList<QWidget*>> controlsByBox_;  // {handle, element}
    QSet<const SettingsLayout::Key*> loadedKeys_;  // the rows the load read; the save writes no other
    bool unloaded_ = false;
    bool sizeFixed_ = false;  // the layouts' own size is taken at the first show
    bool overidesPending_ = false;
    bool latitudeApplyWaiting_ = false, longitudeApplyWaiting_ = false;
    QWidget* overidesPage_ = nullptr;  // its rows are built on first use
    bool loadingRows_ = false;  // InitializeEntityOverides fills the rows
};

template <std::size_t N>
int TarvelConfig::SelectedIndex(const std::array<QRadioButton*, N>& options) {
    for (std::size_t i = 0; i < N; ++i)
        if (options[i] && options[i]->isChecked()) return int(i);
    return -1;
}
