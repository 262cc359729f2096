/*
 * Builds the plot dialog and turns a click on its Plot button into a spot at the designated
 * position. A mouse press passes through the event filter, which stores the modifier keys; the
 * click that follows checks origin, frequency and position in turn, adds the spot and uses the
 * stored keys to decide whether to hide. Refusals of frequency or position appear in a note under
 * the button, and the dialog's fixed size is recomputed to fit it. Loading fills the mode list,
 * and unloading sets a flag that lets a close event through.
 */
#include "worldmap/PlotForm.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/Frequency.h"
#include "mainwindow/FirstRunPlacement.h"
#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/Twips.h"
#include "platform/Vb.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The dialog's 33 modes, in this order (not sorted).
const char* const kModes[] = {"",      "SSB",  "CW",    "RTTY",  "AM",   "FM",    "ASCI",   "ATV",  "CHIP64",
                              "CLO",   "FAX",  "FSK31", "FSK441", "GTOR", "HELL",  "HFSK",   "JT44", "JT65",
                              "MFSK8", "MFSK16", "MT63", "Olivia", "PKT",  "PAC",   "PAC2",   "PAC3", "PSK31",
                              "PSK63", "PSK125", "Q15",  "SSTV",  "THRB", "TOR"};

QString timeText(double dateValue) {
    return Platform::Vb::ToDateTime(dateValue).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

Platform::WindowSlot<PlotForm>::Steps PlotForm::SlotSteps() { return Steps(&PlotForm::Form_Load, &PlotForm::Form_Unload); }

PlotForm::PlotForm()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PlotForm"));
    setWindowTitle(QStringLiteral("Tarvel Plot"));
    Label1 = new QLabel(QStringLiteral("Frequency (kHz)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Freq = new QLineEdit(this);
    Freq->setObjectName(QStringLiteral("Freq"));
    Freq->setToolTip(QStringLiteral("frequency to be associated with plot, in kilohertz"));
    Label2 = new QLabel(QStringLiteral("Mode"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ModeCombo = new QComboBox(this);
    ModeCombo->setObjectName(QStringLiteral("ModeCombo"));
    ModeCombo->setEditable(false);
    ModeCombo->setToolTip(QStringLiteral("mode to be associated with plot"));
    PlotCmd = new QPushButton(QStringLiteral("Plot"), this);
    PlotCmd->setObjectName(QStringLiteral("PlotCmd"));
    PlotCmd->setToolTip(QStringLiteral(
        "plot current callsign at the designated position on the world map; depress CTRL to keep this window on-screen"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the frequency box
    // would then plot.
    PlotCmd->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Freq, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ModeCombo, 1, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(PlotCmd, 0, Qt::AlignHCenter);
    PlotNote = new QLabel(this);
    PlotNote->setObjectName(QStringLiteral("PlotNote"));
    PlotNote->setWordWrap(true);
    PlotNote->hide();
    v->addWidget(PlotNote);
    // sayRefused starts from these same two measures, so a change here has to be made there too.
    setFixedSize(Platform::Twips::ToPixels(3150), Platform::Twips::ToPixels(1605));

    // The clicked signal carries no modifier keys, so they are taken from the press, which the
    // filter sees before the button does.
    PlotCmd->installEventFilter(this);
    connect(PlotCmd, &QPushButton::clicked, this, [this] { PlotCmd_Click(); });
}

PlotForm::~PlotForm() {
    slot().Release(this);
}

void PlotForm::Form_Load() {
    Common::GuardVoid(QStringLiteral("PlotForm.Form_Load"), [this] {
        Common::RestoreWindowPosition(this);
        // Opened from the main window's Plot button: it opens beside it.
        if (TarvelMain* main = TarvelMain::Find())
            MainWindow::PlaceBesideMainOnFirstShow(this, main, 4, MainWindow::Reach::BesideMain);
        PlotCmdShift = 0;
        // Emptied first, so that loading again does not list the modes twice.
        ModeCombo->clear();
        // The blank mode comes first, and a combo box selects the first item added to it, so the
        // dialog starts with no mode chosen.
        for (const char* mode : kModes) ModeCombo->addItem(QString::fromLatin1(mode));
    });
}

void PlotForm::Form_Unload() {
    // Set before the position is saved, so that closeEvent accepts from here on.
    unloading_ = true;
    Common::GuardVoid(QStringLiteral("PlotForm.Form_Unload"), [this] { Common::SaveWindowPosition(this); });
}

bool PlotForm::eventFilter(QObject* watched, QEvent* event) {
    // The press records the keys; a click from the keyboard reuses them.
    if (watched == PlotCmd && event->type() == QEvent::MouseButtonPress) PlotCmd_MouseDown(WorldMap::ModifierMask());
    // The press is only observed and goes on to the button, which could not be clicked otherwise.
    return QDialog::eventFilter(watched, event);
}

void PlotForm::PlotCmd_MouseDown(int shift) { PlotCmdShift = int16_t(shift); }

void PlotForm::PlotCmd_Click() {
    Common::GuardVoid(QStringLiteral("PlotForm.PlotCmd_Click"), [this] {
        const double now = TarvelModule::PlotNow();
        const int16_t origin = TarvelModule::GetQTHLocation();
        // Origin 0 stops the plot here, whereas SpotCurrentPosition plots with it.
        if (origin == 0) {
            Platform::MessageSink::Show(QStringLiteral("you must first select your QTH's location on the Config window, "
                                                       "General tab, QTH panel, Location sub-panel"),
                                        QStringLiteral("Tarvel"));
            return;
        }
        // Typed, so read as every number box reads it; the spot table gets
        // the peers' form of it.
        QString unread;
        const std::optional<QString> frequency = TarvelModule::TypedFrequencyText(Freq->text(), &unread);
        // An absent value means the text was refused, and unread then holds what the note shows.
        if (!frequency) {
            sayRefused(QStringLiteral("Not plotted: the frequency ") + unread);
            return;
        }
        TarvelModule::SpotValues v;
        v.Frequency = *frequency;
        // Derived from the converted text rather than the typed one, so the band matches the
        // frequency stored in the spot.
        v.BandIndex = int16_t(WorldMap::GetPlotPeers().rotorBandIndex(v.Frequency));
        v.ModeIndex = TarvelModule::GetModeIndex(ModeCombo->currentText());
        v.OriginIndex = origin;
        v.SysTime = now;
        v.SpotTime = timeText(now);
        TarvelModule::TakeShownStation(v);
        const Position at = TarvelModule::GetCurrentPosition();
        // What the spot table would refuse is said here, and the dialog stays
        // open for the operator to mend it.
        const QString why = TarvelModule::OperatorPlotRefusal(at, v);
        // Called with an empty reason as well, which removes the note of an earlier refusal.
        sayRefused(why);
        if (!why.isEmpty()) return;
        TarvelModule::AddSpot(at, v);
        // Only the Ctrl bit counts: Shift+Ctrl is 3, and 3 & 2 keeps the dialog open, while Shift
        // (1) or Alt (4) alone lets it hide.
        if (!(PlotCmdShift & 2)) hide();
    });
}

void PlotForm::sayRefused(const QString& why) {
    // Nothing to do when both text and visibility already match, which spares a resize on each
    // plot that succeeds.
    if (why == PlotNote->text() && PlotNote->isVisible() == !why.isEmpty()) return;
    PlotNote->setText(why);
    PlotNote->setVisible(!why.isEmpty());
    // The note is shown whole: the dialog widens for a word longer than its
    // line (a quoted frequency text does not wrap) and grows by its lines.
    const QMargins margins = layout()->contentsMargins();
    const int sides = margins.left() + margins.right();
    // The label's own minimum plus the layout's side margins is the dialog width that its longest
    // word needs.
    const int wide = why.isEmpty() ? 0 : PlotNote->minimumSizeHint().width() + sides;
    // Never narrower than the normal width. If that is 210 pixels, a note needing 250 with margins
    // of 11 on each side makes the dialog 272 wide.
    const int w = std::max(Platform::Twips::ToPixels(3150), wide);
    // The height is asked for at the width left inside the margins, 250 in that example, since
    // wrapping depends on it. A layout can report a spacing of -1, which must not shorten the
    // dialog. An empty reason adds nothing, so the normal size returns.
    const int note = why.isEmpty() ? 0 : PlotNote->heightForWidth(w - sides) + std::max(0, layout()->spacing());
    setFixedSize(w, Platform::Twips::ToPixels(1605) + note);
}

void PlotForm::closeEvent(QCloseEvent* event) {
    // The operator's close only hides; shutdown destroys the window itself.
    if (unloading_) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}
