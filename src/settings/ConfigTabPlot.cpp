// Tab 1 "Plot Settings": what the world map plots and which spots it lets
// through. The plot selection mirrors the world-map window's copy through
// the two windows' inhibit flags; every filter change repaints the map once.
#include "core/Common.h"
#include "core/PlotVocabulary.h"
#include "core/SettingsLayout.h"
#include "settings/ConfigWidgets.h"
#include "settings/KeyFilter.h"
#include "settings/ScopedFlag.h"
#include "settings/TarvelConfig.h"
#include "platform/ShutdownHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace ConfigWidgets;

namespace {

// A filter check under its caption, as one cell of a filter grid.
void addFilterCell(QGridLayout* g, int row, int column, QLabel* label, QCheckBox* check) {
    // Each cell takes two grid rows, the caption in row and the check in row + 1, so a caller with
    // several rows of cells must step by two. The caption is aligned down and the check up, so
    // that they meet at the line between the two rows.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    g->addWidget(label, row, column, Qt::AlignHCenter | Qt::AlignBottom);
    g->addWidget(check, row + 1, column, Qt::AlignHCenter | Qt::AlignTop);
}

// The returned layout has no parent yet. The caller must hand it to addLayout, which takes
// ownership. The stretch at the end keeps the buttons together on the left.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* h = new QHBoxLayout;
    for (QPushButton* b : buttons) h->addWidget(b);
    h->addStretch();
    return h;
}

// Releasing any key in the lifetime box repaints, even a key that was dropped.
class KeyReleaseWatcher : public QObject {
public:
    KeyReleaseWatcher(QObject* parent, std::function<void()> onRelease)
        : QObject(parent), onRelease_(std::move(onRelease)) {}

protected:
    // Qt runs the filter installed last first, so a release is seen here before a filter installed
    // earlier on the same box could consume it. Returning false lets the event travel on to those
    // filters and to the box itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) onRelease_();
        return false;
    }

private:
    std::function<void()> onRelease_;
};

}  // namespace

