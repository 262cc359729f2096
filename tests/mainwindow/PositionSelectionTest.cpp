// Designating a position on the real main window: typed latitude and
// longitude, grid squares, bare bearings, map clicks with each modifier,
// the key filters of the typed fields (which must never block editing keys)
// and the web-map addresses built from the designated position.
#include "PictureBytes.h"
#include "BoxHandles.h"
#include "MainWindowFixture.h"

#include "core/Angles.h"
#include "core/CommonWindows.h"
#include "core/DXGridModule.h"
#include "core/GeodesyState.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "platform/Locale.h"
#include "settings/RotorTabSeams.h"
#include "worldmap/DXEarth.h"
#include "worldmap/WorldMapLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Angle A(int deg, int min, int sign) { return Angle{int16_t(deg), int16_t(min), 0, int16_t(sign)}; }
bool Same(const Angle& a, const Angle& b) {
    const int sa = a.Sign == 0 ? 1 : a.Sign, sb = b.Sign == 0 ? 1 : b.Sign;
    return a.Degrees == b.Degrees && a.Minutes == b.Minutes && (sa == sb || (a.Degrees == 0 && a.Minutes == 0));
}

class PositionTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        TarvelConfig::GetHooks().paintEarthMap = [this] { ++paints_; };
        MainWindow::PositionSeams& s = MainWindow::GetPositionSeams();
        s.moveRotor = [this](int h) { rotor_ << QStringLiteral("move %1").arg(h); };
        s.stopRotor = [this] { rotor_ << QStringLiteral("stop"); };
        RotorTab::GetSeams().setAntPath = [this](int h, int path, bool) { rotor_ << QStringLiteral("path %1 %2").arg(h).arg(path); };
        TarvelModule::ResetEarthMouseForTests();
    }
    void TearDown() override {
        MainWindow::PositionSeams& s = MainWindow::GetPositionSeams();
        for (Platform::SeamBase* seam : std::initializer_list<Platform::SeamBase*>{&s.moveRotor, &s.stopRotor, &RotorTab::GetSeams().setAntPath})
            seam->Clear();
        MainWindowFixture::TearDown();
        SunriseSunset::DestroyForTests();
    }
    void Enter(QLineEdit* box) { PressKey(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    void Retype(QLineEdit* box, const QString& text) {
        box->clear();
        TypeText(box, text);
    }
    const Position& Current() { return TarvelModule::CurrentPosition(); }

    int paints_ = 0;
    QStringList rotor_;
};

TEST_F(PositionTest, TypedLatitudeAndLongitudeDesignateOrAreRefused) {
    ASSERT_EQ(window_->LoadState(), 21);
    struct Row {
        const char* lat;
        const char* lon;
        Angle wantLat, wantLon;
        const char* why;
        const char* refused = nullptr;  // the message, when nothing is designated
    };
    const Row rows[] = {
        {"41 30' N", "74 0' W", A(41, 30, -1), A(74, 0, -1), "plain"},
        {"41 30' n", "74 0' w", A(41, 30, -1), A(74, 0, -1), "hemisphere letters in lower case"},
        {"41 30'", "74 0'", A(41, 30, 1), A(74, 0, 1), "no letter: south and east"},
        {"90 0' N", "180 0' W", A(90, 0, -1), A(180, 0, -1), "the bounds pass"},
        // Once the equator and the prime meridian, nothing said; or minutes
        // dropped. Refused, the last position stays.
        {"90 1' N", "180 1' W", A(90, 0, -1), A(180, 0, -1), "beyond the bounds",
         "\"90 1' N\" is not a valid latitude (it is beyond 90 degrees); a correct example is 30 14' S or 30°14'20\"S"},
        {"45 75' N", "10 60' E", A(90, 0, -1), A(180, 0, -1), "minutes beyond 59",
         "\"45 75' N\" is not a valid latitude (minutes go from 0 to 59); a correct example is 30 14' S or "
         "30°14'20\"S"},
        {"-5", "200", A(90, 0, -1), A(180, 0, -1), "negative",
         "\"-5\" is not a valid latitude (the letter gives the hemisphere, not a minus sign); a correct example is "
         "30 14' S or 30°14'20\"S"},
        {"41 N", "200", A(90, 0, -1), A(180, 0, -1), "beyond the axis",
         "\"200\" is not a valid longitude (it is beyond 180 degrees); a correct example is 151 27' E or "
         "151°27'40\"E"},
        {"40 14' 20\" N", "10 0' 30\" E", A(40, 14, -1), A(10, 0, 1), "seconds are ignored"},
        {"40 30 15 N", "74 0' W", A(40, 30, -1), A(74, 0, -1), "the second number is the minutes, the third ignored"},
        // Once 0 0' S: the key filter dropped the degree sign and 4014' minutes were repaired to 0.
        {"40°14'20\"N", "74° 0′ W", A(40, 14, -1), A(74, 0, -1), "degree sign, primes and seconds"},
        // Text that is no angle designates nothing: the last position stays.
        {"xyz", "10 5' e", A(40, 14, -1), A(74, 0, -1), "a latitude that is no angle",
         "\"xyz\" is not a valid latitude (x is not N or S); a correct example is 30 14' S or 30°14'20\"S"},
        {"41 N", "74 '", A(40, 14, -1), A(74, 0, -1), "a longitude with no minutes before its apostrophe",
         "\"74 '\" is not a valid longitude (the minutes are missing); a correct example is 151 27' E or "
         "151°27'40\"E"},
        // Once 40 14' S: a letter that is no hemisphere read as none.
        {"40 14' X", "74 0' W", A(40, 14, -1), A(74, 0, -1), "a letter that is no hemisphere",
         "\"40 14' X\" is not a valid latitude (X is not N or S); a correct example is 30 14' S or 30°14'20\"S"},
        {"", "74 0' W", A(40, 14, -1), A(74, 0, -1), "an emptied box, quoted",
         "\"\" is not a valid latitude (it is empty); a correct example is 30 14' S or 30°14'20\"S"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        c().SelectedLatitude->setText(QString::fromUtf8(r.lat));
        c().SelectedLongitude->setText(QString::fromUtf8(r.lon));
        const int before = paints_;
        const QString shortPath = c().ShortPath->text();
        messages_.clear();
        Enter(c().SelectedLatitude);
        EXPECT_TRUE(Same(Current().Latitude, r.wantLat)) << Current().Latitude.Degrees << " " << Current().Latitude.Minutes;
        if (r.refused) {
            EXPECT_TRUE(Same(Current().Longitude, r.wantLon));
            EXPECT_EQ(messages_, QStringList{QString::fromUtf8(r.refused)});
            EXPECT_EQ(c().SelectedLatitude->text(), QString::fromUtf8(r.lat)) << "kept for the operator to mend";
            EXPECT_EQ(c().ShortPath->text(), shortPath);
            EXPECT_EQ(paints_, before);
            continue;
        }
        EXPECT_TRUE(messages_.isEmpty());
        EXPECT_TRUE(Same(Current().Longitude, r.wantLon)) << Current().Longitude.Degrees << " " << Current().Longitude.Minutes;
        EXPECT_EQ(c().SelectedLatitude->text(), TarvelModule::LatitudeString(Current()));
        EXPECT_TRUE(TarvelModule::CurrentLocationSelected());
        EXPECT_TRUE(TarvelModule::CurrentBearingSelected());
        EXPECT_FALSE(c().ShortPath->text().isEmpty());
        EXPECT_FALSE(c().SelGrid->text().isEmpty());
        EXPECT_TRUE(c().SpotCmd->isEnabled());
        EXPECT_FALSE(c().DXCCMapCmd->isEnabled());
        EXPECT_EQ(paints_, before + 1);
        // Mirrored into the sunrise/sunset window.
        EXPECT_EQ(SunriseSunset::Load()->DXLatitude->text(), c().SelectedLatitude->text());
    }
}

TEST_F(PositionTest, GridSquaresDesignateTheirCorner) {
    c().SelGrid->setText(QStringLiteral("FN31"));
    Enter(c().SelGrid);
    EXPECT_TRUE(Same(Current().Latitude, A(41, 0, -1)));
    EXPECT_TRUE(Same(Current().Longitude, A(74, 0, -1)));
    EXPECT_EQ(c().SelGrid->text(), QStringLiteral("FN31aa"));

    // No grid square: the panel is cleared, the point stays and is shown again.
    c().Prefix->setText(QStringLiteral("W1AW"));
    c().SelGrid->setText(QStringLiteral("XYZ"));
    Enter(c().SelGrid);
    EXPECT_TRUE(Same(Current().Latitude, A(41, 0, -1)));
    EXPECT_EQ(c().SelGrid->text(), QStringLiteral("FN31aa"));
    EXPECT_EQ(c().Prefix->text(), QString());
}

// Which characters each filtered box keeps, typed one by one.
TEST_F(PositionTest, KeyFiltersKeepOnlyTheirCharacters) {
    struct Row {
        QLineEdit* TarvelMainControls::*box;
        const char* typed;
        const char* kept;
    };
    const Row rows[] = {
        // Every character stays in a position box, for its reader to judge:
        // a dropped one made another angle of the rest ("40º14'N" read as
        // "4014'N", 0 degrees).
        {&TarvelMainControls::SelectedLatitude, "4a5 3-0' nE", "4a5 3-0' nE"},
        {&TarvelMainControls::SelectedLongitude, "12 3' Nw", "12 3' Nw"},
        {&TarvelMainControls::SelectedLatitude, "40º14'N", "40º14'N"},
        {&TarvelMainControls::SelectedLatitude, "40°14'20\"N", "40°14'20\"N"},  // the degree sign was dropped
        {&TarvelMainControls::SelectedLongitude, "74° 0′ 30″ w", "74° 0′ 30″ w"},
        {&TarvelMainControls::SelGrid, "fn31-x", "fn31-x"},
        // A number's characters; "3-" is no K index, refused at once, for
        // the map draws each K the box takes.
        {&TarvelMainControls::K, "a3-", "3"},
        {&TarvelMainControls::MaxLat, "12", ""},
    };
    for (const Row& r : rows) {
        QLineEdit* box = c().*r.box;
        SCOPED_TRACE(box->objectName().toStdString());
        box->clear();
        TypeText(box, QString::fromUtf8(r.typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(r.kept));
    }
}

// The lower layers reach these boxes by handle only: each handle's name
// must be that of one control of the window.
TEST_F(PositionTest, EveryBoxHandleReachesItsOwnControl) {
    ExpectEveryBoxHandleReachesItsOwnControl<MainBoxes::Id>(TarvelMain::Box, TarvelMain::SetShownText,
                                                            TarvelMain::ShownText);
}

TEST_F(PositionTest, EditingKeysWorkInFilteredBoxes) {
    struct Row {
        QLineEdit* box;
        const char* before;
        const char* typed;
        const char* after;
    };
    const Row rows[] = {{c().SelectedLatitude, "12", "3", "312"}, {c().ShortPath, "12", "3", "312"}, {c().K, "1", "0", "01"},
                        {c().Prefix, "12", "K", "K12"},          {c().DXCCID, "12", "3", "312"}};
    for (const Row& r : rows) {
        QLineEdit* box = r.box;
        SCOPED_TRACE(box->objectName().toStdString());
        box->setText(QString::fromLatin1(r.before));
        box->setCursorPosition(int(box->text().size()));
        PressKey(box, Qt::Key_Home);
        TypeText(box, QString::fromLatin1(r.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(r.after));
        PressKey(box, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        EXPECT_TRUE(box->hasSelectedText());  // Ctrl+A changes no text: nothing rewrites the box
    }
    c().SelectedLatitude->setText(QStringLiteral("41 N"));
    c().SelectedLatitude->selectAll();
    PressKey(c().SelectedLatitude, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(c().SelectedLatitude->text(), QString());
    PressKey(c().SelectedLatitude, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(c().SelectedLatitude->text(), QStringLiteral("41 N"));  // undone
}

TEST_F(PositionTest, TypingAPositionClearsThePanelAtOnce) {
    LookUp(QStringLiteral("JA1XYZ"));
    ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    const int paints = paints_;
    TypeText(c().SelectedLatitude, QStringLiteral("4"));
    EXPECT_EQ(c().Prefix->text(), QString());
    EXPECT_EQ(c().DXCC->currentText(), QString());
    EXPECT_EQ(c().ShortPath->text(), QString());
    EXPECT_EQ(c().CQ->text(), QString());
    EXPECT_EQ(paints_, paints);  // the map keeps the old designation until Enter
    EXPECT_TRUE(TarvelModule::CurrentLocationSelected());
}

// The key release of Tab from the IOTA box reaches the heading box; it
// changed no text, so the designated position and its headings stay, also
// through a later change of the distance unit.
TEST_F(PositionTest, TabIntoAHeadingBoxKeepsThePosition) {
    c().SelectedLatitude->setText(QStringLiteral("41 30' N"));
    c().SelectedLongitude->setText(QStringLiteral("74 0' W"));
    Enter(c().SelectedLatitude);
    const QString lat = c().SelectedLatitude->text(), lon = c().SelectedLongitude->text();
    const QString sp = c().ShortPath->text(), lp = c().Longpath->text();
    ASSERT_FALSE(sp.isEmpty());
    const int paints = paints_;
    for (QLineEdit* heading : {c().ShortPath, c().Longpath}) {
        SCOPED_TRACE(heading->objectName().toStdString());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(heading, &release);
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_End, Qt::Key_Shift}) PressKey(heading, key);
        PressKey(heading, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));  // dropped by the filter
        EXPECT_EQ(c().SelectedLatitude->text(), lat);
        EXPECT_EQ(c().SelectedLongitude->text(), lon);
        EXPECT_EQ(c().ShortPath->text(), sp);
        EXPECT_EQ(c().Longpath->text(), lp);
        EXPECT_TRUE(TarvelModule::CurrentLocationSelected());
    }
    EXPECT_EQ(paints_, paints);
    TarvelConfig* config = TarvelConfig::Load();
    QRadioButton* other = config->DistanceUnitsButton[0]->isChecked() ? config->DistanceUnitsButton[1]
                                                                        : config->DistanceUnitsButton[0];
    other->setChecked(true);
    EXPECT_EQ(c().ShortPath->text(), sp);
    EXPECT_EQ(c().SelectedLatitude->text(), lat);
    EXPECT_TRUE(c().SpotCmd->isEnabled());
}

TEST_F(PositionTest, HeadingBoxesMirrorABearing) {
    struct Row {
        bool longPath;
        bool pasted;  // with Ctrl+V, whose release mirrors as a typed key's does
        std::string text;
        const char* sp;
        const char* lp;
    };
    const Row rows[] = {{false, false, "400", "40", "220"},
                        {true, false, "90", "270", "90"},
                        {false, false, "360", "0", "180"},
                        {false, false, "007", "7", "187"},
                        {false, true, "400", "40", "220"},
                        // Beyond any 32-bit integer: turned by its value all the same.
                        {false, true, "2147483648", "128", "308"},
                        {true, true, std::string(400, '9'), "99", "279"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.substr(0, 20));
        QLineEdit* box = r.longPath ? c().Longpath : c().ShortPath;
        box->clear();
        if (r.pasted) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(r.text));
            PressKey(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            TypeText(box, QString::fromStdString(r.text));
        }
        EXPECT_EQ(c().ShortPath->text().toStdString(), r.sp);
        EXPECT_EQ(c().Longpath->text().toStdString(), r.lp);
    }
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("program error"))) << ErrorLogText().toStdString();
    c().ShortPath->selectAll();
    PressKey(c().ShortPath, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(c().ShortPath->text(), QStringLiteral("0"));
    EXPECT_EQ(c().Longpath->text(), QStringLiteral("180"));
    EXPECT_TRUE(c().SelectedLatitude->text().isEmpty());
    EXPECT_TRUE(TarvelModule::CurrentBearingSelected());
}

// After a bare bearing there is no point: a change of the distance unit must
// not write the previous point's heading over the typed one.
TEST_F(PositionTest, DistanceUnitKeepsABareBearing) {
    LookUp(QStringLiteral("JA1XYZ"));
    TarvelModule::SelectBearing();  // as "selectbearing" after writing the boxes
    c().ShortPath->setText(QStringLiteral("123"));
    TarvelConfig* config = TarvelConfig::Load();
    QRadioButton* other = config->DistanceUnitsButton[0]->isChecked() ? config->DistanceUnitsButton[1]
                                                                        : config->DistanceUnitsButton[0];
    other->setChecked(true);
    EXPECT_EQ(c().ShortPath->text(), QStringLiteral("123"));
    EXPECT_FALSE(c().SpotCmd->isEnabled());
    EXPECT_FALSE(TarvelModule::CurrentLocationSelected());
}

TEST_F(PositionTest, RotatorButtonsByModifier) {
    c().ShortPath->setText(QStringLiteral("45"));
    c().Longpath->setText(QStringLiteral("225"));
    auto press = [&](QPushButton* b, Qt::KeyboardModifiers mods) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(b, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(b, &up);
    };
    c().ShortCmd->setEnabled(true);
    c().LongCmd->setEnabled(true);
    press(c().ShortCmd, Qt::NoModifier);
    EXPECT_EQ(rotor_, (QStringList{"move 45", "path 45 1"}));
    rotor_.clear();
    press(c().LongCmd, Qt::ControlModifier);
    EXPECT_EQ(rotor_, QStringList{"stop"});
    rotor_.clear();
    c().ShortCmd->click();  // Alt+R: no press of its own, the last one counts
    EXPECT_EQ(rotor_, QStringList{"stop"});
    rotor_.clear();
    press(c().ShortCmd, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rotor_, (QStringList{"move 45", "path 45 1"}));
    rotor_.clear();
    // A heading that is no number is refused with a word (it once turned
    // the antenna to 0); one with decimals turns to the degree it rounds to.
    messages_.clear();
    c().Longpath->setText(QStringLiteral("1x"));
    press(c().LongCmd, Qt::NoModifier);
    EXPECT_TRUE(rotor_.isEmpty());
    EXPECT_EQ(messages_, QStringList{"\"1x\" is not a number (\"x\" is no digit)"});
    c().Longpath->setText(QStringLiteral("44") + Platform::Locale::Current().decimal + u'6');
    press(c().LongCmd, Qt::NoModifier);
    EXPECT_EQ(rotor_, (QStringList{"move 45", "path 45 2"}));
}

TEST_F(PositionTest, IotaEnterAsksTheLookup) {
    c().IOTA->setText(QStringLiteral("oc001"));
    c().Location->setText(QStringLiteral("before"));
    Enter(c().IOTA);
    EXPECT_EQ(c().IOTA->text(), QStringLiteral("OC-001"));  // the lookup writes back its normal form
    EXPECT_TRUE(c().Location->text().isEmpty());
}

TEST_F(PositionTest, KIndexIsClampedAndRestored) {
    c().K->clear();
    TypeText(c().K, QStringLiteral("12"));
    EXPECT_EQ(c().K->text(), QStringLiteral("9"));
    c().K->clear();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(c().K, &out);
    EXPECT_EQ(c().K->text(), QStringLiteral("0"));
    // A peer's K that gives no K index is refused as a typed one is: the
    // box keeps the K in force and the error log says why (a box would
    // stop the operator for a peer's fault).
    c().K->setText(QStringLiteral("4"));
    for (const char* peer : {"-5", "abc"}) {
        messages_.clear();
        c().K->setText(QString::fromLatin1(peer));
        EXPECT_EQ(c().K->text(), QStringLiteral("4")) << peer;
        EXPECT_TRUE(messages_.isEmpty()) << peer;
        EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("TarvelMain.K_Change: \"%1\"").arg(QLatin1String(peer)))) << peer;
    }
}

