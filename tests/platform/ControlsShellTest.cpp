/*
 * Checks how controls are found by name, listed, read and written inside a window, and how
 * addresses, files and programs reach a launcher. The control tests build small widget trees,
 * mostly through named(), and compare the pointers or texts that Controls gives back. Nothing is
 * shown on screen, but QWidget still needs a live QApplication before these tests run. The routing
 * test swaps in a launcher that records requests, so it starts no program, and takes it out again
 * before its local vector goes away.
 */
#include "platform/Controls.h"
#include "platform/Shell.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Platform;

namespace {
// The parent owns the new widget, so callers keep plain pointers and need no delete. The requires
// test drops the setText call for types without one: a QLabel takes its text, while a QWidget or
// QComboBox ignores it without an error.
template <class W>
W* named(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(text); }) w->setText(text);
    return w;
}
}  // namespace

TEST(Controls, FindsByNameAndArrayIndexWithinItsOwnWindow) {
    QWidget window;
    window.setObjectName("TarvelMain");
    auto* frame = named<QWidget>(&window, "LocationFrame");
    auto* prefix = named<QLineEdit>(frame, "Prefix", "DL1ABC");
    auto* band3 = named<QLabel>(&window, Controls::ArrayName("BandLabel", 3), "20m");
    // Declared after window so that it is destroyed first and leaves its parent's child list; the
    // other way round, window would delete an object on the stack.
    QDialog child(&window);  // another window parented to this one
    named<QLineEdit>(&child, "Hidden", "not mine");

    // Prefix sits inside LocationFrame, so the search must go deeper than the window's direct
    // children.
    EXPECT_EQ(Controls::Find(&window, "Prefix"), prefix);
    EXPECT_EQ(Controls::Find(&window, "PREFIX"), prefix);
    EXPECT_EQ(Controls::Find(&window, "BandLabel", 3), band3);
    // An array element answers to name plus index and also to the single string with the index in
    // brackets.
    EXPECT_EQ(Controls::Find(&window, "bandlabel(3)"), band3);
    EXPECT_EQ(Controls::Find(&window, "BandLabel", 4), nullptr);
    EXPECT_EQ(Controls::Find(&window, "Hidden"), nullptr);
    EXPECT_EQ(Controls::Find(&window, ""), nullptr);
    EXPECT_EQ(Controls::Find(nullptr, "Prefix"), nullptr);

    // An exact name wins over an earlier one differing in case; without an
    // exact one the first in creation order answers. Qt's own parts are no controls.
    QWidget other;
    auto* early = named<QLabel>(&other, "grid", "a");
    auto* inner = named<QWidget>(&other, "Frame");
    // Lies one level deeper and is created later than "grid", so neither depth nor age may
    // outweigh the exact spelling.
    auto* exact = named<QLabel>(inner, "Grid", "b");
    named<QLabel>(&other, "GRID", "c");
    named<QLabel>(&other, "qt_spare", "d");
    EXPECT_EQ(Controls::Find(&other, "Grid"), exact);
    EXPECT_EQ(Controls::Find(&other, "gRID"), early);
    EXPECT_EQ(Controls::Find(&other, "qt_spare"), nullptr);
}

// A name found once is answered again without a walk, but only while the
// control still has that name and is still in that window.
TEST(Controls, AFoundControlThatChangesIsLookedUpAfresh) {
    QWidget window;
    QWidget elsewhere;
    auto* first = named<QLineEdit>(&window, "Callsign");
    // This first lookup matters: it gives Find something to remember, which the rename below then
    // makes stale.
    ASSERT_EQ(Controls::Find(&window, "Callsign"), first);

    first->setObjectName("Former");
    auto* second = named<QLineEdit>(&window, "Callsign");
    EXPECT_EQ(Controls::Find(&window, "Callsign"), second);

    // The control keeps its name and stays alive, so only a check of the window it is in can
    // reject the remembered answer.
    second->setParent(&elsewhere);
    EXPECT_EQ(Controls::Find(&window, "Callsign"), nullptr);
    EXPECT_EQ(Controls::Find(&elsewhere, "Callsign"), second);

    auto* third = named<QLineEdit>(&window, "Callsign");
    ASSERT_EQ(Controls::Find(&window, "Callsign"), third);
    // Deleting leaves no object to ask for its name or window, so the lookup must notice that the
    // control is gone without touching the old pointer.
    delete third;
    EXPECT_EQ(Controls::Find(&window, "Callsign"), nullptr);
}

