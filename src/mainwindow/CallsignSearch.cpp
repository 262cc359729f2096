// The operator's way into the entity display: the callsign box, the Go
// button, the prefix, entity and code selectors, the callbook button, the
// progress grid, the lock, the logger commands and the Alt letters.
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/GreatCircle.h"
#include "core/RecordCodec.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/KeyCodes.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"
#include "platform/ShutdownHold.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableWidget>
#include <cstdlib>

namespace {

using namespace KeyCodes;
// A thin local name for the KeyCodes helper. The callers in eventFilter take a negative answer as
// a key that types nothing and leave it to the box.
int characterOf(const QKeyEvent* k) { return KeyCodes::CharacterOf(k); }

// The entities a callbook answer can name, by their numbers: the prefix that
// selects each is the database's own.
constexpr int kCanada = 1;
// Alaska and Hawaii are entities of their own, so QRZLookupCmd_Click tests a callbook State for AK
// and HI before it falls back to kUnitedStates.
constexpr int kAlaska = 6;
constexpr int kHawaii = 110;
constexpr int kUnitedStates = 291;

// Plain ASCII ranges, so that accented letters and digits of other scripts fail the test and
// Prefix_KeyPress refuses them.
bool isAsciiLetterOrDigit(int ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

}  // namespace

// Packs the modifiers into one number. A test such as shift == kAlt therefore means Alt and
// neither Shift nor Ctrl, while shift & kAlt also accepts Alt together with the others;
// eventFilter uses both forms on purpose-built branches, so keep them apart.
int TarvelMain::shiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
           (m & Qt::AltModifier ? kAlt : 0);
}

// Boxes whose keys need handling get this window as event filter. GoCmd gets it too, because the
// modifiers held during a click are picked up from the mouse press in eventFilter.
void TarvelMain::connectSearchControls() {
    c_.Prefix->installEventFilter(this);
    c_.DXCCID->installEventFilter(this);
    c_.GoCmd->installEventFilter(this);
    for (QLineEdit* box : {c_.SelectedLatitude, c_.SelectedLongitude, c_.SelGrid, c_.IOTA, c_.ShortPath, c_.Longpath,
                           c_.K})
        box->installEventFilter(this);
    connect(c_.GoCmd, &QPushButton::clicked, this, &TarvelMain::GoCmd_Click);
    // currentIndexChanged also fires when code changes the selection, not just when the operator
    // does. Other handlers rely on this: picking a prefix with Common::SetCombo runs DXCC_Click
    // and so displays the entity. SetComboNoClick is the way to select without that effect.
    connect(c_.DXCC, &QComboBox::currentIndexChanged, this, [this] { DXCC_Click(); });
    connect(c_.CountryCombo, &QComboBox::currentIndexChanged, this, [this] { CountryCombo_Click(); });
    connect(c_.DXCCdataCmd, &QPushButton::clicked, this, &TarvelMain::DXCCdataCmd_Click);
    connect(c_.QRZLookupCmd, &QPushButton::clicked, this, &TarvelMain::QRZLookupCmd_Click);
    connect(c_.ProgressGrid, &QTableWidget::cellClicked, this, &TarvelMain::ProgressGrid_Click);
    connect(c_.LockCmd, &QPushButton::clicked, this, &TarvelMain::LockCmd_Click);
    connect(c_.UnlockCmd, &QPushButton::clicked, this, &TarvelMain::UnlockCmd_Click);
    connect(c_.ConfigCmd, &QPushButton::clicked, this, [] {
        Common::GuardVoid(QStringLiteral("TarvelMain.ConfigCmd_Click"), [] {
            TarvelConfig* config = TarvelConfig::Load();
            config->setWindowState(Qt::WindowNoState);
            config->show();
            config->raise();
        });
    });
    connect(c_.HelpCmd, &QPushButton::clicked, this, [] { Common::InvokeHelp(QStringLiteral("Index.htm")); });
}

