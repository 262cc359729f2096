// The callsign box, the Go button and the three DXCC selectors, driven on
// the real window and the real seed database.
#include "MainWindowFixture.h"
#include "core/SettingsLayout.h"
#include "mainwindow/ControlColors.h"
#include "reference/DXCCSchema.h"
#include "reference/DXCCdata.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace {

// One typed callsign and what the panel must show for it. An empty prefix also means that nothing
// was found, so the map button is then expected to be disabled.
struct LookupCase {
    const char* name;
    const char* typed;
    const char* prefix;   // the prefix list afterwards ("" = blank entry)
    const char* entity;   // the entity list afterwards
    const char* cq;       // "" = not checked
    const char* itu;
};

// The fixture comes with the parameter, so each row runs as a test of its own with a fixture of
// its own.
class LookupTest : public MainWindowFixture, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, PanelShowsTheEntity) {
    const LookupCase& t = GetParam();
    // Asserted rather than expected, because the lookups below mean nothing if the window has not
    // finished loading.
    ASSERT_EQ(window_->LoadState(), 21);
    LookUp(QString::fromLatin1(t.typed));
    EXPECT_EQ(c().DXCC->currentText(), QLatin1String(t.prefix));
    EXPECT_EQ(c().CountryCombo->currentText(), QLatin1String(t.entity));
    if (*t.cq) {
        EXPECT_EQ(c().CQ->text(), QLatin1String(t.cq));
    }
    if (*t.itu) {
        EXPECT_EQ(c().ITU->text(), QLatin1String(t.itu));
    }
    // Checked for all rows, including the one that finds nothing: the colour says that the text
    // was looked up, not that an entity was found.
    EXPECT_EQ(ControlColors::TextColor(c().Prefix), ControlColors::kLookedUp);
    // A found entity fills the latitude and enables the map button. With nothing found the button
    // has to be off.
    if (*t.prefix) {
        EXPECT_FALSE(c().SelectedLatitude->text().isEmpty());
        EXPECT_TRUE(c().MapQuestCmd->isEnabled());
    } else {
        EXPECT_FALSE(c().MapQuestCmd->isEnabled());
    }
}

// A slash can decide the entity or leave it alone: EA8 before or after DL1ABC gives the Canary
// Islands, while /P keeps Germany. For United States calls the digit picks the zones, and a digit
// after the slash replaces it, so W1AW/6 gets zones 3 and 6 like W6ABC instead of 5 and 8.
const LookupCase kLookups[] = {
    {"Ordinary", "DL1ABC", "DL", "Fed. Rep. of Germany", "14", "28"},
    {"TypedInLowerCase", "dl1abc", "DL", "Fed. Rep. of Germany", "", ""},
    {"PortablePrefixBefore", "EA8/DL1ABC", "EA8", "Canary Islands", "33", "36"},
    {"PortablePrefixAfter", "DL1ABC/EA8", "EA8", "Canary Islands", "", ""},
    {"PortableSuffixKeepsHome", "DL1ABC/P", "DL", "Fed. Rep. of Germany", "", ""},
    {"UsCallAreaOne", "W1AW", "K", "United States", "5", "8"},
    {"UsCallAreaSix", "W6ABC", "K", "United States", "3", "6"},
    {"UsCallAreaZero", "K0XYZ", "K", "United States", "4", "7"},
    {"UsCallAreaChangedBySlash", "W1AW/6", "K", "United States", "3", "6"},
    {"Hawaii", "KH6XYZ", "KH6", "Hawaii", "31", "61"},
    {"NotACallsign", "12345", "", "", "", ""},
};
// The row name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calls, LookupTest, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.name); });

class SearchTest : public MainWindowFixture {};

TEST_F(SearchTest, KeyFilterKeepsCallsignCharactersOnly) {
    ASSERT_EQ(window_->LoadState(), 21);
    // Typed key by key, so the filter sees each character. The space, *, @ and [ are dropped and
    // letters become capitals. @ and [ are the direct neighbours of A and Z in ASCII, which tests
    // both ends of the letter range.
    TypeText(c().Prefix, QStringLiteral("dl1 *@[abc"));
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(ControlColors::TextColor(c().Prefix), ControlColors::kEdited);
    // A slash is accepted, but it leaves the text in the looked-up colour where a letter leaves it
    // in the edited one.
    TypeText(c().Prefix, QStringLiteral("/"));
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("DL1ABC/"));
    EXPECT_EQ(ControlColors::TextColor(c().Prefix), ControlColors::kLookedUp);
}

