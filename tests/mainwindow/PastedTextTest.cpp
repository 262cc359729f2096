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
        {&TarvelMainControls::ShortPath, "12", "4x", "12"},
        {&TarvelMainControls::Longpath, "12", "45", "4512"},
        {&TarvelMainControls::SelectedLatitude, "45 N", "-3", "45 N"},
        {&TarvelMainControls::SelectedLongitude, "", "12 3' E", "12 3' E"},
        {&TarvelMainControls::SelectedLongitude, "", "12 N", ""},
    };
    for (const Row& r : rows) {
        QLineEdit* box = c().*r.box;
        SCOPED_TRACE((box->objectName() + QLatin1Char(' ') + QLatin1String(r.pasted)).toStdString());
        box->setText(QString::fromLatin1(r.before));
        box->setCursorPosition(0);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(r.pasted));
        box->paste();
        EXPECT_EQ(box->text(), QString::fromLatin1(r.after));
    }
}

TEST_F(PastedTextTest, ALongKIndexBecomesNineWithoutAnError) {
    c().K->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("99999999"));
    c().K->paste();
    EXPECT_EQ(c().K->text(), QStringLiteral("9"));
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("K_Change"))) << ErrorLogText().toStdString();
}

}  // namespace
