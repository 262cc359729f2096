// Tab 3 "World Map": map choice, solar position, graphics sizes and colour,
// spot QSY options, DX Atlas options and the web maps' zoom levels.
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"
#include "core/SolarPositionModule.h"
#include "platform/Vb.h"
#include "settings/ColorSwatch.h"
#include "settings/ConfigWidgets.h"
#include "settings/KeyFilter.h"
#include "settings/TarvelConfig.h"

#include <QDateTime>
#include <QTimeZone>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace ConfigWidgets;

namespace {

// Runs a call on a double click in the watched control.
class DoubleClickFilter : public QObject {
public:
    // The parent owns the filter, because installEventFilter takes no ownership. The call is kept
    // as long as the filter lives, so whatever it captures must live that long too.
    DoubleClickFilter(QObject* parent, std::function<void()> call) : QObject(parent), call_(std::move(call)) {}

protected:
    // The call runs first and the event is then passed on. The base class returns false, so the
    // watched control still gets its own double click afterwards.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) call_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> call_;
};

// The form in which the box shows its time, and the first one tried when it is read back. It ends
// at the minute, so any seconds are lost once a time has been written to the box.
const QString kSolarForm = QStringLiteral("yyyy-MM-dd hh:mm");

QString solarText(double dateValue) { return Platform::Vb::ToDateTime(dateValue).toString(kSolarForm); }

// Builds one web map's frame and hands the new scroll bar and value label back through the two
// reference parameters. The label starts empty and the bar keeps Qt's default range here, so both
// still have to be set before they mean anything.
QGroupBox* zoomFrame(QWidget* parent, const QString& frameName, const QString& title, ConfigBoxes::Id scrollName,
                     const QString& valueName, QScrollBar*& scroll, QLabel*& value) {
    auto* f = Frame(parent, ControlName(frameName), title);
    auto* h = new QHBoxLayout(f);
    scroll = Named(new QScrollBar(Qt::Horizontal, f), scrollName);
    // Lets the bar take the focus by Tab and by click, so the zoom can also be changed with the
    // arrow keys.
    scroll->setFocusPolicy(Qt::StrongFocus);
    value = Label(f, QString(), QString(), ControlName(valueName));
    // Reserves room for the number, so that the bar beside it does not change its length with each
    // short value.
    value->setMinimumWidth(24);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(Label(f, QStringLiteral("zoom")));
    h->addWidget(scroll, 1);
    h->addWidget(value);
    return f;
}
}  // namespace