// Returning true eats the event and returning false lets the box handle it. The key handlers
// answer the other way round, true meaning that the character is accepted, which is why their
// results are negated here.
bool TarvelMain::eventFilter(QObject* watched, QEvent* event) {
    // The position boxes get first refusal. When positionFieldEvent claims the event, its eaten
    // flag is the answer and nothing below runs. During shutdown this step is skipped along with
    // the key handling.
    if (bool eaten = false; !shuttingDown_ && positionFieldEvent(watched, event, eaten)) return eaten;
    // The press arrives before the clicked signal, so the modifiers are stored by the time
    // GoCmd_Click reads them. The false lets the button see the press; eating it would stop the
    // click.
    if (event->type() == QEvent::MouseButtonPress && watched == c_.GoCmd) {
        GoCmd_MouseDown(shiftState(static_cast<QMouseEvent*>(event)->modifiers()));
        return false;
    }
    if (event->type() != QEvent::KeyPress || shuttingDown_) return QMainWindow::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int shift = shiftState(k->modifiers());

    if (watched == c_.Prefix) {
        // Must come before Prefix_KeyPress: it stores the modifiers in prefixShift_, which an
        // Enter handled there passes on to the lookup. It also carries out the Alt letters.
        Prefix_KeyDown(k->key(), shift);
        if (shift & kAlt) return true;  // Alt combinations type nothing
        const int ch = characterOf(k);
        // Keys without a character (a negative ch) and the editing shortcuts go to the line edit
        // untouched, so neither the colour nor the entity display changes through Prefix_KeyPress.
        if (ch < 0 || KeyCodes::IsEditingShortcut(k, ch)) return false;
        if (!Prefix_KeyPress(ch)) return true;
        if (ch >= 'a' && ch <= 'z') {  // letters go in upper case
            // insert() replaces a selection just as typing would. The original key must then be
            // eaten, or the small letter would go in as well: typing k gives K, not Kk.
            c_.Prefix->insert(QChar(ch).toUpper());
            return true;
        }
        return false;
    }
    if (watched == c_.DXCCID) {
        // Runs before the character test below, so that Delete recolours the box even if it counts
        // as a key without a character.
        DXCCID_KeyDown(k->key());
        if (shift == kAlt) {
            AltNavigate(k->key());
            return true;
        }
        const int ch = characterOf(k);
        if (ch < 0 || KeyCodes::IsEditingShortcut(k, ch)) return false;
        return !DXCCID_KeyPress(ch);
    }
    // The boxes around the designated position share the Alt letters.
    if (shift == kAlt) {
        AltNavigate(k->key());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- The callsign box ----

void TarvelMain::Prefix_KeyDown(int keyCode, int shift) {
    // Kept for the Enter branch of Prefix_KeyPress, which receives the character alone and has no
    // view of the modifiers.
    prefixShift_ = shift;
    if (shift == kAlt) AltNavigate(keyCode);
}

// Decides whether a character may enter the callsign box and sets the text colour to match. True
// lets it in and false makes eventFilter eat it. Enter starts the lookup and is eaten as well, and
// so is a character that matches none of the branches, such as a blank.
bool TarvelMain::Prefix_KeyPress(int ch) {
    return Common::Guard(
        QStringLiteral("TarvelMain.Prefix_KeyPress"),
        [&]() -> bool {
            TarvelModule::ResetLotW();
            if (ch == kEnter || ch == kCtrlEnter) {
                lookUpTypedCall(ch == kCtrlEnter ? TypedLookup::CtrlEnter : TypedLookup::Enter, prefixShift_);
                return false;
            }
            // These change the text too, but give it the looked-up colour where a letter or digit
            // gives it the edited one. The displayed entity is cleared in both cases, since it no
            // longer belongs to the text.
            if (ch == '/' || ch == '-' || ch == kBackspace || ch == '~') {
                ControlColors::SetTextColor(c_.Prefix, ControlColors::kLookedUp);
                TarvelModule::ClearInfo();
                return true;
            }
            if (ch == kCtrlC) return true;
            if (ch == kCtrlV) {
                ControlColors::SetTextColor(c_.Prefix, ControlColors::kLookedUp);
                return true;
            }
            if (ch == kCtrlX) {
                ControlColors::SetTextColor(c_.Prefix, ControlColors::kEdited);
                return true;
            }
            if (isAsciiLetterOrDigit(ch)) {
                ControlColors::SetTextColor(c_.Prefix, ControlColors::kEdited);
                TarvelModule::ClearInfo();
                return true;
            }
            return false;
        },
        false);
}

// The one lookup of the callsign box's text. Enter and the Go button differ
// only after it: Shift+Enter asks the online callbook instead of the QSL
// route, Shift+Go asks for both; Ctrl+Enter and Ctrl+Go log the call.
void TarvelMain::lookUpTypedCall(TypedLookup from, int shift) {
    const bool fromGo = from == TypedLookup::GoButton;
    ControlColors::SetTextColor(c_.Prefix, ControlColors::kLookedUp);
    // Pasted text may carry blanks or small letters; the box shows what is looked up.
    const QString call = c_.Prefix->text().trimmed().toUpper();
    // Written back only when it differs, so that an already tidy call keeps its caret and
    // selection. Text pasted as " k1abc " becomes K1ABC in the box before the lookup.
    if (call != c_.Prefix->text()) c_.Prefix->setText(call);
    const QString found = TarvelModule::GetCallInfo(call, TarvelModule::LookupRecordsets(), true);
    // A call that resolves to nothing clears the panel and asks for neither route nor callbook at
    // this point. For a found call, Shift+Enter goes to the callbook here, whereas the Go button
    // asks for the QSL route first and comes to the callbook below.
    if (found.isEmpty()) TarvelModule::ClearInfo();
    else if (!fromGo && shift == kShift) QRZLookupCmd_Click();
    else TarvelConfig::GetHooks().requestQSLInfo(c_.Prefix->text());
    // Let the panel paint; typed keys wait for the lookup to finish.
    Platform::PumpEvents(QEventLoop::ExcludeUserInputEvents);
    // This second choice does not depend on the lookup's result: Ctrl+Enter and Ctrl+Go log the
    // call even when no entity was found. Logging comes after the lookup because LogThePrefix
    // sends the prefix then selected in the DXCC list.
    if (from == TypedLookup::CtrlEnter || (fromGo && shift == kCtrl)) LogThePrefix();
    else if (fromGo && shift == kShift) QRZLookupCmd_Click();
    else c_.Prefix->setFocus();
}

// ---- The Go button ----

void TarvelMain::GoCmd_MouseDown(int shift) { goShift_ = shift; }

void TarvelMain::GoCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.GoCmd_Click"), [this] {
        TarvelModule::ResetLotW();
        lookUpTypedCall(TypedLookup::GoButton, goShift_);
    });
}

