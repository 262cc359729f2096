/*
 * Builds a small dialog that turns a typed grid square, or a typed latitude and longitude, into
 * the station's stored position. Each Set handler checks its input, passes it to the main window's
 * position selection, designates the result as the QTH, saves it, marks the QTH as specified and
 * closes the dialog. That order matters: closeEvent looks at the specified mark and warns when it
 * is not set. Refused input leaves the dialog open with its text. Key presses in the latitude and
 * longitude boxes first pass through eventFilter, which drops characters that do not belong there.
 */
#include "mainwindow/GetQTH.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXGridModule.h"
#include "core/DXQTHModule.h"
#include "core/PositionTexts.h"
#include "mainwindow/KeyCodes.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "settings/KeyFilter.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using Platform::Twips::ToPixels;

// Position and size are both given in twips (1440 to the inch) and converted one number at a time.
QRect twips(int left, int top, int width, int height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

const QString kTitle = QStringLiteral("Tarvel");

void say(const QString& text) { Platform::MessageSink::Show(text, kTitle); }

QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(place);
    // The blue title comes with the white it was drawn on, whatever the palette.
    f->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"
                                    " QGroupBox::title { color: #0000ff; background-color: #ffffff; }"));
    return f;
}

// Makes a line edit with its caption directly below it, in a rectangle of the same size. The buddy
// link set here is what span later uses to find the caption.
QLineEdit* box(QGroupBox* parent, const char* name, const QRect& place, const QString& tip, const QString& below) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    b->setToolTip(tip);
    b->setStyleSheet(QStringLiteral("QLineEdit { color: #0000ff; background-color: #ffffff; font-weight: bold; }"));
    auto* l = new QLabel(below, parent);
    l->setGeometry(place.translated(0, place.height()));
    l->setStyleSheet(QStringLiteral("font-weight: normal;"));
    l->setBuddy(b);
    return b;
}

// The width at which the box shows the widest text of its kind whole, in the
// bold of its style sheet; never less than the design's.
int fittedWidth(QLineEdit* b, TarvelModule::PositionKind kind) {
    // The bold font comes from the style sheet, which takes effect only on polishing; without this
    // the metrics could be those of the lighter font and the width too small.
    b->ensurePolished();
    return std::max(b->width(), Platform::TextFit::LineEditWidth(
                                    *b, TarvelModule::WidestPositionTexts(kind, b->fontMetrics())));
}

// Moves a box, and the label under it, to left with width (pixels).
void span(QLineEdit* b, int left, int width) {
    const QRect place(left, b->y(), width, b->height());
    b->setGeometry(place);
    // The labels carry no object names, so the caption is recognised by its buddy, among the
    // direct children of the box's own frame.
    for (QLabel* l : b->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->buddy() == b) l->setGeometry(place.translated(0, place.height()));
}

QPushButton* button(QGroupBox* parent, const char* name, const QRect& place, const QString& tip) {
    auto* b = new QPushButton(QStringLiteral("Set"), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    b->setToolTip(tip);
    b->setStyleSheet(QStringLiteral("font-weight: normal;"));
    return b;
}

// The characters of the box's text, Backspace and the clipboard keys.
bool passes(int ch, KeyFilter::Kind kind) {
    using namespace KeyCodes;
    // The clipboard keys pass before the character filter is asked, as their codes 3, 22 and 24
    // are not text. What a paste brings in is held by the text rule that the constructor installs.
    return ch == kCtrlC || ch == kCtrlV || ch == kCtrlX || KeyFilter::Accepts(kind, QChar(char16_t(ch)), {}, u'.');
}

}  // namespace

Platform::WindowSlot<GetQTH>::Steps GetQTH::SlotSteps() { return Steps(nullptr, nullptr); }

