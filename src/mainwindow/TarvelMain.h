#pragma once
// The main window "Tarvel Info": the program's start-up object. Its load
// starts the program and its unload ends it (the sequences are in app/,
// Program.h), and it owns the timers through which work leaves events and
// peer conversations.
#include <QMainWindow>
#include <QPointer>
#include <vector>

#include "core/WindowBoxes.h"
#include "core/Position.h"
#include "platform/WindowSlot.h"
#include "reference/ReferenceHooks.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class SecondTicker;
class DXCCdata;
class TarvelConfig;

// Every control of the window, by the name peers, settings and tests use.
struct TarvelMainControls {
    QGroupBox* SearchFrame = nullptr;
    QGroupBox* DXCCFrame = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* LocationFrame = nullptr;
    QGroupBox* BeamFrame = nullptr;
    QGroupBox* ProgressFrame = nullptr;
    QGroupBox* MapFrame = nullptr;

    QLabel* PrefixLabel = nullptr;
    QLineEdit* Prefix = nullptr;
    QPushButton* GoCmd = nullptr;

    QLabel* DXCCLabel = nullptr;
    QComboBox* DXCC = nullptr;
    QLabel* CountryLabel = nullptr;
    QComboBox* CountryCombo = nullptr;
    QLabel* DXCCIDLabel = nullptr;
    QLineEdit* DXCCID = nullptr;
    QLineEdit* Country = nullptr;  // hidden copy of the entity list's text

    QLabel* KLabel = nullptr;
    QLineEdit* K = nullptr;
    QLabel* MaxLatLabel = nullptr;
    QLineEdit* MaxLat = nullptr;

    QLabel* SelectedLatitudeLabel = nullptr;
    QLineEdit* SelectedLatitude = nullptr;
    QLabel* SelectedLongitudeLabel = nullptr;
    QLineEdit* SelectedLongitude = nullptr;
    QLabel* SelGridLabel = nullptr;
    QLineEdit* SelGrid = nullptr;
    QLabel* LocationLabel = nullptr;
    QLineEdit* Location = nullptr;
    QLineEdit* IOTAStatus = nullptr;
    QLineEdit* IOTA = nullptr;
    QLabel* DistanceLabel = nullptr;
    QLineEdit* Distance = nullptr;
    QLabel* LPDistanceLabel = nullptr;
    QLineEdit* LPDistance = nullptr;
    QPushButton* ToggleDistanceKindCmd = nullptr;
    QLabel* CQLabel = nullptr;
    QLineEdit* CQ = nullptr;
    QLabel* ITULabel = nullptr;
    QLineEdit* ITU = nullptr;
    QLabel* ContinentLabel = nullptr;
    QLineEdit* Continent = nullptr;
    QLabel* TimeZoneLabel = nullptr;
    QLineEdit* TimeZone = nullptr;
    QLineEdit* Map = nullptr;     // hidden: the country-map picture's name
    QLineEdit* Search = nullptr;  // hidden: the prefix for QSL-route searches

    QLabel* ShortPathLabel = nullptr;
    QLineEdit* ShortPath = nullptr;
    QLabel* LongpathLabel = nullptr;
    QLineEdit* Longpath = nullptr;
    QPushButton* ShortCmd = nullptr;
    QPushButton* LongCmd = nullptr;
    QLineEdit* RotorHeading = nullptr;  // hidden until rotator control shows it
    QLabel* AntPathlabel = nullptr;     // the path of the last rotation, beside it

    QTableWidget* ProgressGrid = nullptr;

    QPushButton* EarthMapCmd = nullptr;
    QPushButton* DXCCMapCmd = nullptr;
    QPushButton* SpotCmd = nullptr;
    QPushButton* ClearSpotsCmd = nullptr;
    QPushButton* MapQuestCmd = nullptr;
    QPushButton* GoogleCmd = nullptr;

    QPushButton* SunCmd = nullptr;
    QPushButton* LockCmd = nullptr;
    QPushButton* UnlockCmd = nullptr;
    QPushButton* ConfigCmd = nullptr;
    QPushButton* QRZLookupCmd = nullptr;
    QPushButton* DXCCdataCmd = nullptr;
    QPushButton* HelpCmd = nullptr;
    QLabel* LockLED = nullptr;

    QLineEdit* AntPath = nullptr;  // outside the visible width; an item for peers only

