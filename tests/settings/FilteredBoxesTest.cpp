// The configuration window's filtered boxes take pasted and dropped text by
// the same rule as typed keys, and a size beyond its range is clamped.
#include "ConfigTestSupport.h"
#include "settings/KeyFilter.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Drops text on the box as a drag from another program would.
void dropText(QLineEdit* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPointF at(2, box->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
}

void pasteText(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->paste();
}

}  // namespace

TEST_F(ConfigTest, PastedAndDroppedTextPassesTheBoxesFilter) {
    SetDecimalSeparator(QLatin1Char(','));
    TarvelConfig* c = TarvelConfig::Load();
    struct Row {
        QLineEdit* box;
        const char* before;
        QString offered;
        const char* after;  // what the box holds after the paste or drop
    };
    const Row rows[] = {
        {c->RotorOffset, "12", "JA1XYZ", "12"},
        {c->RotorOffset, "12", "-5", "-512"},
        {c->SpotLifetime, "1", "x2", "1"},
        {c->SpotLifetime, "1,5", ",5", ",51,5"},  // a second separator: the reader refuses it
        {c->SpotLifetime, "", "2,5", "2,5"},
        // Hours beyond any spot's age: each read of the box overflowed.
        {c->SpotLifetime, "", QString(400, QLatin1Char('9')) + ",5", "99999999"},
        {c->SpotLifetime, "", "0099999999,5", "0099999999,5"},
        {c->DXSpotDiameter, "100", "1e2", "100"},
        {c->QSOLineWidth, "2", " 3", " 32"},  // a dropped blank would join the digits around it
        {c->OriginSpotDiameter, "60", "2", "260"},
        // A number's characters pass, for the box's reader to judge: a
        // dropped separator made 10,6 a 106.
        {c->LoggedQSODiameter, "50", "-1", "-150"},
        // "1.575", where "." groups, may be 1575 or 1,575: not clamped, and
        // refused when the box is left.
        {c->LoggedEntityDiameter, "75", "1.5", "1.575"},
        {c->LoggedEntityDiameter, "5,0", "1.00", "500"},  // 1.005,0 is a thousand and five
        {c->LoggedEntityDiameter, "", "١٢٠", "١٢٠"},
        // Every character passes a position box ("40º14'N" lost its º).
        {c->Latitude, "42 N", "x", "x42 N"},
        {c->Longitude, "", "71 3' W", "71 3' W"},
        {c->Longitude, "", "71 N", "71 N"},
    };
    for (bool drop : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE((r.box->objectName() + QLatin1String(drop ? " drop " : " paste ") + r.offered.left(20))
                             .toStdString());
            r.box->setText(QString::fromUtf8(r.before));
            r.box->setFocus();
            r.box->setCursorPosition(0);
            if (drop) dropText(r.box, r.offered);
            else pasteText(r.box, r.offered);
            EXPECT_EQ(r.box->text(), QString::fromUtf8(r.after));
        }
    }
}

// What every filtered box holds at unload is stored only if its key takes it,
// and each size box stores a size its readers would draw.
TEST_F(ConfigTest, APasteIntoEveryFilteredBoxLeavesItsStoredValueValid) {
    ASSERT_NE(TarvelConfig::Load(), nullptr);
    const SettingsKeys::Id keys[] = {SettingsKeys::SpotLifetime,         SettingsKeys::DXSpotDiameter,
                                     SettingsKeys::LoggedQSODiameter,    SettingsKeys::LoggedEntityDiameter,
                                     SettingsKeys::QSOLineWidth,         SettingsKeys::OriginSpotDiameter};
    for (const SettingsKeys::Id id : keys) {
        const SettingsLayout::Box& handle = SettingsLayout::Get(id).control;
        auto* box = TarvelConfig::Control<QLineEdit>(handle.id, handle.element);
        ASSERT_NE(box, nullptr) << handle.ObjectName().toStdString();
        box->selectAll();
        pasteText(box, QStringLiteral("12JA1XYZ"));
        box->end(false);
        pasteText(box, QStringLiteral("9"));
    }
    TarvelConfig::Unload();
    for (const SettingsKeys::Id id : keys) {
        const auto& key = SettingsLayout::Get(id);
        const std::string name = key.key.toStdString();
        const QString stored = Stored(key.section, key.key);
        EXPECT_TRUE(SettingsLayout::Fits(key, stored)) << name << " " << stored.toStdString();
        if (key.maxValue > 0) {
            EXPECT_GE(stored.toInt(), key.minValue) << name;
            EXPECT_LE(stored.toInt(), key.maxValue) << name;
        }
    }
}

