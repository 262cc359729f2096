/*
 * Builds and runs the native world map window: the picture, the map choice and the plot controls
 * under it. Form_Load places the window and selects the stored map, and the first activation or
 * resize in the normal state runs Initialize, which reads the plot settings and draws. After that,
 * control changes go through the click handlers, which repaint the scene and copy plot choices to
 * the configuration window; an inhibit flag on each side stops the copy from coming back. Mouse
 * handlers share the last pointer place and key mask, and a timer separates single from double
 * clicks.
 */
#include "worldmap/DXEarth.h"

#include "mainwindow/ControlColors.h"
#include "mainwindow/PositionSelection.h"
#include "core/Common.h"
#include "core/Frequency.h"
#include "core/SettingsLayout.h"
#include "core/CommonWindows.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownHold.h"
#include "platform/Vb.h"
#include "settings/ScopedFlag.h"
#include "settings/TarvelConfig.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/MapBitmap.h"
#include "worldmap/PlainText.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/SpotActivation.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"
#include "worldmap/WorldMapModule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

const QString kApp = Platform::AppName();

// Each suffix, such as WindowState, names one value of this window's stored placement.
SettingsLayout::Key placement(const char* suffix) {
    return SettingsLayout::WindowPlacementKey(QStringLiteral("DXEarth"), QLatin1String(suffix));
}
// The map and plot keys; a bad stored value reads as the default.
void writeCheck(SettingsKeys::Id key, bool on) {
    SettingsLayout::Write(SettingsLayout::Get(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// Names an element of a control array: MapSelect and 3 give "MapSelect(3)".
QString arrayName(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

// Returns its argument, so a control is created, named and stored in one expression. The tooltip
// part is compiled for widgets alone, because PaintTimer passes through here too and QTimer has no
// setToolTip.
template <class W>
W* named(W* w, const QString& name, const QString& tip = QString()) {
    w->setObjectName(name);
    if constexpr (std::is_base_of_v<QWidget, W>) {
        if (!tip.isEmpty()) w->setToolTip(tip);
    }
    return w;
}

QLabel* groupHeading(QWidget* parent, const QString& text, const QString& name, const QString& tip) {
    auto* l = named(new QLabel(text, parent), name, tip);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter);
    // The desktop's link colour (blue on a light theme) where it reads on the
    // panel; else the palette's own text colour.
    QPalette palette = l->palette();
    // The contrast is taken against the panel's window colour, so a theme whose link colour falls
    // below 4.5 keeps its normal text colour.
    const QColor panel = palette.color(QPalette::Window);
    if (ControlColors::Contrast(palette.color(QPalette::Link), panel) >= 4.5)
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    l->setPalette(palette);
    return l;
}

// A grey rounded panel behind a group of plot controls, in the desktop
// palette's shade so the controls on it stay readable under any theme.
class RoundedPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        // A shade of the window's own colour, so the palette's text reads on it
        // (a palette's Midlight can be light under light text).
        const QColor window = palette().color(QPalette::Window);
        // A window of lightness under 0.5 gets a panel about 30 percent brighter, any other a
        // slightly darker one, so the panel stands out either way.
        p.setBrush(window.lightnessF() < 0.5 ? window.lighter(130) : window.darker(110));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

TarvelConfig* config() { return TarvelConfig::Find(); }

struct MapKind {
    const char* option;
    const char* file;
    const char* tip;
};
// The row index is the map's number everywhere: the MapSelect index, CurrentMap and the stored
// CurrentMap setting. Reordering the rows would make stored settings select other maps. For row 1
// MapFileName picks the file itself.
constexpr MapKind kMapKindTable[DXEarth::kMapKinds] = {
    {"Countries", "world.bmp", "click for a map showing political boundaries"},
    {"Continents", "continents7.bmp", "click for a map showing continent boundaries"},
    {"CQ zones", "cqzones.bmp", "click for a map showing CQ zones"},
    {"ITU zones", "ituzones.bmp", "click for a map showing ITU zones"},
    {"ITU Regions", "ituregions.bmp", "click for a map showing ITU regions"},
    {"Maiden Fields", "gridfields.bmp", "click for a map showing Maidenhead grid fields"},
};

// The general number form of a single-precision difference ("1", "0.5").
QString generalNumber(float v) {
    // Negative zero also equals 0 and so gives "0", not "-0". Seven significant digits match
    // single precision and hide the noise of the widening to double.
    if (v == 0) return QStringLiteral("0");
    return QString::number(double(v), 'g', 7);
}

// Joins the fields with three blanks, leaving out what the spot lacks. The country shows only when
// the configuration window exists and has it checked.
QString spotTooltip(const TarvelModule::SpotRecord& s) {
    const QString gap = QStringLiteral("   ");
    QString tip = s.SpotCall;
    TarvelConfig* c = config();
    if (c && c->SpotCountryCheck && c->SpotCountryCheck->isChecked()) tip += gap + s.LocationName;
    tip += gap + s.Frequency;
    // A QSX frequency of zero means no split text. With 14195 as the frequency and 14200 as the
    // QSX frequency, d is 5 and the tip says " up 5"; with 14190 it says " down 5".
    if (TarvelModule::FrequencyKHz(s.QSXFrequency) != 0) {
        const float d = float(TarvelModule::FrequencyKHz(s.QSXFrequency)) - float(TarvelModule::FrequencyKHz(s.Frequency));
        tip += d > 0 ? QStringLiteral(" up ") + generalNumber(d) : QStringLiteral(" down ") + generalNumber(-d);
    }
    tip += gap + TarvelModule::GetModeString(s.ModeIndex);
    if (s.Dated) {
        tip += gap + Platform::Vb::FormatDate(s.SpotDate, QStringLiteral("hhnn")) + QLatin1Char('Z');
    }
    if (!s.Grid.isEmpty()) tip += gap + s.Grid;
    tip += QStringLiteral("   SP: ") + QString::number(s.ShortPathBearing);
    return WorldMap::PlainToolTip(tip);
}

}  // namespace

// Gives the window slot the two handlers it uses for loading and unloading this window.
Platform::WindowSlot<DXEarth>::Steps DXEarth::SlotSteps() { return Steps(&DXEarth::Form_Load, &DXEarth::Form_Unload); }

DXEarth::DXEarth() : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DXEarth"));
    setWindowTitle(QStringLiteral("Tarvel World Map"));
    // The controls must exist before they are connected, and EarthMap before the paint callback
    // that updates it.
    buildControls();
    connectControls();
    TarvelModule::Paint().sceneChanged = [this] { EarthMap->update(); };
}

DXEarth::~DXEarth() {
    // The callback holds this window's pointer, so it is cleared before anything is destroyed; a
    // later scene change would otherwise call into a dead window.
    TarvelModule::Paint().sceneChanged = nullptr;
    slot().Release(this);
}

// Each control gets a parent here, so Qt deletes it with the window; the member pointers do not
// own anything.
void DXEarth::buildControls() {
    // The picture: 9060 by 4560 twips.
    EarthMap = named(new WorldMap::EarthMapPicture(this, this), QStringLiteral("EarthMap"));
    // 9060 / 15 = 604 and 4560 / 15 = 304: the picture's size in pixels at 15 twips each.
    EarthMap->setFixedSize(604, 304);
    Terminator = named(new QLabel(this), QStringLiteral("Terminator"));
    Terminator->hide();  // the gray line is composed in the renderer's cache
    PaintTimer = named(new QTimer(this), QStringLiteral("PaintTimer"));
    PaintTimer->setInterval(250);
    PaintTimer->setSingleShot(true);

    MapFrame = named(new QGroupBox(QStringLiteral("Map"), this), QStringLiteral("MapFrame"));
    auto* mapGrid = new QGridLayout(MapFrame);
    mapGrid->setVerticalSpacing(1);
    auto* mapGroup = new QButtonGroup(this);
    // Grid cell of each map kind, by its number: kind 2 goes to row 0, column 1, and kind 5 to row
    // 2, column 0.
    static constexpr int kRow[kMapKinds] = {0, 1, 0, 1, 2, 2};
    static constexpr int kColumn[kMapKinds] = {0, 0, 1, 1, 1, 0};
    for (int k = 0; k < kMapKinds; ++k) {
        MapSelect[std::size_t(k)] =
            named(new QRadioButton(QString::fromLatin1(kMapKindTable[k].option), MapFrame), arrayName("MapSelect", k),
                  QString::fromLatin1(kMapKindTable[k].tip));
        mapGroup->addButton(MapSelect[std::size_t(k)], k);
        mapGrid->addWidget(MapSelect[std::size_t(k)], kRow[k], kColumn[k]);
    }
    AuroraEnabledCheck = named(new QCheckBox(QStringLiteral("Auroral zones"), MapFrame),
                               QStringLiteral("AuroraEnabledCheck"),
                               QStringLiteral("show location of northern and southern aurora"));
    ConfigCmd = named(new QPushButton(QStringLiteral("Config"), MapFrame), QStringLiteral("ConfigCmd"),
                      QStringLiteral("display configuration settings"));
    mapGrid->addWidget(AuroraEnabledCheck, 3, 0);
    mapGrid->addWidget(ConfigCmd, 3, 1);

    PlotFrame = named(new QGroupBox(QStringLiteral("Plot"), this), QStringLiteral("PlotFrame"));
    auto* plotRow = new QHBoxLayout(PlotFrame);
    for (int i = 0; i < 2; ++i) {
        Shape1[std::size_t(i)] = named(new RoundedPanel(PlotFrame), arrayName("Shape1", i));
        plotRow->addWidget(Shape1[std::size_t(i)]);
    }
    // PlotKind(0) sits on another panel than PlotKind(1) and PlotKind(2). Radio buttons exclude
    // each other by themselves only among children of one parent, so this group is what keeps a
    // single plot kind chosen.
    auto* plotGroup = new QButtonGroup(this);
    {
        auto* left = new QVBoxLayout(Shape1[0]);
        left->setSpacing(1);
        Label1[0] = groupHeading(Shape1[0], QStringLiteral("DX"), arrayName("Label1", 0), QStringLiteral("Display DX Spots"));
        PlotKind[0] = named(new QRadioButton(QStringLiteral("Spots"), Shape1[0]), arrayName("PlotKind", 0),
                            QStringLiteral("Display DX Spots"));
        QSOsCheck = named(new QCheckBox(QStringLiteral("QSOs"), Shape1[0]), QStringLiteral("QSOsCheck"),
                          QStringLiteral("when checked, displays a line connecting both parties of a QSO whose "
                                         "gridsquares were spotted"));
        left->addWidget(Label1[0]);
        left->addWidget(PlotKind[0]);
        left->addWidget(QSOsCheck);
        left->addStretch();
    }
    {
        auto* right = new QGridLayout(Shape1[1]);
        right->setVerticalSpacing(1);
        LogLabel[1] = groupHeading(Shape1[1], QStringLiteral("Log"), arrayName("LogLabel", 1),
                                   QStringLiteral("Display logged QSOs"));
        PlotKind[1] = named(new QRadioButton(QStringLiteral("QSOs"), Shape1[1]), arrayName("PlotKind", 1),
                            QStringLiteral("Display logged QSOs"));
        PlotKind[2] = named(new QRadioButton(QStringLiteral("DXCC Entities"), Shape1[1]), arrayName("PlotKind", 2),
                            QStringLiteral("Display DXCC entity award progress"));
        Frame1 = named(new QFrame(Shape1[1]), QStringLiteral("Frame1"));
        Frame1->setFrameShape(QFrame::NoFrame);
        auto* filters = new QGridLayout(Frame1);
        filters->setContentsMargins(0, 0, 0, 0);
        filters->setVerticalSpacing(0);
        const char* const captions[4] = {"Unworked", "Unconfirmed", "Confirmed", "Verified"};
        const char* const lower[4] = {"unworked", "unconfirmed", "confirmed", "verified"};
        // The filters are numbered from 1, so captions are read at n - 1. They fill the grid by
        // columns: 1 and 2 in the left column, 3 and 4 in the right.
        for (int n = 1; n <= 4; ++n) {
            ProgressFilter[std::size_t(n)] =
                named(new QCheckBox(QString::fromLatin1(captions[n - 1]), Frame1), arrayName("ProgressFilter", n),
                      QStringLiteral("when checked, displays %1 QSOs or DXCC entities").arg(QLatin1String(lower[n - 1])));
            filters->addWidget(ProgressFilter[std::size_t(n)], (n - 1) % 2, (n - 1) / 2);
        }
        right->addWidget(LogLabel[1], 0, 0, 1, 2);
        right->addWidget(PlotKind[1], 1, 0);
        right->addWidget(PlotKind[2], 1, 1);
        right->addWidget(Frame1, 2, 0, 1, 2);
    }
    for (int k = 0; k < 3; ++k) plotGroup->addButton(PlotKind[std::size_t(k)], k);

    auto* below = new QHBoxLayout;
    below->addWidget(MapFrame);
    below->addWidget(PlotFrame);
    below->addStretch();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(2);
    v->addWidget(EarthMap);
    v->addLayout(below);
    v->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border: no resizing
}

// Check boxes and radio buttons are followed through toggled, which also fires when code calls
// setChecked. Loading a setting or mirroring the other window therefore runs the same handler as
// an operator's click.
void DXEarth::connectControls() {
    for (int k = 0; k < kMapKinds; ++k) {
        QRadioButton* option = MapSelect[std::size_t(k)];
        // Choosing an option toggles two buttons, the old one off and the new one on; acting on
        // the one switched on handles the change once.
        connect(option, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on) MapSelect_Click(k);
        });
        // A click on the marked option toggles nothing, yet is a choice of its
        // map: one whose bitmap was missing is tried (and told) again.
        connect(option, &QRadioButton::pressed, this, [this, option] { mapOptionWasMarked_ = option->isChecked(); });
        connect(option, &QRadioButton::clicked, this, [this, k] {
            // For a newly chosen option the flag is false, as it was unmarked when pressed, and
            // the toggled handler has already done the work. The exchange clears the flag for the
            // next click.
            if (std::exchange(mapOptionWasMarked_, false)) MapSelect_Click(k);
        });
    }
    connect(AuroraEnabledCheck, &QCheckBox::toggled, this, [this] { AuroraEnabledCheck_Click(); });
    connect(ConfigCmd, &QPushButton::clicked, this, [this] { ConfigCmd_Click(); });
    for (int k = 0; k < 3; ++k)
        connect(PlotKind[std::size_t(k)], &QRadioButton::toggled, this, [this, k](bool on) {
            if (on) PlotKind_Click(k);
        });
    for (int n = 1; n <= 4; ++n)
        connect(ProgressFilter[std::size_t(n)], &QCheckBox::toggled, this, [this, n] { ProgressFilter_Click(n); });
    connect(QSOsCheck, &QCheckBox::toggled, this, [this] { QSOsCheck_Click(); });
    connect(PaintTimer, &QTimer::timeout, this, [this] { PaintTimer_Timer(); });
}

