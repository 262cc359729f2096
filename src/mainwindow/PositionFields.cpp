// The typed fields around the designated position: latitude, longitude,
// grid and IOTA boxes, the two heading boxes and their rotator buttons, the
// distance switch, the K index, and their mirrors into the sunrise/sunset
// window. Key filters drop characters only; editing keys always work.
#include "core/Common.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/GreatCircle.h"
#include "core/MagneticPole.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/IotaSelection.h"
#include "mainwindow/KeyCodes.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "platform/MessageSink.h"
#include "platform/Vb.h"
#include "settings/KeyFilter.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

using namespace KeyCodes;

namespace {

// A number's characters: digits of any script, signs and decimal symbols;
// the box's reader judges the text.
bool digit(int ch) { return KeyFilter::Accepts(KeyFilter::Kind::Digits, QChar(char16_t(ch)), {}, u'.'); }
bool clipboard(int ch) { return ch == kCtrlC || ch == kCtrlV || ch == kCtrlX; }

// Latitude or longitude text, Backspace and the clipboard keys.
bool angleCharacter(int ch, KeyFilter::Kind kind) {
    return clipboard(ch) || KeyFilter::Accepts(kind, QChar(char16_t(ch)), {}, u'.');
}

bool rotorEnabled() {
    const TarvelConfig* config = TarvelConfig::Find();
    return config && config->RotorEnableCheckbox && config->RotorEnableCheckbox->isChecked();
}

bool nativeMapChosen() {
    const TarvelConfig* config = TarvelConfig::Find();
    return config && config->WorldMapNativeButton && config->WorldMapNativeButton->isChecked();
}

}  // namespace

void TarvelMain::connectPositionFields() {
    for (QWidget* w : {static_cast<QWidget*>(c_.MaxLat), static_cast<QWidget*>(c_.RotorHeading),
                       static_cast<QWidget*>(c_.IOTAStatus), static_cast<QWidget*>(c_.ShortCmd),
                       static_cast<QWidget*>(c_.LongCmd)})
        w->installEventFilter(this);
    connect(c_.ShortPath, &QLineEdit::textEdited, this, [this] { shortPathEdited_ = true; });
    connect(c_.Longpath, &QLineEdit::textEdited, this, [this] { longPathEdited_ = true; });
    connect(c_.ShortPath, &QLineEdit::textChanged, this, [this] {
        if (rotorEnabled()) c_.ShortCmd->setEnabled(true);
    });
    connect(c_.Longpath, &QLineEdit::textChanged, this, [this] {
        if (rotorEnabled()) c_.LongCmd->setEnabled(true);
    });
    connect(c_.ShortCmd, &QPushButton::clicked, this, &TarvelMain::ShortCmd_Click);
    connect(c_.LongCmd, &QPushButton::clicked, this, &TarvelMain::LongCmd_Click);
    connect(c_.ToggleDistanceKindCmd, &QPushButton::clicked, this, &TarvelMain::ToggleDistanceKindCmd_Click);
    connect(c_.K, &QLineEdit::textChanged, this, &TarvelMain::K_Change);
    // Pasted and dropped text is held to the characters the keys let through;
    // a K index above 9 shows 9 before any handler reads it.
    KeyFilter::InstallTextRule(c_.K, KeyFilter::Kind::Digits)->LimitTo(9);
    KeyFilter::InstallTextRule(c_.ShortPath, KeyFilter::Kind::Digits);
    KeyFilter::InstallTextRule(c_.Longpath, KeyFilter::Kind::Digits);
    KeyFilter::InstallTextRule(c_.SelectedLatitude, KeyFilter::Kind::Latitude);
    KeyFilter::InstallTextRule(c_.SelectedLongitude, KeyFilter::Kind::Longitude);
    connect(c_.SelectedLatitude, &QLineEdit::textChanged, this, [](const QString& text) {
        Common::GuardVoid(QStringLiteral("TarvelMain.SelectedLatitude_Change"),
                          [&] { SunriseSunset::Show(SunriseSunset::Shown::DXLatitude, text); });
    });
    connect(c_.SelectedLongitude, &QLineEdit::textChanged, this, [](const QString& text) {
        Common::GuardVoid(QStringLiteral("TarvelMain.SelectedLongitude_Change"),
                          [&] { SunriseSunset::Show(SunriseSunset::Shown::DXLongitude, text); });
    });
    connect(c_.Location, &QLineEdit::textChanged, this, [](const QString& text) {
        Common::GuardVoid(QStringLiteral("TarvelMain.Location_Change"),
                          [&] { SunriseSunset::Show(SunriseSunset::Shown::Location, text); });
    });
}