// The defect: on a dark "Normal" background (#005500) edited and looked-up
// text were both white, since the background, set after the text colour,
// replaced the red or blue ink with its partner.
TEST_F(SearchTest, TheEditStateShowsOnAnyBackgroundTheOperatorPicks) {
    struct Row {
        const char* what;
        quint32 normal;  // 0x00BBGGRR
    };
    // Red is in the lowest byte, so 0xFF0000 is pure blue and 0x0000FF pure red. These two are
    // hard cases, as the background has the same hue as one of the two inks.
    const Row rows[] = {
        {"white", 0xFFFFFF}, {"dark green", 0x005500}, {"black", 0x000000}, {"pure blue", 0xFF0000},
        {"pure red", 0x0000FF}, {"mid grey", 0x808080}, {"yellow", 0x00FFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Changed in the loaded configuration while the window is running, so the next key has to
        // pick up the new background.
        TarvelConfig::Load()->CallsignBackground[0] = r.normal;
        const QColor back = SettingsLayout::ColorFromValue(r.normal);
        c().Prefix->clear();
        TypeText(c().Prefix, QStringLiteral("JA1"));
        // Read before Return is pressed, because the lookup changes the ink.
        const QColor edited = ControlColors::TextColor(c().Prefix);
        EXPECT_EQ(ControlColors::BackColor(c().Prefix), back) << "the operator's background stays";
        PressKey(c().Prefix, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // Makes sure the lookup really found something before its colour is judged.
        ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
        const QColor lookedUp = ControlColors::TextColor(c().Prefix);
        EXPECT_EQ(ControlColors::BackColor(c().Prefix), back);
        // Both inks need a contrast of at least 3 to 1 with the background, so neither may vanish
        // into it.
        EXPECT_GE(ControlColors::Contrast(edited, back), 3.0) << edited.name().toStdString();
        EXPECT_GE(ControlColors::Contrast(lookedUp, back), 3.0) << lookedUp.name().toStdString();
        // Red stays a red, blue a blue.
        EXPECT_GT(edited.red(), edited.blue()) << edited.name().toStdString();
        EXPECT_GT(lookedUp.blue(), lookedUp.red()) << lookedUp.name().toStdString();
        // On white the standard colours are readable and must be used exactly. On other
        // backgrounds the shade may differ, so only contrast and hue are checked there.
        if (r.normal == 0xFFFFFF) {
            EXPECT_EQ(edited, ControlColors::kEdited);
            EXPECT_EQ(lookedUp, ControlColors::kLookedUp);
        }
    }
}

TEST_F(SearchTest, TypingBlanksThePanelAndEnterFillsIt) {
    LookUp(QStringLiteral("JA1XYZ"));
    ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    // A single key after a lookup makes the panel out of date: the entity is blanked, the button
    // is disabled and the stored entity number is emptied.
    TypeText(c().Prefix, QStringLiteral("A"));
    EXPECT_EQ(c().DXCC->currentText(), QString());
    EXPECT_FALSE(c().GoogleCmd->isEnabled());
    // The zones stay until the next lookup.
    EXPECT_EQ(c().CQ->text(), QStringLiteral("25"));
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("CurrentDXCCID")), QString());
}

TEST_F(SearchTest, PastedTextIsTrimmedAndUpperCased) {
    // setText goes past the key filter, as pasting does, so the spaces and small letters are still
    // there when Return is pressed. The lookup has to clean them up itself.
    c().Prefix->setText(QStringLiteral("  ja1xyz "));
    PressKey(c().Prefix, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("JA1XYZ"));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("CurrentDXCCID")), QStringLiteral("339"));
}

