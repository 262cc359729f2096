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
    Frequency,      // kHz
};

const char* nameOf(Box b) {
    static const char* const names[] = {"MainLatitude", "MainLongitude", "QthPrompt",   "ConfigQth",    "MagneticPole",
                                        "SelectPosition", "RotorOffset", "SpotLifetime", "SpotDiameter", "Frequency"};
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
        // A decimal in a whole-number box: once 106, the antenna at 137.
        {Box::RotorOffset, "10,6", "!grouping symbol \",\"", "42", "42"},
        {Box::RotorOffset, "10.6", "42", "!grouping symbol \".\"", "42"},
        {Box::RotorOffset, "-5", "26"},
        {Box::RotorOffset, "١٠", "41"},
        {Box::SpotLifetime, "1.5", "1.5", "!grouping symbol \".\"", "1.5"},
        {Box::SpotLifetime, "1,5", "!grouping symbol \",\"", "1.5", "1.5"},
        {Box::SpotLifetime, "٢٫٥", "2.5"},
        // Digits of another script: once dropped and stored empty.
        {Box::SpotDiameter, "١٢٠", "120"},
        {Box::SpotDiameter, "120", "120"},
        {Box::SpotDiameter, "12.4", "12", "!grouping symbol \".\"", "12"},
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