// The writers that designate a point without starting a new selection: an
// editor row, the old QTH after a swap, a beacon's position. Each shows its
// point and its headings; what it does not name stays as the last lookup
// left it.
TEST_F(PositionTest, WritersThatKeepThePanelDesignateWhatTheyAreGiven) {
    int refreshes = 0;
    TarvelModule::GetGeodesyHooks().refreshEarthMap = [&] { ++refreshes; };
    struct Row {
        const char* what;
        std::function<void()> designate;
        const char *lat, *lon;  // the latitude and longitude boxes, blanks squeezed
        const char *prefix, *entity, *region;  // the prefix and entity lists, the region box
        int paints, refreshed;
        bool countryButton;  // an editor row names no country map
    } rows[] = {
        {"an editor row",
         [] { TarvelModule::DisplayInfo("VK", "Australia", "Sydney", -33.87, 151.21); },
         "33 52' S", "151 13' E", "VK", "Australia", "Sydney", 0, 1, false},
        {"the old QTH after a swap",
         [] { TarvelModule::SelectLocation(TarvelModule::GetCoordinates(Position{A(10, 0, -1), A(20, 30, 1)})); },
         "10 0' N", "20 30' E", "JA", "Japan", "", 1, 0, true},
        // Read as typed; minutes of 60 or more or a longitude beyond 180
        // are refused (once dropped to 45 0' N, 0 0' E).
        {"a beacon", [] { TarvelModule::ShowLatLong("45 15 N", "10º0'W"); }, "45 15' N", "10 0' W", "JA", "Japan", "",
         1, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LookUp(QStringLiteral("JA1XYZ"));
        ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
        const QString cq = c().CQ->text();
        ASSERT_FALSE(cq.isEmpty());
        c().Location->setText(QString());
        c().ShortPath->clear();
        c().DXCCMapCmd->setEnabled(true);  // as a lookup with a country map leaves it
        const int paintsBefore = paints_, refreshesBefore = refreshes;
        r.designate();
        EXPECT_EQ(c().SelectedLatitude->text().simplified(), QString::fromLatin1(r.lat));
        EXPECT_EQ(c().SelectedLongitude->text().simplified(), QString::fromLatin1(r.lon));
        EXPECT_FALSE(c().ShortPath->text().isEmpty()) << "the headings to the point";
        EXPECT_TRUE(TarvelModule::CurrentLocationSelected());
        EXPECT_EQ(c().DXCC->currentText(), QString::fromLatin1(r.prefix));
        EXPECT_EQ(c().CountryCombo->currentText(), QString::fromLatin1(r.entity));
        EXPECT_EQ(c().Location->text(), QString::fromLatin1(r.region));
        EXPECT_EQ(c().Prefix->text(), QStringLiteral("JA1XYZ")) << "the callsign stays";
        EXPECT_EQ(c().CQ->text(), cq) << "the zones stay";
        EXPECT_EQ(paints_ - paintsBefore, r.paints);
        EXPECT_EQ(refreshes - refreshesBefore, r.refreshed);
        EXPECT_EQ(c().DXCCMapCmd->isEnabled(), r.countryButton);
    }
    TarvelModule::GetGeodesyHooks().refreshEarthMap = nullptr;
}

TEST_F(PositionTest, PointerPositionsDesignateMapPoints) {
    struct Row {
        double x, y;
        Angle lat, lon;
    };
    const Row rows[] = {{10800, 5400, A(0, 0, 0), A(0, 0, 0)},
                        {0, 5400, A(0, 0, 0), A(180, 0, -1)},
                        {21600, 2700, A(45, 0, -1), A(180, 0, 1)},
                        {10800 + 90.4, 5400 + 30, A(0, 30, 1), A(1, 30, 1)}};
    for (const Row& r : rows) {
        TarvelModule::SetEarthMouse(r.x, r.y);
        TarvelModule::SelectMouseLocation(false);
        EXPECT_TRUE(Same(Current().Latitude, r.lat)) << r.x << "," << r.y;
        EXPECT_TRUE(Same(Current().Longitude, r.lon)) << r.x << "," << r.y;
    }
    TarvelModule::SetEarthMouse(100.5, 101.5);
    EXPECT_EQ(TarvelModule::EarthMouseX(), 100);  // halves to the even neighbour
    EXPECT_EQ(TarvelModule::EarthMouseY(), 102);
    // The centre reads as "S" and "E" with both signs 0.
    TarvelModule::SetEarthMouse(10800, 5400);
    TarvelModule::SelectMouseLocation(false);
    EXPECT_EQ(c().SelectedLatitude->text().right(1), QStringLiteral("S"));
    EXPECT_EQ(c().SelectedLongitude->text().right(1), QStringLiteral("E"));
}

// A grid corner carries its half-minute in Seconds; every designation from
// degrees and minutes after it (Liberia, 6 30' N 9 30' W, on a subsquare's
// edge) gives the same position and locator as without the grid before.
TEST_F(PositionTest, DesignationsAfterAGridKeepNoHalfMinute) {
    const struct {
        const char* name;
        std::function<void()> designate;
    } rows[] = {
        {"a DXCC editor row", [] { TarvelModule::DisplayInfo("EL", "Liberia", "Liberia", 6.5, -9.5); }},
        {"typed latitude and longitude", [] { TarvelModule::ShowLatLong(" 6  30' N", " 9  30' W"); }},
        {"the outside map's click", [] { TarvelModule::AtlasClick(6.5, -9.5); }},
        {"a map coordinate", [] { TarvelModule::SelectLocation(MapCoord{-570, -390}); }},
        {"the pointer", [] {
             TarvelModule::SetEarthMouse(10800 - 570, 5400 - 390);
             TarvelModule::SelectMouseLocation(false);
         }},
        {"a callsign's entity", [this] { LookUp(QStringLiteral("EL2A")); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TarvelModule::CurrentPosition() = Position{};
        r.designate();
        const QString alone = c().SelGrid->text();
        EXPECT_EQ(alone.left(4), QStringLiteral("IJ56")) << alone.toStdString();
        for (const char* grid : {"FN31pr", "FN31pt"}) {  // +30 and -30 seconds of latitude
            TarvelModule::SelectGridSquare(QString::fromLatin1(grid));
            ASSERT_NE(TarvelModule::CurrentPosition().Latitude.Seconds, 0) << grid;
            r.designate();
            EXPECT_EQ(c().SelGrid->text(), alone) << grid;
            EXPECT_EQ(TarvelModule::CurrentPosition().Latitude.Seconds, 0) << grid;
            EXPECT_EQ(TarvelModule::CurrentPosition().Longitude.Seconds, 0) << grid;
        }
    }
}

// A click on the built-in map designates the pointer point and, by the
// modifier held at the press, turns the antenna or asks for a prediction.
TEST_F(PositionTest, MapClickByModifier) {
    WorldMap::Links& links = WorldMap::GetLinks();
    QStringList after;
    links.doRotate = [&](bool sp) { after << (sp ? "rotate SP" : "rotate LP"); };
    links.requestPrediction = [&] { after << "prediction"; };
    struct Row {
        int shift;
        QStringList expected;
    };
    const Row rows[] = {{0, {}}, {1, {"prediction"}}, {2, {"rotate SP"}}, {4, {"rotate LP"}}, {3, {}}, {6, {}}};
    DXEarth* map = DXEarth::Load();
    int x = 12000;
    for (const Row& r : rows) {
        after.clear();
        map->EarthMap_MouseDown(r.shift, x, 3000);
        map->EarthMap_Click();
        map->PaintTimer_Timer();
        EXPECT_EQ(after, r.expected) << "shift " << r.shift;
        EXPECT_EQ(TarvelModule::CurrentCoord().Xoffset, x - 10800) << "shift " << r.shift;
        EXPECT_EQ(TarvelModule::CurrentCoord().Yoffset, 3000 - 5400);
        x += 60;
    }
    WorldMap::ResetLinks();
    DXEarth::Unload();
}

TEST_F(PositionTest, WebAddressesOfThePosition) {
    Position p{A(33, 45, 1), A(151, 15, 1)};
    const QUrl google(TarvelMain::GoogleAddress(p, QStringLiteral(" VK2/W1 AW "), 10));
    EXPECT_TRUE(google.isValid());
    EXPECT_EQ(google.scheme(), QStringLiteral("https"));
    const QString q = QUrlQuery(google).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    EXPECT_EQ(q, QStringLiteral("-33.75,151.25+(VK2/W1 AW)"));
    EXPECT_EQ(QUrlQuery(google).queryItemValue(QStringLiteral("z")), QStringLiteral("10"));
    EXPECT_EQ(QUrlQuery(google).queryItemValue(QStringLiteral("t")), QStringLiteral("h"));
    EXPECT_FALSE(TarvelMain::GoogleAddress(p, QString(), 3).contains(QStringLiteral("(")));

    // A decimal comma in the locale changes nothing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(TarvelMain::GoogleAddress(p, QString(), 10).contains(QStringLiteral("q=-33.75,151.25&")));
    QLocale::setDefault(QLocale::c());

    const QUrlQuery mq(QUrl(TarvelMain::MapQuestAddress(p, 1)));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("latdeg")), QStringLiteral("-33"));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("latmin")), QStringLiteral("45"));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("latsec")), QStringLiteral("0"));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("longdeg")), QStringLiteral("151"));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("longmin")), QStringLiteral("15"));
    EXPECT_EQ(mq.queryItemValue(QStringLiteral("zoom")), QStringLiteral("1"));
    // Half a degree west keeps its sign on the degrees.
    const QUrlQuery west(QUrl(TarvelMain::MapQuestAddress(Position{A(0, 30, -1), A(0, 30, -1)}, 1)));
    EXPECT_EQ(west.queryItemValue(QStringLiteral("latdeg")), QStringLiteral("0"));
    EXPECT_EQ(west.queryItemValue(QStringLiteral("longdeg")), QStringLiteral("-0"));
}