    SecondTicker* ClockTimer = nullptr;
    QTimer* GetQTHTimer = nullptr;
    QTimer* SpotDisplayTimer = nullptr;
    QTimer* DXAtlasTimer = nullptr;
    QTimer* RotorCommandTimer = nullptr;
    QTimer* ShutdownTimer = nullptr;
    QTimer* DDELogTimer = nullptr;
};

// Find(): the one main window of the run (nullptr before it exists); main()
// makes it, so there is no Load().
class TarvelMain : public QMainWindow, public Platform::BorrowedWindow<TarvelMain> {
    Q_OBJECT
    friend class Platform::BorrowedWindow<TarvelMain>;
    static constexpr char kSlotName[] = "TarvelMain";

public:
    explicit TarvelMain(QWidget* parent = nullptr);
    ~TarvelMain() override;
    // A box of the main window by its handle, as other subsystems reach it
    // and read and write it (Platform::Controls::ShownText); nullptr, "" and
    // nothing written while there is no main window.
    static QWidget* Box(MainBoxes::Id box);
    static QString ShownText(MainBoxes::Id box);
    static void SetShownText(MainBoxes::Id box, const QString& text);

    TarvelMainControls& controls() { return c_; }

    // The window's own first state, the first step of the program's start
    // (Program::Form_Load); false when it had begun already.
    bool Form_Load();
    // Shutdown; runs once, a second request while it runs is ignored.
    void Form_Unload(int exitCode = 0);
    // The window's own steps of the start and the shutdown, in the program's
    // sequence: its timers' first state and its stored place and state read;
    // the configuration window loaded and the database window made (once),
    // each placed beside this one on the first run; the stored window state
    // restored; the QTH prompt's one-second check started; its place saved
    // and the database window unloaded, each only if the start got there.
    void RestorePlacement();
    TarvelConfig* LoadConfigWindow();
    DXCCdata* MakeDatabaseWindow();
    void RestoreWindowState();
    void StartQTHCheck();
    void SavePlacement();
    void UnloadDatabaseWindow();
    bool ConfigLoaded() const { return configLoaded_; }
    // The start's progress number, which the start sets before each step.
    int& LoadProgress() { return loadState_; }
    // The start stopped for good (database missing or locked): exit code.
    void EndProcess(int exitCode);
    bool ProcessEnded() const { return exitCode_ >= 0; }
    int ExitCode() const { return exitCode_; }
    // The shutdown sequence ran to its end.
    bool ShutdownDone() const { return shutdownDone_; }
    // The progress number of the start-up (Form_Load's state).
    int LoadState() const { return loadState_; }

    bool InitializationComplete() const { return initializationDone_; }
    void SetInitializationComplete() { initializationDone_ = true; }
    void SetInitializationCompleteForTests(bool done) { initializationDone_ = done; }
    // What the start leaves until this window has painted once, as the
    // first paint does not show it: the world map's show, the override
    // lists and the database window's grid. Runs once: after the first
    // paint (or a minimized show; 2 s after the show at the latest), or
    // earlier when a peer's request or a test needs the start complete.
    void FinishStart();
    bool StartFinished() const { return startFinished_; }
    int GetMainTitleHeight() const { return titleHeight_; }

    // Callsign box, Go button and the DXCC selectors.
    void GoCmd_Click();
    void DXCC_Click();
    void CountryCombo_Click();
    void DXCCdataCmd_Click();
    void QRZLookupCmd_Click();
    void ProgressGrid_Click(int row, int column);
    void LockCmd_Click();
    void UnlockCmd_Click();
    // Map frame: "World", "Plot" and "Clear".
    void EarthMapCmd_Click();
    void SpotCmd_MouseDown(int shift);  // the press records the modifier keys
    void ClearSpotsCmd_Click();
    // Map frame: "Country", "Plot", the two web maps; "Sun".
    void DXCCMapCmd_Click();
    void SpotCmd_Click();
    void MapQuestCmd_Click();
    void GoogleCmd_Click();
    void SunCmd_Click();
    // The web addresses of the designated position.
    static QString GoogleAddress(const Position& p, const QString& callsign, int zoom);
    static QString MapQuestAddress(const Position& p, int zoom);