// Creates the controls that connectPlotHandlers wires up afterwards. That method copies the
// pointers out of SpotCheck, ModeCheck and OriginCheck, so it must not run before this one has
// filled them.
void TarvelConfig::buildPlotTab(QWidget* tab) {
    using namespace PlotVocabulary;
    auto* v = new QVBoxLayout(tab);

    auto* selection = Frame(tab, ControlName(QStringLiteral("SelectionFrame")), QStringLiteral("Selection"));
    {
        auto* g = new QGridLayout(selection);
        Options(PlotKind, selection, ControlName(QStringLiteral("PlotKind")), {"Spots", "QSOs", "DXCC Entities"},
                {"Display DX Spots", "Display logged QSOs", "Display DXCC entity award progress"});
        LogLabel[0] = Label(selection, QStringLiteral("DX"), QStringLiteral("Display DX Spots"),
                            ArrayName(QStringLiteral("LogLabel"), 0));
        LogLabel[1] = Label(selection, QStringLiteral("Log"), QStringLiteral("Display logged QSOs"),
                            ArrayName(QStringLiteral("LogLabel"), 1));
        // Starting from the label's own font changes the weight alone and keeps the inherited
        // family and size.
        QFont bold = LogLabel[0]->font();
        bold.setBold(true);
        LogLabel[0]->setFont(bold);
        LogLabel[1]->setFont(bold);
        QSOsCheck = Check(selection, ConfigBoxes::QSOsCheck, QStringLiteral("QSOs"),
                          QStringLiteral("when checked, displays a line connecting both parties of a QSO whose "
                                         "gridsquares were spotted"));
        SpotLifetime = Text(selection, ConfigBoxes::SpotLifetime, QStringLiteral("spot lifetime in hours"), true);
        SpotLifetime->setMaximumWidth(60);
        const char* const states[4] = {"Unworked", "Unconfirmed", "Confirmed", "Verified"};
        const char* const lower[4] = {"unworked", "unconfirmed", "confirmed", "verified"};
        // ProgressFilter is used from index 1 to 4 while the two name tables start at 0, hence n -
        // 1. For n = 3 the caption is "Confirmed" and the tooltip reads "when checked, displays
        // confirmed QSOs or DXCC entities".
        for (int n = 1; n <= 4; ++n)
            ProgressFilter[n] = Check(selection, ArrayName(ConfigBoxes::ProgressFilter, n),
                                      QString::fromLatin1(states[n - 1]),
                                      QStringLiteral("when checked, displays %1 QSOs or DXCC entities")
                                          .arg(QLatin1String(lower[n - 1])));
        auto* lifetime = new QHBoxLayout;
        lifetime->addWidget(Label(selection, QStringLiteral("Lifetime (hrs)"), QStringLiteral("spot lifetime in hours")));
        lifetime->addWidget(SpotLifetime);
        lifetime->addStretch();
        g->addWidget(LogLabel[0], 0, 0);
        g->addWidget(PlotKind[0], 1, 0);
        g->addWidget(QSOsCheck, 2, 0);
        g->addLayout(lifetime, 3, 0);
        // Spans columns 1 and 2, because two plot kinds, QSOs and DXCC Entities, stand side by
        // side beneath the Log caption.
        g->addWidget(LogLabel[1], 0, 1, 1, 2);
        g->addWidget(PlotKind[1], 1, 1);
        g->addWidget(PlotKind[2], 1, 2);
        // Fills a two by two block under the Log caption, row by row: n = 1 goes to row 2, column
        // 1; n = 2 to row 2, column 2; n = 3 to row 3, column 1; n = 4 to row 3, column 2.
        for (int n = 1; n <= 4; ++n) g->addWidget(ProgressFilter[n], 2 + (n - 1) / 2, 1 + (n - 1) % 2);
        // Column 3 holds no widget; it takes up the spare width, so the other columns stay close
        // together.
        g->setColumnStretch(3, 1);
    }
    v->addWidget(selection);

    BandFilterFrame = Frame(tab, ControlName(QStringLiteral("BandFilterFrame")), QStringLiteral("Band Filter"));
    {
        auto* outer = new QVBoxLayout(BandFilterFrame);
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(0);
        for (int column = 0; column < kBandCount; ++column) {
            // The index n is the band code, not the position. Column 0 shows code 1 and the last
            // column shows code 0, the unknown band. The control name is built from n as well, so
            // moving a column must not change the code it stands for.
            const int n = column < kBandCount - 1 ? column + 1 : 0;  // 160m .. 2m, then "?"
            const QString tip = n == 0 ? QStringLiteral("check to plot spots whose band is unknown")
                                       : QStringLiteral("check to plot %1 spots").arg(BandLabel(n));
            SpotCheck[n] = Check(BandFilterFrame, ArrayName(ConfigBoxes::SpotCheck, n), QString(), tip);
            addFilterCell(g, 0, column, Label(BandFilterFrame, BandLabel(n)), SpotCheck[n]);
        }
        outer->addLayout(g);
        NoBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("NoBandCmd")), QStringLiteral("None"), QStringLiteral("Plot no spots"));
        TopBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("TopBandCmd")), QStringLiteral("Top"), QStringLiteral("Plot 160m spots"));
        LowBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("LowBandCmd")), QStringLiteral("Low"),
                            QStringLiteral("Plot 80m and 40m  spots"));
        TriBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("TriBandCmd")), QStringLiteral("Tri"),
                            QStringLiteral("Plot 20m, 15m, and 10m spots"));
        WarcBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("WarcBandCmd")), QStringLiteral("Warc"),
                             QStringLiteral("Plot 30m, 17m, and 12m spots"));
        VHFBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("VHFBandCmd")), QStringLiteral("VHF"),
                            QStringLiteral("Plot 6m and 2m spots"));
        AllBandCmd = Button(BandFilterFrame, ControlName(QStringLiteral("AllBandCmd")), QStringLiteral("All"),
                            QStringLiteral("Plot spots for all bands"));
        outer->addLayout(buttonRow({NoBandCmd, TopBandCmd, LowBandCmd, TriBandCmd, WarcBandCmd, VHFBandCmd, AllBandCmd}));
    }
    v->addWidget(BandFilterFrame);

    ModeFilterFrame = Frame(tab, ControlName(QStringLiteral("ModeFilterFrame")), QStringLiteral("Mode Filter"));
    {
        auto* g = new QGridLayout(ModeFilterFrame);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(0);
        // First row SSB, CW, RTTY, AM, FM, "?" and the two buttons; then three
        // rows of nine. Made in this order, so the focus moves as the eye does.
        const int rows[4][9] = {{1, 4, 5, 2, 3, 0, -1, -1, -1},
                                {10, 11, 12, 13, 14, 15, 16, 17, 18},
                                {8, 19, 20, 21, 22, 7, 23, 24, 25},
                                {26, 27, 28, 6, 29, 30, 31, 9, 32}};
        // The table holds mode codes, which index ModeCheck and ModeLabel; -1 leaves a place free.
        // Each code from 0 to 32 appears exactly once. A new code needs a place here too, because
        // the click handlers and the All and None buttons walk the whole of ModeCheck and would
        // meet a check that was never created.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 9; ++c) {
                const int n = rows[r][c];
                if (n < 0) continue;
                const QString tip = n == 0 ? QStringLiteral("check to plot spots whose mode is unknown")
                                           : QStringLiteral("check to plot %1 spots").arg(ModeTooltipName(n));
                ModeCheck[n] = Check(ModeFilterFrame, ArrayName(ConfigBoxes::ModeCheck, n), QString(), tip);
                // The qualifier is needed: inside this method the plain name ModeLabel finds the
                // member array, which hides the function that gives the caption text.
                ModeLabel[n] = Label(ModeFilterFrame, PlotVocabulary::ModeLabel(n), QString(),
                                     ArrayName(QStringLiteral("ModeLabel"), n));
                // Doubling r leaves room for the check under each caption: table row 3 uses grid
                // rows 6 and 7.
                addFilterCell(g, 2 * r, c, ModeLabel[n], ModeCheck[n]);
            }
        NoModeCmd = Button(ModeFilterFrame, ControlName(QStringLiteral("NoModeCmd")), QStringLiteral("None"), QStringLiteral("Plot no spots"));
        AllModeCmd = Button(ModeFilterFrame, ControlName(QStringLiteral("AllModeCmd")), QStringLiteral("All"),
                            QStringLiteral("plot spots for all modes"));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(NoModeCmd);
        buttons->addWidget(AllModeCmd);
        // Covers the three free places at the end of the first table row, columns 6 to 8, over
        // both its caption row and its check row.
        g->addLayout(buttons, 0, 6, 2, 3, Qt::AlignCenter);
    }
    v->addWidget(ModeFilterFrame);

    OriginFilterFrame = Frame(tab, ControlName(QStringLiteral("OriginFilterFrame")), QStringLiteral("Origin Filter"));
    {
        auto* g = new QGridLayout(OriginFilterFrame);
        g->setHorizontalSpacing(14);
        g->setVerticalSpacing(0);
        for (int column = 0; column < kOriginCount; ++column) {
            // Same shift as in the band grid: code 1 comes first and code 0, the unknown origin,
            // goes to the last column.
            const int n = column < kOriginCount - 1 ? column + 1 : 0;  // NAE .. OC, then "?"
            const QString tip = n == 0 ? QStringLiteral("check to plots spots whose origin is unknown")
                                       : QStringLiteral("check to plots spots originating from %1").arg(OriginRegion(n));
            OriginCheck[n] = Check(OriginFilterFrame, ArrayName(ConfigBoxes::OriginCheck, n), QString(), tip);
            addFilterCell(g, 0, column, Label(OriginFilterFrame, OriginLabel(n)), OriginCheck[n]);
        }
        NoAreaCmd = Button(OriginFilterFrame, ControlName(QStringLiteral("NoAreaCmd")), QStringLiteral("None"), QStringLiteral("Plot no spots"));
        AllAreaCmd = Button(OriginFilterFrame, ControlName(QStringLiteral("AllAreaCmd")), QStringLiteral("All"),
                            QStringLiteral("Plot spots of all origins"));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(NoAreaCmd);
        buttons->addWidget(AllAreaCmd);
        // The empty column after the last origin absorbs the spare width, which pushes the buttons
        // in the next column to the right edge. They span the caption row and the check row.
        g->setColumnStretch(kOriginCount, 1);
        g->addLayout(buttons, 0, kOriginCount + 1, 2, 1, Qt::AlignVCenter | Qt::AlignRight);
    }
    v->addWidget(OriginFilterFrame);
    v->addStretch();
}