// A number outside the table gives an empty name. The continent map has two files, and the
// Antarctica check box decides between them, so its name can change while the kind stays 1.
QString DXEarth::MapFileName(int kind) {
    if (kind < 0 || kind >= kMapKinds) return {};
    if (kind == 1) {
        TarvelConfig* c = TarvelConfig::Load();  // the continent map asks the configuration
        const bool antarctica = c->IncludeAntarcticaCheckbox && c->IncludeAntarcticaCheckbox->isChecked();
        return QString::fromLatin1(antarctica ? "continents7.bmp" : "continents6.bmp");
    }
    return QString::fromLatin1(kMapKindTable[kind].file);
}

// Places the window and selects the stored map without painting the plots: Initialized is false
// until Initialize has run, and MapSelect_Click repaints only when it is true.
void DXEarth::Form_Load() {
    Common::GuardVoid(QStringLiteral("DXEarth.Form_Load"), [&] {
        Common::DebugLog(QStringLiteral("DXEarth.Form_Load"));
        InResize = Initialized = InhibitPlotControlPropagation = false;
        Common::RestoreWindowPosition(this);
        // No stored place, or one off the screen: below the main window, following it.
        if (!Common::PlaceRestored(this) && (followedMain_ = WorldMap::MainWindow())) {
            followedMain_->installEventFilter(this);
            placeBelowMainWindow();
        }
        mapsPath_ = Platform::MapsFolder() + QLatin1Char('/');
        int k = SettingsLayout::ReadInt(SettingsLayout::Get(SettingsKeys::CurrentMap));
        // A stored number outside the table, such as the -1 saved when no map was ever shown,
        // falls back to the first map.
        if (k < 0 || k >= kMapKinds) k = 0;
        // No option has number -1, so MapSelect_Click cannot take the stored map for the one
        // already shown and skip it.
        CurrentMap = -1;
        // setChecked on an option that is already marked emits no signal, so in that case the
        // handler is called directly.
        if (MapSelect[std::size_t(k)]->isChecked()) MapSelect_Click(k);
        else MapSelect[std::size_t(k)]->setChecked(true);
        PaintTimer->stop();
        PaintTimer->setInterval(250);
        Platform::PumpEvents();
    });
}