// A grid corner keeps its half minute as +-30 seconds beside a rounded
// minute; the address gives the corner with seconds 0..59.
TEST_F(PositionTest, MapQuestSecondsOfGridCorners) {
    struct Row {
        const char* grid;
        const char *latdeg, *latmin, *latsec, *longdeg, *longmin, *longsec;
    };
    const Row rows[] = {
        {"FN31pr", "41", "42", "30", "-72", "45", "0"},  // minute rounded down, +30 s
        {"FN31pt", "41", "47", "30", "-72", "45", "0"},  // minute rounded up, -30 s
        {"FN31pq", "41", "40", "0", "-72", "45", "0"},
        {"QF56od", "-33", "52", "30", "151", "10", "0"},
        {"QF56of", "-33", "47", "30", "151", "10", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.grid);
        Position p;
        DXGridModule::GetGridLocation(QString::fromLatin1(r.grid), p);
        const QUrlQuery q(QUrl(TarvelMain::MapQuestAddress(p, 1)));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("latdeg")), QString::fromLatin1(r.latdeg));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("latmin")), QString::fromLatin1(r.latmin));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("latsec")), QString::fromLatin1(r.latsec));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("longdeg")), QString::fromLatin1(r.longdeg));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("longmin")), QString::fromLatin1(r.longmin));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("longsec")), QString::fromLatin1(r.longsec));
    }
}