void TarvelConfig::repaintEarthMap() {
    // Filter checks, group buttons and the lifetime box all come through here, so the way a
    // repaint is requested can be changed in one place.
    GetHooks().paintEarthMap();
}

void TarvelConfig::filterCheckClick(const bool& inhibit, const QString& handler) {
    Common::GuardVoid(handler, [&] {
        // The flag arrives by reference and is read at the moment of the click. While groupCommand
        // holds it, each check it flips ends up here and does nothing.
        if (!inhibit) repaintEarthMap();
    });
}

// Sets or clears a set of checks with their own repaints held off, then
// repaints once.
void TarvelConfig::groupCommand(const QString& handler, const std::vector<QCheckBox*>& checks, bool value,
                                bool& inhibit) {
    Common::GuardVoid(handler, [&] {
        {
            // setChecked emits toggled synchronously, so without the hold a button such as All
            // would repaint once for each check that changes. Checks that already have the value
            // emit nothing.
            ScopedFlag hold(inhibit);
            for (QCheckBox* c : checks) c->setChecked(value);
            // Pending events are handled while the flag is still held, so a filter check of the
            // same group toggled in the meantime causes no repaint of its own; the one below
            // covers it.
            Platform::PumpEvents();
        }
        // Does not depend on whether a check really changed: pressing All when everything is
        // already checked still repaints.
        repaintEarthMap();
    });
}

