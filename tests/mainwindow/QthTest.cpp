// Setting the QTH: the first-run dialog and the General tab of the
// configuration window write section [QTH] only for input that is a
// position, and the sunrise/sunset window tabulates the QTH's days against
// an independent solar theory.
#include "MainWindowFixture.h"

#include "core/Angles.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/SolarPositionModule.h"
#include "SunAltitudeOracle.h"
#include "WaitFor.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <libnova/julian_day.h>
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>

namespace {

const char* const kKeys[] = {"LatDeg", "LatMin", "LatSign", "LonDeg", "LonMin", "LonSign"};

class QthTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        TarvelModule::GetGeodesyHooks();  // the main window fills these at its load
        TarvelConfig::GetHooks().qthTextChanged = [](const QString& lat, const QString& lon) {
            SunriseSunset::Load()->QTHLatitude->setText(lat);
            SunriseSunset::Load()->QTHLongitude->setText(lon);
        };
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        // What the wiring gives DesignateQth: the old QTH becomes the designated position.
        TarvelModule::GetGeodesyHooks().selectLocation = [](const MapCoord& c) { TarvelModule::SelectLocation(c); };
    }
    void TearDown() override {
        TarvelConfig::GetHooks().qthTextChanged = nullptr;
        MainWindowFixture::TearDown();
        SunriseSunset::DestroyForTests();
    }
    QStringList StoredQth() {
        QStringList out;
        for (const char* k : kKeys) out << Stored(QStringLiteral("QTH"), QLatin1String(k));
        return out;
    }
    const QStringList kNone{"<none>", "<none>", "<none>", "<none>", "<none>", "<none>"};
};

TEST_F(QthTest, DialogStoresAGridSquareOrRefusesIt) {
    ASSERT_FALSE(DXQTHModule::QTHSpecified());
    struct Row {
        const char* grid;
        bool accepted;
        QStringList stored;
    };
    const Row rows[] = {
        {"FN31p", false, {}},
        {" FN31", false, {}},
        {"SS00", false, {}},  // fields end at R
        {"fn31pr", true, {"41", "42", "-1", "72", "45", "-1"}},
    };
    for (const Row& r : rows) {
        messages_.clear();
        MainWindow::ShowQTHPrompt();
        const QPointer<GetQTH> dialog = GetQTH::Find();
        ASSERT_TRUE(dialog);
        dialog->Grid->setText(QString::fromLatin1(r.grid));
        dialog->GridSetCmd->click();
        if (!r.accepted) {
            EXPECT_EQ(messages_, QStringList{QString::fromLatin1(r.grid) + " is not a valid Maidenhead gridsquare"});
            EXPECT_EQ(StoredQth(), kNone) << r.grid;
            EXPECT_TRUE(dialog->isVisible());
            continue;
        }
        EXPECT_EQ(StoredQth(), r.stored);
        EXPECT_TRUE(DXQTHModule::QTHSpecified());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();  // no closing warning
        // The configuration window and the sunrise/sunset window follow.
        EXPECT_EQ(TarvelConfig::Load()->Latitude->text().simplified(), QStringLiteral("41 42' N"));
        EXPECT_EQ(SunriseSunset::Load()->QTHLatitude->text(), TarvelConfig::Load()->Latitude->text());
    }
}