TEST_F(SearchTest, TextThatCannotBeACallsignBlanksWithoutAMessage) {
    // A lone slash, an empty part between slashes, 26 letters, a control character and markup. The
    // literal is split after \x01 because a hex escape would otherwise take in the digit 1 that
    // follows.
    for (const QString& junk : {QStringLiteral("/"), QStringLiteral("DL1//P"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                                QStringLiteral("DL\x01" "1"), QStringLiteral("<b>DL</b>")}) {
        c().Prefix->setText(junk);
        PressKey(c().Prefix, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_EQ(c().DXCC->currentText(), QString()) << junk.toStdString();
    }
    // Checked after the whole loop, so it covers all five texts: no message box appeared and no
    // program error was logged.
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("program error")));
}

// The lists hold a blank entry first (added when the table has none), then
// every entry in the table's order with its number, the blank one shown.
TEST_F(SearchTest, EntityListsHoldABlankEntryThenTheTableInOrder) {
    using Entries = std::vector<Reference::EntityListEntry>;
    // An added blank entry gets the number 0. A table that brings its own keeps that entry's
    // number, here 7, and gets no second one. An empty table still leaves one blank entry to show.
    const struct {
        const char* name;
        Entries given;
        QStringList texts;
        QList<int> numbers;
    } rows[] = {
        {"no blank", {{"JA", 339}, {"DL", 230}}, {"", "JA", "DL"}, {0, 339, 230}},
        {"own blank", {{"", 7}, {"F", 227}}, {"", "F"}, {7, 227}},
        {"empty table", {}, {""}, {0}},
    };
    for (const auto& r : rows) {
        // Both lists are filled from the same entries, so the loop below can hold them to the same
        // expected texts and numbers.
        window_->FillEntityLists(r.given, r.given);
        for (QComboBox* list : {c().DXCC, c().CountryCombo}) {
            QStringList texts;
            QList<int> numbers;
            for (int i = 0; i < list->count(); ++i) {
                texts << list->itemText(i);
                numbers << list->itemData(i).toInt();
            }
            EXPECT_EQ(texts, r.texts) << r.name;
            EXPECT_EQ(numbers, r.numbers) << r.name;
            EXPECT_EQ(list->currentIndex(), 0) << r.name;
        }
    }
    EXPECT_EQ(c().DXCC->findData(230), -1);  // the last fill replaced the earlier ones
}

TEST_F(SearchTest, EntityPickedByPrefix) {
    c().Prefix->setText(QStringLiteral("DL1ABC"));
    // Changing the index raises the same signal as a pick by hand. The other list, the number and
    // the continent follow, and the callsign box is emptied because the entity no longer comes
    // from a callsign.
    c().DXCC->setCurrentIndex(c().DXCC->findText(QStringLiteral("EA8")));
    EXPECT_EQ(c().CountryCombo->currentText(), QStringLiteral("Canary Islands"));
    EXPECT_EQ(c().DXCCID->text(), QStringLiteral("29"));
    EXPECT_EQ(c().Prefix->text(), QString());
    EXPECT_EQ(c().Continent->text(), QStringLiteral("AF"));
}

TEST_F(SearchTest, EntityPickedByName) {
    // The opposite direction: a pick in the name list sets the prefix list and the number.
    c().CountryCombo->setCurrentIndex(c().CountryCombo->findText(QStringLiteral("Japan")));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    EXPECT_EQ(c().DXCCID->text(), QStringLiteral("339"));
    EXPECT_EQ(c().Country->text(), QStringLiteral("Japan"));
    EXPECT_EQ(c().CountryLabel->text(), QStringLiteral("entity"));
}

TEST_F(SearchTest, EntityPickedByNumber) {
    TypeText(c().DXCCID, QStringLiteral("2305"));  // three digits at most
    EXPECT_EQ(c().DXCCID->text(), QStringLiteral("230"));
    EXPECT_EQ(ControlColors::TextColor(c().DXCCID), ControlColors::kEdited);
    // The number takes effect with Return. Until then it stands in the edited colour.
    PressKey(c().DXCCID, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));
    EXPECT_EQ(c().CountryCombo->currentText(), QStringLiteral("Fed. Rep. of Germany"));

    // A number no entity has changes nothing.
    c().DXCCID->setText(QStringLiteral("999"));
    PressKey(c().DXCCID, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));
}

