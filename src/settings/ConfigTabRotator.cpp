// Tab 2 "Rotator Control". The handlers are thin: each hands its control's
// new value to rotator control (RotorTab::Seams); the band boxes save their
// keys here.
#include "core/Common.h"
#include "core/SettingsLayout.h"
#include "platform/LoadTime.h"
#include "settings/ConfigWidgets.h"
#include "settings/KeyFilter.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace ConfigWidgets;

namespace {
template <std::size_t N>
void addColumn(QGroupBox* frame, const std::array<QRadioButton*, N>& options, std::size_t first = 0) {
    // The layout is installed on the frame itself, so a frame can be given to this helper once
    // only. Options before first stay children of the frame but get no place in the column.
    auto* v = new QVBoxLayout(frame);
    for (std::size_t i = first; i < N; ++i) v->addWidget(options[i]);
    v->addStretch();
}
// An option array's click: the index of the option that became selected.
template <std::size_t N, class F>
void onSelect(TarvelConfig* window, const std::array<QRadioButton*, N>& options, const char* handler, F&& body) {
    // Every option gets its own copy of body, so anything the body refers to must outlive the
    // connections. The handler name is kept as a bare pointer and must therefore be a string
    // literal. With window as the context object, the connections end when the window is
    // destroyed.
    for (std::size_t i = 0; i < N; ++i)
        QObject::connect(options[i], &QRadioButton::toggled, window, [handler, body, i](bool on) {
            // The option that loses the selection also emits toggled. Dropping it leaves one call
            // for each change, with the index of the new choice.
            if (!on) return;
            Common::GuardVoid(QStringLiteral("TarvelConfig.") + QLatin1String(handler), [&] { body(int(i)); });
        });
}

// Asked anew at each event, since the answer changes: it is true while rotator control sets the
// controls itself, and passing those changes on would feed its own values back to it.
bool ignoring() { return RotorTab::GetSeams().ignoreRotorControls(); }
}  // namespace

namespace RotorTab {
Seams& GetSeams() {
    // Handed out by reference because the handlers below keep that reference for as long as they
    // are connected; the object has to stay in place for that time.
    return Platform::MadeAtLoad<Seams>::Get();
}
}  // namespace RotorTab