// Creates the controls and places them, but connects no handlers. It fills the member pointers
// that connectWorldMapHandlers dereferences, so it has to run first. The outer grid has two
// columns: rows 0 to 2 hold frames side by side, row 3 the wide spots frame, and row 4 only takes
// up spare height.
void TarvelConfig::buildWorldMapTab(QWidget* tab) {
    auto* grid = new QGridLayout(tab);
    // Radio buttons exclude each other by themselves only under a common parent. Without this
    // group both maps could be enabled at once.
    auto* mapChoice = new QButtonGroup(this);  // the two "Enable" buttons sit in different frames

    auto* native = Frame(tab, ControlName(QStringLiteral("NativeMapFrame")), QStringLiteral("Built-in Cylindrical Equidistant"));
    {
        auto* v = new QVBoxLayout(native);
        WorldMapNativeButton = Named(new QRadioButton(QStringLiteral("Enable"), native),
                                     ConfigBoxes::WorldMapNativeButton, QStringLiteral("Use Tarvel's built-in world map"));
        IncludeAntarcticaCheckbox = Check(native, ConfigBoxes::IncludeAntarcticaCheckbox, QStringLiteral("Include Antarctica"),
                                          QStringLiteral("check to display a continent map that includes Antarctica"));
        mapChoice->addButton(WorldMapNativeButton);
        v->addWidget(WorldMapNativeButton);
        v->addWidget(IncludeAntarcticaCheckbox);
        v->addStretch();
    }
    grid->addWidget(native, 0, 0);

    auto* atlas = Frame(tab, ControlName(QStringLiteral("DXAtlasFrame")), QStringLiteral("DX Atlas"));
    {
        auto* g = new QGridLayout(atlas);
        WorldMapDXAtlasButton = Named(new QRadioButton(QStringLiteral("Enable"), atlas),
                                      ConfigBoxes::WorldMapDXAtlasButton, QStringLiteral("Use the DX Atlas world map"));
        mapChoice->addButton(WorldMapDXAtlasButton);
        DXAtlasDisplayLabelsCheck = Check(
            atlas, ConfigBoxes::DXAtlasDisplayLabelsCheck, QStringLiteral("Display labels"),
            QStringLiteral("when checked, callsigns and prefixes and details are displayed on the DX Atlas world map; "
                           "when unchecked, callsigns and prefixes and details appear only when the mouse cursor "
                           "hovers near a plot"));
        DXAtlasDisplayLabelDetailsCheck = Check(
            atlas, ConfigBoxes::DXAtlasDisplayLabelDetailsCheck, QStringLiteral("Display label details"),
            QStringLiteral("when checked, items plotted on the DX Atlas world map include additional information "
                           "beyond callsign or DXCC prefix"));
        UpdateGridCheck = Check(atlas, ConfigBoxes::UpdateGridCheck, QStringLiteral("Update grid status"),
                                QStringLiteral("when checked, logged QSOs update the DX Atlas grid square progress "
                                               "indicators"));
        g->addWidget(WorldMapDXAtlasButton, 0, 0);
        g->addWidget(DXAtlasDisplayLabelsCheck, 1, 0);
        g->addWidget(DXAtlasDisplayLabelDetailsCheck, 2, 0);
        g->addWidget(UpdateGridCheck, 3, 0);
    }
    // Spans rows 0 and 1, so this frame stands beside both the built-in map's frame and the solar
    // frame.
    grid->addWidget(atlas, 0, 1, 2, 1);

    SolarFrame = Frame(tab, ConfigBoxes::SolarFrame, QStringLiteral("Solar Position"));
    {
        auto* v = new QVBoxLayout(SolarFrame);
        // The index matters to the handlers: 0 follows the current time, 1 uses the time in the
        // box. SolarPositionDateTime_Change tests button 1 by its number, so the two captions
        // cannot simply be swapped.
        Options(SolarUpdateModeButton, SolarFrame, ControlName(QStringLiteral("SolarUpdateModeButton")), {"Current", "At UTC date/time:"},
                {"click to show the current solar position, updated each minute",
                 "click to show the solar position at the specified UTC date and time"});
        SolarPositionDateTime = Text(SolarFrame, ControlName(QStringLiteral("SolarPositionDateTime")),
                                     QStringLiteral("UTC date and time for which the solar position is computed "
                                                    "(yyyy-mm-dd hh:mm); double-click to set the current date and time"));
        v->addWidget(SolarUpdateModeButton[0]);
        auto* at = new QHBoxLayout;
        at->addWidget(SolarUpdateModeButton[1]);
        at->addWidget(SolarPositionDateTime, 1);
        v->addLayout(at);
        // The ten captions mirror each other: buttons 0 to 4 go back by month, week, day, hour and
        // minute, and 5 to 9 go forward from minute to month. A minute is "n" because "m" already
        // means month. StepSolarDateTime's switch relies on this same order.
        const char* const captions[10] = {"m", "w", "d", "h", "n", "n", "h", "d", "w", "m"};
        const char* const units[5] = {"month", "week", "day", "hour", "minute"};
        auto* steps = new QHBoxLayout;
        steps->setSpacing(2);
        steps->addWidget(Label(SolarFrame, QStringLiteral("previous")));
        for (int i = 0; i < 10; ++i) {
            if (i == 5) steps->addWidget(Label(SolarFrame, QStringLiteral("next")));
            // The second half reads the units backwards: button 5 takes units[4], the minute, and
            // button 9 takes units[0], the month.
            const QString tip = i < 5 ? QStringLiteral("subtract 1 %1").arg(QLatin1String(units[i]))
                                      : QStringLiteral("add 1 %1").arg(QLatin1String(units[9 - i]));
            SolarDateChange[i] = Named(new QToolButton(SolarFrame), ArrayName(QStringLiteral("SolarDateChange"), i), tip);
            SolarDateChange[i]->setText(QString::fromLatin1(captions[i]));
            steps->addWidget(SolarDateChange[i]);
        }
        steps->addStretch();
        v->addLayout(steps);
    }
    grid->addWidget(SolarFrame, 1, 0);

    auto* graphics = Frame(tab, ControlName(QStringLiteral("GraphicsFrame")), QStringLiteral("Graphics"));
    {
        auto* form = new QFormLayout(graphics);
        // One row of the table below. It holds the address of the member pointer rather than its
        // value, because the box does not exist until the loop creates it and stores it there.
        struct Size {
            QLineEdit** box;
            ConfigBoxes::Id name;
            const char* label;
            const char* tip;
        };
        const Size sizes[5] = {
            {&DXSpotDiameter, ConfigBoxes::DXSpotDiameter, "DX spot diameter", "diameter of the filled circle that depicts a DX spot"},
            {&QSOLineWidth, ConfigBoxes::QSOLineWidth, "QSO line width",
             "width of the line that connects both parties of a spotted QSO"},
            {&OriginSpotDiameter, ConfigBoxes::OriginSpotDiameter, "QSO origin diameter",
             "diameter of the filled circle that depicts a spotted QSO's origin"},
            {&LoggedQSODiameter, ConfigBoxes::LoggedQSODiameter, "Logged QSO diameter",
             "diameter of the filled circle that depicts a logged QSO"},
            {&LoggedEntityDiameter, ConfigBoxes::LoggedEntityDiameter, "DXCC entity diameter",
             "diameter of the filled circle that depicts a DXCC entity"},
        };
        for (const Size& s : sizes) {
            *s.box = Text(graphics, s.name, QString::fromLatin1(s.tip), true);
            (*s.box)->setMaximumWidth(60);
            // The tooltip is given to the label as well as the box, so it shows over either of
            // them.
            form->addRow(Label(graphics, QString::fromLatin1(s.label), QString::fromLatin1(s.tip)), *s.box);
        }
        const QString tip = QStringLiteral("click to set the color of the solid circles that represent DX spots, "
                                           "logged QSOs, and DXCC entities");
        // One array serves two frames: swatch 0 belongs to the graphics frame, swatch 1 to the DX
        // Atlas frame. Both carry the same handle and differ only in their element number.
        for (int i = 0; i < 2; ++i)
            DXSwatch[i] = Named(new ColorSwatch(i == 0 ? graphics : atlas), ArrayName(ConfigBoxes::DXSwatch, i), tip);
        form->addRow(Label(graphics, QStringLiteral("Plot color"), tip), DXSwatch[0]);
        // The cast is unchecked and relies on the DX Atlas frame having been given a QGridLayout
        // above. If that layout's type changes, this line must change with it.
        auto* atlasGrid = static_cast<QGridLayout*>(atlas->layout());
        auto* h = new QHBoxLayout;
        h->addWidget(Label(atlas, QStringLiteral("Plot color"), tip));
        h->addWidget(DXSwatch[1]);
        h->addStretch();
        // Rows 0 to 3 already hold that frame's button and check boxes, so the colour goes into
        // row 4. The stretch in row 5 keeps them all at the top.
        atlasGrid->addLayout(h, 4, 0);
        atlasGrid->setRowStretch(5, 1);
    }
    grid->addWidget(graphics, 2, 0);

    auto* spots = Frame(tab, ControlName(QStringLiteral("DXSpotsFrame")), QStringLiteral("DX Spots"));
    {
        auto* g = new QGridLayout(spots);
        XcvrSplitCheck = Check(spots, ConfigBoxes::XcvrSplitCheck, QStringLiteral("Set Xcvr split"),
                               QStringLiteral("when checked, double-clicking on a plotted spot specifying a split "
                                              "frequency will place the tranceiver in split mode (if supported) and set "
                                              "the split frequency into the transceiver's alternate VFO"));
        SpotCountryCheck = Check(spots, ConfigBoxes::SpotCountryCheck, QStringLiteral("Include country in popup"),
                                 QStringLiteral("check to include the country name in spot popups on the world map"));
        g->addWidget(XcvrSplitCheck, 0, 0);
        g->addWidget(SpotCountryCheck, 1, 0);

        auto* logFilter = Frame(spots, ControlName(QStringLiteral("LogFilterFrame")), QStringLiteral("Log Filter"));
        Options(LogFilterButton, logFilter, ConfigBoxes::LogFilterButton, {"call", "entity"},
                {"direct Corvath to display previous QSOs with the DX station's base callsign",
                 "direct Corvath to display previous QSOs with the DX station's DXCC entity"});
        auto* lh = new QHBoxLayout(logFilter);
        lh->addWidget(LogFilterButton[0]);
        lh->addWidget(LogFilterButton[1]);
        lh->addStretch();
        g->addWidget(logFilter, 2, 0);

        auto* phone = Frame(spots, ControlName(QStringLiteral("PhoneModesFrame")), QStringLiteral("Phone modes via Faldric"));
        SSBviaFDCheck = Check(phone, ConfigBoxes::SSBviaFDCheck, QStringLiteral("SSB"),
                              QStringLiteral("when checked, direct Faldric to handle the QSY to the SSB spot frequency"));
        FMviaFDCheck = Check(phone, ConfigBoxes::FMviaFDCheck, QStringLiteral("FM"),
                             QStringLiteral("when checked, direct Faldric to handle the QSY to the FM spot frequency"));
        AMviaFDCheck = Check(phone, ConfigBoxes::AMviaFDCheck, QStringLiteral("AM"),
                             QStringLiteral("when checked, direct Faldric to handle the QSY to the AM spot frequency"));
        auto* ph = new QHBoxLayout(phone);
        for (QCheckBox* c : {SSBviaFDCheck, FMviaFDCheck, AMviaFDCheck}) ph->addWidget(c);
        ph->addStretch();
        g->addWidget(phone, 3, 0);

        auto* cw = Frame(spots, ControlName(QStringLiteral("CWModeFrame")), QStringLiteral("CW mode"));
        // The position in this list is the number that gets saved: "CW" is 0, "CW-R" is 1 and "CW
        // via Faldric" is 2. Reordering the captions would change the meaning of settings already
        // stored.
        Options(CWMode, cw, ConfigBoxes::CWMode, {"CW", "CW-R", "CW via Faldric"});
        auto* cv = new QVBoxLayout(cw);
        for (QRadioButton* b : CWMode) cv->addWidget(b);
        cv->addStretch();
        // Spans all four rows of the left column, as the RTTY frame does in the next column.
        g->addWidget(cw, 0, 1, 4, 1);

        auto* rtty = Frame(spots, ControlName(QStringLiteral("RTTYModeFrame")), QStringLiteral("RTTY mode if Faldric not running"));
        // As with the CW modes, the index is what is stored, from 0 for "RTTY" to 4 for "PKT". A
        // new mode belongs at the end, and the member array and the handler's loop have to grow
        // with it.
        Options(RTTYMode, rtty, ConfigBoxes::RTTYMode, {"RTTY", "RTTY-R", "USB", "LSB", "PKT"});
        auto* rv = new QVBoxLayout(rtty);
        for (QRadioButton* b : RTTYMode) rv->addWidget(b);
        rv->addStretch();
        g->addWidget(rtty, 0, 2, 4, 1);
    }
    grid->addWidget(spots, 3, 0, 1, 2);

    auto* zooms = new QVBoxLayout;
    // The last two arguments are outputs: zoomFrame assigns the scroll bar and the value label to
    // these members.
    MapQuestZoomFrame = zoomFrame(tab, QStringLiteral("MapQuestZoomFrame"), QStringLiteral("MapQuest"),
                                  ConfigBoxes::MapQuestScroll, QStringLiteral("MapQuestZoomValue"), MapQuestScroll,
                                  MapQuestZoomValue);
    GoogleFrame = zoomFrame(tab, QStringLiteral("GoogleFrame"), QStringLiteral("Google Map"),
                            ConfigBoxes::GoogleZoomScroll, QStringLiteral("GoogleZoomValue"), GoogleZoomScroll,
                            GoogleZoomValue);
    zooms->addWidget(MapQuestZoomFrame);
    zooms->addWidget(GoogleFrame);
    zooms->addStretch();
    // Column 1 is free from row 2 on, since the DX Atlas frame ends at row 1. The two zoom frames
    // therefore stand beside the graphics frame.
    grid->addLayout(zooms, 2, 1);
    grid->setRowStretch(4, 1);
}