TEST_F(QthTest, DialogStoresALatitudeAndLongitudeOrRefusesThem) {
    struct Row {
        const char* lat;
        const char* lon;
        const char* message;  // "" when accepted
    };
    const Row rows[] = {
        {"95 0' N", "10 0' E", "\"95 0' N\" is not a valid latitude (it is beyond 90 degrees); a correct example is 30 14' S or 30°14'20\"S"},
        {"30 75' S", "10 0' E", "\"30 75' S\" is not a valid latitude (minutes go from 0 to 59); a correct example is 30 14' S or 30°14'20\"S"},
        {"30 N S", "10 0' E", "\"30 N S\" is not a valid latitude (it names two hemispheres); a correct example is 30 14' S or 30°14'20\"S"},
        {"30 14' E", "10 0' E", "\"30 14' E\" is not a valid latitude (E is not N or S); a correct example is 30 14' S or 30°14'20\"S"},
        {"95", "10 0' E", "\"95\" is not a valid latitude (it is beyond 90 degrees); a correct example is 30 14' S or 30°14'20\"S"},
        {"30 14' S", "181 0' E", "\"181 0' E\" is not a valid longitude (it is beyond 180 degrees); a correct example is 151 27' E or 151°27'40\"E"},
        {"30 14' S", "151 27' N", "\"151 27' N\" is not a valid longitude (N is not E or W); a correct example is 151 27' E or 151°27'40\"E"},
        {"30 14' s", "151 27' e", ""},
        {"30°14'S", "151° 27′ E", ""},  // once refused: the box's keys dropped the degree sign
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.lat) + " / " + r.lon);
        messages_.clear();
        MainWindow::ShowQTHPrompt();
        const QPointer<GetQTH> dialog = GetQTH::Find();
        ASSERT_TRUE(dialog);
        dialog->Latitude->setText(QString::fromUtf8(r.lat));
        dialog->Longitude->setText(QString::fromUtf8(r.lon));
        dialog->LatLogSetCmd->click();
        if (*r.message) {
            EXPECT_EQ(messages_, QStringList{QString::fromUtf8(r.message)});
            EXPECT_EQ(StoredQth(), kNone);
            continue;
        }
        EXPECT_EQ(StoredQth(), (QStringList{"30", "14", "1", "151", "27", "1"}));
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_TRUE(WaitFor([&] { return !dialog; })) << "the closed dialog is destroyed before the next opens";
    }
    // A pasted text of 10,000 digits is quoted once, cut, so the box fits the screen.
    messages_.clear();
    MainWindow::ShowQTHPrompt();
    const QPointer<GetQTH> dialog = GetQTH::Find();
    ASSERT_TRUE(dialog);
    dialog->Latitude->setText(QString(10000, u'1') + QStringLiteral(" N"));
    dialog->Longitude->setText(QStringLiteral("10 0' E"));
    dialog->LatLogSetCmd->click();
    EXPECT_EQ(messages_, QStringList{QStringLiteral("\"") + QString(60, u'1') +
                                     QStringLiteral("…\" is not a valid latitude (the degrees cannot be read); a correct "
                                                    "example is 30 14' S or 30°14'20\"S")});
    dialog->close();
}

