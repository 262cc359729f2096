// The editor's version boxes show the whole identifier at any font size, and
// stand apart from the captions beside them.
#include "ReferenceFixture.h"

#include "reference/DXCCdata.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace DXCCdataModule;

namespace {

// Rebuilds the reference tables under a long version identifier, then loads and shows the editor
// window at the normal font size and at one and a half times it. At each size it measures the
// laid-out widgets: first the width and place of each version box, then the gaps and overlaps
// between boxes and captions. The application font is shared by the whole process, so it is set
// before each window is built and put back at the end.
class EditorVersionBoxTest : public ReferenceTest {};

TEST_F(EditorVersionBoxTest, VersionBoxesHoldTheirWholeTextAndStandApartAtEveryFontSize) {
    makeDatabase({{"DL", 1, 230, "DA,DL", "Germany", "Germany", "EU", 14, 28, 51, 10}});
    ASSERT_TRUE(Initialize());
    const QString version = QStringLiteral("cty-20230501-1130-modified");
    ASSERT_TRUE(RebuildTables(version).completed);
    ResetForTests();
    const QFont normal = QApplication::font();
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Each pass starts from the saved font, so the factors do not multiply up.
        QFont f = normal;
        f.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(f);
        DXCCdata window;
        ASSERT_EQ(window.Load(DXCCdata::Binding::Now), DXCCdata::LoadResult::Ok);
        window.show();
        // Pending layout events must run before any geometry is read.
        QCoreApplication::processEvents();
        for (const char* name : {"CurrentVersion", "NewVersion"}) {
            auto* box = window.findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            // An empty box would pass the width check whatever its size.
            if (box->text().isEmpty()) box->setText(version);
            QCoreApplication::processEvents();
            // QLineEdit's size hint is 17 x-widths plus its surround: with an 8 px x and a hint of
            // 146, the surround is 146 - 136 = 10.
            const QFontMetrics fm(box->font());
            // The text's width plus the frame and margins the box draws around it.
            const int chrome = box->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
            EXPECT_GE(box->width(), fm.horizontalAdvance(box->text()) + chrome)
                << name << " \"" << box->text().toStdString() << "\" in " << box->width() << " px";
            EXPECT_TRUE(window.rect().contains(QRect(box->mapTo(&window, QPoint(0, 0)), box->size())))
                << name << " leaves the window";
        }
        // "Current" and "New" each a blank before its box; none of the four
        // covers another.
        auto* frame = window.findChild<QGroupBox*>(QStringLiteral("VersionFrame"));
        ASSERT_NE(frame, nullptr);
        QList<QWidget*> shown;
        for (const auto& [caption, name] : {std::pair{"Current", "CurrentVersion"}, std::pair{"New", "NewVersion"}}) {
            QLabel* label = nullptr;
            for (QLabel* l : frame->findChildren<QLabel*>())
                if (l->text() == QLatin1String(caption)) label = l;
            auto* box = frame->findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_TRUE(label && box) << caption;
            const int blank = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char(' '));
            // Measured from the end of the caption's text, since the label itself may be wider:
            // label at 10, text 50 wide, box at 66 gives 6.
            const int gap = box->geometry().left() - label->x() - label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_GE(gap, blank) << caption << " is " << gap << " px before its box";
            shown << label << box;
        }
        // Starting j after i checks each pair once, six for the four widgets.
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " " << i << " covers " << j;
        window.Unload();
    }
    QApplication::setFont(normal);
}

}  // namespace