// Remembers where it put the window, so that eventFilter can later tell an operator's move from
// its own.
void DXEarth::placeBelowMainWindow() {
    QWidget* main = WorldMap::MainWindow();
    if (!main) return;
    const QRect frame = main->frameGeometry();
    // QRect::bottom() is the last row inside the frame: with top 100 and height 300 it is 399, and
    // the map starts at 400.
    placedAt_ = QPoint(frame.left(), frame.bottom() + 1);
    move(placedAt_);  // the frame's corner, title bar included
}

bool DXEarth::eventFilter(QObject* watched, QEvent* event) {
    // One placement is queued at a time, so a burst of move and resize events while the main
    // window is dragged leads to a single pending move.
    if (watched == followedMain_ && !placementQueued_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Once the window system has settled the main window's frame.
        placementQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            placementQueued_ = false;
            // The main window may have been let go between the event and this call.
            if (!followedMain_) return;
            if (pos() != placedAt_) {  // moved by the operator: it stays there
                followedMain_->removeEventFilter(this);
                followedMain_ = nullptr;
                return;
            }
            placeBelowMainWindow();
        });
    }
    // The event is only watched, so it still reaches the main window.
    return QDialog::eventFilter(watched, event);
}

// Runs once per load, from whichever of Form_Activate and Form_Resize first finds the window in
// its normal state. A box whose state changes here runs its click handler, so the value just read
// is written back, and the QSOs box also sets its twin in the configuration window.
void DXEarth::Initialize() {
    // Sizes come from the layouts; what remains of the first layout is the
    // plot settings and the first drawing.
    // QSOs quietly: the configuration window's load reports a bad value.
    AuroraEnabledCheck->setChecked(SettingsLayout::ReadInt(SettingsLayout::Get(SettingsKeys::Aurora)) != 0);
    QSOsCheck->setChecked(SettingsLayout::ReadInt(SettingsLayout::Get(SettingsKeys::QSOs).With(SettingsLayout::Damaged::Default)) != 0);
    // CurrentMap is still -1 if the stored map could not be shown; DisplayMap then clears the
    // picture.
    DisplayMap(CurrentMap);
    TarvelModule::PaintEarthMap();
    Initialized = true;
}