TEST_F(ConfigTest, ASizeBeyondItsRangeIsClampedAndStoredClampedWithoutALogLine) {
    TarvelConfig* c = TarvelConfig::Load();
    struct Row {
        QLineEdit* box;
        const char* key;
        QString pasted;
        const char* shown;
        const char* stored;
    };
    const Row rows[] = {
        {c->DXSpotDiameter, "DXSpotDiameter", "99999999", "500", "500"},
        {c->DXSpotDiameter, "DXSpotDiameter", "99999999999999999999999", "500", "500"},
        // Too many digits for any number: the reader overflowed on the box.
        {c->LoggedEntityDiameter, "LoggedEntityDiameter", QString(400, QLatin1Char('9')), "500", "500"},
        // Leading zeros add no size: kept as pasted, stored as the number.
        {c->QSOLineWidth, "QSOLineWidth", "00000000000000000000000000000099", "00000000000000000000000000000099", "99"},
        {c->QSOLineWidth, "QSOLineWidth", "101", "100", "100"},
        // Below the range the readers raise it; the text stays while the operator types on.
        {c->LoggedEntityDiameter, "LoggedEntityDiameter", "7", "7", "7"},
        {c->LoggedQSODiameter, "LoggedQSODiameter", "250", "250", "250"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        r.box->setText(QStringLiteral("60"));
        r.box->selectAll();
        pasteText(r.box, r.pasted);
        EXPECT_EQ(r.box->text(), QString::fromLatin1(r.shown));
        EXPECT_EQ(Stored(QStringLiteral("Configuration"), QLatin1String(r.key)), QString::fromLatin1(r.stored));
    }
    EXPECT_EQ(LogLinesWith("Overflow"), 0);
    EXPECT_EQ(LogLinesWith("program error"), 0);
}

// Both plot colour swatches open the one chooser the General tab's swatch uses.
TEST_F(ConfigTest, EitherPlotColourSwatchOpensTheChooser) {
    TarvelConfig* c = TarvelConfig::Load();
    c->PaintDXSwatches(255);
    Store(QStringLiteral("Colors"), QStringLiteral("DXColor"), QStringLiteral("255"));
    int asked = 0;
    quint32 offered = 0;
    bool ok = false;
    c->chooseColor = [&](quint32& color) {
        ++asked;
        offered = color;
        color = 0x00FF00;
        return ok;
    };
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const int before = paints;
        ok = false;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        c->DXSwatch[std::size_t(i)]->resize(c->DXSwatch[std::size_t(i)]->sizeHint());
        QCoreApplication::sendEvent(c->DXSwatch[std::size_t(i)], &press);
        QCoreApplication::sendEvent(c->DXSwatch[std::size_t(i)], &release);
        EXPECT_EQ(asked, 2 * i + 1);
        EXPECT_EQ(offered, 255u);
        EXPECT_EQ(Stored(QStringLiteral("Colors"), QStringLiteral("DXColor")), QStringLiteral("255")) << "cancel";
        EXPECT_EQ(paints, before);
        ok = true;
        c->DXSwatch_Click(i);
        EXPECT_EQ(Stored(QStringLiteral("Colors"), QStringLiteral("DXColor")), QString::number(0x00FF00));
        EXPECT_EQ(c->DXSwatch[0]->ColorValue(), 0x00FF00u);
        EXPECT_EQ(c->DXSwatch[1]->ColorValue(), 0x00FF00u);
        EXPECT_EQ(paints, before + 1);
        c->PaintDXSwatches(255);
        Store(QStringLiteral("Colors"), QStringLiteral("DXColor"), QStringLiteral("255"));
    }
}
