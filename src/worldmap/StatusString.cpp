/*
 * Describes the columns of the progress table and shows one entity's status string as a grid of 4
 * modes by 11 bands. Table column numbers tie the two together: the status offset, the grid cell
 * and the award goal test are all worked out from the same band and mode columns. FormatGrid must
 * have sized the grid before UpdateGrid fills it, since UpdateGrid leaves a smaller grid alone.
 * UpdateGrid writes the letters first and then picks the white cells from the letters it has just
 * written.
 */
#include "worldmap/StatusString.h"

#include "core/Common.h"
#include "core/SettingsLayout.h"
#include "worldmap/ProgressLog.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <array>

namespace ProgressTableDefinitions {
namespace {

// Three parallel arrays with the table's column number as index.
struct Tables {
    std::array<QString, kFieldCount> names;
    std::array<int, kFieldCount> sizes{};
    std::array<int, kFieldCount> types{};
    bool filled = false;
};

Tables& tables() {
    static Tables t;
    return t;
}

constexpr int kTextType = 10;
constexpr int kBooleanType = 1;

}  // namespace

// Repeating it is harmless, as it writes the same values again. The order of the names is the
// numbering the rest relies on: M160 is column 3, M2 is 13, PHONE is 14 and PSK is 17.
void Initialize() {
    static const char* const kNames[kFieldCount] = {
        "CountryCode", "Prefix", "Valid", "M160", "M80",   "M40", "M30", "M20",  "M17",       "M15",
        "M12",         "M10",    "M6",    "M2",   "PHONE", "CW",  "RTTY", "PSK", "BANDMODES", "CountryStatus"};
    Tables& t = tables();
    for (int i = 0; i < kFieldCount; ++i) {
        t.names[size_t(i)] = QString::fromLatin1(kNames[i]);
        t.sizes[size_t(i)] = i == 0 ? 3 : i == 1 ? 6 : i == kStatusColumn ? StatusString::kLength : 1;
        t.types[size_t(i)] = i == 2 ? kBooleanType : kTextType;
    }
    t.filled = true;
}

// A column outside the table gives an empty name; the size and type readers give 0 in that case.
QString ProgressFieldName(int column) {
    if (!tables().filled) Initialize();  // readers before start-up (tests, tools) see the same names
    return column >= 0 && column < kFieldCount ? tables().names[size_t(column)] : QString();
}
int ProgressFieldSize(int column) {
    if (!tables().filled) Initialize();
    return column >= 0 && column < kFieldCount ? tables().sizes[size_t(column)] : 0;
}
int ProgressFieldType(int column) {
    if (!tables().filled) Initialize();
    return column >= 0 && column < kFieldCount ? tables().types[size_t(column)] : 0;
}

}  // namespace ProgressTableDefinitions

namespace StatusString {
namespace {

using namespace ProgressTableDefinitions;

// Red sits in the lowest byte and blue in the third: 16711680 is 255 x 65536.
constexpr quint32 kRed = 255;
constexpr quint32 kBlue = 16711680;
constexpr quint32 kBlack = 0;

// The ground of the status cells: the window's, unless the fixed letter
// colours (black, red, blue) would not read on it (a dark palette); then
// a light grey, on which red still reads and which stays apart from the
// white of wanted cells.
QColor windowBackground(const QTableWidget* grid) {
    const QWidget* top = grid->window();
    const QColor window = (top ? top : grid)->palette().color(QPalette::Window);
    return window.lightnessF() < 0.6 ? QColor(236, 236, 236) : window;
}

// The headings take both colours from the palette.
QColor headingBackground(const QTableWidget* grid) {
    const QWidget* top = grid->window();
    return (top ? top : grid)->palette().color(QPalette::Window);
}

// A table widget has no item in a cell until one is set, so it is made on first need; the grid
// then owns it.
QTableWidgetItem* cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    return item;
}

// Judges the text shown, not the status letter: UpdateGrid writes an "F" as "C", so this holds
// only once the letters are in place. A cell without an item counts as unconfirmed.
bool confirmedText(const QTableWidgetItem* item) {
    const QString t = item ? item->text() : QString();
    return t == QLatin1String("C") || t == QLatin1String("V");
}

}  // namespace

// A blank status, which UpdateGrid shows as wanted throughout.
QString Initialize() { return QString(kLength, QLatin1Char(' ')); }

