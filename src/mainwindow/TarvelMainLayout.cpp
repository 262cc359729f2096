// The main window's controls and their design places (twips). The frames'
// places come from the design table; AdjustWindowSize stacks them later.
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/SecondTicker.h"
#include "mainwindow/TarvelMain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>

using DesignGeometry::Place;

namespace {

// Rows inside a frame: a label line, then the box line.
constexpr int kLabelTop = 210;
// A label ends exactly where its box begins: 210 + 240 = 450, the value of kBoxTop. Changing one
// of the three means changing the others.
constexpr int kLabelHeight = 240;
constexpr int kBoxTop = 450;
// A box on the first line ends at 450 + 315 = 765, which leaves 15 twips before the second label
// line at 780.
constexpr int kBoxHeight = 315;
constexpr int kRow2 = 570;  // second label/box line, below the first

// The parent passed here owns the group box, as in the helpers below, so nothing in this code
// deletes a control. The place is relative to that parent: moving a frame moves the controls on it
// without any change to their own numbers.
QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(QLatin1String(name));
    Place(f, l, t, w, h);
    return f;
}

// The height is always kLabelHeight; a label that needs another height has to be built by hand, as
// LockLED is.
QLabel* label(QWidget* parent, const char* name, const QString& text, int l, int t, int w) {
    auto* lb = new QLabel(text, parent);
    lb->setObjectName(QLatin1String(name));
    // Peers' texts end up in labels; they are never read as markup.
    lb->setTextFormat(Qt::PlainText);
    Place(lb, l, t, w, kLabelHeight);
    return lb;
}

QLineEdit* box(QWidget* parent, const char* name, int l, int t, int w, const QString& tip = {}) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(tip);
    Place(e, l, t, w, kBoxHeight);
    return e;
}

// Read-only stops typing but not setText, so code can still fill the box and the operator can
// still select and copy its text. It keeps its focus policy and so remains a Tab stop.
QLineEdit* lockedBox(QWidget* parent, const char* name, int l, int t, int w, const QString& tip = {}) {
    QLineEdit* e = box(parent, name, l, t, w, tip);
    e->setReadOnly(true);
    return e;
}

// The explicit hide() matters: a child that was never hidden is shown together with its parent,
// while this one stays out of sight until show() is called on it. No place is given, so whoever
// shows such a box has to place it first.
QLineEdit* hiddenBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->hide();
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h,
                    const QString& tip = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press it; here Enter is left to the text boxes.
    b->setAutoDefault(false);
    Place(b, l, t, w, h);
    return b;
}

// A drop-down list whose click handling also runs when the operator chooses
// the entry already shown: QComboBox reports a change only. A choice made in
// the open list of the entry it opened on is signalled as a change again, as
// Common::SetCombo does for code; keys and the wheel only ever move.
class ChoiceList : public QComboBox {
public:
    explicit ChoiceList(QWidget* parent) : QComboBox(parent) {
        // For a different choice QComboBox sends currentIndexChanged first and then activated; for
        // the same choice it sends activated alone. Opened on entry 7 and 7 chosen, the indexes
        // match and the change is signalled here, once. Opened on 7 and 9 chosen, Qt has already
        // signalled the change, and 9 differs from 7, so nothing is sent twice.
        connect(this, &QComboBox::activated, this, [this](int index) {
            const bool same = index == openedOn_;
            // Cleared before the signal goes out, since a handler may open the list again and its
            // new value must survive.
            openedOn_ = -1;
            if (same) Q_EMIT currentIndexChanged(index);
        });
    }
    void showPopup() override {
        // Taken before the base call, while the current entry is still the one the operator saw
        // when opening the list.
        openedOn_ = currentIndex();
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Forgets a list that was opened and dismissed without a choice; otherwise a key that
        // later moved back to that entry would be signalled twice, by Qt and by the activated
        // handler. It must come before the base call: the keys that open the list reach
        // showPopup() from there, and clearing afterwards would wipe the entry just recorded.
        openedOn_ = -1;
        QComboBox::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        // Same reason as for keys: a wheel step onto the remembered entry already sends its own
        // change signal.
        openedOn_ = -1;
        QComboBox::wheelEvent(e);
    }

private:
    // The entry the list was opened on, or -1 when no opening is pending. An activated index is 0
    // or more, so -1 matches none.
    int openedOn_ = -1;
};

