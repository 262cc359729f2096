// Pasted text into the main window's filtered boxes is held to the characters
// their keys let through, and a long K index is clamped, not refused.
#include "MainWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class PastedTextTest : public MainWindowFixture {};

TEST_F(PastedTextTest, PasteIntoTheFilteredBoxesKeepsOnlyWhatTheKeysTake) {
    struct Row {
        QLineEdit* TarvelMainControls::*box;
        const char* before;
        const char* pasted;
        const char* after;
    };
    const Row rows[] = {
        {&TarvelMainControls::K, "3", "12JA1XYZ", "3"},
        {&TarvelMainControls::K, "3", "1e999", "3"},
        {&TarvelMainControls::ShortPath, "12", "4x", "12"},
        {&TarvelMainControls::Longpath, "12", "45", "4512"},
        // A position box takes every printable character, as its keys do:
        // dropping one would make another angle of the rest; Enter reads the
        // text whole or refuses it with a word.
        {&TarvelMainControls::SelectedLatitude, "45 N", "-3", "-345 N"},
        {&TarvelMainControls::SelectedLatitude, "", "40\u00BA14'N", "40\u00BA14'N"},
        {&TarvelMainControls::SelectedLongitude, "", "12 3' E", "12 3' E"},
        {&TarvelMainControls::SelectedLongitude, "", "12 N", "12 N"},
    };
    for (const Row& r : rows) {
        QLineEdit* box = c().*r.box;
        SCOPED_TRACE((box->objectName() + QLatin1Char(' ') + QString::fromUtf8(r.pasted)).toStdString());
        box->setText(QString::fromUtf8(r.before));
        box->setCursorPosition(0);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(r.pasted));
        box->paste();
        EXPECT_EQ(box->text().toStdString(), r.after);
    }
}

// However the K index comes (pasted, or set as the spot-collecting program's
// linked item sets it), a value above 9 shows 9 and nothing overflows: the
// box, its handler and the map's oval reader all read it.
TEST_F(PastedTextTest, AKIndexAboveNineBecomesNineWithoutAnError) {
    struct Row {
        bool pasted;
        QString text;
        const char* shown;
    };
    const Row rows[] = {
        {true, QStringLiteral("99999999"), "9"},
        {true, QString(400, QLatin1Char('9')), "9"},
        {true, QStringLiteral("0000000000000000000000000000000000000012"), "9"},
        {false, QString(400, QLatin1Char('9')), "9"},
        {false, QStringLiteral("12.5"), "9"},
        {false, QStringLiteral("1e999"), "9"},
        {false, QStringLiteral("3.4"), "3.4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.left(40).toStdString());
        c().K->setText(QStringLiteral("3"));
        if (r.pasted) {
            c().K->selectAll();
            QGuiApplication::clipboard()->setText(r.text);
            c().K->paste();
        } else {
            c().K->setText(r.text);
        }
        EXPECT_EQ(c().K->text().toStdString(), r.shown);
    }
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("K_Change"))) << ErrorLogText().toStdString();
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("Overflow"))) << ErrorLogText().toStdString();
}

}  // namespace
