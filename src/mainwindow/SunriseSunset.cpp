/*
 * Fills a table with sunrise and sunset times for 31 days from a start date, at one or two
 * positions read from text boxes. Texts from other windows arrive through the static Show, which
 * stores them and passes them on to a window that exists; SlotSteps replays the stored ones just
 * before Form_Load sizes the window. CalcCmd_Click parses the date and hands it to Calculate,
 * which reads the position boxes afresh and rebuilds the rows. A finished calculation disables the
 * button, and a changed date or DX position enables it again. Form_Unload must run before a close
 * that comes from the window system is let through.
 */
#include "mainwindow/SunriseSunset.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/FirstRunPlacement.h"
#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/Vb.h"

#include <QCloseEvent>
#include <algorithm>
#include <array>
#include <optional>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>

namespace {

using Platform::Twips::ToPixels;

// Counts the enumerators from the last one, so Caption has to stay last in Shown; one added after
// it would index past the end of the array.
constexpr int kShownCount = int(SunriseSunset::Shown::Caption) + 1;
// An empty optional means that no text was ever given, while an optional holding an empty string
// is a text to show, such as a cleared position. Being static, the texts outlive the window.
std::array<std::optional<QString>, kShownCount>& shown() {
    static std::array<std::optional<QString>, kShownCount> texts;
    return texts;
}

QRect twips(int left, int top, int width, int height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

// Captions with the trailing blanks that size their columns.
const char* const kColumns[5] = {"Date        ", "QTH Sunrise   ", "QTH Sunset    ", "DX Sunrise   ", "DX Sunset    "};

QLineEdit* positionBox(QWidget* parent, const char* name, const QRect& place, const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    box->setAlignment(Qt::AlignRight);
    box->setToolTip(tip);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    return l;
}

// Left default-constructed, both texts are empty, which is how the DX cells stay blank when there
// is no DX position.
struct Transition {
    QString rise, set;
};

// Rise and set are decided separately, so a day with only one of the two events shows a time in
// one column and the word in the other.
Transition transitionText(const QDate& d, double latitude, double longitude) {
    const SolarTransitions t = SolarPositionModule::GetSolarTransitions(int16_t(d.day()), int16_t(d.month()),
                                                                         int16_t(d.year()), latitude, longitude);
    // An event that does not happen shows what the sun does instead.
    const QString word = t.AlwaysDay ? QStringLiteral("day") : QStringLiteral("night");
    // The times come as HHMM numbers, which DisplayTime turns into text.
    return {t.HasSunrise ? SunriseSunset::DisplayTime(t.Sunrise) : word,
            t.HasSunset ? SunriseSunset::DisplayTime(t.Sunset) : word};
}

QString todayText() {
    return Platform::Vb::FormatDate(UTC::CurrentTime(), QStringLiteral("dd-mmm-yyyy"));
}

}  // namespace

Platform::WindowSlot<SunriseSunset>::Steps SunriseSunset::SlotSteps() {
    // Loading puts in what other windows showed here meanwhile, then loads
    // the window and gives it its first place beside the main window.
    const auto load = [](SunriseSunset& w) {
        // The constructor has already built the boxes that apply writes to. Texts never given are
        // skipped, so the constructor's own title and frame caption stay in place for them.
        for (int i = 0; i < kShownCount; ++i)
            if (shown()[size_t(i)]) w.apply(Shown(i), *shown()[size_t(i)]);
        w.Form_Load();
        MainWindow::PlaceBesideMainOnFirstShow(&w, TarvelMain::Find(), 1);
    };
    return Steps(load, &SunriseSunset::Form_Unload);
}

// Forgets the stored texts as well, so that a window made by a later test does not start with
// those of an earlier one. Deleting null is harmless when no window was made.
void SunriseSunset::DestroyForTests() {
    SunriseSunset* w = Find();
    slot().Release(w);
    delete w;
    shown() = {};
}

void SunriseSunset::Show(Shown what, const QString& text) {
    // Stored even when the window exists, so the array holds the latest text of each kind for any
    // window made later.
    shown()[size_t(what)] = text;
    if (SunriseSunset* w = Find()) w->apply(what, text);
}

// Writing a changed DX position emits textChanged and so enables the Calculate button, just as
// typing does.
void SunriseSunset::apply(Shown what, const QString& text) {
    switch (what) {
        case Shown::DXLatitude: DXLatitude->setText(text); break;
        case Shown::DXLongitude: DXLongitude->setText(text); break;
        case Shown::Location:
            LocationFrame->setTitle(text.isEmpty() ? QStringLiteral("DX") : QStringLiteral("DX: ") + text);
            break;
        case Shown::QTHLatitude: QTHLatitude->setText(text); break;
        case Shown::QTHLongitude: QTHLongitude->setText(text); break;
        case Shown::Caption: setWindowTitle(text); break;
    }
}

SunriseSunset::SunriseSunset() : QWidget(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SunriseSunset"));
    setWindowTitle(QStringLiteral("Tarvel Sunrise/Sunset"));
    // The bold font is set before the controls are built because buildControls measures the date
    // box in the font it inherits from the window.
    QFont f = font();
    f.setBold(true);
    setFont(f);
    buildControls();
    resize(ToPixels(6855), ToPixels(6615));
    Common::CloseOnEscape(this);
}

void SunriseSunset::buildControls() {
    LocationFrame = new QGroupBox(QStringLiteral("DX"), this);
    LocationFrame->setObjectName(QStringLiteral("LocationFrame"));
    LocationFrame->setGeometry(twips(0, 240, 3855, 1095));
    DXLatitude = positionBox(LocationFrame, "DXLatitude", twips(120, 360, 1695, 285),
                             QStringLiteral("Station A's latitude (-90 to +90)"));
    DXLongitude = positionBox(LocationFrame, "DXLongitude", twips(2040, 360, 1695, 285),
                              QStringLiteral("station A's longitude (-180 to +180)"));
    label(LocationFrame, "Label2", QStringLiteral("Latitude"), twips(120, 660, 1695, 285));
    label(LocationFrame, "Label1", QStringLiteral("Longitude"), twips(2040, 660, 1695, 285));

    UTCDate = new QLineEdit(this);
    UTCDate->setObjectName(QStringLiteral("UTCDate"));
    // Wide enough for the widest date it shows ("28-Sept.-2026" in German,
    // "28-ديسمبر-2026" in Egyptian Arabic) in the window's bold font; the
    // Calculate button and the window move over when it is wider than the
    // design's room.
    QStringList dates;
    // Day 28 exists in every month, so each of the twelve month names is measured in a valid date
    // with two day digits and four year digits.
    for (int month = 1; month <= 12; ++month)
        dates << Platform::Vb::FormatDate(Platform::Vb::DateSerial(2026, month, 28), QStringLiteral("dd-mmm-yyyy"));
    const int width = std::max(Platform::TextFit::LineEditWidth(*UTCDate, dates), ToPixels(1215));
    UTCDate->setGeometry(ToPixels(4200), ToPixels(600), width, ToPixels(285));
    UTCDate->setToolTip(QStringLiteral("starting UTC date"));
    UTCDate->installEventFilter(this);
    label(this, "UTCDateLabel", QStringLiteral("UTC Date"), twips(4200, 900, 1215, 285));

    CalcCmd = new QPushButton(QStringLiteral("Calculate"), this);
    CalcCmd->setObjectName(QStringLiteral("CalcCmd"));
    // QRect::right() is the last pixel inside the box, hence the + 1. At the design width the box
    // ends at 4200 + 1215 = 5415 twips, and 90 more is still left of 5760, so the button stays
    // put; it moves once the box is wider than about 1470 twips.
    CalcCmd->setGeometry(std::max(ToPixels(5760), UTCDate->geometry().right() + 1 + ToPixels(90)), ToPixels(600),
                         ToPixels(975), ToPixels(375));
    CalcCmd->setToolTip(QStringLiteral("Click to calculate sunrise and sunset times for the specified locations"));

    // Hidden: the configuration window keeps them at the QTH.
    QTHLatitude = positionBox(this, "QTHLatitude", twips(-3000, 0, 1695, 285),
                              QStringLiteral("Station A's latitude (-90 to +90)"));
    QTHLongitude = positionBox(this, "QTHLongitude", twips(-3000, 300, 1695, 285),
                               QStringLiteral("station A's longitude (-180 to +180)"));
    QTHLatitude->hide();
    QTHLongitude->hide();

    Display = new QTableWidget(this);
    Display->setObjectName(QStringLiteral("Display"));
    Display->setToolTip(QStringLiteral("Sunrise and sunset times"));
    Display->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Display->verticalHeader()->hide();
    Display->verticalHeader()->setDefaultSectionSize(Display->fontMetrics().height() + 4);
    Display->setSelectionMode(QAbstractItemView::NoSelection);
    Display->setColumnCount(5);
    Display->setRowCount(1);  // the data rows below the fixed header row
    for (int col = 0; col < 5; ++col) {
        // The header shows the trimmed caption; the blanks count only when Form_Load shares out
        // the column widths.
        auto* head = new QTableWidgetItem(QString::fromLatin1(kColumns[col]).trimmed());
        head->setTextAlignment(col == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
        Display->setHorizontalHeaderItem(col, head);
    }

    connect(DXLatitude, &QLineEdit::textChanged, this, [this] { CalcCmd->setEnabled(true); });
    connect(DXLongitude, &QLineEdit::textChanged, this, [this] { CalcCmd->setEnabled(true); });
    connect(UTCDate, &QLineEdit::textChanged, this, [this] { CalcCmd->setEnabled(true); });
    connect(CalcCmd, &QPushButton::clicked, this, &SunriseSunset::CalcCmd_Click);
}

void SunriseSunset::Form_Load() {
    if (loaded_) return;
    // Set before the work starts, so a repeated call never restores the position or resets the
    // date a second time.
    loaded_ = true;
    Common::GuardVoid(QStringLiteral("SunriseSunset.Form_Load"), [this] {
        Common::RestoreWindowPosition(this);
        // Taken from where the button ended up, so a date box widened for a long month name widens
        // the window too. The margin to its right is 240 twips.
        fixedWidth_ = CalcCmd->geometry().right() + 1 + ToPixels(2 * 120);
        const int rowHeight = Display->horizontalHeader()->sizeHint().height();
        minimumHeight_ = ToPixels(1560) + 5 * rowHeight;
        // The columns share the width as their padded captions do.
        int chars = 0;
        for (const char* c : kColumns) chars += int(qstrlen(c));
        const int inner = fixedWidth_ - 2 * Display->frameWidth() - 18;  // room for the scroll bar
        // The padded captions are 12, 14, 14, 13 and 13 characters long, 66 in all, so 660 pixels
        // of room give columns of 120, 140, 140, 130 and 130. Multiplying before dividing keeps
        // the shares exact to the pixel, and rounding down keeps their sum within the room.
        for (int col = 0; col < 5; ++col)
            Display->setColumnWidth(col, inner * int(qstrlen(kColumns[col])) / chars);
        setMinimumHeight(minimumHeight_);
        setFixedWidth(fixedWidth_);
        // A hidden widget gets its resize event only when it is about to be shown, so the table is
        // laid out here without waiting for one.
        layoutDisplay();
        UTCDate->setText(todayText());
    });
}

void SunriseSunset::Form_Unload() {
    if (unloaded_) return;
    // Besides stopping a second save, this flag tells closeEvent that a close may now go through.
    unloaded_ = true;
    Common::GuardVoid(QStringLiteral("SunriseSunset.Form_Unload"), [this] {
        // A window that was never loaded has no restored position, so its place is not saved.
        if (loaded_) Common::SaveWindowPosition(this);
    });
}

void SunriseSunset::closeEvent(QCloseEvent* event) {
    // The operator's close only hides; the program's own close goes ahead.
    if (event->spontaneous() && !unloaded_) {
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

// The table takes the full width and ends half a row above the bottom edge. Its height never falls
// below one row, which also keeps it from going negative in a very low window.
void SunriseSunset::layoutDisplay() {
    const int top = ToPixels(1560);
    const int rowHeight = Display->horizontalHeader()->sizeHint().height();
    Display->setGeometry(0, top, width(), std::max(rowHeight, height() - top - rowHeight / 2));
}

void SunriseSunset::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimized or maximized window keeps the table's last layout, and the flag stops a resize
    // caused by the layout from starting another.
    if (inResize_ || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
    inResize_ = true;
    Common::GuardVoid(QStringLiteral("SunriseSunset.Form_Resize"), [this] { layoutDisplay(); });
    inResize_ = false;
}

// Double-clicking the date box puts today's UTC date back. Returning true consumes the event, so
// the line edit does not also select the word under the mouse.
bool SunriseSunset::eventFilter(QObject* watched, QEvent* event) {
    if (watched == UTCDate && event->type() == QEvent::MouseButtonDblClick) {
        Common::GuardVoid(QStringLiteral("SunriseSunset.UTCDate_DblClick"), [this] { UTCDate->setText(todayText()); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString SunriseSunset::DisplayTime(double time) {
    // The fraction is dropped and the number padded to four digits, without which the split after
    // two would go wrong: 5 becomes "0005" and then "00:05".
    const QString t = QStringLiteral("%1").arg(qint64(time), 4, 10, QLatin1Char('0'));
    return t.left(2) + QLatin1Char(':') + t.mid(2, 2);
}

void SunriseSunset::CalcCmd_Click() {
    Common::GuardVoid(QStringLiteral("SunriseSunset.CalcCmd_Click"), [this] {
        const QDate start = Platform::Vb::ParseDate(UTCDate->text());
        // On an unreadable date the operator is told and the table keeps its earlier rows.
        if (!start.isValid()) {
            Platform::MessageSink::Show(QStringLiteral("Illegal UTC date"), QStringLiteral("Tarvel"));
            Common::DebugLog(QStringLiteral("SunriseSunset.CalcCmd_Click: illegal UTC date: ") + UTCDate->text());
            return;
        }
        Calculate(start);
    });
}

bool SunriseSunset::Calculate(const QDate& start) {
    if (!start.isValid()) return false;
    using SolarPositionModule::Magnitude;
    using TarvelModule::ParseAngle;
    const double qthLat = Magnitude(ParseAngle(QTHLatitude->text()));
    const double qthLon = Magnitude(ParseAngle(QTHLongitude->text()));
    // The DX position counts only when both boxes hold text; with one of them empty the two DX
    // columns stay blank and the zeros below are never used.
    const bool dx = !DXLatitude->text().isEmpty() && !DXLongitude->text().isEmpty();
    const double dxLat = dx ? Magnitude(ParseAngle(DXLatitude->text())) : 0;
    const double dxLon = dx ? Magnitude(ParseAngle(DXLongitude->text())) : 0;

    // Dropping all rows also deletes their items, so nothing of an earlier calculation remains.
    Display->setRowCount(0);
    QDate d = start;
    // The start date is the first row, so 28 January ends with 27 February. addDays carries over
    // month and year ends.
    for (int row = 0; row < 31; ++row, d = d.addDays(1)) {
        Display->insertRow(row);
        const Transition qth = transitionText(d, qthLat, qthLon);
        const Transition far = dx ? transitionText(d, dxLat, dxLon) : Transition{};
        const QString cells[5] = {Common::MonthName(int16_t(d.month())) + QLatin1Char(' ') + QString::number(d.day()),
                                  qth.rise, qth.set, far.rise, far.set};
        for (int col = 0; col < 5; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment(col == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
            // The table takes ownership of the item.
            Display->setItem(row, col, item);
        }
    }
    // The table now matches the boxes, so the button rests until a change in the date or a DX box
    // enables it.
    CalcCmd->setEnabled(false);
    return true;
}