// The number written as WindowState: 0 normal, 1 minimized, 2 maximized. Minimized is tested
// first, as Qt can report both states for one window.
int DXEarth::windowStateNumber() const {
    if (isMinimized()) return 1;
    if (isMaximized()) return 2;
    return 0;
}

void DXEarth::Form_Activate() {
    Common::GuardVoid(QStringLiteral("DXEarth.Form_Activate"), [&] {
        Common::DebugLog(QStringLiteral("DXEarth.Form_Activate, WindowState = %1").arg(windowStateNumber()));
        // A minimized or maximized window waits; the first drawing comes with a later activation
        // or resize in the normal state.
        if (windowStateNumber() == 0 && !Initialized) Initialize();
    });
}

void DXEarth::Form_Resize() {
    // What runs below may resize the window again. Such a nested call returns at once, and the
    // scoped flag is released on every way out.
    if (InResize) return;
    ScopedFlag busy(InResize);
    Common::GuardVoid(QStringLiteral("DXEarth.Form_Resize"), [&] {
        Common::DebugLog(QStringLiteral("DXEarth.Form_Resize"));
        // changeEvent calls this as well, so minimizing and restoring are stored even when no
        // resize event comes.
        SettingsLayout::Write(placement("WindowState"), QString::number(windowStateNumber()));
        if (windowStateNumber() == 0 && !Initialized) Initialize();
    });
}