// The position counts from 1 and runs through the 11 bands of one mode before the next mode
// starts. M20 (7) with CW (15) gives 5 + 11 = 16; M160 with PHONE gives 1 and M2 with PSK gives
// 44.
int16_t ProgressOffset(int bandColumn, int modeColumn) {
    const long offset = long(bandColumn - 2) + long(modeColumn - 14) * 11;
    if (offset < INT16_MIN || offset > INT16_MAX) {
        Common::ReportError(Common::kOverflow, QStringLiteral("StatusString.ProgressOffset"));
        return -1;
    }
    return int16_t(offset);
}

// A negative column returns "" without a report, while a position below 1 is reported: column 2
// with PHONE gives 0. Callers see "" for a failed lookup as well, so it cannot be told from an
// unreadable cell.
QString GetProgress(const QString& status, int bandColumn, int modeColumn) {
    if (bandColumn < 0 || modeColumn < 0) return {};
    const int16_t position = ProgressOffset(bandColumn, modeColumn);
    if (position == -1) return {};
    if (position < 1) {
        Common::ReportError(Common::kSubscriptOutOfRange,
                            QStringLiteral("StatusString.GetProgress: theStatusString = ") + status +
                                QStringLiteral(", theBandIndex = ") + QString::number(bandColumn) +
                                QStringLiteral(", theModeIndex = ") + QString::number(modeColumn));
        return {};
    }
    // A string of another length is no status: every cell of it is unworked.
    if (position > kLength || status.size() != kLength) return {};
    // Positions count from 1, the string from 0.
    return status.mid(position - 1, 1);
}

// Must list the bands in the order of the table's columns, as the name is found by distance from
// the first band column.
QString BandProgressName(int column) {
    static const char* const kBands[] = {"160M", "80M", "40M", "30M", "20M", "17M",
                                         "15M",  "12M", "10M", "6M",  "2M"};
    if (column < kFirstBandColumn || column > kLastBandColumn) return {};
    return QString::fromLatin1(kBands[column - kFirstBandColumn]);
}