// ---- The DXCC selectors ----

void TarvelMain::DXCC_Click() {
    if (suppressComboClick_) {
        suppressComboClick_ = false;
        return;
    }
    Common::GuardVoid(QStringLiteral("TarvelMain.DXCC_Click"), [this] {
        TarvelModule::DisplayDXCCPrefix(c_.DXCC->currentText(), TarvelModule::LookupRecordsets());
    });
}

// The entity name's side of the selectors. It shows the name and code, then selects the matching
// prefix, and that change in turn runs DXCC_Click to display the entity.
void TarvelMain::CountryCombo_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.CountryCombo_Click"), [this] {
        // The name and its label are updated before the flag is tested, so a selection through
        // SetComboNoClick refreshes them too. What the flag holds back is the code box and the
        // prefix list, which would otherwise start another display.
        c_.Country->setText(c_.CountryCombo->currentText());
        // The list's item data is the entity code, negative for a deleted entity. With -5 the
        // label reads "entity (deleted)", the code box shows -5 and the prefix is looked up under
        // 5.
        const int code = c_.CountryCombo->currentData().toInt();
        c_.CountryLabel->setText(code < 0 ? QStringLiteral("entity (deleted)") : QStringLiteral("entity"));
        if (suppressComboClick_) {
            suppressComboClick_ = false;
            return;
        }
        ControlColors::SetTextColor(c_.DXCCID, ControlColors::kLookedUp);
        c_.DXCCID->setText(QString::number(code));
        if (!c_.DXCCID->text().isEmpty())
            Common::SetCombo(c_.DXCC, DXCCdataModule::GetCountryCodePrefix(QString::number(std::abs(code))));
    });
}

void TarvelMain::DXCCID_KeyDown(int keyCode) {
    if (keyCode == Qt::Key_Delete) ControlColors::SetTextColor(c_.DXCCID, ControlColors::kEdited);
}