QComboBox* list(QWidget* parent, const char* name, int l, int t, int w) {
    auto* c = new ChoiceList(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->setMaxVisibleItems(20);
    // With this policy and a minimum length of 1, the size hint does not follow the widest entry,
    // so long entity names do not make the list ask for more width than its design place.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(1);
    Place(c, l, t, w, kBoxHeight);
    return c;
}

// The timer is only prepared, not started. start() without an argument uses this interval and
// gives one timeout, so repeated work has to start the timer again each time.
QTimer* oneShot(QObject* parent, const char* name, int intervalMs) {
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    t->setInterval(intervalMs);
    return t;
}

}  // namespace

// Fills c_, whose pointers are null until their own lines here have run. Each frame is therefore
// made before the controls that stand on it, and the tab order comes last, when both widgets of
// every pair exist. It is meant to run once: a second run would make a second set of timers and
// redirect every pointer.
void TarvelMain::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("TarvelMainClient"));
    // The main window takes ownership of the client widget and sizes it. The frames and the loose
    // buttons are placed relative to it, not to the window.
    setCentralWidget(client);
    TarvelMainControls& c = c_;

    // Search
    c.SearchFrame = frame(client, "SearchFrame", QStringLiteral("Search"), 30, 60, 1680, 852);
    c.PrefixLabel = label(c.SearchFrame, "PrefixLabel", QStringLiteral("callsign"), 120, kLabelTop, 1050);
    c.Prefix = box(c.SearchFrame, "Prefix", 120, kBoxTop, 1050);
    // The limit also holds for setText: longer text set by code is cut to 64 characters.
    c.Prefix->setMaxLength(64);
    c.GoCmd = button(c.SearchFrame, "GoCmd", QStringLiteral("Go"), 1230, kBoxTop, 360, kBoxHeight);

    // DXCC
    c.DXCCFrame = frame(client, "DXCCFrame", QStringLiteral("DXCC"), 1800, 60, 3990, 852);
    c.DXCCLabel = label(c.DXCCFrame, "DXCCLabel", QStringLiteral("prefix"), 120, kLabelTop, 960);
    // Both lists are empty at this point; FillEntityLists gives them their entries.
    c.DXCC = list(c.DXCCFrame, "DXCC", 120, kBoxTop, 960);
    c.CountryLabel = label(c.DXCCFrame, "CountryLabel", QStringLiteral("entity"), 1140, kLabelTop, 2100);
    c.CountryCombo = list(c.DXCCFrame, "CountryCombo", 1140, kBoxTop, 2100);
    c.DXCCIDLabel = label(c.DXCCFrame, "DXCCIDLabel", QStringLiteral("code"), 3300, kLabelTop, 570);
    // No length limit: typing stops at three digits (DXCCID_KeyPress), but an
    // IOTA group's entity number is shown whole.
    c.DXCCID = box(c.DXCCFrame, "DXCCID", 3300, kBoxTop, 570);
    c.Country = hiddenBox(c.DXCCFrame, "Country");

    // GeoMag
    c.Frame1 = frame(client, "Frame1", QStringLiteral("GeoMag"), 5880, 60, 1335, 855);
    c.KLabel = label(c.Frame1, "KLabel", QStringLiteral("K"), 120, kLabelTop, 480);
    c.K = box(c.Frame1, "K", 120, kBoxTop, 480, QStringLiteral("current value of the planetary K index"));
    // The same text as the first value of kTaken_, so the box and the last accepted K text agree
    // before anything is typed.
    c.K->setText(QStringLiteral("0"));
    c.MaxLatLabel = label(c.Frame1, "MaxLatLabel", QStringLiteral("max"), 660, kLabelTop, 555);
    c.MaxLat = lockedBox(c.Frame1, "MaxLat", 660, kBoxTop, 555,
                         QStringLiteral("the current path's maximum geomagnetic latitude"));

    // Location: two lines of boxes.
    c.LocationFrame = frame(client, "LocationFrame", QStringLiteral("Location"), 30, 1080, 5760, 1452);
    // Second line of a two-line frame: labels at 210 + 570 = 780, boxes at 450 + 570 = 1020. The
    // boxes end at 1335, inside the frame height of 1452. The Heading frame uses the same values.
    const int r2l = kLabelTop + kRow2, r2b = kBoxTop + kRow2;
    c.SelectedLatitudeLabel = label(c.LocationFrame, "SelectedLatitudeLabel", QStringLiteral("latitude"), 120,
                                    kLabelTop, 1140);
    c.SelectedLatitude = box(c.LocationFrame, "SelectedLatitude", 120, kBoxTop, 1140,
                             QStringLiteral("latitude of the designated position"));
    c.SelectedLongitudeLabel = label(c.LocationFrame, "SelectedLongitudeLabel", QStringLiteral("longitude"), 1320,
                                     kLabelTop, 1200);
    c.SelectedLongitude = box(c.LocationFrame, "SelectedLongitude", 1320, kBoxTop, 1200,
                              QStringLiteral("longitude of the designated position"));
    c.SelGridLabel = label(c.LocationFrame, "SelGridLabel", QStringLiteral("grid"), 2580, kLabelTop, 900);
    c.SelGrid = box(c.LocationFrame, "SelGrid", 2580, kBoxTop, 900,
                    QStringLiteral("gridsquare of the designated position; type a gridsquare and then strike the "
                                   "enter key to display the gridsquare position and its beam heading"));
    c.LocationLabel = label(c.LocationFrame, "LocationLabel", QStringLiteral("region"), 3540, kLabelTop, 2100);
    c.Location = lockedBox(c.LocationFrame, "Location", 3540, kBoxTop, 2100,
                           QStringLiteral("regional name of the position designated by the search callsign"));

    c.CQLabel = label(c.LocationFrame, "CQLabel", QStringLiteral("CQ"), 120, r2l, 420);
    c.CQ = lockedBox(c.LocationFrame, "CQ", 120, r2b, 420);
    c.ITULabel = label(c.LocationFrame, "ITULabel", QStringLiteral("ITU"), 600, r2l, 420);
    c.ITU = lockedBox(c.LocationFrame, "ITU", 600, r2b, 420);
    c.ContinentLabel = label(c.LocationFrame, "ContinentLabel", QStringLiteral("cont"), 1080, r2l, 480);
    c.Continent = lockedBox(c.LocationFrame, "Continent", 1080, r2b, 480);
    // The database counts the offset positive west, the other way round from
    // the usual "UTC+9": the tooltips say so rather than change stored values.
    const QString offsetTip = QStringLiteral(
        "hours from the location's local time to UTC: positive west of Greenwich, negative east (Japan is -9)");
    // The stored sign is added to local time to get UTC: 12:00 in Japan with -9 gives 03:00 UTC.
    // The caption is wider than its box (900 against 720) and ends at 2520, still short of the
    // IOTA column at 2580.
    c.TimeZoneLabel = label(c.LocationFrame, "TimeZoneLabel", QStringLiteral("UTC offset"), 1620, r2l, 900);
    c.TimeZoneLabel->setToolTip(offsetTip);
    c.TimeZone = lockedBox(c.LocationFrame, "TimeZone", 1620, r2b, 720, offsetTip);
    // A caption that is a line edit, built by hand because box() would give it the box height.
    c.IOTAStatus = new QLineEdit(QStringLiteral("IOTA"), c.LocationFrame);
    c.IOTAStatus->setObjectName(QStringLiteral("IOTAStatus"));
    c.IOTAStatus->setFrame(false);
    c.IOTAStatus->setReadOnly(true);
    // Keeps the caption out of the Tab sequence and stops a click from putting the cursor in it.
    c.IOTAStatus->setFocusPolicy(Qt::NoFocus);
    // A caption on the frame: no ground of its own.
    c.IOTAStatus->setAutoFillBackground(false);
    // A line edit paints its ground with the Base colour. Only that role is changed on a copy of
    // the palette, so the text colours stay as they were.
    QPalette seeThrough = c.IOTAStatus->palette();
    seeThrough.setColor(QPalette::Base, Qt::transparent);
    c.IOTAStatus->setPalette(seeThrough);
    Place(c.IOTAStatus, 2580, r2l, 900, kLabelHeight);
    c.IOTA = box(c.LocationFrame, "IOTA", 2580, r2b, 900,
                 QStringLiteral("IOTA tag for the selected location; enter an IOTA tag and strike the enter key to "
                                "select a location via its IOTA tag"));
    c.DistanceLabel = label(c.LocationFrame, "DistanceLabel", QStringLiteral("SP DX"), 3540, r2l, 1200);
    c.Distance = lockedBox(c.LocationFrame, "Distance", 3540, r2b, 1200,
                           QStringLiteral("short path distance (in miles) from your QTH to the designated position"));
    // The long path pair lies exactly on the short path pair, so only one pair may be visible at a
    // time. The short path pair is the one showing at first.
    c.LPDistanceLabel = label(c.LocationFrame, "LPDistanceLabel", QStringLiteral("LP DX"), 3540, r2l, 1200);
    c.LPDistance = lockedBox(c.LocationFrame, "LPDistance", 3540, r2b, 1200,
                             QStringLiteral("long path distance (in miles) from your QTH to the designated position"));
    c.LPDistanceLabel->hide();
    c.LPDistance->hide();
    c.ToggleDistanceKindCmd =
        button(c.LocationFrame, "ToggleDistanceKindCmd", QStringLiteral("~"), 4800, r2b, 360, kBoxHeight,
               QStringLiteral("click to switch between short path distance and long path distance"));
    c.Map = hiddenBox(c.LocationFrame, "Map");
    c.Search = hiddenBox(c.LocationFrame, "Search");

    // Heading
    c.BeamFrame = frame(client, "BeamFrame", QStringLiteral("Heading"), 5880, 1080, 1335, 1452);
    c.ShortPathLabel = label(c.BeamFrame, "ShortPathLabel", QStringLiteral("short"), 120, kLabelTop, 480);
    c.ShortPath = box(c.BeamFrame, "ShortPath", 120, kBoxTop, 480,
                      QStringLiteral("shortpath beam heading from your QTH to the designated position; type a "
                                     "bearing and then strike enter to display beam heading"));
    c.ShortPath->setText(QStringLiteral("000"));
    c.LongpathLabel = label(c.BeamFrame, "LongpathLabel", QStringLiteral("long"), 660, kLabelTop, 555);
    c.Longpath = box(c.BeamFrame, "Longpath", 660, kBoxTop, 555,
                     QStringLiteral("longpath beamheading from your QTH to the designated position"));
    c.ShortCmd = button(c.BeamFrame, "ShortCmd", QStringLiteral("SP"), 120, r2b, 480, kBoxHeight,
                        QStringLiteral("set rotor to short-path heading (CTRL-click to stop rotor)"));
    c.LongCmd = button(c.BeamFrame, "LongCmd", QStringLiteral("LP"), 660, r2b, 555, kBoxHeight,
                       QStringLiteral("set rotor to long-path heading (CTRL-click to stop rotor)"));
    // Both rotor buttons start disabled and so deliver no clicks until other code enables them.
    c.ShortCmd->setEnabled(false);
    c.LongCmd->setEnabled(false);
    // The rotator indicator, between the heading boxes and the buttons; shown
    // by rotator control once it runs.
    c.RotorHeading = lockedBox(c.BeamFrame, "RotorHeading", 120, kLabelTop + kRow2, 480,
                               QStringLiteral("last rotator heading"));
    c.RotorHeading->setFrame(false);
    // Placed a second time because lockedBox gave it the box height. At 240 it ends at 780 + 240 =
    // 1020, where the SP button begins; at 315 it would cover the top 75 twips of that button.
    Place(c.RotorHeading, 120, kLabelTop + kRow2, 480, kLabelHeight);
    c.RotorHeading->setText(QStringLiteral("000"));
    c.RotorHeading->hide();
    c.AntPathlabel = label(c.BeamFrame, "AntPathlabel", QStringLiteral("SP"), 660, kLabelTop + kRow2, 555);
    c.AntPathlabel->setToolTip(QStringLiteral("last rotator path (short or long)"));
    c.AntPathlabel->hide();

    // Progress: the award grid of the open log, 12 columns by 5 rows.
    c.ProgressFrame = frame(client, "ProgressFrame", QStringLiteral("Progress"), 30, 2640, 7200, 1695);
    // The arguments are rows, then columns. No cell has an item yet, so item(row, column) returns
    // null until one is set, and readers have to check for that.
    c.ProgressGrid = new QTableWidget(5, 12, c.ProgressFrame);
    c.ProgressGrid->setObjectName(QStringLiteral("ProgressGrid"));
    c.ProgressGrid->horizontalHeader()->hide();
    c.ProgressGrid->verticalHeader()->hide();
    // Cells cannot be edited, but clicks on them are still reported.
    c.ProgressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns share the width evenly, about 581 twips each (6975 / 12), and cannot be dragged
    // to another size.
    c.ProgressGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    c.ProgressGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The grid reaches the frame's lower edge exactly: 240 + 1455 = 1695.
    Place(c.ProgressGrid, 120, 240, 6975, 1455);
    // Disabling the frame disables the grid on it too, so no cell can be clicked before the frame
    // is enabled.
    c.ProgressFrame->setEnabled(false);

    // Map: three columns of two buttons.
    c.MapFrame = frame(client, "MapFrame", QStringLiteral("Map"), 30, 4320, 3255, 975);
    // The columns start at 120, 1080 and 2040, the rows at 270 and 600. With a height of 288 the
    // upper row ends at 558, 42 twips above the lower.
    c.EarthMapCmd = button(c.MapFrame, "EarthMapCmd", QStringLiteral("World"), 120, 270, 870, 288,
                           QStringLiteral("display the world map"));
    c.DXCCMapCmd = button(c.MapFrame, "DXCCMapCmd", QStringLiteral("Country"), 1080, 270, 870, 288,
                          QStringLiteral("display a map of the DXCC country"));
    c.SpotCmd = button(c.MapFrame, "SpotCmd", QStringLiteral("Plot"), 120, 600, 870, 288,
                       QStringLiteral("plot current callsign at the designated position on the world map; depress "
                                      "CTRL while clicking to specify frequency and mode"));
    c.ClearSpotsCmd = button(c.MapFrame, "ClearSpotsCmd", QStringLiteral("Clear"), 1080, 600, 870, 288,
                             QStringLiteral("clear plotted locations"));
    c.MapQuestCmd = button(c.MapFrame, "MapQuestCmd", QStringLiteral("MapQuest"), 2040, 270, 1080, 288,
                           QStringLiteral("display the location in MapQuest"));
    c.GoogleCmd = button(c.MapFrame, "GoogleCmd", QStringLiteral("Google"), 2040, 600, 1080, 288,
                         QStringLiteral("display the location in Google Maps"));

    // The buttons beside the map frame.
    c.SunCmd = button(client, "SunCmd", QStringLiteral("Sun"), 3600, 4590, 975, 288,
                      QStringLiteral("display sunrise and sunset times"));
    c.LockCmd = button(client, "LockCmd", QStringLiteral("BR Lock"), 4800, 4590, 1215, 288);
    // Shares its place with LockCmd, so one of the two has to be hidden for the other to be
    // usable. While both are visible this one lies on top, being made later.
    c.UnlockCmd = button(client, "UnlockCmd", QStringLiteral("BR Unlock"), 4800, 4590, 1215, 288);
    c.ConfigCmd = button(client, "ConfigCmd", QStringLiteral("Config"), 6240, 4590, 870, 288,
                         QStringLiteral("display configuration settings"));
    c.QRZLookupCmd = button(client, "QRZLookupCmd", QStringLiteral("Callbook"), 3600, 4920, 975, 288);
    c.DXCCdataCmd = button(client, "DXCCdataCmd", QStringLiteral("DXCC"), 4800, 4920, 1215, 288);
    c.HelpCmd = button(client, "HelpCmd", QStringLiteral("Help"), 6240, 4920, 870, 288,
                       QStringLiteral("display online help"));
    // Built by hand because label() fixes the height at 240 and this one has 135. It is centred
    // over the lock buttons: 4920 + 975 / 2 and 4800 + 1215 / 2 both give 5407.5.
    c.LockLED = new QLabel(QStringLiteral("locked"), client);
    c.LockLED->setObjectName(QStringLiteral("LockLED"));
    c.LockLED->setTextFormat(Qt::PlainText);
    c.LockLED->setAlignment(Qt::AlignCenter);
    c.LockLED->setStyleSheet(QStringLiteral("QLabel { color: rgb(255,0,0); }"));
    Place(c.LockLED, 4920, 4320, 975, 135);

    c.AntPath = hiddenBox(client, "AntPath");

    // Timers.
    c.ClockTimer = new SecondTicker(this);
    c.ClockTimer->setObjectName(QStringLiteral("ClockTimer"));
    // The timers belong to the window itself, not to the client widget, and none of them is
    // started here.
    c.GetQTHTimer = oneShot(this, "GetQTHTimer", 1000);
    c.SpotDisplayTimer = oneShot(this, "SpotDisplayTimer", 15000);
    c.DXAtlasTimer = oneShot(this, "DXAtlasTimer", 1000);
    c.RotorCommandTimer = oneShot(this, "RotorCommandTimer", 500);
    c.ShutdownTimer = oneShot(this, "ShutdownTimer", 1000);
    // One millisecond is in effect "as soon as the event loop runs again": the work starts after
    // the event or peer call that started the timer has returned.
    c.DDELogTimer = oneShot(this, "DDELogTimer", 1);

    // Tab order follows the reading order of the window.
    setTabOrder(c.Prefix, c.GoCmd);
    // Each call puts its second widget right after its first, so the pairs must run as a chain,
    // every call beginning with the widget the last one ended on. A new box goes in by splitting
    // one pair into two.
    setTabOrder(c.GoCmd, c.DXCC);
    setTabOrder(c.DXCC, c.CountryCombo);
    setTabOrder(c.CountryCombo, c.DXCCID);
    setTabOrder(c.DXCCID, c.K);
    setTabOrder(c.K, c.SelectedLatitude);
    setTabOrder(c.SelectedLatitude, c.SelectedLongitude);
    setTabOrder(c.SelectedLongitude, c.SelGrid);
    setTabOrder(c.SelGrid, c.IOTA);
    setTabOrder(c.IOTA, c.ShortPath);
    // From here Tab goes on to the focusable controls not named above, among them the locked
    // boxes, in the order they were made.
    setTabOrder(c.ShortPath, c.Longpath);
}