void TarvelConfig::plotKindClick(int index) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.PlotKind_Click"), [&] {
        // A change that came from the world-map window stops here; otherwise it would be sent
        // straight back to the window it came from.
        if (InhibitPlotControlPropagation) return;
        GetHooks().mirrorPlotKind(index);
    });
}

void TarvelConfig::progressFilterClick(int n) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.ProgressFilter_Click"), [&] {
        const bool on = ProgressFilter[n]->isChecked();
        // Saved before the inhibit test, so the setting is also stored when the change was
        // mirrored in from the world-map window. Moving this below the return would lose those
        // changes.
        saveOnChange(SettingsLayout::Get(SettingsKeys::ProgressFilter, n), on ? QStringLiteral("1") : QStringLiteral("0"));
        if (InhibitPlotControlPropagation) return;
        GetHooks().mirrorProgressFilter(n, on);
    });
}

void TarvelConfig::qsosCheckClick() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.QSOsCheck_Click"), [&] {
        if (InhibitPlotControlPropagation) return;
        // The state is read from the box rather than passed in, so the hook gets what the box
        // shows now.
        const bool on = QSOsCheck->isChecked();
        GetHooks().mirrorQSOsCheck(on);
    });
}

void TarvelConfig::connectPlotHandlers() {
    // The toggled signal also fires when code sets a control, not only on a user's click; that is
    // why the handlers test the inhibit flags.
    for (int i = 0; i < 3; ++i)
        connect(PlotKind[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of selection emits toggled twice, once for the option that goes off and
            // once for the one that comes on. Only the second is passed on, so going from Spots to
            // QSOs makes a single call with index 1.
            if (on) plotKindClick(i);
        });
    for (int n = 1; n <= 4; ++n)
        connect(ProgressFilter[n], &QCheckBox::toggled, this, [this, n] { progressFilterClick(n); });
    connect(QSOsCheck, &QCheckBox::toggled, this, [this] { qsosCheckClick(); });

    // The three filter loops differ only in the inhibit flag and the handler name. Each filter has
    // its own flag, so a group command on the bands does not silence the mode or origin checks.
    for (QCheckBox* c : SpotCheck)
        connect(c, &QCheckBox::toggled, this,
                [this] { filterCheckClick(InhibitBandFilterEvents, QStringLiteral("TarvelConfig.SpotCheck_Click")); });
    for (QCheckBox* c : ModeCheck)
        connect(c, &QCheckBox::toggled, this,
                [this] { filterCheckClick(InhibitModeFilterEvents, QStringLiteral("TarvelConfig.ModeCheck_Click")); });
    for (QCheckBox* c : OriginCheck)
        connect(c, &QCheckBox::toggled, this, [this] {
            filterCheckClick(InhibitOriginFilterEvents, QStringLiteral("TarvelConfig.OriginCheck_Click"));
        });

    // Turns band codes into their checks. The codes run from the longest wave to the shortest: 1
    // is 160m, 2 and 3 are 80m and 40m, 5, 7 and 9 are 20m, 15m and 10m.
    auto bands = [this](std::initializer_list<int> codes) {
        std::vector<QCheckBox*> v;
        for (int c : codes) v.push_back(SpotCheck[c]);
        return v;
    };
    // The complete lists include index 0, so None and All also switch the unknown band, mode or
    // origin. The smaller band groups leave that check alone.
    const std::vector<QCheckBox*> allBands(SpotCheck.begin(), SpotCheck.end());
    const std::vector<QCheckBox*> allModes(ModeCheck.begin(), ModeCheck.end());
    const std::vector<QCheckBox*> allOrigins(OriginCheck.begin(), OriginCheck.end());
    struct Group {
        QPushButton* button;
        const char* handler;
        std::vector<QCheckBox*> checks;
        bool value;
        bool* inhibit;
    };
    // Groups with the value true add to what is checked and clear nothing. Top followed by Low
    // leaves 160m, 80m and 40m checked; to see one group alone, None has to be pressed first.
    const Group groups[] = {
        {NoBandCmd, "NoBandCmd", allBands, false, &InhibitBandFilterEvents},
        {TopBandCmd, "TopBandCmd", bands({1}), true, &InhibitBandFilterEvents},
        {LowBandCmd, "LowBandCmd", bands({2, 3}), true, &InhibitBandFilterEvents},
        {TriBandCmd, "TriBandCmd", bands({5, 7, 9}), true, &InhibitBandFilterEvents},
        {WarcBandCmd, "WarcBandCmd", bands({4, 6, 8}), true, &InhibitBandFilterEvents},
        {VHFBandCmd, "VHFBandCmd", bands({10, 11}), true, &InhibitBandFilterEvents},
        {AllBandCmd, "AllBandCmd", allBands, true, &InhibitBandFilterEvents},
        {NoModeCmd, "NoModeCmd", allModes, false, &InhibitModeFilterEvents},
        {AllModeCmd, "AllModeCmd", allModes, true, &InhibitModeFilterEvents},
        {NoAreaCmd, "NoAreaCmd", allOrigins, false, &InhibitOriginFilterEvents},
        {AllAreaCmd, "AllAreaCmd", allOrigins, true, &InhibitOriginFilterEvents},
    };
    for (const Group& g : groups) {
        const QString handler = QStringLiteral("TarvelConfig.%1_Click").arg(QLatin1String(g.handler));
        // The table is local to this method, so the lambda takes its own copy of the list and the
        // value. The inhibit pointer may be kept, as it points to a member of this window.
        connect(g.button, &QPushButton::clicked, this,
                [this, handler, checks = g.checks, value = g.value, inhibit = g.inhibit] {
                    groupCommand(handler, checks, value, *inhibit);
                });
    }

    // Longer than any spot's age the program's dates can hold (years 100 to
    // 9999, under 87 million hours): a longer lifetime would change nothing,
    // and a few hundred digits would overflow every read of the box.
    constexpr int kLongestSpotLifetimeHours = 99999999;
    // The separator is handed over as a function instead of a fixed character, so the filter can
    // ask the window for it whenever it needs it. The limit holds because 9,900 years of about
    // 8,766 hours make some 86.8 million, below 99,999,999.
    KeyFilter::Install(SpotLifetime, KeyFilter::Kind::Lifetime, [this] { return decimalSeparator(); })
        ->LimitTo(kLongestSpotLifetimeHours);
    // The box owns the watcher, so both go away together. It is installed after the key filter,
    // which puts it ahead of filters already on the box.
    SpotLifetime->installEventFilter(new KeyReleaseWatcher(SpotLifetime, [this] {
        Common::GuardVoid(QStringLiteral("TarvelConfig.SpotLifetime_KeyUp"), [&] { repaintEarthMap(); });
    }));
}