// Accepts digits and backspace in the code box. Enter turns the code into a prefix and selects it,
// which displays the entity through DXCC_Click if the selection changes. True lets the character
// in.
bool TarvelMain::DXCCID_KeyPress(int ch) {
    return Common::Guard(
        QStringLiteral("TarvelMain.DXCCID_KeyPress"),
        [&]() -> bool {
            if (ch == kEnter || ch == kCtrlEnter) {
                ControlColors::SetTextColor(c_.DXCCID, ControlColors::kLookedUp);
                // A code no entity has changes nothing (its "" would pick the blank entry).
                const QString prefix = c_.DXCCID->text().isEmpty()
                                           ? QString()
                                           : DXCCdataModule::GetCountryCodePrefix(c_.DXCCID->text());
                if (!prefix.isEmpty()) Common::SetCombo(c_.DXCC, prefix);
                return false;
            }
            if (ch == kBackspace) {
                ControlColors::SetTextColor(c_.DXCCID, ControlColors::kEdited);
                return true;
            }
            // Holds the box to three characters, not counting the selected ones because the new
            // digit replaces them. With 291 and nothing selected, 3 - 0 is not below 3 and the
            // digit is refused; with 91 selected, 3 - 2 = 1 and it goes in.
            if (ch >= '0' && ch <= '9' && c_.DXCCID->text().size() - c_.DXCCID->selectedText().size() < 3) {
                ControlColors::SetTextColor(c_.DXCCID, ControlColors::kEdited);
                return true;
            }
            return false;
        },
        false);
}

void TarvelMain::DXCCdataCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.DXCCdataCmd_Click"), [this] {
        if (dxccData_) dxccData_->ShowForEditing();
    });
}

// ---- Online callbook ----

void TarvelMain::QRZLookupCmd_Click() {
    if (ShutdownAsked()) return;
    // The wait pumps events: a close meanwhile ends it and runs afterwards.
    const Platform::ShutdownHold work;
    // The wait pumps events, so a second click could otherwise start another lookup inside this
    // one.
    c_.QRZLookupCmd->setEnabled(false);
    Common::GuardVoid(QStringLiteral("TarvelMain.QRZLookupCmd_Click"), [this] {
        // Read before the wait and kept, because the box can change while events are pumped. The
        // code below puts this call back, so that it stands beside the entity its answer selected.
        const QString callsign = c_.Prefix->text();
        const CallbookAccess::CallbookRecord rec =
            MainWindow::TestSeams().internetLookup.Call(CallbookAccess::InternetLookup, callsign);
        // Selecting a prefix runs DXCC_Click, which redraws the entity display. Location and
        // Prefix are therefore set after each call of this lambda; set earlier, they would be open
        // to being overwritten by the entity's data.
        const auto selectEntity = [this](int code) {
            const QString prefix = DXCCdataModule::GetCountryCodePrefix(QString::number(code));
            if (!prefix.isEmpty()) Common::SetCombo(c_.DXCC, prefix);
        };
        // A State outranks a Province. The comparison ignores case: "hi" selects entity 110 and
        // shows "Hawaii", while "tx" selects 291 and shows the State as it was received.
        if (!rec.State.isEmpty()) {
            const QString st = rec.State.toUpper();
            if (st == QLatin1String("HI")) {
                selectEntity(kHawaii);
                c_.Location->setText(QStringLiteral("Hawaii"));
            } else if (st == QLatin1String("AK")) {
                selectEntity(kAlaska);
                c_.Location->setText(QStringLiteral("Alaska"));
            } else {
                selectEntity(kUnitedStates);
                c_.Location->setText(rec.State);
            }
            c_.Prefix->setText(callsign);
        } else if (!rec.Province.isEmpty()) {
            selectEntity(kCanada);
            c_.Location->setText(rec.Province);
            c_.Prefix->setText(callsign);
        }
        // Comes after the entity selection, so that the station's own grid has the last word on
        // the position over whatever selecting the entity displayed.
        if (!rec.Grid.isEmpty()) {
            c_.SelGrid->setText(rec.Grid);
            TarvelModule::UpdatePosition(rec.Grid);
            TarvelModule::SetDistanceKind(true);
        }
        // Zero is written and a negative value is taken as no answer, which leaves the box showing
        // what it had.
        if (rec.CQZone >= 0) c_.CQ->setText(QString::number(rec.CQZone));
        if (rec.ITUZone >= 0) c_.ITU->setText(QString::number(rec.ITUZone));
        if (rec.TimeZone > -1) c_.TimeZone->setText(QString::number(rec.TimeZone));
        c_.Prefix->setFocus();
    });
    // Also when no answer came: the button must not stay dead.
    c_.QRZLookupCmd->setEnabled(true);
}