TEST_F(PositionTest, CountryButtonShowsThePictureOrLogsItsAbsence) {
    LookUp(QStringLiteral("JA1XYZ"));
    ASSERT_FALSE(c().Map->text().isEmpty());
    const QString picture = TarvelModule::MapFilename();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "PNG"));  // the reader goes by content
    c().DXCCMapCmd->setEnabled(true);
    c().DXCCMapCmd->click();
    ASSERT_NE(DXCCMap::Find(), nullptr);
    EXPECT_TRUE(DXCCMap::Load()->isVisible());
    EXPECT_EQ(DXCCMap::Load()->windowTitle(), QStringLiteral("Japan"));
    EXPECT_EQ(DXCCMap::Load()->map->size(), QSize(40, 30));
    DXCCMap::Load()->hide();

    // No picture there: nothing shown, and the log says why. A FIFO is
    // never waited on (a sibling's HELLO would go unanswered); SIGALRM ends
    // a test that hangs.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"missing", [] {}, " does not exist"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0); },
         " is a FIFO, not a file"},
        {"a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", picture)); }, " is a device, not a file"},
        {"no picture",
         [&] {
             QFile text(picture);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("not a picture\n");
         },
         " is not a picture ("},
        // A 1 by 1 GIF broken off inside its pixels: the reader would show
        // what came before the cut as the whole map.
        {"a GIF cut short",
         [&] {
             static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                                 0xff, 0xff, 0xff, 0, 0, 0, 0x21, 0xf9, 4, 1, 0, 0, 0, 0,
                                                 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44 /* 0x01, 0, 0x3b */};
             QFile cut(picture);
             ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
             cut.write(reinterpret_cast<const char*>(gif), sizeof gif);
         },
         " is damaged (cut short)"},
        // Whole, but its one image 0 by 0: the reader shows an empty window.
        {"a GIF whose frame has no size",
         [&] {
             static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                                 0xff, 0xff, 0xff, 0, 0, 0, 0x2c, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 2, 2, 0x44, 0x01, 0, 0x3b};
             QFile empty(picture);
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
             empty.write(reinterpret_cast<const char*>(gif), sizeof gif);
         },
         " is damaged (a frame of no size)"},
        // 20000 by 10000 in a few bytes (run-length coded): more than the
        // reader will allocate, which it reported as no picture at all.
        {"a picture too large",
         [&] {
             QFile large(picture);
             ASSERT_TRUE(large.open(QIODevice::WriteOnly));
             large.write(Rle8Bitmap(20000, 10000));
         },
         " is too large to draw (20000 x 10000 pixels)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(picture);
        k.make();
        ::alarm(10);
        c().DXCCMapCmd->click();
        ::alarm(0);
        EXPECT_FALSE(DXCCMap::Load()->isVisible());
        EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("Unable to display map file: ") + picture + k.why))
            << ErrorLogText().toStdString();
    }
    QFile::remove(picture);
    DXCCMap::DestroyForTests();
}