TEST_F(SearchTest, SetComboNoClickSelectsWithoutLookingUp) {
    // A marker: a normal pick in the prefix list empties this box, so the text survives only if
    // the click handling was held back.
    c().Prefix->setText(QStringLiteral("KEEP"));
    // The small letters show that the match ignores case.
    EXPECT_TRUE(window_->SetComboNoClick(c().DXCC, QStringLiteral("ja")));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("KEEP"));  // DXCC_Click did not run
    // A name that is not in the list returns false. Holding back the click must end with the call
    // in this case too, or the pick below would do nothing.
    EXPECT_FALSE(window_->SetComboNoClick(c().CountryCombo, QStringLiteral("Atlantis")));
    // The next real pick runs its click again.
    c().DXCC->setCurrentIndex(c().DXCC->findText(QStringLiteral("DL")));
    EXPECT_EQ(c().Prefix->text(), QString());
}

// Chooses an entry in the open list as the operator does: open, move, Enter.
void ChooseInOpenList(QComboBox* list, const QString& entry) {
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(list->findText(entry), 0));
    PressKey(view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

TEST_F(SearchTest, ChoosingTheEntryShownRunsTheClickHandlingToo) {
    LookUp(QStringLiteral("DL1ABC"));
    ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));
    ChooseInOpenList(c().DXCC, QStringLiteral("DL"));
    EXPECT_EQ(c().Prefix->text(), QString());  // the entity shown by prefix empties the callsign box
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));

    LookUp(QStringLiteral("DL1ABC"));
    // A wrong number put in on purpose, so that 230 can come back only if the click handling runs.
    c().DXCCID->setText(QStringLiteral("12"));
    ChooseInOpenList(c().CountryCombo, QStringLiteral("Fed. Rep. of Germany"));
    EXPECT_EQ(c().DXCCID->text(), QStringLiteral("230"));
    EXPECT_EQ(c().Prefix->text(), QString());

    // Another entry runs the handling once, as before: the entity shown by
    // prefix once, not again for the choice.
    int shown = 0;
    auto& blue = Reference::GetHooks().setCallsignBlue;
    // The handler in place is taken into the lambda before the hook is overwritten, so the window
    // still gets its update while the calls are counted.
    blue = [&shown, wired = blue.Body()](const QString& text) {
        ++shown;
        if (wired) wired(text);
    };
    // The index changes from DL to JA and the entry is also chosen in the list, yet the two
    // together must count once.
    ChooseInOpenList(c().DXCC, QStringLiteral("JA"));
    EXPECT_EQ(shown, 1);
    // JA is already selected, so no index change is signalled and the choice alone brings the
    // count to 2.
    ChooseInOpenList(c().DXCC, QStringLiteral("JA"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(c().CountryCombo->currentText(), QStringLiteral("Japan"));
}

// The designated position of an entity lookup is whole minutes, whatever a
// grid designation left in the position before.
TEST_F(SearchTest, EntityGridDoesNotDependOnTheGridDesignatedBefore) {
    const std::pair<const char*, const char*> cases[] = {{"YL2ABC", "KO27ha"}, {"T52ABC", "LJ22qa"}};
    for (const auto& [call, grid] : cases) {
        SCOPED_TRACE(call);
        LookUp(QLatin1String(call));
        EXPECT_EQ(c().SelGrid->text(), QLatin1String(grid));
        // Leaves a position that was worked out from a grid. If any of it were carried over, the
        // second lookup of the same call could end in a different grid than the first.
        TarvelModule::UpdatePosition(QStringLiteral("FN31pr"));
        EXPECT_EQ(c().SelGrid->text(), QStringLiteral("FN31pr"));
        LookUp(QLatin1String(call));
        EXPECT_EQ(c().SelGrid->text(), QLatin1String(grid));
    }
}

TEST_F(SearchTest, AltLettersRunTheirActionOrNothing) {
    c().Prefix->setText(QStringLiteral("JA1XYZ"));
    // A letter without an action returns false and must not start a lookup, so the entity list is
    // still blank.
    EXPECT_FALSE(window_->AltNavigate(Qt::Key_Q));
    EXPECT_EQ(c().DXCC->currentText(), QString());
    EXPECT_TRUE(window_->AltNavigate(Qt::Key_Z));  // the Go button
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
}

// The DXCC button and Alt+D bring up the editor with the caret at the end
// of Entity Name, not in the main window's callsign box.
TEST_F(SearchTest, TheDXCCButtonAndAltDPutTheCaretInEntityName) {
    // Looks up the existing editor, so the window must already have created it. A null result ends
    // the test here, before it is used.
    DXCCdata* editor = DXCCdata::Find();
    ASSERT_NE(editor, nullptr);
    // Both ways in run through the same checks.
    const std::function<void()> ways[] = {[this] { c().DXCCdataCmd->click(); },
                                          [this] { window_->AltNavigate(Qt::Key_D); }};
    for (const auto& open : ways) {
        // Hides the editor and moves the focus back to the callsign box, so the second way cannot
        // pass on what the first one left behind.
        editor->hide();
        window_->show();
        c().Prefix->setFocus();
        open();
        EXPECT_TRUE(editor->isVisible());
        QLineEdit* name = editor->fieldBox(6);
        // focusWidget names the child that holds the focus within its window, even when the test's
        // windows are not active on the desktop.
        EXPECT_EQ(editor->focusWidget(), name);
        // An empty name would make the caret check below pass at position 0 without proving
        // anything.
        EXPECT_FALSE(name->text().isEmpty());
        EXPECT_EQ(name->cursorPosition(), name->text().size());
    }
}

TEST_F(SearchTest, CtrlEnterSendsTheCallToTheLoggerEvenWhenNothingIsFound) {
    QStringList sent;
    // Replaces the link to the logger, so the exact command text can be compared and nothing is
    // sent.
    MainWindow::GetHooks().executeOnLogger = [&](const QString& cmd) { sent << cmd; };
    LookUp(QStringLiteral("99"), Qt::ControlModifier);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(sent.size(), 1);
    // The number in a tag is the length of the value after it: 99 has 2 characters. With no entity
    // found the prefix is still sent, with length 0. DL1ABC below gives 6, and its prefix DL gives
    // 2.
    EXPECT_EQ(sent[0], QStringLiteral("001newcallsign<callsign:2>99<rotate:1>0<prefix:0>"));
    LookUp(QStringLiteral("DL1ABC"), Qt::ControlModifier);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], QStringLiteral("001newcallsign<callsign:6>DL1ABC<rotate:1>0<prefix:2>DL"));
}