void TarvelMain::ProgressGrid_Click(int row, int column) {
    Common::GuardVoid(QStringLiteral("TarvelMain.ProgressGrid_Click"), [&] {
        const QTableWidgetItem* cell = c_.ProgressGrid->item(row, column);
        // A grid position that was never filled has no item at all, hence the null test besides
        // the one for empty text. Without a selected prefix there is nothing to filter on.
        if (c_.DXCC->currentText().isEmpty() || !cell || cell->text().isEmpty()) return;
        // The hook takes the column before the row, the reverse of this handler's own parameters.
        // Both are sent as the grid's zero-based indexes.
        MainWindow::GetHooks().sendProgressFilter(c_.DXCC->currentText(), QString::number(column),
                         QString::number(row));
    });
}

// ---- The lock of automatic updates ----

void TarvelMain::LockCmd_Click() {
    c_.LockCmd->hide();
    c_.UnlockCmd->show();
    c_.LockLED->show();
}

void TarvelMain::UnlockCmd_Click() {
    c_.UnlockCmd->hide();
    c_.LockLED->hide();
    c_.LockCmd->show();
}

// ---- The logging program's commands ----

void TarvelMain::LogThePrefix() {
    Common::BestEffort(QStringLiteral("TarvelMain.LogThePrefix"), [&] {
        using DDECommon::EncodeField;
        const QString record = EncodeField(QStringLiteral("callsign"), c_.Prefix->text()) +
                               EncodeField(QStringLiteral("rotate"), QStringLiteral("0")) +
                               EncodeField(QStringLiteral("prefix"), c_.DXCC->currentText());
        MainWindow::GetHooks().executeOnLogger(QStringLiteral("001newcallsign") + record);
    });
}

void TarvelMain::LogTheEntry(const QString& callsign, const QString& frequency, const QString& mode, int rotation,
                             const QString& dxccPrefix, const QString& grid) {
    Common::BestEffort(QStringLiteral("TarvelMain.LogTheEntry"), [&] {
        Common::DebugLog(QStringLiteral("TarvelMain.LogTheEntry: call = ") + callsign + QStringLiteral(", DXCC = ") +
                         dxccPrefix + QStringLiteral(", freq = ") + frequency + QStringLiteral(", mode = ") + mode +
                         QStringLiteral(", rotation = ") + QString::number(rotation));
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        // The filter is "call" unless the configuration window exists and its first filter button
        // is unchecked. Without that window the default stands, so logging does not depend on it
        // having been opened.
        QString logFilter = QStringLiteral("call");
        if (const TarvelConfig* config = TarvelConfig::Find();
            config && config->LogFilterButton[0] && !config->LogFilterButton[0]->isChecked())
            logFilter = QStringLiteral("entity");
        const auto f = DDECommon::EncodeField;
        const QString record = f(QStringLiteral("entrycallsign"), callsign) + f(QStringLiteral("entryfreq"), frequency) +
                               f(QStringLiteral("entrymode"), mode) +
                               f(QStringLiteral("rotate"), QString::number(rotation)) +
                               f(QStringLiteral("logfilter"), logFilter) + f(QStringLiteral("prefix"), dxccPrefix) +
                               f(QStringLiteral("grid"), grid);
        hooks.executeOnLogger(QStringLiteral("001newentry") + record);
    });
}

// ---- Small operations other windows use ----

void TarvelMain::SafeFocus(QWidget* control, bool caretToEnd) {
    if (!control || !control->isVisible()) return;
    control->setFocus();
    if (caretToEnd) {
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->deselect();
            box->setCursorPosition(int(box->text().size()));
        }
    }
}