// The box holds no size above its range (its key filter makes one the
// highest size, as the map's readers clamp it). One below the range is kept
// as typed: the readers raise it, and the origin spot's own default (40)
// lies below its range.
void TarvelConfig::dxSizeChange(SettingsKeys::Id key, QLineEdit* box) {
    // The five size boxes share this handler, so the name handed to the guard is built from the
    // box's own object name.
    Common::GuardVoid(QStringLiteral("TarvelConfig.%1_Change").arg(box->objectName()), [&] {
        const SettingsLayout::Key& k = SettingsLayout::Get(key);
        // What is no number yet is not stored; the box refuses it when left.
        const std::optional<QString> number = SettingsLayout::StoredNumber(k, box->text());
        if (!number) return;
        saveOnChange(k, *number);
        // The size is saved whichever map is chosen, but the repaint is needed only while the
        // built-in map is enabled.
        if (WorldMapNativeButton->isChecked()) repaintEarthMap();
    });
}

// Connects the tab's controls to their handlers, and needs the pointers that buildWorldMapTab
// sets. The toggled, textChanged and valueChanged signals also fire when code changes a control,
// not only on user input, so a value set after this call runs the same handlers.
void TarvelConfig::connectWorldMapHandlers() {
    // Check boxes are stored as the text "1" or "0".
    auto checkText = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };

    const std::pair<QLineEdit*, SettingsKeys::Id> sizes[] = {
        {DXSpotDiameter, SettingsKeys::DXSpotDiameter},         {QSOLineWidth, SettingsKeys::QSOLineWidth},
        {OriginSpotDiameter, SettingsKeys::OriginSpotDiameter}, {LoggedQSODiameter, SettingsKeys::LoggedQSODiameter},
        {LoggedEntityDiameter, SettingsKeys::LoggedEntityDiameter}};
    for (const auto& [box, key] : sizes) {
        // The highest size comes from the setting's own entry, so box and stored value share one
        // limit. With a limit of 50, for example, typing 120 turns the text into 50. A text
        // already in the box is cut down here too, before the change handler is connected, so that
        // correction triggers no save.
        KeyFilter::Install(box, KeyFilter::Kind::Digits)->LimitTo(int(SettingsLayout::Get(key).maxValue));
        // Box and key are copied into the lambda, because the loop's names are gone by the time
        // the signal fires. When the key filter puts back an earlier number, that change comes
        // through here too and is stored again.
        connect(box, &QLineEdit::textChanged, this, [this, box = box, key = key] { dxSizeChange(key, box); });
    }
    for (int i = 0; i < 2; ++i)
        connect(DXSwatch[i], &ColorSwatch::clicked, this, [this, i] { DXSwatch_Click(i); });
    // Changing the choice toggles two buttons, the old one off and the new one on. Only the one
    // going on is stored: moving from "RTTY" to "USB" saves just "2".
    for (int i = 0; i < 5; ++i)
        connect(RTTYMode[i], &QRadioButton::toggled, this, [=, this](bool on) {
            if (on) saveOnChange(SettingsLayout::Get(SettingsKeys::RTTYMode), QString::number(i));
        });
    for (int i = 0; i < 3; ++i)
        connect(CWMode[i], &QRadioButton::toggled, this, [=, this](bool on) {
            if (on) saveOnChange(SettingsLayout::Get(SettingsKeys::CWMode), QString::number(i));
        });
    // Only asks for a map update through the hook; unlike its neighbours, this handler stores
    // nothing itself.
    connect(IncludeAntarcticaCheckbox, &QCheckBox::toggled, this, [this] {
        Common::GuardVoid(QStringLiteral("TarvelConfig.IncludeAntarcticaCheckbox_Click"), [&] {
            GetHooks().updateMap();
        });
    });
    // The details option applies only while labels are shown, so it is disabled along with them.
    // Disabling keeps its check mark and its stored value, which are there again when labels come
    // back.
    connect(DXAtlasDisplayLabelsCheck, &QCheckBox::toggled, this, [=, this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.DXAtlasDisplayLabelsCheck_Click"), [&] {
            DXAtlasDisplayLabelDetailsCheck->setEnabled(on);
            saveOnChange(SettingsLayout::Get(SettingsKeys::DisplayLabels), checkText(on));
        });
    });
    connect(DXAtlasDisplayLabelDetailsCheck, &QCheckBox::toggled, this, [=, this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.DXAtlasDisplayLabelDetailsCheck_Click"), [&] {
            saveOnChange(SettingsLayout::Get(SettingsKeys::DisplayLabelDetails), checkText(on));
            repaintEarthMap();
        });
    });
    connect(UpdateGridCheck, &QCheckBox::toggled, this, [=, this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.UpdateGridCheck_Click"),
                          [&] { saveOnChange(SettingsLayout::Get(SettingsKeys::UpdateGrid), checkText(on)); });
    });
    // The test for "on" gives one call per change of mode, for the newly chosen button and not for
    // the one it replaces.
    for (int i = 0; i < 2; ++i)
        connect(SolarUpdateModeButton[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) SolarUpdateModeButton_Click(i);
        });
    // Typing, the double click and the step buttons all end in a change of this text, so this one
    // connection recomputes the position for all three.
    connect(SolarPositionDateTime, &QLineEdit::textChanged, this, [this] { SolarPositionDateTime_Change(); });
    // The filter's parent is the window, the same object its call uses, so the captured pointer
    // stays valid for as long as the filter exists.
    SolarPositionDateTime->installEventFilter(new DoubleClickFilter(this, [this] { SolarPositionDateTime_DblClick(); }));
    for (int i = 0; i < 10; ++i)
        connect(SolarDateChange[i], &QToolButton::clicked, this, [this, i] { SolarDateChange_Click(i); });
    // The zoom handlers take 16-bit values, so the bars' ranges must stay within 32767 for the
    // cast to keep the number.
    connect(MapQuestScroll, &QScrollBar::valueChanged, this, [this](int v) { UpdateMapQuestZoom(int16_t(v)); });
    connect(GoogleZoomScroll, &QScrollBar::valueChanged, this, [this](int v) { UpdateGoogleZoom(int16_t(v)); });
}

