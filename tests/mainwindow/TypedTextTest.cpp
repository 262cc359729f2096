// What an operator types is read as typed in every box that reads a number
// or a position, under every locale: no key filter drops a character and
// lets the rest read as another value, and what cannot be read is refused
// with a word that quotes the text as typed.
#include "MainWindowFixture.h"
#include "core/Angles.h"
#include "core/Frequency.h"
#include "core/GeodesyState.h"
#include "core/LocaleInfo.h"
#include "core/MagneticPole.h"
#include "core/SettingsLayout.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/PositionSelection.h"
#include "platform/Locale.h"
#include "rotator/RotorProtocol.h"
#include "worldmap/GeoMag.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/SpotTable.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

enum class Box {
    MainLatitude,   // the main window's boxes, Enter
    MainLongitude,
    QthPrompt,      // the QTH prompt's latitude, Set
    ConfigQth,      // the configuration window's QTH latitude, Enter
    MagneticPole,   // the configuration window's pole latitude, left
    SelectPosition, // a peer's selectposition latitude
    RotorOffset,    // the antenna's azimuth for a 31 degree path
    SpotLifetime,   // hours
    SpotDiameter,   // DXSpotDiameter as stored
    Frequency,      // kHz, as a peer sends it
    PlotFrequency,  // kHz, as typed into the plot dialog
};

const char* nameOf(Box b) {
    static const char* const names[] = {"MainLatitude", "MainLongitude", "QthPrompt",   "ConfigQth",    "MagneticPole",
                                        "SelectPosition", "RotorOffset", "SpotLifetime", "SpotDiameter", "Frequency",
                                        "PlotFrequency"};
    return names[int(b)];
}

enum class Where { C, German, Arabic };

Platform::Locale::Facts factsOf(Where w) {
    switch (w) {
        case Where::C: return Platform::Locale::FromQLocale(QLocale::c());
        case Where::German: return Platform::Locale::FromQLocale(QLocale(QStringLiteral("de_DE")));
        case Where::Arabic: return Platform::Locale::FromQLocale(QLocale(QStringLiteral("ar_EG")));
    }
    return {};
}

class TypedTextTest : public MainWindowFixture {
protected:
    void TearDown() override {
        if (GetQTH* d = GetQTH::Find()) delete d;
        Platform::Locale::SetForTests(std::nullopt);
        LocaleInfo::ResetForTests();
        LocaleInfo::Initialize();
        MainWindowFixture::TearDown();
    }