    // Typed fields around the designated position. Key presses by character
    // code; each returns whether the character is kept.
    bool PositionBox_KeyPress(QLineEdit* box, int character);
    void ShortPath_KeyUp();
    void LongPath_KeyUp();
    void ShortCmd_Click();
    void LongCmd_Click();
    void ToggleDistanceKindCmd_Click();
    void K_Change();
    void K_LostFocus();
    void LogThePrefix();
    void LogTheEntry(const QString& callsign, const QString& frequency, const QString& mode, int rotation,
                     const QString& dxccPrefix, const QString& grid);
    void SafeFocus(QWidget* control, bool caretToEnd);
    bool AltNavigate(int keyCode);
    bool SetComboNoClick(QComboBox* list, const QString& item);

    // Fills the prefix and entity lists, each with its leading blank entry;
    // item data is the country code, negative for a deleted entity.
    void FillEntityLists(const std::vector<Reference::EntityListEntry>& prefixes,
                         const std::vector<Reference::EntityListEntry>& names);

    // The timers' work, callable by tests and by the timers.
    void ClockTimer_Timer();
    void GetQTHTimer_Timer();
    void SpotDisplayTimer_Timer();
    void DXAtlasTimer_Timer();
    void RotorCommandTimer_Timer();
    void ShutdownTimer_Timer();
    void DDELogTimer_Timer();

    // Key handling of the callsign box and the code box, by character code.
    // Returns whether the character is kept.
    bool Prefix_KeyPress(int character);
    void Prefix_KeyDown(int keyCode, int shift);
    bool DXCCID_KeyPress(int character);
    void DXCCID_KeyDown(int keyCode);
    void GoCmd_MouseDown(int shift);

    bool ShuttingDown() const { return shuttingDown_; }
    // A shutdown runs, or waits for the work that holds it
    // (Platform::ShutdownHold): such work stops at its next step.
    bool ShutdownAsked() const { return shuttingDown_ || unloadAfterFinish_ >= 0; }
    // Work that pumps events holds a shutdown asked for now.
    bool ShutdownHeld() const;
    // The DXCC database window (hidden until the DXCC button shows it).
    DXCCdata* DatabaseWindow() const { return dxccData_; }
    // The one-second clock, started by the display module's start-up.
    void StartClock();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void connectSearchControls();
    void connectMapButtons();
    void connectPositionFields();
    // Key presses, key releases, focus and button presses of the position
    // fields; true when the event is theirs, with eaten telling whether it stops.
    bool positionFieldEvent(QObject* watched, QEvent* event, bool& eaten);
    void bearingMirror(QLineEdit* typed, QLineEdit* other);
    void rotate(QLineEdit* heading, int path);
    void typingClear();
    void measureTitleHeight();
    void Form_Resize();
    void Form_Activate();
    // Where a lookup of the callsign box's text was asked for.
    enum class TypedLookup { Enter, CtrlEnter, GoButton };
    void lookUpTypedCall(TypedLookup from, int shift);
    void stopAllTimers();
    static int shiftState(Qt::KeyboardModifiers modifiers);

    TarvelMainControls c_;
    DXCCdata* dxccData_ = nullptr;
    int exitCode_ = -1;
    int loadState_ = 0;
    bool loadStarted_ = false;
    bool shuttingDown_ = false;
    bool shutdownDone_ = false;

    // The main window's variables, cleared by the load.
    bool firstClockTickDone_ = false;
    int savedWindowState_ = 0;
    int titleHeight_ = 0;
    bool inResize_ = false;
    bool initializationDone_ = false;
    bool finishQueued_ = false;
    bool heldShown_ = false;
    bool startFinished_ = false;
    int unloadAfterFinish_ = -1;    // a shutdown asked for meanwhile: its exit code
    QObject* exposeWatch_ = nullptr;
    static constexpr int kFinishStartAtTheLatestMs = 2000;
    void queueFinishStart();
    QWidget* showHeldWindows();   // the first half of FinishStart: the shown map, if any
    void finishDeferredWork();    // the second
    bool suppressComboClick_ = false;
    int rotateShift_ = 0;
    // A heading box's text changed by the operator since its last key
    // release: only such a key runs the bearing handling (a Tab arriving
    // from the box before changes nothing).
    bool shortPathEdited_ = false;
    QString kTaken_ = QStringLiteral("0");  // the K box's last text that gave a K index
    bool longPathEdited_ = false;
    int goShift_ = 0;
    int prefixShift_ = 0;
    int plotShift_ = 0;
    bool inKChange_ = false;

    // What the start loaded, so the shutdown saves and unloads only that.
    bool positionRestored_ = false;
    bool configLoaded_ = false;
    bool databaseLoaded_ = false;
};