bool TarvelMain::positionFieldEvent(QObject* watched, QEvent* event, bool& eaten) {
    eaten = false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* box = qobject_cast<QLineEdit*>(watched);
            const QLineEdit* boxes[] = {c_.SelectedLatitude, c_.SelectedLongitude, c_.SelGrid, c_.IOTA,  c_.ShortPath,
                                        c_.Longpath,         c_.K,                 c_.MaxLat,  c_.RotorHeading, c_.IOTAStatus};
            if (!box || std::find(std::begin(boxes), std::end(boxes), box) == std::end(boxes)) return false;
            const auto* k = static_cast<QKeyEvent*>(event);
            if (shiftState(k->modifiers()) == kAlt) return false;  // the Alt letters
            eaten = KeyCodes::Dropped(k, [&](int ch) { return PositionBox_KeyPress(box, ch); });
            return true;
        }
        case QEvent::KeyRelease:
            if (watched == c_.ShortPath && std::exchange(shortPathEdited_, false)) ShortPath_KeyUp();
            else if (watched == c_.Longpath && std::exchange(longPathEdited_, false)) LongPath_KeyUp();
            return false;
        case QEvent::FocusIn:
            if (watched == c_.IOTAStatus) {
                QTimer::singleShot(0, this, [this] { SafeFocus(c_.Prefix, false); });
                return false;
            }
            if (watched == c_.K) QTimer::singleShot(0, this, [this] {
                if (!c_.K->text().isEmpty()) c_.K->selectAll();
            });
            return false;
        case QEvent::FocusOut:
            if (watched == c_.K) K_LostFocus();
            return false;
        case QEvent::MouseButtonPress: {
            const int shift = shiftState(static_cast<QMouseEvent*>(event)->modifiers());
            if (watched == c_.ShortCmd || watched == c_.LongCmd) rotateShift_ = shift;
            else if (watched == c_.SpotCmd) plotShift_ = shift;
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (watched == c_.K && !c_.K->text().isEmpty()) QTimer::singleShot(0, this, [this] { c_.K->selectAll(); });
            return false;
        default: return false;
    }
}

bool TarvelMain::PositionBox_KeyPress(QLineEdit* box, int ch) {
    const QString name = box->objectName();
    return Common::Guard(
        QStringLiteral("TarvelMain.") + name + QStringLiteral("_KeyPress"),
        [&]() -> bool {
            if (box == c_.SelectedLatitude || box == c_.SelectedLongitude) {
                if (ch == kEnter) {
                    const QString refused = TarvelModule::SelectLatLong();
                    // Refused, the typed text stays in its box for the operator to mend.
                    if (!refused.isEmpty()) Platform::MessageSink::Show(refused, QStringLiteral("Tarvel"));
                    else SafeFocus(c_.Prefix, false);
                    return false;
                }
                const bool latitude = box == c_.SelectedLatitude;
                if (!angleCharacter(ch, latitude ? KeyFilter::Kind::Latitude : KeyFilter::Kind::Longitude)) return false;
                typingClear();
                return true;
            }
            if (box == c_.SelGrid || box == c_.IOTA) {
                if (ch != kEnter) return true;
                if (box == c_.SelGrid) TarvelModule::SelectGridSquare(box->text());
                else {
                    QString reference = box->text();  // normalised in place
                    TarvelModule::SelectIOTATag(reference);
                }
                SafeFocus(c_.Prefix, false);
                return false;
            }
            if (box == c_.ShortPath || box == c_.Longpath) return digit(ch) || ch == kBackspace || clipboard(ch);
            if (box == c_.K) {
                if (ch == kEnter) {
                    K_Change();
                    return false;
                }
                return digit(ch) || ch == kBackspace || clipboard(ch);
            }
            return false;  // MaxLat, RotorHeading, IOTAStatus take no typing
        },
        false);
}

void TarvelMain::typingClear() {
    SetComboNoClick(c_.DXCC, QString());
    SetComboNoClick(c_.CountryCombo, QString());
    for (QLineEdit* b : {c_.Prefix, c_.ShortPath, c_.Longpath, c_.Distance, c_.LPDistance, c_.SelGrid, c_.Location, c_.IOTA,
                         c_.Map, c_.Search, c_.Continent, c_.CQ, c_.ITU, c_.TimeZone})
        b->clear();
    c_.LocationFrame->setTitle(QStringLiteral("Location"));
    TarvelModule::ResetIotaStatusBox();
    TarvelModule::SetDistanceKind(true);
}