    static void typeInto(QLineEdit* box, const QString& text) {
        box->clear();
        box->setFocus();
        TypeText(box, text);
    }
    static void enter(QLineEdit* box) { PressKey(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    static void leave(QLineEdit* box) { Q_EMIT box->editingFinished(); }

    static QString latitude(const Angle& a) { return TarvelModule::LatitudeString(Position{a, {}}).trimmed(); }
    static QString longitude(const Angle& a) { return TarvelModule::LongitudeString(Position{{}, a}).trimmed(); }

    // What the box made of the typed text: the value it took, or "!" and
    // what the operator was told.
    QString read(Box box, const QString& typed) {
        messages_.clear();
        TarvelMainControls& c = window_->controls();
        TarvelConfig* config = TarvelConfig::Load();
        QString value;
        switch (box) {
            case Box::MainLatitude:
            case Box::MainLongitude: {
                const bool lat = box == Box::MainLatitude;
                TarvelModule::CurrentPosition() = Position{};
                typeInto(c.SelectedLatitude, lat ? typed : QStringLiteral("40 14' N"));
                typeInto(c.SelectedLongitude, lat ? QStringLiteral("74 0' W") : typed);
                enter(lat ? c.SelectedLatitude : c.SelectedLongitude);
                const Position& p = TarvelModule::CurrentPosition();
                value = lat ? latitude(p.Latitude) : longitude(p.Longitude);
                break;
            }
            case Box::QthPrompt: {
                MainWindow::ShowQTHPrompt();
                GetQTH* d = GetQTH::Find();
                typeInto(d->Latitude, typed);
                typeInto(d->Longitude, QStringLiteral("74 0' W"));
                TarvelModule::Geodesy().QTHPosition = Position{};
                d->LatLogSetCmd->click();
                value = latitude(TarvelModule::Geodesy().QTHPosition.Latitude);
                if (GetQTH* open = GetQTH::Find()) delete open;
                break;
            }
            case Box::ConfigQth:
                TarvelModule::Geodesy().QTHPosition = Position{};
                typeInto(config->Latitude, typed);
                enter(config->Latitude);
                QCoreApplication::processEvents();
                value = latitude(TarvelModule::Geodesy().QTHPosition.Latitude);
                break;
            case Box::MagneticPole:
                TarvelModule::Geodesy().MagneticPolePosition = Position{};
                typeInto(config->MagPoleLatitude, typed);
                leave(config->MagPoleLatitude);
                value = latitude(TarvelModule::GetMagneticPolePosition().Latitude);
                break;
            case Box::SelectPosition: {
                const QString refused = TarvelModule::LatLongRefusal(typed, QStringLiteral("74 0' W"));
                if (!refused.isEmpty()) return QLatin1Char('!') + refused;
                TarvelModule::ShowLatLong(typed, QStringLiteral("74 0' W"));
                value = latitude(TarvelModule::CurrentPosition().Latitude);
                break;
            }
            case Box::RotorOffset:
                typeInto(config->RotorOffset, typed);
                leave(config->RotorOffset);
                value = QString::number(RotorProtocol::RotorAzimuth(31, config->RotorOffset->text()));
                break;
            case Box::SpotLifetime:
                typeInto(config->SpotLifetime, typed);
                leave(config->SpotLifetime);
                value = QString::number(TarvelModule::SpotLifetime());
                break;
            case Box::SpotDiameter:
                typeInto(config->DXSpotDiameter, typed);
                leave(config->DXSpotDiameter);
                value = Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                                     QStringLiteral("DXSpotDiameter"), QStringLiteral("<absent>"));
                break;
            case Box::Frequency:
                if (const std::optional<double> f = TarvelModule::ReadFrequencyKHz(typed)) return QString::number(*f);
                return QLatin1Char('!') + TarvelModule::NotAFrequency(typed);
            case Box::PlotFrequency: {
                QString why;
                if (const std::optional<QString> f = TarvelModule::TypedFrequencyText(typed, &why)) return *f;
                return QLatin1Char('!') + why;
            }
        }
        if (!messages_.isEmpty()) return QLatin1Char('!') + messages_.join(QLatin1Char('|'));
        return value;
    }
};

}  // namespace