// Lays the dialog out in its design size first, then widens it where the fonts need more room. The
// measuring needs the boxes to exist with their style sheets, so it cannot come earlier.
GetQTH::GetQTH()
    : QDialog(TarvelMain::Find(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                      Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("GetQTH"));
    // Closing also deletes the object, so a pointer to the dialog must not be kept beyond close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tarvel: specify your QTH location"));
    setFixedSize(ToPixels(4110), ToPixels(2535));
    setModal(false);

    QGroupBox* f1 = frame(this, "Frame1", QStringLiteral("Set QTH from Gridsquare"), twips(120, 120, 3855, 1095));
    Grid = box(f1, "Grid", twips(120, 360, 900, 285), QStringLiteral("your QTH's Maidenhead gridsquare"),
               QStringLiteral("grid"));
    GridSetCmd = button(f1, "GridSetCmd", twips(2880, 360, 855, 285),
                        QStringLiteral("click to set your QTH location from this grid square"));

    // The doubled ampersand shows as one; a single one would mark a shortcut letter in the title.
    QGroupBox* f2 = frame(this, "Frame2", QStringLiteral("Set QTH from Latitude && Longitude"), twips(120, 1320, 3855, 1095));
    Latitude = box(f2, "Latitude", twips(120, 360, 900, 285), QStringLiteral("your QTH's latitude (e.g. 42 23' N)"),
                   QStringLiteral("latitude"));
    Longitude = box(f2, "Longitude", twips(1125, 360, 1020, 285),
                    QStringLiteral("your QTH's longitude (e.g. 151 27' E)"), QStringLiteral("longitude"));
    LatLogSetCmd = button(f2, "LatLogSetCmd", twips(2880, 360, 855, 285),
                          QStringLiteral("click to set your QTH location from this latitude and longitude"));

    // Each box as wide as the widest text of its kind; the Set buttons, the
    // frames and the dialog move over for wider boxes.
    using TarvelModule::PositionKind;
    // The same 105 twips that the design leaves between the two boxes: Latitude ends at 120 + 900
    // = 1020 and Longitude starts at 1125.
    const int gap = ToPixels(105);
    const int grid = fittedWidth(Grid, PositionKind::GridSquare);
    const int lat = fittedWidth(Latitude, PositionKind::Latitude);
    const int lon = fittedWidth(Longitude, PositionKind::Longitude);
    span(Grid, Grid->x(), grid);
    span(Latitude, Latitude->x(), lat);
    // Longitude starts from the fitted width of Latitude, so a wider latitude box pushes it to the
    // right instead of running under it.
    span(Longitude, Latitude->x() + lat + gap, lon);
    // One left edge serves both buttons, so they stay aligned. In twips, a longitude box fitted to
    // 1800 beside an unchanged latitude box ends at 2925; with the gap the buttons move from 2880
    // to 3030, the frames grow to 3030 + 855 + 120 = 4005 and the dialog to 120 + 4005 + 135 =
    // 4260. At the design widths the maxima give back 2880, 3855 and 4110.
    const int set = std::max({GridSetCmd->x(), Grid->x() + grid + gap, Longitude->x() + lon + gap});
    GridSetCmd->move(set, GridSetCmd->y());
    LatLogSetCmd->move(set, LatLogSetCmd->y());
    const int frameWidth = std::max(f1->width(), set + GridSetCmd->width() + ToPixels(120));
    f1->resize(frameWidth, f1->height());
    f2->resize(frameWidth, f2->height());
    setFixedSize(f1->x() + frameWidth + ToPixels(135), height());

    // Only these two boxes are filtered key by key; the grid square is checked as a whole when its
    // Set button is clicked.
    Latitude->installEventFilter(this);
    Longitude->installEventFilter(this);
    // Pasted or dropped text is held to the characters the keys let through.
    KeyFilter::InstallTextRule(Latitude, KeyFilter::Kind::Latitude);
    KeyFilter::InstallTextRule(Longitude, KeyFilter::Kind::Longitude);
    connect(GridSetCmd, &QPushButton::clicked, this, &GetQTH::GridSetCmd_Click);
    connect(LatLogSetCmd, &QPushButton::clicked, this, &GetQTH::LatLogSetCmd_Click);
}

// Closed, it is destroyed (and the main window, its parent, destroys it with itself).
GetQTH::~GetQTH() { slot().Release(this); }