TEST(Controls, TextItemsListTextBoxesAndLabelsOnly) {
    QWidget window;
    named<QLineEdit>(&window, "Prefix", "DL1ABC");
    named<QLabel>(&window, "DistanceLabel", "SP DX");
    named<QPushButton>(&window, "GoCmd", "Go");
    auto* combo = named<QComboBox>(&window, "DXCC");
    // Must precede setEditText, which does nothing on a list that has no edit field.
    combo->setEditable(true);
    combo->setEditText("DL");
    named<QComboBox>(&window, "ReadOnlyList");
    named<QLineEdit>(&window, "", "unnamed");

    const QList<Controls::TextItem> items = Controls::TextItems(&window);
    QStringList seen;
    for (const auto& i : items) seen << i.name + "=" + i.text;
    // The order is that of creation. The button, the list that can't be edited and the unnamed box
    // are left out, and DXCC appears once although an editable list holds a line edit of its own.
    EXPECT_EQ(seen, QStringList({"Prefix=DL1ABC", "DistanceLabel=SP DX", "DXCC=DL"}));
}

TEST(Controls, ShownTextReadsAndWritesEveryKindOthersSetByName) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* label = new QLabel(&window);
    auto* frame = new QGroupBox(&window);
    auto* button = new QPushButton(&window);
    auto* check = new QCheckBox(&window);
    for (QWidget* c : std::initializer_list<QWidget*>{box, label, frame, button, check}) {
        Platform::Controls::SetShownText(c, QStringLiteral("14025"));
        EXPECT_EQ(Platform::Controls::ShownText(c), QStringLiteral("14025")) << c->metaObject()->className();
    }
    // Asks the group box directly, since a write and a read that shared the same wrong place would
    // still agree with each other in the loop.
    EXPECT_EQ(frame->title(), QStringLiteral("14025"));  // a frame shows its caption
    // An editable list is read but not written; other controls and none are left alone.
    auto* list = new QComboBox(&window);
    list->setEditable(true);
    list->setEditText(QStringLiteral("JA"));
    Platform::Controls::SetShownText(list, QStringLiteral("W1"));
    EXPECT_EQ(Platform::Controls::ShownText(list), QStringLiteral("JA"));
    Platform::Controls::SetShownText(nullptr, QStringLiteral("x"));
    EXPECT_EQ(Platform::Controls::ShownText(nullptr), QString());
    EXPECT_EQ(Platform::Controls::ShownText(&window), QString());
}

TEST(Shell, RoutesAddressesFilesAndProgramsWithoutAShell) {
    std::vector<Shell::Request> seen;
    // The recorder holds seen by reference, so it must be removed before this test returns.
    Shell::SetLauncherForTests([&](const Shell::Request& r) {
        seen.push_back(r);
        return true;
    });
    EXPECT_TRUE(Shell::Open("https://example.org/map?q=1 2"));
    EXPECT_TRUE(Shell::Open("/tmp/a b/Index#1.htm"));
    EXPECT_TRUE(Shell::Start("/usr/bin/browser", {"file:///x; rm -rf ~"}));
    EXPECT_FALSE(Shell::Open("  "));
    EXPECT_FALSE(Shell::Start("", {"x"}));
    Shell::SetLauncherForTests({});

    // Five calls but three requests: the blank address and the empty program are refused before
    // the launcher is reached. ASSERT stops here on a wrong count, as the lines below index into
    // seen.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].url.scheme(), "https");
    EXPECT_EQ(seen[0].url.host(), "example.org");
    EXPECT_TRUE(seen[1].url.isLocalFile());
    EXPECT_EQ(seen[1].url.toLocalFile(), "/tmp/a b/Index#1.htm");  // "#" stays part of the name
    EXPECT_EQ(seen[2].program, "/usr/bin/browser");
    EXPECT_EQ(seen[2].arguments, QStringList({"file:///x; rm -rf ~"}));  // one argument, never split
}

// One letter before the colon reads as a drive, so "C:\Programs\x.htm" is a path, while
// "mailto:a@b" passes without any slashes. A colon further along, as in "/tmp/x:y", doesn't count.
TEST(Shell, IsAddressNeedsASchemeOfTwoLetters) {
    EXPECT_TRUE(Shell::IsAddress("http://x"));
    EXPECT_TRUE(Shell::IsAddress("mailto:a@b"));
    EXPECT_TRUE(Shell::IsAddress("file:///tmp/x"));
    EXPECT_FALSE(Shell::IsAddress("C:\\Programs\\x.htm"));
    EXPECT_FALSE(Shell::IsAddress("/tmp/x:y"));
    EXPECT_FALSE(Shell::IsAddress("Index.htm"));
}