// ---- Solar position ----

namespace {

// The first and last times the box can show: date values end there.
QDateTime firstSolarTime() { return QDateTime(QDate(100, 1, 1), QTime(0, 0), QTimeZone::utc()); }
// Ends on a whole minute because the box shows no seconds. ReadSolarDateTime adds the last 59
// seconds itself.
QDateTime lastSolarTime() { return QDateTime(QDate(9999, 12, 31), QTime(23, 59), QTimeZone::utc()); }

}  // namespace

// Tries three forms: minutes, seconds, and a bare date, which means midnight. "2024-06-01" thus
// reads as 2024-06-01 00:00. Each form must match the whole trimmed text. On failure it returns
// false and leaves dateValue untouched, so callers must test the result before using it.
bool TarvelConfig::ReadSolarDateTime(const QString& text, double& dateValue) {
    const QString t = text.trimmed();
    for (const QString& form : {kSolarForm, QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        QDateTime dt = QDateTime::fromString(t, form);
        if (!dt.isValid()) continue;
        // The text is parsed as local time. Taking the same date and clock time as UTC, without
        // converting, keeps the typed digits; otherwise the limits below would be compared with a
        // time shifted by the local offset.
        dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
        // The extra 59 seconds let 9999-12-31 23:59:30 through. A time outside the range is
        // refused here, whereas StepSolarDateTime moves it to the nearest end.
        if (dt < firstSolarTime() || dt > lastSolarTime().addSecs(59)) return false;
        dateValue = Platform::Vb::DateValue(dt);
        return true;
    }
    // An empty or half-typed text matches none of the forms and ends up here.
    return false;
}

// Moves a time by one step; the index is that of the button, 0 to 4 back and 5 to 9 forward. It
// touches no control, and an index outside 0 to 9 adds no step.
double TarvelConfig::StepSolarDateTime(double dateValue, int index) {
    const QDateTime at = Platform::Vb::ToDateTime(dateValue);
    QDateTime to = at;
    switch (index) {
    // A month step keeps the day where it can and otherwise takes the month's last day: 2024-03-31
    // goes back to 2024-02-29. A step forward then gives 2024-03-29, so the two month buttons do
    // not always undo each other.
    case 0: to = at.addMonths(-1); break;
    case 1: to = at.addDays(-7); break;
    case 2: to = at.addDays(-1); break;
    case 3: to = at.addSecs(-3600); break;
    case 4: to = at.addSecs(-60); break;
    case 5: to = at.addSecs(60); break;
    case 6: to = at.addSecs(3600); break;
    case 7: to = at.addDays(1); break;
    case 8: to = at.addDays(7); break;
    case 9: to = at.addMonths(1); break;
    default: break;
    }
    // A step past either end stops at that end: one month on from 9999-12-15 gives 9999-12-31
    // 23:59.
    return Platform::Vb::DateValue(std::clamp(to, firstSolarTime(), lastSolarTime()));
}

// Applies the newly chosen mode at once. Mode 0 computes for the present moment, mode 1 for the
// time in the box. In both, the position is computed before the map is refreshed, so the refresh
// follows the new values.
void TarvelConfig::SolarUpdateModeButton_Click(int index) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.SolarUpdateModeButton_Click"), [&] {
        // The buttons may be switched by code before startup is complete; nothing is computed or
        // redrawn then.
        if (!GetHooks().startupComplete()) return;
        if (index == 0) {
            TarvelModule::ComputeSolarPosition(UTC::CurrentTime());
            TarvelModule::GetGeodesyHooks().refreshEarthMap();
            return;
        }
        double at = 0;
        // With an unreadable text the button stays chosen but the map keeps its last position. The
        // next readable text is then applied by SolarPositionDateTime_Change.
        if (!ReadSolarDateTime(SolarPositionDateTime->text(), at)) return;
        TarvelModule::ComputeSolarPosition(at);
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
        TarvelModule::GetGeodesyHooks().updateCaption();
    });
}