// The flag lets the work happen once however many times unloading is asked for, so a second call
// cannot overwrite the stored place.
void DXEarth::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    Common::GuardVoid(QStringLiteral("DXEarth.Form_Unload"), [&] {
        Common::SaveWindowPosition(this);
        SettingsLayout::WriteAtClose({{SettingsLayout::Get(SettingsKeys::CurrentMap), QString::number(CurrentMap)}});
    });
}

void DXEarth::showEvent(QShowEvent* event) {
    // The base class goes first, so Form_Activate sees the window as already shown.
    QDialog::showEvent(event);
    Form_Activate();
}

void DXEarth::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange is sent on losing the focus as well as on gaining it; isActiveWindow()
    // picks out the gain.
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
    else if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void DXEarth::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void DXEarth::closeEvent(QCloseEvent* event) {
    // The operator's close: remembered as not shown, then the window goes
    // and is loaded again, hidden, on next use.
    Common::GuardVoid(QStringLiteral("DXEarth.Form_QueryUnload"),
                      [] { TarvelModule::SetEarthMapVisibility(false, 0); });
    event->accept();
    // Only this window: one loaded again meanwhile stays.
    QTimer::singleShot(0, this, [this] {
        if (slot().Find() == this) DXEarth::Unload();
    });
}