TEST_F(SearchTest, QslRouteAskedOnlyForAFoundCallAndNotWithShift) {
    QStringList asked;
    int callbook = 0;
    TarvelConfig::GetHooks().requestQSLInfo = [&](const QString& call) { asked << call; };
    // Counts the callbook requests and answers with an empty record, so the test needs no network.
    MainWindow::TestSeams().internetLookup = [&](const QString&) {
        ++callbook;
        return CallbookAccess::CallbookRecord{};
    };
    // Of these three lookups only the first asks: 12 is no callsign, and Shift holds the question
    // back for JA1XYZ. The QSL request and the callbook lookup must therefore each have run once.
    LookUp(QStringLiteral("DL1ABC"));
    LookUp(QStringLiteral("12"));
    LookUp(QStringLiteral("JA1XYZ"), Qt::ShiftModifier);
    EXPECT_EQ(asked, QStringList{QStringLiteral("DL1ABC")});
    EXPECT_EQ(callbook, 1);
    EXPECT_TRUE(c().QRZLookupCmd->isEnabled());
}

TEST_F(SearchTest, CallbookAnswerSelectsTheStateEntity) {
    struct Case {
        const char* state;
        const char* province;
        const char* dxcc;
        const char* country;
        const char* location;
    } cases[] = {
        {"hi", "", "KH6", "Hawaii", "Hawaii"},
        {"AK", "", "KL", "Alaska", "Alaska"},
        {"CT", "", "K", "United States", "CT"},
        {"", "ON", "VE", "Canada", "ON"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dxcc);
        // Set again in each pass, because the lambda refers to the row of the current one.
        MainWindow::TestSeams().internetLookup = [&k](const QString&) {
            CallbookAccess::CallbookRecord f;
            f.State = QString::fromLatin1(k.state);
            f.Province = QString::fromLatin1(k.province);
            f.CQZone = 31;
            f.TimeZone = 10;
            return f;
        };
        // The panel shows another entity first.
        LookUp(QStringLiteral("DL1ABC"));
        ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));
        // Only the text is set, without Return, so the entity has to come from the callbook button
        // and its answer. The callsign must still be in the box afterwards.
        c().Prefix->setText(QStringLiteral("K6XYZ"));
        window_->QRZLookupCmd_Click();
        EXPECT_EQ(c().DXCC->currentText(), QString::fromLatin1(k.dxcc));
        EXPECT_EQ(c().Country->text(), QString::fromLatin1(k.country));
        EXPECT_EQ(c().Location->text(), QString::fromLatin1(k.location));
        EXPECT_EQ(c().Prefix->text(), QStringLiteral("K6XYZ"));
        EXPECT_EQ(c().TimeZone->text(), QStringLiteral("10"));
    }
}