TEST_F(QthTest, DialogKeyFiltersAndClosingWarning) {
    struct Row {
        int ch;
        bool latitude, longitude;
    };
    // Every printable character passes, for the reader to judge: a key
    // dropped made another angle of the rest ("40º14'N" read as "4014'N").
    const Row rows[] = {{'4', true, true},  {'.', true, true},   {'\'', true, true}, {' ', true, true},
                        {8, true, true},    {3, true, true},     {22, true, true},   {24, true, true},
                        {'N', true, true},  {'s', true, true},   {'E', true, true},  {'w', true, true},
                        {'-', true, true},  {'x', true, true},   {13, false, false}, {',', true, true},
                        {0x00B0, true, true}, {0x2032, true, true}, {0x2033, true, true}, {'"', true, true},
                        {0x00BA, true, true}, {0x02DA, true, true}, {0x0664, true, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(GetQTH::LatitudeKeyPasses(r.ch), r.latitude) << r.ch;
        EXPECT_EQ(GetQTH::LongitudeKeyPasses(r.ch), r.longitude) << r.ch;
    }
    MainWindow::ShowQTHPrompt();
    const QPointer<GetQTH> dialog = GetQTH::Find();
    ASSERT_TRUE(dialog);
    TypeText(dialog->Latitude, QStringLiteral("42 23' n"));
    EXPECT_EQ(dialog->Latitude->text(), QStringLiteral("42 23' n"));
    PressKey(dialog->Latitude, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(dialog->isVisible());  // Enter does nothing
    PressKey(dialog->Latitude, Qt::Key_Home);
    PressKey(dialog->Latitude, Qt::Key_Delete);
    EXPECT_EQ(dialog->Latitude->text(), QStringLiteral("2 23' n"));  // editing keys work

    // Paste is held to the same characters, by the whole text.
    struct Paste {
        QLineEdit* box;
        const char* before;
        const char* pasted;
        const char* after;
    };
    const Paste pastes[] = {
        {dialog->Latitude, "", "30 14' S", "30 14' S"},
        {dialog->Latitude, "", "-30 14' S", "-30 14' S"},  // the reader refuses it, quoting it
        {dialog->Latitude, "30 ", "14' E", "30 14' E"},
        {dialog->Longitude, "", "151 27' e", "151 27' e"},
        {dialog->Longitude, "151 ", "27' N", "151 27' N"},
    };
    for (const Paste& p : pastes) {
        SCOPED_TRACE(std::string(p.pasted) + " into " + p.box->objectName().toStdString());
        p.box->setText(QString::fromLatin1(p.before));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(p.pasted));
        p.box->paste();
        EXPECT_EQ(p.box->text(), QString::fromLatin1(p.after));
    }

    messages_.clear();
    dialog->close();
    EXPECT_EQ(messages_, QStringList{"until you specify and then save the position of your QTH, a latitude and "
                                     "longitude of 0 will be assumed"});
    EXPECT_FALSE(dialog && dialog->isVisible());
    EXPECT_EQ(StoredQth(), kNone);
}

// The start arms a one-second timer; its tick opens the prompt, on top, once.
TEST_F(QthTest, PromptOpensOnceWhenNoQthIsStored) {
    ASSERT_EQ(window_->LoadState(), 21);
    QTimer* timer = c().GetQTHTimer;
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(GetQTH::Find(), nullptr) << "not before the tick";
    ASSERT_TRUE(WaitFor([timer] { return !timer->isActive(); })) << "the tick never came";
    GetQTH* d = GetQTH::Find();
    ASSERT_NE(d, nullptr) << "the tick opened no prompt";
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Tarvel: specify your QTH location"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    MainWindow::ShowQTHPrompt();
    EXPECT_EQ(GetQTH::Find(), d);
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetQTH::Find(), nullptr);
    EXPECT_FALSE(timer->isActive()) << "nothing opens it again";
}

class QthStoredTest : public QthTest {
protected:
    void BeforeStart() override {
        QthTest::BeforeStart();
        const char* const values[] = {"41", "42", "1", "72", "45", "-1"};
        for (int i = 0; i < 6; ++i) Store(QStringLiteral("QTH"), QLatin1String(kKeys[i]), QLatin1String(values[i]));
    }
};

TEST_F(QthStoredTest, TheStartUpTickOpensNoPrompt) {
    ASSERT_TRUE(DXQTHModule::QTHSpecified());
    QTimer* timer = c().GetQTHTimer;
    ASSERT_TRUE(timer->isActive());
    ASSERT_TRUE(WaitFor([timer] { return !timer->isActive(); })) << "the tick never came";
    EXPECT_EQ(GetQTH::Find(), nullptr);
}