// CurrentMap changes only after DisplayMap succeeds. If map 0 is shown and the file of map 2 is
// missing, option 2 is marked but CurrentMap stays 0, so another click on option 2 tries the file
// again.
void DXEarth::MapSelect_Click(int index) {
    Common::GuardVoid(QStringLiteral("DXEarth.MapSelect_Click"), [&] {
        if (index == CurrentMap) return;
        if (!DisplayMap(int16_t(index))) return;
        CurrentMap = int16_t(index);
        // Everything drawn over the map follows the new picture at once.
        if (Initialized) TarvelModule::PaintEarthMap();
    });
}

// True when the picture now holds the map asked for, or was cleared for a number outside the
// table; false when the file could not be used.
bool DXEarth::DisplayMap(int16_t kind) {
    return Common::Guard(QStringLiteral("DXEarth.DisplayMap"), [&] {
        if (kind < 0 || kind >= kMapKinds) {
            EarthMap->renderer().setBaseMap(QImage());
            shownMapPath_.clear();
            EarthMap->update();
            return true;
        }
        const QString path = QDir::toNativeSeparators(mapsPath_ + MapFileName(kind));
        const QFileInfo file(path);
        // Path, time and size must all match to keep the loaded bitmap, so a file replaced on disk
        // is taken up at the next call for the same map.
        if (file.exists() && path == shownMapPath_ && file.lastModified() == shownMapModified_ &&
            file.size() == shownMapSize_) {
            EarthMap->update();  // the picture holds this bitmap already
            return true;
        }
        // Only the header now: the pixels are read at the first drawing. A
        // file that is there and no picture is named so, not as missing.
        if (const QString problem = WorldMap::MapBitmapProblem(path); !problem.isEmpty()) {
            // Nothing has been changed yet at this point, so the previous map stays in the picture
            // after the message.
            Platform::MessageSink::Show(QStringLiteral("Map ") + path + u' ' + problem, kApp);
            return false;
        }
        shownMapPath_ = path;
        shownMapModified_ = file.lastModified();
        shownMapSize_ = file.size();
        // The twice-size twin, when present, serves high-density screens;
        // it is read at the first drawing that needs it.
        const QString doubledPath = QString(path).replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp"));
        // Both readers run after this function has returned, so they capture their paths by value.
        EarthMap->renderer().setBaseMap([path] { return WorldMap::ReadMapBitmap(path); }, [doubledPath] {
            QImage doubled = QFileInfo::exists(doubledPath) ? WorldMap::ReadMapBitmap(doubledPath) : QImage();
            // A pixel ratio of 2 makes Qt draw the doubled bitmap at the same logical size as the
            // plain one. A null image means there is no usable twin.
            if (!doubled.isNull()) doubled.setDevicePixelRatio(2);
            return doubled;
        });
        EarthMap->update();
        return true;
    });
}

// Shows the current map again. For the continent map this picks up a changed Antarctica choice,
// since the file name, and with it the path compared in DisplayMap, is then different.
void DXEarth::UpdateMap() {
    Common::GuardVoid(QStringLiteral("DXEarth.UpdateMap"), [&] { DisplayMap(CurrentMap); });
}

// While the flag is set, the plot handlers still repaint but do not copy their change to the
// configuration window.
void DXEarth::SetInhibitPlotControlPropagation(bool flag) { InhibitPlotControlPropagation = flag; }