void TarvelConfig::buildRotatorTab(QWidget* tab) {
    // The grid has four columns. The model frame takes the left two and the side column the right
    // two, while the bands and the serial port frame run across all four.
    auto* grid = new QGridLayout(tab);

    RotorEnableCheckbox = Check(tab, ConfigBoxes::RotorEnableCheckbox, QStringLiteral("Enabled"),
                                QStringLiteral("enable rotor control"));
    grid->addWidget(RotorEnableCheckbox, 0, 0);

    auto* model = Frame(tab, ControlName(QStringLiteral("RotorModelFrame")), QStringLiteral("Model"));
    {
        const char* const names[13] = {"unused", "Hygain", "M2 RC2800P-A", "Yaesu",  "ARSWIN",      "Heath",   "SARtek",
                                       "TIC",    "AlfaSpid", "M2 RC2800PX", "LP-Rotor", "Prosistel", "TrackBox"};
        // No captions are passed here; the loop below sets them together with the tooltips from
        // one table.
        Options(RotorModelButton, model, ConfigBoxes::RotorModelButton, {});
        auto* g = new QGridLayout(model);
        // Index 0 is kept but hidden, so that an option's index is the model number given to
        // setRotorModel. Removing it would shift every model by one.
        RotorModelButton[0]->setVisible(false);
        for (int i = 0; i < 13; ++i) {
            RotorModelButton[i]->setText(QString::fromLatin1(names[i]));
            RotorModelButton[i]->setToolTip(i == 12 ? QStringLiteral("select TrackBox hot mode control protocol")
                                                    : QStringLiteral("select %1 control protocol").arg(QLatin1String(names[i])));
            // Fills downwards, four to a column, starting with index 1: Hygain (1) is at row 0,
            // column 0, Heath (5) at row 0, column 1, and TrackBox (12) at row 3, column 2.
            if (i > 0) g->addWidget(RotorModelButton[i], (i - 1) % 4, (i - 1) / 4);
        }
    }
    grid->addWidget(model, 1, 0, 1, 2);

    auto* side = new QVBoxLayout;
    RotorSpeedFrame = Frame(tab, ControlName(QStringLiteral("RotorSpeedFrame")), QStringLiteral("Speed"));
    Options(RotorSpeedButton, RotorSpeedFrame, ConfigBoxes::RotorSpeedButton, {"Slow", "Medium", "Fast"});
    {
        auto* h = new QHBoxLayout(RotorSpeedFrame);
        for (QRadioButton* b : RotorSpeedButton) h->addWidget(b);
    }
    HygainOptionsFrame = Frame(tab, ControlName(QStringLiteral("HygainOptionsFrame")), QStringLiteral("Options"));
    {
        HygainEndpointCheckbox = Check(HygainOptionsFrame, ConfigBoxes::HygainEndpointCheckbox,
                                       QStringLiteral("Endpoint"), QStringLiteral("select Hygain Endpoint option"));
        HygainOvershootCheckbox = Check(HygainOptionsFrame, ConfigBoxes::HygainOvershootCheckbox,
                                        QStringLiteral("Overshoot"), QStringLiteral("select Hygain Overshoot option"));
        HygainUnstickCheckbox = Check(HygainOptionsFrame, ConfigBoxes::HygainUnstickCheckbox,
                                      QStringLiteral("Unstick"), QStringLiteral("select Hygain Unstick option"));
    }
    {
        auto* h = new QHBoxLayout(HygainOptionsFrame);
        for (QCheckBox* c : {HygainEndpointCheckbox, HygainOvershootCheckbox, HygainUnstickCheckbox}) h->addWidget(c);
    }
    side->addWidget(RotorSpeedFrame);
    side->addWidget(HygainOptionsFrame);
    auto* alignment = Frame(tab, ControlName(QStringLiteral("AlignmentFrame")), QStringLiteral("Alignment"));
    {
        alignment->setToolTip(QStringLiteral("when difference is 0, sun is due north or due south of QTH"));
        auto* form = new QFormLayout(alignment);
        RotorOffset = Text(alignment, ConfigBoxes::RotorOffset, QStringLiteral("Rotor positioning error (degrees)"), true);
        RotorOffset->setMaximumWidth(70);
        // Starts out blank; it is an output label, given a sunken frame below so that it looks
        // like a field beside the offset box.
        SolarOffset = Label(alignment, QString(),
                            QStringLiteral("difference between Sun's longitude and QTH longitude (degrees)"),
                            ConfigBoxes::SolarOffset);
        SolarOffset->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        SolarOffset->setMinimumWidth(70);
        form->addRow(Label(alignment, QStringLiteral("Rotator offset")), RotorOffset);
        form->addRow(Label(alignment, QStringLiteral("Solar - QTH")), SolarOffset);
    }
    side->addWidget(alignment);
    side->addStretch();
    grid->addLayout(side, 1, 2, 1, 2);

    auto* bands = Frame(tab, ControlName(QStringLiteral("RotateBandFrame")), QStringLiteral("Bands"));
    {
        const char* const captions[17] = {"Other", "160m", "80m", "40m", "30m", "20m",  "17m", "15m",   "12m",
                                          "10m",   "6m",   "2m",  "< 160m", "60m", "4m", "70cm", "> 70cm"};
        // Shown by frequency, low to high; the indexes stay those of the rotator's bands.
        const int order[17] = {12, 1, 2, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14, 11, 15, 16, 0};
        auto* g = new QGridLayout(bands);
        // Here k is the place on screen and i the band index that names the control and its
        // setting. The order table must hold each index from 0 to 16 once, because the code below
        // and connectRotatorHandlers use them all. Place 3 shows index 13, 60m, in row 0, column
        // 3; place 16 shows index 0, Other, in row 2, column 4.
        for (int k = 0; k < 17; ++k) {
            const int i = order[k];
            RotateBand[i] = Check(bands, ArrayName(ConfigBoxes::RotateBand, i), QString::fromLatin1(captions[i]));
            g->addWidget(RotateBand[i], k / 6, k % 6);
        }
        RotateBand[0]->setToolTip(QStringLiteral("check to enable rotation on a frequency not specified above"));
        RotateBand[12]->setToolTip(QStringLiteral("check to enable rotation on frequencies below the 160m band"));
        RotateBand[16]->setToolTip(QStringLiteral("check to enable rotation on frequencies above the 70cm band"));
    }
    grid->addWidget(bands, 2, 0, 1, 4);

    RotorInterfaceFrame = Frame(tab, ControlName(QStringLiteral("RotorInterfaceFrame")), QStringLiteral("Serial Port Interface"));
    {
        auto* v = new QVBoxLayout(RotorInterfaceFrame);
        auto* port = Frame(RotorInterfaceFrame, ControlName(QStringLiteral("RotorPortFrame")), QStringLiteral("Port"));
        // Only the first caption is given; the loop adds the others, so the index equals the Com
        // number and 0 means no port.
        Options(RotorPortButton, port, ConfigBoxes::RotorPortButton, {"None"});
        auto* pg = new QGridLayout(port);
        for (int i = 0; i < 17; ++i) {
            if (i > 0) RotorPortButton[i]->setText(QStringLiteral("Com%1").arg(i));
            RotorPortButton[i]->setToolTip(QStringLiteral("select rotor port"));
            // Four to a row: rotator control captions the options with device paths.
            pg->addWidget(RotorPortButton[i], i / 4, i % 4);
        }
        v->addWidget(port);

        auto* h = new QHBoxLayout;
        auto* speed = Frame(RotorInterfaceFrame, ControlName(QStringLiteral("RotorPortSpeedFrame")), QStringLiteral("Speed"));
        Options(RotorPortSpeedButton, speed, ConfigBoxes::RotorPortSpeedButton,
                {"19200", "9600", "4800", "2400", "1200", "600", "300"});
        auto* sg = new QGridLayout(speed);
        for (int i = 0; i < 7; ++i) {
            RotorPortSpeedButton[i]->setToolTip(QStringLiteral("select rotor port baud rate"));
            // Fills downwards, four to a column: 19200 to 2400 in the first, 1200 to 300 in the
            // second. The handler passes on the index and not the baud rate, so 9600 arrives as 1
            // and the order of the captions must not change.
            sg->addWidget(RotorPortSpeedButton[i], i % 4, i / 4);
        }
        auto* wordlen = Frame(RotorInterfaceFrame, ControlName(QStringLiteral("RotorPortWordlenFrame")), QStringLiteral("Word Length"));
        Options(RotorPortWordlenButton, wordlen, ConfigBoxes::RotorPortWordlenButton, {"4", "5", "6", "7", "8"});
        // Word length 4 is hidden, yet keeps index 0, so 8 bits stays index 4. That is also why
        // the column below starts at 1.
        RotorPortWordlenButton[0]->setVisible(false);
        for (QRadioButton* b : RotorPortWordlenButton) b->setToolTip(QStringLiteral("select bits in rotor port word"));
        addColumn(wordlen, RotorPortWordlenButton, 1);
        auto* stopbits = Frame(RotorInterfaceFrame, ControlName(QStringLiteral("RotorPortStopbitsFrame")), QStringLiteral("Stop Bits"));
        Options(RotorPortStopbitsButton, stopbits, ConfigBoxes::RotorPortStopbitsButton, {"1", "1.5", "2"});
        for (QRadioButton* b : RotorPortStopbitsButton) b->setToolTip(QStringLiteral("select # rotor port stop bits"));
        addColumn(stopbits, RotorPortStopbitsButton);
        auto* parity = Frame(RotorInterfaceFrame, ControlName(QStringLiteral("RotorPortParityFrame")), QStringLiteral("Parity"));
        Options(RotorPortParityButton, parity, ConfigBoxes::RotorPortParityButton,
                {"None", "Even", "Odd", "Mark", "Space"});
        for (QRadioButton* b : RotorPortParityButton) b->setToolTip(QStringLiteral("select rotor port parity"));
        addColumn(parity, RotorPortParityButton);
        for (QGroupBox* f : {speed, wordlen, stopbits, parity}) h->addWidget(f);
        v->addLayout(h);
    }
    grid->addWidget(RotorInterfaceFrame, 3, 0, 1, 4);
    // Row 4 is empty and takes the spare height, so the frames above are not stretched apart.
    grid->setRowStretch(4, 1);
}