// Made by whoever needs it first (the Country button, the bus's
// "resetwindows"), the country map is loaded too: its place comes back.
TEST_F(PositionTest, TheCountryMapMadeAnewLoadsItsPlace) {
    DXCCMap::DestroyForTests();
    Store(QStringLiteral("Windows"), QStringLiteral("DXCCMapLeft"), QStringLiteral("1500"));
    Store(QStringLiteral("Windows"), QStringLiteral("DXCCMapTop"), QStringLiteral("750"));
    DXCCMap* map = DXCCMap::Load();
    EXPECT_EQ(map->geometry().topLeft(), QPoint(100, 50));
    EXPECT_TRUE(Common::PlaceRestored(map));
    DXCCMap::DestroyForTests();
}

}  // namespace

namespace {

// Made by whoever needs it first (the Sun button, the bus's "resetwindows"),
// the sunrise/sunset window is loaded too: its place and today's date.
TEST_F(PositionTest, TheSunriseSunsetWindowMadeAnewIsLoaded) {
    SunriseSunset::DestroyForTests();
    Store(QStringLiteral("Windows"), QStringLiteral("SunriseSunsetLeft"), QStringLiteral("1500"));
    Store(QStringLiteral("Windows"), QStringLiteral("SunriseSunsetTop"), QStringLiteral("750"));
    SunriseSunset* sun = SunriseSunset::Load();
    EXPECT_EQ(sun->geometry().topLeft(), QPoint(100, 50));
    EXPECT_TRUE(Common::PlaceRestored(sun));
    EXPECT_FALSE(sun->UTCDate->text().isEmpty());
    SunriseSunset::DestroyForTests();
}

}  // namespace