TEST_F(TypedTextTest, EveryBoxReadsWhatWasTypedOrSaysWhyNot) {
    struct Row {
        Box box;
        const char* typed;  // UTF-8
        // The value the box takes under C, German and Arabic (Egypt)
        // settings; nullptr: as under C. "!x": refused with a message that
        // quotes the typed text and holds x.
        const char* c;
        const char* german = nullptr;
        const char* arabic = nullptr;
    };
    const Row rows[] = {
        // The degree sign as keyboards give it: once dropped, "4014'N".
        {Box::MainLatitude, "40º14'N", "40  14' N"},
        {Box::MainLatitude, "40˚14'N", "40  14' N"},
        {Box::MainLongitude, "74º0'W", "74  0' W"},
        {Box::QthPrompt, "40º14'N", "40  14' N"},
        {Box::ConfigQth, "40º14'N", "40  14' N"},
        {Box::MagneticPole, "40º14'N", "40  14' N"},
        {Box::SelectPosition, "40˚14'N", "40  14' N"},
        // Minutes without their mark: once 40 0' N, 26 km off.
        {Box::MainLatitude, "40 14 N", "40  14' N"},
        {Box::QthPrompt, "40 14 N", "40  14' N"},
        {Box::ConfigQth, "40 14 N", "40  14' N"},
        {Box::MagneticPole, "40 14 N", "40  14' N"},
        {Box::SelectPosition, "40 14 N", "40  14' N"},
        // Decimal degrees with either separator in every locale: once "405 N",
        // out of range and the equator.
        {Box::MainLatitude, "40,5 N", "40  30' N"},
        {Box::MainLatitude, "40.5 N", "40  30' N"},
        {Box::QthPrompt, "40,5 N", "40  30' N"},
        {Box::SelectPosition, "40,5 N", "40  30' N"},
        {Box::MainLatitude, "٤٠ ١٤' N", "40  14' N"},
        // Minutes alone beyond 59, or a text beyond the axis: refused, never
        // the equator.
        {Box::MainLatitude, "4014' N", "!minutes go from 0 to 59"},
        {Box::SelectPosition, "4014' N", "!minutes go from 0 to 59"},
        {Box::MainLatitude, "405 N", "!beyond 90 degrees"},
        {Box::MagneticPole, "4014' N", "!minutes go from 0 to 59"},
        {Box::QthPrompt, "40 14' X", "!X is not N or S"},
        // A minus in front of zero degrees is refused as in front of one:
        // once 0 30' S, the other hemisphere in silence.
        {Box::MainLatitude, "-1.5", "!the letter gives the hemisphere"},
        {Box::MainLatitude, "-0.5", "!the letter gives the hemisphere"},
        {Box::MainLongitude, "-0,5", "!the letter gives the hemisphere"},
        {Box::QthPrompt, "-0.5", "!the letter gives the hemisphere"},
        {Box::QthPrompt, "-0 30", "!the letter gives the hemisphere"},
        {Box::ConfigQth, "-0.5", "!the letter gives the hemisphere"},
        {Box::ConfigQth, "-0 30' N", "!the letter gives the hemisphere"},
        {Box::MagneticPole, "-0.5", "!the letter gives the hemisphere"},
        {Box::SelectPosition, "-0.5", "!the letter gives the hemisphere"},
        {Box::SelectPosition, "-0 30", "!the letter gives the hemisphere"},
        // A minus between the numbers: what to type instead.
        {Box::ConfigQth, "51-30 N", "!as in \"51 30\""},
        {Box::SelectPosition, "51-30 N", "!as in \"51 30\""},
        // A decimal in a whole-number box: once 106, the antenna at 137.
        {Box::RotorOffset, "10,6", "!grouping symbol \",\"", "42", "42"},
        {Box::RotorOffset, "10.6", "42", "!grouping symbol \".\"", "42"},
        {Box::RotorOffset, "-5", "26"},
        {Box::RotorOffset, "١٠", "41"},
        // Where "." groups, "1.000" may be a thousand or one: refused.
        {Box::RotorOffset, "1.000", "32", "!may mean 1000 or 1,000", "32"},
        {Box::RotorOffset, "1.000,0", "!second decimal symbol", "311", "!second decimal symbol"},
        {Box::RotorOffset, "1,000", "!may mean 1000 or 1.000", "32", "32"},
        {Box::SpotLifetime, "1.5", "1.5", "!grouping symbol \".\"", "1.5"},
        {Box::SpotLifetime, "1,5", "!grouping symbol \",\"", "1.5", "1.5"},
        {Box::SpotLifetime, "٢٫٥", "2.5"},
        // Digits of another script: once dropped and stored empty.
        {Box::SpotDiameter, "١٢٠", "120"},
        {Box::SpotDiameter, "120", "120"},
        {Box::SpotDiameter, "12.4", "12", "!grouping symbol \".\"", "12"},
        // Numerals that are no digits: once dropped by the key filter and the
        // empty box stored.
        {Box::SpotDiameter, "一〇", "!numeral, not a digit"},
        {Box::RotorOffset, "一〇", "!numeral, not a digit"},
        // The plot dialog reads as every box: once "1.000" was 1 kHz under
        // German settings while the rotator read it as 1000.
        {Box::PlotFrequency, "14.025", "14.025", "!may mean 14025 or 14,025", "14.025"},
        {Box::PlotFrequency, "14.025,5", "!second decimal symbol", "14025.5", "!second decimal symbol"},
        {Box::PlotFrequency, "14025,5", "!grouping symbol \",\"", "14025.5", "14025.5"},
        {Box::PlotFrequency, "١٤٠٢٥", "14025"},
        {Box::PlotFrequency, "14,025.5", "14025.5", "!second decimal symbol", "!second decimal symbol"},
        // Frequencies: a grouping symbol only between groups of three.
        {Box::Frequency, "14,025.5", "14025.5", "!second decimal symbol", "!\",\" is no digit"},
        {Box::Frequency, "14025,5", "!grouping symbol \",\"", "14025.5", "!\",\" is no digit"},
        {Box::Frequency, "14025.5", "14025.5"},
        {Box::Frequency, "1.4025e4", "!exponent"},
        {Box::Frequency, "١٤٠٢٥", "!is not one of 0 to 9"},
        {Box::Frequency, "14 025", "!blank inside"},
    };
    for (const Where where : {Where::C, Where::German, Where::Arabic}) {
        Platform::Locale::SetForTests(factsOf(where));
        LocaleInfo::ResetForTests();
        LocaleInfo::Initialize();
        for (const Row& r : rows) {
            const QString typed = QString::fromUtf8(r.typed);
            const char* want = where == Where::German && r.german   ? r.german
                               : where == Where::Arabic && r.arabic ? r.arabic
                                                                    : r.c;
            SCOPED_TRACE(std::string(nameOf(r.box)) + " " + r.typed + " locale " + std::to_string(int(where)));
            const QString got = read(r.box, typed);
            if (want[0] == '!') {
                ASSERT_TRUE(got.startsWith(u'!')) << "took " << got.toStdString();
                EXPECT_TRUE(got.contains(QLatin1Char('"') + typed + QLatin1Char('"'))) << got.toStdString();
                EXPECT_TRUE(got.contains(QString::fromUtf8(want + 1))) << got.toStdString();
            } else {
                EXPECT_EQ(got.toStdString(), want);
            }
        }
    }
}

