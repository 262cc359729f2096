// The map at every scale and in every theme: the twice-size pictures serve
// screens of device-pixel ratio 2, a change of map kind redraws what lies
// over the picture, the Plot panel takes its shade from the palette, and a
// peer's text reaches the tooltip as plain text.
#include "WorldMapFixture.h"

#include "mainwindow/ControlColors.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/MapLayers.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>

using namespace TarvelModule;

namespace {

class CrispMapTest : public WorldMapTest {
protected:
    // Each map kind's picture in its own colour, its twin in another.
    void writeMaps(QColor normal, QColor doubled) {
        const QString maps = home_->programFolder() + QStringLiteral("/Maps/");
        QDir().mkpath(maps);
        for (int k = 0; k < DXEarth::kMapKinds; ++k) {
            const QString name = k == 1 ? QStringLiteral("continents6.bmp") : DXEarth::MapFileName(k);
            QImage one(604, 304, QImage::Format_RGB32), two(1208, 608, QImage::Format_RGB32);
            one.fill(normal);
            two.fill(doubled);
            ASSERT_TRUE(one.save(maps + name, "BMP"));
            ASSERT_TRUE(two.save(maps + QString(name).replace(QStringLiteral(".bmp"), QStringLiteral("@2x.bmp")), "BMP"));
        }
    }
    static QColor pixelAt(WorldMap::MapRenderer& r, qreal dpr, QPoint logical) {
        const QSize size(604, 304);
        QImage target(size * dpr, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(dpr);
        QPainter p(&target);
        r.render(p, size, dpr, WorldMap::MapScene{});
        p.end();
        return target.pixelColor(logical * dpr);
    }
};

TEST_F(CrispMapTest, TheTwiceSizePictureServesHighDensityScreens) {
    writeMaps(Qt::red, Qt::blue);
    DXEarth* m = DXEarth::Load();
    ASSERT_FALSE(m->EarthMap->renderer().doubledBaseMap().isNull());
    EXPECT_EQ(m->EarthMap->renderer().doubledBaseMap().size(), QSize(1208, 608));
    EXPECT_EQ(pixelAt(m->EarthMap->renderer(), 1, {300, 150}), QColor(Qt::red));
    EXPECT_EQ(pixelAt(m->EarthMap->renderer(), 2, {300, 150}), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(m->EarthMap->renderer(), 1.5, {300, 150}), QColor(Qt::blue));
    // Without a twin the 1x picture is scaled.
    WorldMap::MapRenderer plain;
    plain.setBaseMap(m->EarthMap->renderer().baseMap());
    EXPECT_EQ(pixelAt(plain, 2, {300, 150}), QColor(Qt::red));
}

TEST_F(CrispMapTest, AChangeOfMapKindRedrawsTheOverlays) {
    writeMaps(Qt::red, Qt::blue);
    DXEarth* m = shownMap();
    ASSERT_TRUE(m->Initialized);
    const int before = Paint().completedPaints;
    m->MapSelect[2]->setChecked(true);
    EXPECT_EQ(m->CurrentMap, 2);
    EXPECT_EQ(Paint().completedPaints, before + 1);
    m->MapSelect[2]->setChecked(true);  // the same kind again: nothing
    EXPECT_EQ(Paint().completedPaints, before + 1);
}

TEST_F(CrispMapTest, ThePlotPanelTakesItsShadeFromThePalette) {
    DXEarth* m = DXEarth::Load();
    // A dark and a light palette; the dark one's Midlight is light, as some
    // themes have it, and must not show through under the light text.
    const struct {
        QColor window, text, midlight;
    } palettes[] = {{QColor(53, 53, 53), QColor(230, 230, 230), QColor(210, 210, 210)},
                    {QColor(239, 239, 239), QColor(0, 0, 0), QColor(227, 227, 227)}};
    for (const auto& p : palettes) {
        QPalette palette = m->palette();
        palette.setColor(QPalette::Window, p.window);
        palette.setColor(QPalette::WindowText, p.text);
        palette.setColor(QPalette::Midlight, p.midlight);
        m->Shape1[0]->setPalette(palette);
        m->Shape1[0]->resize(120, 80);
        const QImage shot = m->Shape1[0]->grab().toImage();
        const QColor shade = shot.pixelColor(shot.width() / 2, shot.height() - 8);
        EXPECT_NE(shade, p.window) << "the panel stands apart from the window";
        EXPECT_GE(ControlColors::Contrast(shade, p.text), 4.5) << shade.name().toStdString();
    }
    // The headings are in the palette's link colour where it reads, not a fixed blue.
    EXPECT_EQ(m->Label1[0]->palette().color(QPalette::WindowText), m->palette().color(QPalette::Link));
}

TEST_F(CrispMapTest, PeerTextInTheTooltipIsPlain) {
    DXEarth* m = shownMap();
    SpotValues v = spot(QStringLiteral("<b>JA1</b>"), QStringLiteral("2024-06-21 11:58"));
    AddSpot(at(35.5, 139.5), v);
    const QPointF p = PicturePoint(SpotTable().slots[1].DXCoord);
    m->EarthMap_MouseMove(p.x(), p.y());
    const QString tip = m->EarthMap->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;JA1&lt;/b&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
}

TEST_F(CrispMapTest, SpotTimesAreReadOnceWhenStored) {
    shownMap();
    AddSpot(at(35.5, 139.5), spot(QStringLiteral("JA1XYZ"), QStringLiteral("2024-06-21 11:58")));
    const SpotRecord& r = SpotTable().slots[1];
    EXPECT_TRUE(r.Dated);
    EXPECT_DOUBLE_EQ(r.SpotDate, Platform::Vb::DateSerial(2024, 6, 21, 11, 58));
    // The stored reading decides the age, not the text: a spot whose text was
    // changed behind the table's back still ages from its stored time.
    SpotTable().slots[1].SpotTime = QStringLiteral("2000-01-01 00:00");
    PaintEarthMap();
    EXPECT_TRUE(SpotTable().slots[1].Visible);
}

}  // namespace