bool GetQTH::LatitudeKeyPasses(int ch) { return passes(ch, KeyFilter::Kind::Latitude); }
bool GetQTH::LongitudeKeyPasses(int ch) { return passes(ch, KeyFilter::Kind::Longitude); }

// Returning true swallows the key press, returning false lets the box handle it. Other events, and
// those of other objects, go to the base class.
bool GetQTH::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Latitude || watched == Longitude)) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter would otherwise press the dialog's default button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
        // Arrows and editing shortcuts such as Ctrl+A are let through by Dropped itself; the
        // predicate chosen here judges only typed characters, Backspace and Ctrl+C, V and X.
        return KeyCodes::Dropped(k, watched == Latitude ? &GetQTH::LatitudeKeyPasses : &GetQTH::LongitudeKeyPasses);
    }
    return QDialog::eventFilter(watched, event);
}

void GetQTH::GridSetCmd_Click() {
    Common::GuardVoid(QStringLiteral("GetQTH.GridSetCmd_Click"), [this] {
        const QString square = Grid->text();
        // Tested before anything is selected, so a bad square changes neither the main window's
        // position nor the stored QTH.
        if (!DXGridModule::IsGridSquare(square)) {
            say(square + QStringLiteral(" is not a valid Maidenhead gridsquare"));
            return;
        }
        TarvelModule::SelectGridSquare(square);
        TarvelModule::DesignateQth();
        DXQTHModule::SaveQTHData();
        // Set only after the save, so an exception in an earlier step leaves the mark alone, and
        // before finish(), whose closeEvent would otherwise warn that no position was given.
        DXQTHModule::SetQTHSpecified(true);
        finish();
    });
}

void GetQTH::LatLogSetCmd_Click() {
    Common::GuardVoid(QStringLiteral("GetQTH.LatLogSetCmd_Click"), [this] {
        const QString lat = Latitude->text(), lon = Longitude->text();
        QString refusal;
        // Latitude is read first, and a failure there skips longitude, so the refusal shown
        // concerns the first bad value. The flag tells the two kinds of angle apart.
        if (!TarvelModule::ReadQthAngle(lat, true, &refusal) || !TarvelModule::ReadQthAngle(lon, false, &refusal)) {
            say(refusal);
            return;
        }
        TarvelMain* w = TarvelMain::Find();
        // The angles travel through the main window's own boxes; without that window nothing is
        // saved and the dialog stays open.
        if (!w) return;
        w->controls().SelectedLatitude->setText(lat);
        w->controls().SelectedLongitude->setText(lon);
        // Takes no arguments, so both boxes must have been filled before this call.
        TarvelModule::SelectLatLong();
        TarvelModule::DesignateQth();
        DXQTHModule::SaveQTHData();
        DXQTHModule::SetQTHSpecified(true);
        finish();
    });
}

void GetQTH::finish() { close(); }

// Warns on closing without a QTH, at most once for each dialog, whether the close comes from the
// title bar, from reject() or from finish().
void GetQTH::closeEvent(QCloseEvent* event) {
    Common::GuardVoid(QStringLiteral("GetQTH.Form_QueryUnload"), [this] {
        if (DXQTHModule::QTHSpecified() || warned_) return;
        // Set before the message is shown, so that another close arriving meanwhile does not
        // repeat it.
        warned_ = true;
        say(QStringLiteral("until you specify and then save the position of your QTH, a latitude and longitude of 0 "
                           "will be assumed"));
    });
    event->accept();  // closing is never refused
}

// Escape comes here. Going through close() brings it to closeEvent and its warning; closeEvent in
// turn does not call the base version, which would call reject() again.
void GetQTH::reject() { close(); }

namespace MainWindow {

void ShowQTHPrompt() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ShowQTHPrompt"), [] {
        // A dialog already open is left as it is, with its typed text; it is not raised either.
        if (GetQTH::Find()) return;
        GetQTH* d = GetQTH::Load();
        d->show();
        d->raise();
        d->activateWindow();
    });
}

}  // namespace MainWindow