// Runs on every change of the text, so also halfway through typing. "2024-06-01" is already
// applied as midnight, "2024-06-01 1" is ignored, and "2024-06-01 12:30" is applied again in full.
// An unreadable text brings no message, since it may just be unfinished.
void TarvelConfig::SolarPositionDateTime_Change() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.SolarPositionDateTime_Change"), [&] {
        double at = 0;
        if (!ReadSolarDateTime(SolarPositionDateTime->text(), at)) return;
        if (!SolarUpdateModeButton[1]->isChecked()) return;  // "Current": only kept in the box
        TarvelModule::ComputeSolarPosition(at);
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
        TarvelModule::GetGeodesyHooks().updateCaption();
    });
}

// Only writes the current UTC time into the box. The position follows through the text's change
// signal, and only if the date/time mode is chosen; this does not switch the mode.
void TarvelConfig::SolarPositionDateTime_DblClick() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.SolarPositionDateTime_DblClick"),
                      [&] { SolarPositionDateTime->setText(solarText(UTC::CurrentTime())); });
}

// Steps from the time in the box, not from the current time, so an empty or unreadable box makes
// the buttons do nothing.
void TarvelConfig::SolarDateChange_Click(int index) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.SolarDateChange_Click"), [&] {
        double at = 0;
        if (!ReadSolarDateTime(SolarPositionDateTime->text(), at)) return;
        // The result is written back in the minute form: one hour on from "2024-06-01" shows
        // "2024-06-01 01:00". Setting the text triggers the change handler, so nothing needs
        // computing here.
        SolarPositionDateTime->setText(solarText(StepSolarDateTime(at, index)));
    });
}