namespace {

enum class Kept { RotorOffset, SpotLifetime, SpotDiameter, K };

const char* nameOf(Kept k) {
    static const char* const names[] = {"RotorOffset", "SpotLifetime", "SpotDiameter", "K"};
    return names[int(k)];
}

enum class Settings { C, German, Spanish, Arabic };

Platform::Locale::Facts factsOf(Settings s) {
    switch (s) {
        case Settings::C: return Platform::Locale::FromQLocale(QLocale::c());
        case Settings::German: return Platform::Locale::FromQLocale(QLocale(QStringLiteral("de_DE")));
        case Settings::Spanish: return Platform::Locale::FromQLocale(QLocale(QStringLiteral("es_ES")));
        case Settings::Arabic: return Platform::Locale::FromQLocale(QLocale(QStringLiteral("ar_EG")));
    }
    return {};
}

// A box that keeps its value across a start: what the operator typed over
// what it held, what the box then shows, what the program uses, what the
// file keeps after the close and what the next start shows.
class KeptValueTest : public TypedTextTest {
protected:
    // Rotator control saves section "Rotor" at the close, as in the program.
    void WireMore() override { Wiring::WireRotator(); }
    QLineEdit* boxOf(Kept k) {
        TarvelConfig* config = TarvelConfig::Load();
        switch (k) {
            case Kept::RotorOffset: return config->RotorOffset;
            case Kept::SpotLifetime: return config->SpotLifetime;
            case Kept::SpotDiameter: return config->DXSpotDiameter;
            case Kept::K: return window_->controls().K;
        }
        return nullptr;
    }
    QString used(Kept k) {
        const QString text = boxOf(k)->text();
        switch (k) {
            case Kept::RotorOffset: return QString::number(RotorProtocol::RotorAzimuth(0, text));
            case Kept::SpotLifetime: return QString::number(TarvelModule::SpotLifetime());
            case Kept::SpotDiameter: return QString::number(TarvelModule::ClampedSize(text, 50, 500));
            case Kept::K: return QString::number(GeoMagModule::KIndex(text));
        }
        return {};
    }
    static QString keyOf(Kept k) {
        switch (k) {
            case Kept::RotorOffset: return QStringLiteral("Rotor/RotorOffset");
            case Kept::SpotLifetime: return QStringLiteral("Configuration/SpotLifetime");
            case Kept::SpotDiameter: return QStringLiteral("Configuration/DXSpotDiameter");
            case Kept::K: return QStringLiteral("General/Kindex");
        }
        return {};
    }
    QString saved(Kept k) {
        const QStringList path = keyOf(k).split(u'/');
        return Stored(path[0], path[1]);
    }
    // The operator's edit: the K box takes a paste (its keys are digits
    // alone), the others typing; then the box is left.
    void edit(Kept k, const QString& typed) {
        QLineEdit* box = boxOf(k);
        box->setFocus();
        box->selectAll();
        if (k == Kept::K) {
            box->insert(typed);
            return;
        }
        box->del();
        TypeText(box, typed);
        Q_EMIT box->editingFinished();
    }
};

}  // namespace