namespace {
// Sets a twin in the window given (the configuration window from here, this
// one from there) with that window's flag held, so the twin's click handling
// does not push the change back.
template <class Window, class F>
void pushHeld(Window* w, F&& change) {
    // A twin window that is not loaded is left alone; it is not loaded just to be kept in step.
    if (!w) return;
    w->SetInhibitPlotControlPropagation(true);
    // The flag is released even if the change throws; left set, it would cut the two windows apart
    // for good.
    ScopeExit release([w] { w->SetInhibitPlotControlPropagation(false); });
    change(*w);
    // Runs before the release, so events handled here still find the flag set.
    Platform::PumpEvents();
}
template <class F>
void pushToConfig(F&& change) {
    pushHeld(config(), std::forward<F>(change));
}
}  // namespace

// The configuration window's way in. Find() does not load the map window, and an index outside 0
// to 2 is ignored.
void DXEarth::MirrorPlotKind(int index) {
    pushHeld(Find(), [index](DXEarth& m) {
        if (index >= 0 && index < 3) m.PlotKind[std::size_t(index)]->setChecked(true);
    });
}
// Filters count from 1 to 4, as in the control array; other numbers are ignored.
void DXEarth::MirrorProgressFilter(int n, bool checked) {
    pushHeld(Find(), [n, checked](DXEarth& m) {
        if (n >= 1 && n <= 4) m.ProgressFilter[std::size_t(n)]->setChecked(checked);
    });
}
// The QSOs handler that this sets off still stores the setting and repaints; only the push back is
// held.
void DXEarth::MirrorQSOsCheck(bool checked) {
    pushHeld(Find(), [checked](DXEarth& m) { m.QSOsCheck->setChecked(checked); });
}

void DXEarth::PlotKind_Click(int index) {
    Common::GuardVoid(QStringLiteral("DXEarth.PlotKind_Click"), [&] {
        if (!InhibitPlotControlPropagation)
            pushToConfig([index](TarvelConfig& c) { c.PlotKind[std::size_t(index)]->setChecked(true); });
        if (TarvelConfig* c = config()) {
            // The band, mode and origin filters are greyed for logged QSOs (kind 1) and usable for
            // the other two kinds. The other two frames copy the state of the band frame.
            c->BandFilterFrame->setEnabled(index != 1);
            c->ModeFilterFrame->setEnabled(c->BandFilterFrame->isEnabled());
            c->OriginFilterFrame->setEnabled(c->BandFilterFrame->isEnabled());
        }
        TarvelModule::PaintEarthMap();
    });
}

void DXEarth::ProgressFilter_Click(int n) {
    Common::GuardVoid(QStringLiteral("DXEarth.ProgressFilter_Click"), [&] {
        const bool on = ProgressFilter[std::size_t(n)]->isChecked();
        if (!InhibitPlotControlPropagation)
            pushToConfig([n, on](TarvelConfig& c) { c.ProgressFilter[std::size_t(n)]->setChecked(on); });
        // The progress filters apply to the two log plots, so nothing is repainted while spots are
        // shown.
        if (PlotKind[1]->isChecked() || PlotKind[2]->isChecked()) TarvelModule::PaintEarthMap();
    });
}

void DXEarth::QSOsCheck_Click() {
    Common::GuardVoid(QStringLiteral("DXEarth.QSOsCheck_Click"), [&] {
        const bool on = QSOsCheck->isChecked();
        if (!InhibitPlotControlPropagation) pushToConfig([on](TarvelConfig& c) { c.QSOsCheck->setChecked(on); });
        // Stored whether the change came from this window or from its twin, because the flag
        // guards the push alone.
        writeCheck(SettingsKeys::QSOs, on);
        TarvelModule::PaintEarthMap();
    });
}

void DXEarth::AuroraEnabledCheck_Click() {
    Common::GuardVoid(QStringLiteral("DXEarth.AuroraEnabledCheck_Click"), [&] {
        writeCheck(SettingsKeys::Aurora, AuroraEnabledCheck->isChecked());
        TarvelConfig* c = config();
        // The native map is repainted when it is the one chosen, and also when no configuration
        // window is loaded to say otherwise.
        if (!c || (c->WorldMapNativeButton && c->WorldMapNativeButton->isChecked())) TarvelModule::PaintEarthMap();
    });
}