void FormatGrid(QTableWidget* grid, bool bold) {
    if (!grid) return;
    grid->setColumnCount(12);
    grid->setRowCount(5);
    const QWidget* parent = grid->window() ? grid->window() : grid;
    const QFontMetrics metrics(parent->font());
    const int w = metrics.horizontalAdvance(QStringLiteral("AAAAA"));
    const int rowHeight = metrics.height() + 4;
    QHeaderView* across = grid->horizontalHeader();
    QHeaderView* down = grid->verticalHeader();
    across->setSectionResizeMode(QHeaderView::Fixed);
    down->setSectionResizeMode(QHeaderView::Fixed);
    // Without this the header's own minimum could override the narrow sizes set below.
    down->setMinimumSectionSize(1);
    across->setMinimumSectionSize(1);
    const int firstWidth = metrics.horizontalAdvance(QStringLiteral("PHONE")) + 10;
    grid->setColumnWidth(0, firstWidth);
    // The frame around the grid is laid out for the design font; with a
    // wider font the band columns narrow rather than run out of the frame.
    int bandWidth = int(1.2 * w + 0.5);
    if (const QWidget* frame = grid->parentWidget()) {
        const int room = frame->width() - 2 * grid->x() - 2 * grid->frameWidth() - firstWidth;
        // The room is used only when 11 columns of the width of "160M" fit in it; a frame too
        // small for that is disregarded. With 440 pixels of room and a wished width of 60, the
        // columns become 40 wide.
        if (room > 11 * metrics.horizontalAdvance(QStringLiteral("160M"))) bandWidth = std::min(bandWidth, room / 11);
    }
    for (int r = 0; r < 5; ++r) grid->setRowHeight(r, rowHeight);
    for (int b = kFirstBandColumn; b <= kLastBandColumn; ++b) {
        // Band columns 3..13 become grid columns 1..11.
        const int c = b - 2;
        grid->setColumnWidth(c, bandWidth);
        QTableWidgetItem* heading = cell(grid, 0, c);
        heading->setText(BandProgressName(b));
        for (int r = 0; r < 5; ++r) cell(grid, r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    // Mode columns 14..17 become grid rows 1..4.
    for (int m = kFirstModeColumn; m <= kLastModeColumn; ++m) cell(grid, m - 13, 0)->setText(ProgressFieldName(m));
    const QColor background = headingBackground(grid);
    for (int c = 0; c < 12; ++c) cell(grid, 0, c)->setBackground(background);
    for (int r = 0; r < 5; ++r) cell(grid, r, 0)->setBackground(background);
    for (int r = 1; r < 5; ++r)
        for (int c = 1; c < 12; ++c) {
            QTableWidgetItem* item = cell(grid, r, c);
            QFont f = item->font();
            f.setBold(bold);
            item->setFont(f);
        }
    const int frame = 2 * grid->frameWidth();
    // The size fits the cells exactly, which is what allows the scroll bars to be switched off.
    grid->resize(firstWidth + 11 * bandWidth + frame, 5 * rowHeight + frame);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void UpdateGrid(QTableWidget* grid, const QString& status) {
    if (!grid || grid->rowCount() < 5 || grid->columnCount() < 12) return;
    const QColor white(Qt::white);
    // Treated apart from the award goals: the whole field turns white even where a band or mode is
    // no goal.
    if (status.trimmed().isEmpty()) {
        // An entity without any status: every band and mode is wanted.
        for (int r = 1; r < 5; ++r)
            for (int c = 1; c < 12; ++c) {
                QTableWidgetItem* item = cell(grid, r, c);
                item->setText(QStringLiteral(" "));
                item->setBackground(white);
            }
        grid->viewport()->update();
        return;
    }
    // The ground is laid again at each update, or white cells of the entity shown before would
    // remain.
    const QColor background = windowBackground(grid);
    for (int r = 1; r < 5; ++r)
        for (int c = 1; c < 12; ++c) cell(grid, r, c)->setBackground(background);
    // W is shown in red and R in blue; F appears as "C" and V as itself, both in black. Another
    // letter, or none, empties the cell.
    for (int b = kFirstBandColumn; b <= kLastBandColumn; ++b)
        for (int m = kFirstModeColumn; m <= kLastModeColumn; ++m) {
            QTableWidgetItem* item = cell(grid, m - 13, b - 2);
            const QString letter = GetProgress(status, b, m);
            if (letter == QLatin1String("W")) {
                item->setText(letter);
                item->setForeground(SettingsLayout::ColorFromValue(kRed));
            } else if (letter == QLatin1String("R")) {
                item->setText(letter);
                item->setForeground(SettingsLayout::ColorFromValue(kBlue));
            } else if (letter == QLatin1String("F")) {
                item->setText(QStringLiteral("C"));
                item->setForeground(SettingsLayout::ColorFromValue(kBlack));
            } else if (letter == QLatin1String("V")) {
                item->setText(letter);
                item->setForeground(SettingsLayout::ColorFromValue(kBlack));
            } else {
                item->setText(QString());
            }
        }
    bool whitenPsk = false;
    for (int m = kFirstModeColumn; m <= kLastModeColumn; ++m) {
        // A mode that is a goal turns white across all bands until one of its cells is confirmed.
        // W and R do not count as confirmed.
        if (!TarvelModule::IsAwardGoal(m)) continue;
        const int r = m - 13;
        bool confirmed = false;
        for (int c = 1; c < 12 && !confirmed; ++c) confirmed = confirmedText(grid->item(r, c));
        if (confirmed) continue;
        for (int c = 1; c < 12; ++c) cell(grid, r, c)->setBackground(white);
        if (m == 16) whitenPsk = true;  // a wanted RTTY row brings the PSK row with it
    }
    // The same test down each band column. It can whiten a cell in a confirmed row: with PHONE
    // confirmed on 20M but nothing on 6M, a 6M goal still turns the PHONE cell in column 10 white.
    for (int b = kFirstBandColumn; b <= kLastBandColumn; ++b) {
        if (!TarvelModule::IsAwardGoal(b)) continue;
        const int c = b - 2;
        bool confirmed = false;
        for (int r = 1; r < 5 && !confirmed; ++r) confirmed = confirmedText(grid->item(r, c));
        if (confirmed) continue;
        for (int r = 1; r < 5; ++r) cell(grid, r, c)->setBackground(white);
    }
    // This applies even when PSK is no goal or has a confirmed cell of its own.
    if (whitenPsk)
        for (int c = 1; c < 12; ++c) cell(grid, 4, c)->setBackground(white);
    grid->viewport()->update();
}

}  // namespace StatusString