TEST_F(KeptValueTest, WhatABoxShowsTheProgramUsesTheFileKeepsAndTheNextStartShowsIsOneValue) {
    struct Row {
        Kept box;
        const char* before;  // set as a load sets it
        const char* typed;   // UTF-8
        // "shown|used|saved|shown at the next start" under C, German,
        // Spanish and Arabic (Egypt) settings (nullptr: as under C), or "!x":
        // refused with a message holding x, and every step then holds before.
        const char* c;
        const char* german = nullptr;
        const char* spanish = nullptr;
        const char* arabic = nullptr;
    };
    const Row rows[] = {
        // The offset the move used was never written: the file kept 0.
        {Kept::RotorOffset, "7", "10.6", "10.6|11|11|11", "!grouping symbol \".\"", "!grouping symbol \".\""},
        {Kept::RotorOffset, "7", "10,6", "!grouping symbol \",\"", "10,6|11|11|11", "10,6|11|11|11", "10,6|11|11|11"},
        {Kept::RotorOffset, "7", "-5", "-5|355|-5|-5"},
        {Kept::RotorOffset, "7", "10", "10|10|10|10"},
        {Kept::RotorOffset, "7", "١٠", "١٠|10|10|10"},
        {Kept::RotorOffset, "7", "1.000,4", "!second decimal symbol", "1.000,4|280|1000|1000", "1.000,4|280|1000|1000",
         "!second decimal symbol"},
        {Kept::RotorOffset, "7", "1.000", "1.000|1|1|1", "!may mean 1000 or 1,000", "!may mean 1000 or 1,000"},
        // A negative lifetime made every spot vanish and was not written.
        {Kept::SpotLifetime, "2", "-1", "!below 0"},
        // The box shows the operator's decimal symbol.
        {Kept::SpotLifetime, "2", "1,5", "!grouping symbol \",\"", "1,5|1.5|1.5|1,5", "1,5|1.5|1.5|1,5", "1,5|1.5|1.5|1٫5"},
        {Kept::SpotLifetime, "2", "٢٫٥", "٢٫٥|2.5|2.5|2.5", "٢٫٥|2.5|2.5|2,5", "٢٫٥|2.5|2.5|2,5", "٢٫٥|2.5|2.5|2٫5"},
        {Kept::SpotDiameter, "90", "١٢٠", "١٢٠|120|120|120"},
        {Kept::SpotDiameter, "90", "-60", "!below 0"},
        {Kept::SpotDiameter, "90", "一〇", "!numeral, not a digit"},
        // A K below 0 drew the ovals across the tropics.
        {Kept::K, "3", "-5", "!the K index goes from 0 to 9"},
        {Kept::K, "3", "7", "7|7|7|7"},
        {Kept::K, "3", "12", "9|9|9|9"},
    };
    for (const Settings where : {Settings::C, Settings::German, Settings::Spanish, Settings::Arabic}) {
        Platform::Locale::SetForTests(factsOf(where));
        LocaleInfo::ResetForTests();
        LocaleInfo::Initialize();
        for (const Row& r : rows) {
            const char* want = where == Settings::German && r.german     ? r.german
                               : where == Settings::Spanish && r.spanish ? r.spanish
                               : where == Settings::Arabic && r.arabic   ? r.arabic
                                                                         : r.c;
            const QString typed = QString::fromUtf8(r.typed);
            SCOPED_TRACE(std::string(nameOf(r.box)) + " " + r.typed + " settings " + std::to_string(int(where)));
            // What the box holds before the edit is what the file keeps.
            boxOf(r.box)->setText(QString::fromLatin1(r.before));
            Restart();
            ASSERT_EQ(boxOf(r.box)->text().toStdString(), r.before);
            QStringList expected;
            if (want[0] == '!') {
                // A refusal puts back the value before the edit, even past a
                // text that read while typing ("10" on the way to "10,6").
                const QString b = QString::fromLatin1(r.before);
                expected = {b, used(r.box), b, b};
            } else {
                expected = QString::fromUtf8(want).split(u'|');
            }
            messages_.clear();
            edit(r.box, typed);
            if (want[0] == '!') {
                EXPECT_EQ(messages_.size(), 1) << messages_.join(u'|').toStdString();
                const QString told = messages_.value(0);
                EXPECT_TRUE(told.contains(QLatin1Char('"') + typed + QLatin1Char('"'))) << told.toStdString();
                EXPECT_TRUE(told.contains(QString::fromUtf8(want + 1))) << told.toStdString();
            } else {
                EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'|').toStdString();
            }
            EXPECT_EQ(boxOf(r.box)->text().toStdString(), expected[0].toStdString()) << "shown";
            EXPECT_EQ(used(r.box).toStdString(), expected[1].toStdString()) << "used";
            Restart();
            EXPECT_EQ(saved(r.box).toStdString(), expected[2].toStdString()) << "saved";
            EXPECT_EQ(boxOf(r.box)->text().toStdString(), expected[3].toStdString()) << "shown at the next start";
            if (want[0] != '!') {
                EXPECT_EQ(used(r.box).toStdString(), expected[1].toStdString()) << "used at the next start";
            }
        }
    }
}