TEST_F(QthTest, GeneralTabAppliesOnlyAnglesOfItsAxis) {
    TarvelConfig* cfg = TarvelConfig::Load();
    struct Row {
        bool latitude;
        const char* text;
        const char* shown;  // the box afterwards, blanks squeezed
        bool refused;       // the QTH stays, and the operator is told why
    };
    const Row rows[] = {
        {true, "42 23' n", "42 23' N", false},   {false, "122 13' W", "122 13' W", false},
        {true, "95 0' N", "42 23' N", true},     {true, "42 75' N", "42 23' N", true},
        {false, "180 1' E", "122 13' W", true},  {true, "30 0' E", "42 23' N", true},
        {true, "43°10'20\"N", "43 10' N", false},  // once refused, without a word
        {true, "90 0' S", "90 0' S", false},     {false, "180 0' E", "180 0' E", false},
    };
    for (const Row& r : rows) {
        QLineEdit* box = r.latitude ? cfg->Latitude : cfg->Longitude;
        messages_.clear();
        box->setText(QString::fromUtf8(r.text));
        cfg->ApplyQTHBox(r.latitude);
        EXPECT_EQ(box->text().simplified(), QString::fromLatin1(r.shown)) << r.text;
        EXPECT_FALSE(TarvelModule::CurrentLocationSelected());
        EXPECT_EQ(messages_.size(), r.refused ? 1 : 0) << r.text;
        if (r.refused && !messages_.isEmpty()) {
            EXPECT_TRUE(messages_[0].startsWith(u'"' + QString::fromUtf8(r.text) + u'"')) << messages_[0].toStdString();
        }
    }
    EXPECT_EQ(StoredQth(), kNone);  // only Save stores

    messages_.clear();
    cfg->StoreCmd_Click();  // unattended boxes answer Yes
    EXPECT_EQ(StoredQth(), (QStringList{"90", "0", "1", "180", "0", "1"}));

    // Recall brings the stored QTH back over an edit.
    cfg->Latitude->setText(QStringLiteral("10 0' N"));
    cfg->ApplyQTHBox(true);
    cfg->RecallCmd_Click();
    EXPECT_EQ(cfg->Latitude->text().simplified(), QStringLiteral("90 0' S"));
}

// "Save the current QTH position…?" closed by an end asked for (a signal)
// under the operator is no Yes: nothing is saved. Once the cut-short box
// returned nothing, which read as its default, Yes.
TEST_F(QthTest, SaveQuestionCutShortByAnEndSavesNothing) {
    const QByteArray unattended = qgetenv("TARVEL_UNATTENDED");
    qunsetenv("TARVEL_UNATTENDED");  // a real box, for the end to close
    TarvelConfig* cfg = TarvelConfig::Load();
    cfg->Latitude->setText(QStringLiteral("10 0' N"));
    cfg->ApplyQTHBox(true);
    cfg->Longitude->setText(QStringLiteral("5 0' E"));
    cfg->ApplyQTHBox(false);
    messages_.clear();
    bool closed = false;
    QTimer whenUp;  // the end comes while the question is on the screen
    QObject::connect(&whenUp, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget()) return;
        whenUp.stop();
        closed = Platform::MessageSink::EndAsked();
    });
    whenUp.start(0);
    cfg->StoreCmd->click();
    whenUp.stop();
    EXPECT_TRUE(closed) << "the question was not up";
    EXPECT_EQ(messages_, QStringList{"Save the current QTH position for use by subsequent Tarvel  sessions?"});
    EXPECT_EQ(StoredQth(), kNone);
    Platform::MessageSink::ResetEndForTests();
    if (!unattended.isNull()) qputenv("TARVEL_UNATTENDED", unattended);
}