// Overrides: a callsign whose entity the operator has fixed.
class OverideTest : public MainWindowFixture {
protected:
    // Stored before the window starts, so the table is there when the window loads. The number at
    // the end of the keys pairs the callsign with its entity, here 0 with 0.
    void BeforeStart() override {
        Store(QStringLiteral("Overides"), QStringLiteral("SpecialCall0"), QStringLiteral("DL9XYZ"));
        Store(QStringLiteral("Overides"), QStringLiteral("EntityOveride0"), QStringLiteral("29"));  // Canary Islands
    }
};

TEST_F(OverideTest, OverideTableWins) {
    LookUp(QStringLiteral("DL9XYZ"));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("EA8"));
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("DL9XYZ"));
    // One letter away from the stored call. It gets the usual entity, so an override holds for the
    // exact callsign only.
    LookUp(QStringLiteral("DL9XYY"));
    EXPECT_EQ(c().DXCC->currentText(), QStringLiteral("DL"));
}

// LotW colouring with a small fixture database.
class LotWTest : public MainWindowFixture {
protected:
    // The database must exist before the window starts. Update commits the row begun by AddNew,
    // and the file is closed so that this setup no longer holds it when the window opens it.
    void BeforeStart() override {
        auto db = Platform::Database::Create(home_.programFolder() + QStringLiteral("/Databases/LotW.mdb"));
        DXCCdataModule::CreateLotWSchema(*db);
        auto rs = db->OpenTable(QStringLiteral("Callsigns"));
        rs->AddNew();
        rs->SetField(QStringLiteral("Callsign"), QStringLiteral("DL1ABC"));
        rs->Update();
        db->Close();
    }
};

TEST_F(LotWTest, MemberColoursTheCallsignControlsUntilTheNextKey) {
    // 65535 is 0x00FFFF, which is yellow with red in the lowest byte, and 16777215 is 0xFFFFFF,
    // white.
    const QColor lotw = SettingsLayout::ColorFromValue(65535), normal = SettingsLayout::ColorFromValue(16777215);
    LookUp(QStringLiteral("DL1ABC"));
    // The casts give the list a single element type, as the controls are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(c().Prefix), static_cast<QWidget*>(c().DXCC),
                       static_cast<QWidget*>(c().CountryCombo), static_cast<QWidget*>(c().DXCCID)})
        EXPECT_EQ(ControlColors::BackColor(w), lotw) << w->objectName().toStdString();
    // The text is now another callsign, so the member colour must go at once, before any lookup.
    TypeText(c().Prefix, QStringLiteral("X"));
    EXPECT_EQ(ControlColors::BackColor(c().Prefix), normal);
    // This call is not in the fixture table, so its lookup leaves the normal background.
    LookUp(QStringLiteral("DL2ABC"));
    EXPECT_EQ(ControlColors::BackColor(c().DXCCID), normal);
}

}  // namespace