// Carries out one Alt letter, by moving the focus or by acting as a button. The result tells
// whether the letter is known; eventFilter does not look at it and eats the key in either case.
bool TarvelMain::AltNavigate(int keyCode) {
    return Common::Guard(
        QStringLiteral("TarvelMain.AltNavigate"),
        [&]() -> bool {
            // Buttons run their click handling directly, as a click would.
            const auto press = [](QPushButton* b) { Q_EMIT b->clicked(false); };
            switch (keyCode) {
                case Qt::Key_C: SafeFocus(c_.Prefix, true); return true;
                case Qt::Key_D: DXCCdataCmd_Click(); return true;
                case Qt::Key_G: SafeFocus(c_.SelGrid, true); return true;
                case Qt::Key_K: SafeFocus(c_.K, true); return true;
                case Qt::Key_L: SafeFocus(c_.Longpath, true); return true;
                case Qt::Key_M: press(c_.MapQuestCmd); return true;
                case Qt::Key_N: SafeFocus(c_.SelectedLongitude, true); return true;
                case Qt::Key_P: press(c_.LongCmd); return true;
                case Qt::Key_R: press(c_.ShortCmd); return true;
                case Qt::Key_S: SafeFocus(c_.ShortPath, true); return true;
                case Qt::Key_T: SafeFocus(c_.SelectedLatitude, true); return true;
                case Qt::Key_U: press(c_.SunCmd); return true;
                case Qt::Key_W: press(c_.EarthMapCmd); return true;
                case Qt::Key_Y: press(c_.DXCCMapCmd); return true;
                case Qt::Key_Z: GoCmd_Click(); return true;
                default: return false;
            }
        },
        false);
}

// Selects an entry without the follow-up work of the click handlers. True means that the item is
// now, or already was, the current one. When nothing matches, the selection stays as it is and the
// result is false.
bool TarvelMain::SetComboNoClick(QComboBox* list, const QString& item) {
    return Common::Guard(
        QStringLiteral("TarvelMain.SetComboNoClick"),
        [&]() -> bool {
            if (list->currentText() == item) return true;
            // Takes the first entry that matches regardless of case. The flag is used rather than
            // blocked signals because CountryCombo_Click must still run far enough to refresh the
            // entity name and its label.
            const auto selectMatching = [&](const QString& text) {
                for (int i = 0; i < list->count(); ++i) {
                    if (list->itemText(i).compare(text, Qt::CaseInsensitive) != 0) continue;
                    // The click handler sees the flag, clears it and stops; a
                    // selection that does not change leaves it for us to clear.
                    suppressComboClick_ = true;
                    list->setCurrentIndex(i);
                    suppressComboClick_ = false;
                    return true;
                }
                return false;
            };
            if (selectMatching(item)) return true;
            // The country list marks deleted entities in their text, so a plain name gets a second
            // try with the suffix. The plain entry is tried first and wins if both exist.
            if (list == c_.CountryCombo && selectMatching(item + QStringLiteral(" (deleted)"))) return true;
            return false;
        },
        false);
}

// Loads both selectors so that entry 0 is blank and selected in each. The item data goes in under
// Qt::UserRole, where CountryCombo_Click reads the code through currentData().
void TarvelMain::FillEntityLists(const std::vector<Reference::EntityListEntry>& prefixes,
                                 const std::vector<Reference::EntityListEntry>& names) {
    const auto fill = [](QComboBox* list, const std::vector<Reference::EntityListEntry>& entries) {
        // Silences the combo box through clear, insertion and selection, so the click handlers do
        // not run on half-filled lists. The model's own signals still get through, and the box
        // needs them to notice the new rows.
        const QSignalBlocker quiet(list);
        list->clear();
        // A blank entry is added unless the data already starts with one. An empty list gets one
        // as well, so that index 0 exists for setCurrentIndex below.
        const bool blankFirst = entries.empty() || !entries.front().text.isEmpty();
        if (auto* model = qobject_cast<QStandardItemModel*>(list->model())) {
            // The items a box adds, in one insertion: added one by one, the
            // two lists' 680 entries cost as much as the rest of the window.
            const auto item = [](const QString& text, int data) {
                auto* i = new QStandardItem(text);
                i->setData(data, Qt::UserRole);
                return i;
            };
            QList<QStandardItem*> items;
            items.reserve(qsizetype(entries.size()) + 1);
            if (blankFirst) items << item(QString(), 0);
            for (const Reference::EntityListEntry& e : entries) items << item(e.text, e.itemData);
            // The model takes ownership of the items here, so nothing in this function deletes
            // them.
            model->invisibleRootItem()->appendRows(items);
        } else {
            for (const Reference::EntityListEntry& e : entries) list->addItem(e.text, e.itemData);
            if (blankFirst) list->insertItem(0, QString(), 0);
        }
        list->setCurrentIndex(0);
    };
    fill(c_.DXCC, prefixes);
    fill(c_.CountryCombo, names);
}