namespace {
// A heading's text mod 360, read as the number typed (rounded half to even;
// a run of digits too long for an integer turns as its value would); nullopt
// while the text is no number.
std::optional<int32_t> headingMod360(const QString& text) {
    if (text.isEmpty()) return 0;  // an emptied box is north
    const std::optional<double> v = Platform::Vb::ReadTypedNumber(text).value;
    if (!v || !std::isfinite(*v)) {
        // Digits alone, too many for a double, reduced digit by digit.
        int32_t r = 0;
        for (const QChar c : text) {
            if (c.category() != QChar::Number_DecimalDigit) return std::nullopt;
            r = (r * 10 + c.digitValue()) % 360;
        }
        return r;
    }
    const double m = std::fmod(std::nearbyint(*v), 360.0);
    return int32_t(m < 0 ? m + 360 : m);
}
}  // namespace

void TarvelMain::bearingMirror(QLineEdit* typed, QLineEdit* other) {
    // A text that is no number yet ("1,", "-") waits for the next key.
    const std::optional<int32_t> heading = headingMod360(typed->text());
    if (!heading) return;
    TarvelModule::NoSelectedPosition();
    const int32_t w = *heading;
    const QString text = QString::number(w);
    if (typed->text() != text) typed->setText(text);
    other->setText(QString::number((w + 180) % 360));
    TarvelModule::SetDistanceKind(true);
    TarvelModule::CurrentBearingSelected() = true;
    TarvelConfig::GetHooks().paintEarthMap();
    SafeFocus(typed, false);
}

void TarvelMain::ShortPath_KeyUp() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ShortPath_KeyUp"), [this] { bearingMirror(c_.ShortPath, c_.Longpath); });
}

void TarvelMain::LongPath_KeyUp() {
    Common::GuardVoid(QStringLiteral("TarvelMain.LongPath_KeyUp"), [this] { bearingMirror(c_.Longpath, c_.ShortPath); });
}

void TarvelMain::rotate(QLineEdit* heading, int path) {
    MainWindow::PositionSeams& seams = MainWindow::GetPositionSeams();
    if (rotateShift_ == kCtrl) {
        seams.stopRotor();
    } else {
        int h = 0;  // an empty heading turns the antenna to 0
        if (!heading->text().trimmed().isEmpty()) {
            const std::optional<int32_t> read = headingMod360(heading->text());
            if (!read) {
                Platform::MessageSink::Show(
                    KeyFilter::NotANumber(heading->text(), Platform::Vb::ReadTypedNumber(heading->text()).why),
                    QStringLiteral("Tarvel"));
                return;
            }
            h = *read;
        }
        seams.moveRotor(h);
        RotorTab::GetSeams().setAntPath(h, path, true);
    }
    SafeFocus(c_.Prefix, true);
}

void TarvelMain::ShortCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ShortCmd_Click"), [this] { rotate(c_.ShortPath, 1); });
}

void TarvelMain::LongCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.LongCmd_Click"), [this] { rotate(c_.Longpath, 2); });
}

void TarvelMain::ToggleDistanceKindCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ToggleDistanceKindCmd_Click"), [this] {
        TarvelModule::SetDistanceKind(!c_.LPDistance->isHidden());
        SafeFocus(c_.Prefix, false);
    });
}

void TarvelMain::K_Change() {
    Common::GuardVoid(QStringLiteral("TarvelMain.K_Change"), [this] {
        // Typed, pasted, restored at start-up or a peer's K: one reading.
        // The digit rule has limited typed digits already; a peer's K may
        // be "12.5" or "1e999", clamped by its value, or no K index at all
        // ("-5", "abc"), which the ovals cannot be drawn for: refused, the
        // box shows again the K in force, and the operator (or, for a peer,
        // the error log) is told why.
        const QString text = c_.K->text();
        QString why;
        const std::optional<double> k = TarvelModule::ReadKIndex(text, &why);
        if (!k) {
            const bool typed = c_.K->isModified();
            c_.K->setText(kTaken_);  // runs this handler once more
            if (typed) Platform::MessageSink::Show(why, QStringLiteral("Tarvel"));
            else Common::ErrorLog(QStringLiteral("TarvelMain.K_Change: ") + why);
            return;
        }
        if (*k >= 9.5) {
            c_.K->setText(QStringLiteral("9"));  // runs this handler once more
            return;
        }
        kTaken_ = text;
        if (nativeMapChosen()) TarvelConfig::GetHooks().paintEarthMap();
    });
}

void TarvelMain::K_LostFocus() {
    Common::GuardVoid(QStringLiteral("TarvelMain.K_LostFocus"), [this] {
        if (c_.K->text().isEmpty()) c_.K->setText(QStringLiteral("0"));
    });
}