void TarvelConfig::connectRotatorHandlers() {
    // The lambdas capture this reference and run long after the method has returned. That works
    // because it refers to the shared object from GetSeams, not to a local one.
    RotorTab::Seams& rotor = RotorTab::GetSeams();
    connect(RotorEnableCheckbox, &QCheckBox::toggled, this, [&rotor](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.RotorEnableCheckbox_Click"), [&] {
            // Leaves before the port is touched and before setAntPath, so a change made by rotator
            // control itself has no effect here. Otherwise setAntPath runs after the port call,
            // whether the box was switched on or off.
            if (ignoring()) return;
            if (on) rotor.openRotorPort();
            else rotor.closeRotorPort();
            rotor.setAntPath(-1, 0, false);
        });
    });
    // The model options act also while rotator control sets the tab itself.
    onSelect(this, RotorModelButton, "RotorModelButton_Click", [&rotor](int i) { rotor.setRotorModel(i); });
    // The index goes straight to setRotorPort; unlike the line parameters below, it is not
    // followed by updateRotorPortSettings.
    onSelect(this, RotorPortButton, "RotorPortButton_Click", [&rotor](int i) {
        if (!ignoring()) rotor.setRotorPort(i);
    });
    // Builds the body shared by the four line parameters. The setter is held by reference, so only
    // a member of the seams object may be passed, not a temporary.
    const auto portParameter = [&rotor](Platform::Seam<void(int)>& setter) {
        return [&rotor, &setter](int i) {
            if (ignoring()) return;
            // The new value is handed over first and the port settings are updated after it; the
            // other way round, the update would run before the setter had received the new choice.
            setter(i);
            rotor.updateRotorPortSettings();
        };
    };
    onSelect(this, RotorPortSpeedButton, "RotorPortSpeedButton_Click", portParameter(rotor.setRotorPortSpeed));
    onSelect(this, RotorPortParityButton, "RotorPortParityButton_Click", portParameter(rotor.setRotorPortParity));
    onSelect(this, RotorPortWordlenButton, "RotorPortWordlenButton_Click", portParameter(rotor.setRotorPortWordlen));
    onSelect(this, RotorPortStopbitsButton, "RotorPortStopbitsButton_Click", portParameter(rotor.setRotorPortStopbits));
    onSelect(this, RotorSpeedButton, "RotorSpeedButton_Click", [&rotor](int i) {
        if (!ignoring()) rotor.setRotorSpeed(i);
    });
    const std::pair<QCheckBox*, const char*> hygain[] = {{HygainEndpointCheckbox, "HygainEndpointCheckbox_Click"},
                                                          {HygainOvershootCheckbox, "HygainOvershootCheckbox_Click"},
                                                          {HygainUnstickCheckbox, "HygainUnstickCheckbox_Click"}};
    // The three boxes share one call that takes no argument, so a change in one of them passes no
    // value along; the handler name alone tells them apart. The handler is captured with an
    // initializer because a structured binding cannot be captured by plain name before C++20.
    for (const auto& [box, handler] : hygain)
        connect(box, &QCheckBox::toggled, this, [&rotor, handler = handler] {
            Common::GuardVoid(QStringLiteral("TarvelConfig.") + QLatin1String(handler), [&] {
                if (!ignoring()) rotor.setHygainRotorOptions();
            });
        });
    // These boxes do not ask ignoring(), so a change is saved and the antenna path updated whoever
    // made it. The setting is saved before the hook runs. The key follows the band index and not
    // the place on screen: the 60m box, fourth in the frame, saves under index 13.
    for (int i = 0; i < 17; ++i)
        connect(RotateBand[i], &QCheckBox::toggled, this, [this, i](bool on) {
            Common::GuardVoid(QStringLiteral("TarvelConfig.RotateBand_Click"), [&] {
                saveOnChange(SettingsLayout::Get(SettingsKeys::RotorBand, i), on ? QStringLiteral("1") : QStringLiteral("0"));
                GetHooks().updateAntPath();
            });
        });
    // The kind admits a sign, as the offset may go either way. No separator function or limit is
    // passed, in contrast to the spot lifetime box.
    KeyFilter::Install(RotorOffset, KeyFilter::Kind::SignedDigits);
}