// The defect: the focus leaving a QTH box applied it at once, and the apply's
// event loop took the release of the click that moved the focus (a tap sends
// press and release together) before the press itself: the click was lost and
// the button stayed drawn pressed.
TEST_F(QthTest, GeneralTabButtonTappedRightAfterAQthBoxHadTheFocus) {
    TarvelConfig* cfg = TarvelConfig::Load();
    cfg->show();
    cfg->activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != cfg; ++i) QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), cfg) << "the focus moves only in the active window";
    struct Row {
        const char* what;
        QPushButton* button;
        const char* typed;
        const char* boxAfter;  // the latitude box once the click has run
        QStringList stored;    // the latitude keys of section [QTH] afterwards
        QStringList messages;
    };
    const Row rows[] = {
        // Save stores what was just typed: the box's apply runs first.
        {"Save", cfg->StoreCmd, "10 0' N", "10 0' N", {"10", "0", "-1"},
         {"Save the current QTH position for use by subsequent Tarvel  sessions?"}},
        // Recall brings the stored QTH back over the text just typed.
        {"Recall", cfg->RecallCmd, "20 0' N", "10 0' N", {"10", "0", "-1"}, {}},
        // The apply clears the designated position, so Position finds none.
        {"Position", cfg->SetCmd, "30 0' N", "30 0' N", {"10", "0", "-1"},
         {"No selected position on world map"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        messages_.clear();
        cfg->Latitude->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(cfg->Latitude->hasFocus());
        cfg->Latitude->setText(QString::fromLatin1(r.typed));
        int clicks = 0;
        const QMetaObject::Connection counted = QObject::connect(r.button, &QPushButton::clicked, [&] { ++clicks; });
        const QPointF at = QRectF(r.button->rect()).center();
        const QPointF global = r.button->mapToGlobal(at);
        // The tap: its release is already waiting when the press moves the focus.
        QCoreApplication::postEvent(r.button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
        r.button->setFocus(Qt::MouseFocusReason);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r.button, &press);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        QObject::disconnect(counted);
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(r.button->isDown()) << "drawn pressed";
        EXPECT_EQ(cfg->Latitude->text().simplified(), QString::fromLatin1(r.boxAfter));
        EXPECT_EQ(StoredQth().mid(0, 3), r.stored);
        EXPECT_EQ(messages_, r.messages);
    }
    cfg->hide();
}

TEST_F(QthTest, GeneralTabSaveNeedsAQth) {
    messages_.clear();
    TarvelConfig::Load()->StoreCmd_Click();
    EXPECT_EQ(messages_, QStringList{"You must specify a QTH location before you can save it"});
    EXPECT_EQ(StoredQth(), kNone);
}

TEST_F(QthTest, GeneralTabKeyFilterKeepsEditingKeys) {
    QLineEdit* lat = TarvelConfig::Load()->Latitude;
    lat->clear();
    TypeText(lat, QStringLiteral("4e2 N w"));
    EXPECT_EQ(lat->text(), QStringLiteral("4e2 N w"));  // every character, for the reader to judge
    PressKey(lat, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_TRUE(lat->hasSelectedText());
}

// libnova's sun for the oracle, referred to the equinox of the date.
void sunOfDate(double jd, ln_equ_posn* out) {
    ln_equ_posn j2000;
    ln_get_solar_equ_coords(jd, &j2000);
    ln_get_equ_prec(&j2000, jd, out);
}

// What libnova says of a day at a place: "day", "night" or "rises".
QString oracleDay(int y, int m, int d, double latNorth, double lonEast) {
    ln_date date{y, m, d, 0, 0, 0.0};
    ln_lnlat_posn observer{lonEast, latNorth};
    ln_rst_time rst;
    const int r = ln_get_body_rst_horizon(ln_get_julian_day(&date), &observer, sunOfDate, LN_SOLAR_STANDART_HORIZON, &rst);
    return r == 1 ? QStringLiteral("day") : r == -1 ? QStringLiteral("night") : QStringLiteral("rises");
}

// Minutes between a shown "hh:mm" and an almanac time in hours; a cell that
// is no time is far off.
double offMinutes(const QString& cell, double hours) {
    const QStringList parts = cell.split(u':');
    bool okH = false, okM = false;
    if (parts.size() != 2) return 1e9;
    const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
    if (!okH || !okM) return 1e9;
    return SunOracle::ClockMinutes(h + m / 60.0, hours);
}

TEST_F(QthTest, SunriseSunsetRowsHoldToLibnovaAtThePolarCircles) {
    SunriseSunset* sun = SunriseSunset::Load();
    sun->Form_Load();
    const double lats[] = {64, 65, 65.5, 66, 66.25, 66.5, 67, 68};
    const QDate dates[] = {QDate(2007, 3, 20), QDate(2007, 6, 21), QDate(2007, 9, 23), QDate(2007, 12, 21)};
    for (double lat : lats) {
        const Position qth{Angle{int16_t(lat), int16_t(std::lround((lat - int(lat)) * 60)), 0, -1}, Angle{15, 0, 0, 1}};
        const Position dx{Angle{qth.Latitude.Degrees, qth.Latitude.Minutes, 0, 1}, Angle{15, 0, 0, 1}};
        sun->QTHLatitude->setText(TarvelModule::LatitudeString(qth));
        sun->QTHLongitude->setText(TarvelModule::LongitudeString(qth));
        sun->DXLatitude->setText(TarvelModule::LatitudeString(dx));  // the southern mirror
        sun->DXLongitude->setText(TarvelModule::LongitudeString(dx));
        for (const QDate& d : dates) {
            SCOPED_TRACE(std::to_string(lat) + " " + d.toString(Qt::ISODate).toStdString());
            ASSERT_TRUE(sun->Calculate(d));
            const QString north = oracleDay(d.year(), d.month(), d.day(), lat, 15);
            const QString south = oracleDay(d.year(), d.month(), d.day(), -lat, 15);
            const auto cell = [&](int col) { return sun->Display->item(0, col)->text(); };
            const SunOracle::Day almanacNorth(d.year(), d.month(), d.day(), lat, 15);
            const SunOracle::Day almanacSouth(d.year(), d.month(), d.day(), -lat, 15);
            for (int col : {1, 2}) {
                if (north == "rises") EXPECT_LT(offMinutes(cell(col), col == 1 ? almanacNorth.rise : almanacNorth.set), 10);
                else EXPECT_EQ(cell(col), north);
            }
            for (int col : {3, 4}) {
                if (south == "rises") EXPECT_LT(offMinutes(cell(col), col == 3 ? almanacSouth.rise : almanacSouth.set), 10);
                else EXPECT_EQ(cell(col), south);
            }
        }
    }
}

// Around the midnight sun at Utqiagvik (QTH) and Tromsø (DX), row by row:
// where the almanac has an event, its time; where it has none, what the sun
// does instead, also on the first and last days that have only one event.
TEST_F(QthTest, SunriseSunsetRowsAroundTheMidnightSun) {
    SunriseSunset* sun = SunriseSunset::Load();
    sun->Form_Load();
    sun->QTHLatitude->setText(QStringLiteral("71 17' N"));
    sun->QTHLongitude->setText(QStringLiteral("156 47' W"));
    sun->DXLatitude->setText(QStringLiteral("69 39' N"));
    sun->DXLongitude->setText(QStringLiteral("18 57' E"));
    const struct {
        int column;
        double lat, lonEast;
        bool rise;
    } cells[] = {{1, 71 + 17 / 60.0, -(156 + 47 / 60.0), true}, {2, 71 + 17 / 60.0, -(156 + 47 / 60.0), false},
                 {3, 69 + 39 / 60.0, 18 + 57 / 60.0, true},    {4, 69 + 39 / 60.0, 18 + 57 / 60.0, false}};
    for (const QDate& start : {QDate(2026, 5, 1), QDate(2026, 7, 15)}) {
        ASSERT_TRUE(sun->Calculate(start));
        for (int row = 0; row < 31; ++row) {
            const QDate d = start.addDays(row);
            for (const auto& c : cells) {
                const SunOracle::Day o(d.year(), d.month(), d.day(), c.lat, c.lonEast);
                const QString shown = sun->Display->item(row, c.column)->text();
                SCOPED_TRACE(d.toString(Qt::ISODate).toStdString() + " column " + std::to_string(c.column) + ": " +
                             shown.toStdString());
                if (o.margin < 0.02) continue;  // the sun grazes the horizon: either answer is fair
                if (c.rise ? o.rises : o.sets) EXPECT_LT(offMinutes(shown, c.rise ? o.rise : o.set), 10);
                else EXPECT_EQ(shown, o.kind == SunOracle::Kind::Night ? QStringLiteral("night") : QStringLiteral("day"));
            }
        }
    }
}

// The date box as the window writes it, in the locale's month names, reads
// back under every locale; so does a date typed in English or in the
// locale's own short form.
TEST_F(QthTest, SunriseSunsetReadsItsDateUnderEveryLocale) {
    const QLocale before;
    Platform::Clock::SetForTests([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC); });
    SunriseSunset* sun = SunriseSunset::Load();
    sun->Form_Load();
    sun->QTHLatitude->setText(QStringLiteral("51 30' N"));
    sun->QTHLongitude->setText(QStringLiteral("0 7' W"));
    struct Row {
        const char* locale;
        const char* typed;  // nullptr: today, as a double click writes it
        const char* firstRow;
    };
    const Row rows[] = {
        {"de_DE", nullptr, "Dec 17"}, {"fr_FR", nullptr, "Dec 17"}, {"C", nullptr, "Dec 17"},
        {"de_DE", "01-Mar-2026", "Mar 1"}, {"de_DE", "2.3.2026", "Mar 2"}, {"de_DE", "03.03.26", "Mar 3"},
        // Month names with digits: the window writes 17-12月-2026.
        {"ja_JP", nullptr, "Dec 17"}, {"ja_JP", "2026年11月1日", "Nov 1"}, {"ja_JP", "01-11月-2026", "Nov 1"},
        {"ja_JP", "2-1月-2026", "Jan 2"}, {"ja_JP", "2026/11/03", "Nov 3"},
        // Its own digits and month names, right to left.
        {"ar_EG", nullptr, "Dec 17"}, {"ar_EG", "١٧-ديسمبر-٢٠٢٦", "Dec 17"}, {"ar_EG", "2-مارس-2026", "Mar 2"},
    };
    for (const Row& r : rows) {
        const QLocale locale{QString::fromLatin1(r.locale)};
        QLocale::setDefault(locale);
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        if (r.typed) {
            sun->UTCDate->setText(QString::fromUtf8(r.typed));
        } else {
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(sun->UTCDate, &click);
        }
        messages_.clear();
        sun->CalcCmd_Click();
        EXPECT_TRUE(messages_.isEmpty()) << r.locale << " " << sun->UTCDate->text().toStdString() << ": "
                                         << messages_.join(u'|').toStdString();
        ASSERT_GT(sun->Display->rowCount(), 0) << r.locale << " " << sun->UTCDate->text().toStdString();
        EXPECT_EQ(sun->Display->item(0, 0)->text(), QString::fromLatin1(r.firstRow)) << r.locale;
    }
    // The locale's own short and long forms, as its operator writes a date.
    for (const char* name : {"de_DE", "fr_FR", "tr_TR", "ja_JP", "ar_EG", "en_US"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QString typed = locale.toString(QDate(2026, 3, 4), f);
            sun->UTCDate->setText(typed);
            messages_.clear();
            sun->CalcCmd_Click();
            EXPECT_TRUE(messages_.isEmpty()) << name << " " << typed.toStdString() << ": " << messages_.join(u'|').toStdString();
            ASSERT_GT(sun->Display->rowCount(), 0) << name << " " << typed.toStdString();
            EXPECT_EQ(sun->Display->item(0, 0)->text(), QStringLiteral("Mar 4")) << name << " " << typed.toStdString();
        }
    }
    Platform::Locale::SetForTests(std::nullopt);
    QLocale::setDefault(before);
    Platform::Clock::SetForTests({});
}

TEST_F(QthTest, SunriseSunsetTableRows) {
    SunriseSunset* sun = SunriseSunset::Load();
    sun->Form_Load();
    sun->QTHLatitude->setText(QStringLiteral("51 30' N"));
    sun->QTHLongitude->setText(QStringLiteral("0 7' W"));
    sun->DXLatitude->setText(QStringLiteral("35 40' N"));
    sun->DXLongitude->clear();  // one DX box empty: no DX position
    struct Row {
        QDate start;
        QStringList firstDates;
        const char* last;
    };
    const Row rows[] = {
        {QDate(2006, 12, 30), {"Dec 30", "Dec 31", "Jan 1"}, "Jan 29"},
        {QDate(2008, 2, 27), {"Feb 27", "Feb 28", "Feb 29", "Mar 1"}, "Mar 28"},
        {QDate(2007, 2, 27), {"Feb 27", "Feb 28", "Mar 1"}, "Mar 29"},
        {QDate(2007, 4, 30), {"Apr 30", "May 1"}, "May 30"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(sun->Calculate(r.start));
        ASSERT_EQ(sun->Display->rowCount(), 31);
        for (int i = 0; i < r.firstDates.size(); ++i) EXPECT_EQ(sun->Display->item(i, 0)->text(), r.firstDates[i]);
        EXPECT_EQ(sun->Display->item(30, 0)->text(), QString::fromLatin1(r.last));
        for (int row = 0; row < 31; ++row) {
            EXPECT_TRUE(sun->Display->item(row, 1)->text().contains(u':'));
            EXPECT_TRUE(sun->Display->item(row, 3)->text().isEmpty());
            EXPECT_TRUE(sun->Display->item(row, 4)->text().isEmpty());
        }
        EXPECT_FALSE(sun->CalcCmd->isEnabled());
    }
    // 21 June at London against the almanac: the shown minute is truncated.
    ASSERT_TRUE(sun->Calculate(QDate(2007, 6, 21)));
    const SunOracle::Day london(2007, 6, 21, 51.5, -7 / 60.0);
    EXPECT_LT(offMinutes(sun->Display->item(0, 1)->text(), london.rise), 2);
    EXPECT_LT(offMinutes(sun->Display->item(0, 2)->text(), london.set), 2);
    for (int row = 0; row < 31; ++row) {  // 21 June to 21 July, row by row
        const QDate day = QDate(2007, 6, 21).addDays(row);
        const SunOracle::Day o(day.year(), day.month(), day.day(), 51.5, -7 / 60.0);
        EXPECT_LT(offMinutes(sun->Display->item(row, 1)->text(), o.rise), 2) << row;
        EXPECT_LT(offMinutes(sun->Display->item(row, 2)->text(), o.set), 2) << row;
    }
    EXPECT_EQ(SunriseSunset::DisplayTime(615), QStringLiteral("06:15"));
    EXPECT_EQ(SunriseSunset::DisplayTime(1742), QStringLiteral("17:42"));

    // A date that is none: the message, the table as it was.
    messages_.clear();
    const QString before = sun->Display->item(0, 0)->text();
    for (const char* bad : {"31-Apr-2007", "no date"}) {
        sun->UTCDate->setText(QString::fromLatin1(bad));
        sun->CalcCmd_Click();
        EXPECT_EQ(sun->Display->item(0, 0)->text(), before);
    }
    EXPECT_EQ(messages_, (QStringList{"Illegal UTC date", "Illegal UTC date"}));
    EXPECT_TRUE(sun->CalcCmd->isEnabled());
    sun->UTCDate->setText(QStringLiteral("21-Jun-2007"));
    sun->CalcCmd_Click();
    EXPECT_EQ(sun->Display->item(0, 0)->text(), QStringLiteral("Jun 21"));
    // A two-digit year is this century's: 2000 had a 29 February.
    sun->UTCDate->setText(QStringLiteral("27-Feb-00"));
    sun->CalcCmd_Click();
    EXPECT_EQ(sun->Display->item(2, 0)->text(), QStringLiteral("Feb 29"));
}

}  // namespace