void DXEarth::ConfigCmd_Click() {
    Common::GuardVoid(QStringLiteral("DXEarth.ConfigCmd_Click"), [&] {
        TarvelConfig* c = TarvelConfig::Load();
        c->show();
        // Tabs count from 0, so this opens the second one.
        if (c->ConfigTab) c->ConfigTab->setCurrentIndex(1);
        // Clears just these two state bits, which brings a minimized or maximized window back to
        // normal and leaves its other states as they are.
        c->setWindowState(c->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    });
}

// Keeps the key mask and the place for the click that follows: the single and double click
// handlers get no arguments and read them from here, so this must run first.
void DXEarth::EarthMap_MouseDown(int shift, double x, double y) {
    Common::GuardVoid(QStringLiteral("DXEarth.EarthMap_MouseDown"), [&] {
        MouseShift = int16_t(shift);
        TarvelModule::SetEarthMouse(x, y);
    });
}

// The action waits 250 ms so that a double click can cancel it. Starting a timer that is already
// running begins the wait again.
void DXEarth::EarthMap_Click() {
    Common::GuardVoid(QStringLiteral("DXEarth.EarthMap_Click"), [&] {
        PaintTimer->setInterval(250);
        PaintTimer->start();
    });
}

void DXEarth::PaintTimer_Timer() {
    PaintTimer->stop();
    Do_Earthmap_Click();
}

void DXEarth::EarthMap_DblClick() {
    Common::GuardVoid(QStringLiteral("DXEarth.EarthMap_DblClick"), [&] {
        // Drops the single click still waiting, which would otherwise also select the place and
        // perhaps rotate.
        PaintTimer->stop();
        // The pointer's place as the main window keeps it.
        MapCoord coord;
        // Offsets are counted from 10800 and 5400: a stored x of 12000 gives an Xoffset of 1200,
        // and a y of 5000 a Yoffset of -400.
        coord.Xoffset = int16_t(TarvelModule::EarthMouseX() - 10800);
        coord.Yoffset = int16_t(TarvelModule::EarthMouseY() - 5400);
        WorldMap::TestSeams().activateSpot.Call(TarvelModule::ActivateSpot, coord, MouseShift);
    });
}

void DXEarth::Do_Earthmap_Click() {
    Common::GuardVoid(QStringLiteral("DXEarth.Do_EarthMap_Click"), [&] {
        WorldMap::Links& links = WorldMap::GetLinks();
        // The place is selected before the key is looked at, so that a rotation or prediction
        // request comes after the new selection and not before it.
        WorldMap::TestSeams().selectMouseLocation.Call(TarvelModule::SelectMouseLocation, false);
        // The mask must equal a single key's value; 3, for instance, matches no case, and the
        // click then just selects.
        switch (MouseShift) {
        case 2:
            links.doRotate(true);
            break;
        case 4:
            links.doRotate(false);
            break;
        case 1:
            links.requestPrediction();
            break;
        default: break;  // no key, or several together
        }
    });
}

void DXEarth::EarthMap_MouseMove(double x, double y) {
    Common::GuardVoid(QStringLiteral("DXEarth.EarthMap_MouseMove"), [&] {
        TarvelModule::SetEarthMouse(x, y);
        MapCoord coord;
        // nearbyint rounds halves to even in the default mode, so an offset of 0.5 becomes 0 and
        // 1.5 becomes 2, where a bare cast would cut the fraction off.
        coord.Xoffset = int16_t(std::nearbyint(x - 10800));
        coord.Yoffset = int16_t(std::nearbyint(y - 5400));
        const QString before = EarthMap->toolTip();
        // Starting from the present tip means that a log plot without an open log leaves the tip
        // unchanged, while a spot plot with no spot near clears it.
        QString tip = before;
        if (PlotKind[0]->isChecked()) {
            const TarvelModule::SpotRecord s = TarvelModule::GetClosestVisibleSpot(coord);
            tip = s.InUse ? spotTooltip(s) : QString();
        } else if (PlotKind[1]->isChecked()) {
            if (TarvelModule::LogOpen()) tip = TarvelModule::LoggedQSOTip(coord);
        } else if (PlotKind[2]->isChecked()) {
            if (TarvelModule::LogOpen()) tip = TarvelModule::ProgressTip(coord);
        }
        // Mouse moves come in quick succession, so the tip is touched only when its text differs,
        // and does not flicker over one spot.
        if (tip != before) {
            EarthMap->setToolTip(tip);
            if (EarthMap->isVisible()) {
                // setToolTip changes the stored text but not a tip already on the screen, so that
                // one is hidden or replaced here.
                if (tip.isEmpty()) QToolTip::hideText();
                else QToolTip::showText(QCursor::pos(), tip, EarthMap);
            }
        }
        Platform::PumpEvents();
    });
}
