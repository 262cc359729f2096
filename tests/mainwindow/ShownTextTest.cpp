// What the operator reads is shown whole and in order: every box that holds
// a position shows each form of it without clipping, under each locale's
// way of writing it, and a date shown with its time keeps its parts in one
// direction also where the month is written right to left.
#include "MainWindowFixture.h"

#include "core/Common.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/SunriseSunset.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Vb.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>

namespace {

class ShownTextTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        // The QTH boxes tell the sunrise/sunset window; it is not wired here.
        TarvelConfig::GetHooks().qthTextChanged = [](const QString&, const QString&) {};
    }
    void TearDown() override {
        Platform::Locale::SetForTests(std::nullopt);
        QLocale::setDefault(before_);
        Platform::Clock::SetForTests({});
        MainWindowFixture::TearDown();
        SunriseSunset::DestroyForTests();
    }
    const QLocale before_;
};

// The digits of a locale's own script in place of the ASCII ones.
QString inDigitsOf(const QLocale& locale, const QString& text) {
    QString out;
    for (const QChar c : text)
        out += c.isDigit() ? locale.toString(c.digitValue()) : QString(c);
    return out;
}

// Whether the box shows text whole. The cursor, put at every place in the
// text, stays in what the box shows, scrolling it as needed; the places span
// the whole advance only when nothing was scrolled out (a right-to-left run,
// as of Arabic digits, puts the ends of the text inside it).
bool showsWhole(QLineEdit* box, const QString& text, int* missing) {
    box->ensurePolished();
    box->setText(text);
    int left = INT_MAX, right = INT_MIN;
    for (int at = 0; at <= text.size(); ++at) {
        box->setCursorPosition(at);
        box->grab();  // the box scrolls when it paints
        const int x = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        left = std::min(left, x);
        right = std::max(right, x);
    }
    *missing = QFontMetrics(box->font()).horizontalAdvance(text) - (right - left);
    return *missing <= 1;
}

// Visual left edge of each part of text as laid out in a left-to-right line.
QList<double> leftEdges(const QString& text, const QFont& font, const QStringList& parts) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<double> edges;
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0) {
            edges << -1;
            continue;
        }
        from = at + part.size();
        double left = 1e9;
        for (const QGlyphRun& run : layout.glyphRuns(int(at), int(part.size())))
            for (const QPointF& p : run.positions()) left = std::min(left, p.x());
        edges << left;
    }
    return edges;
}

}  // namespace

// Each position box, under each locale's writing of each form it reads or
// shows: the program's own " 33  52' S", degrees, minutes and seconds with
// their signs, spaced or not, and decimal degrees with the locale's mark and
// digits.
TEST_F(ShownTextTest, PositionBoxesShowEveryFormWhole) {
    struct Box {
        const char* name;
        std::function<QLineEdit*()> box;
        char axis;  // 'a' latitude, 'o' longitude, 'g' grid square
    };
    TarvelConfig* config = TarvelConfig::Load();
    config->ConfigTab->setCurrentIndex(0);  // the General tab, laid out
    config->show();
    SunriseSunset* sun = SunriseSunset::Load();
    const std::vector<Box> boxes = {
        {"QTH prompt latitude", [] { return GetQTH::Find()->Latitude; }, 'a'},
        {"QTH prompt longitude", [] { return GetQTH::Find()->Longitude; }, 'o'},
        {"QTH prompt grid", [] { return GetQTH::Find()->Grid; }, 'g'},
        {"main latitude", [this] { return c().SelectedLatitude; }, 'a'},
        {"main longitude", [this] { return c().SelectedLongitude; }, 'o'},
        {"main grid", [this] { return c().SelGrid; }, 'g'},
        {"QTH latitude", [config] { return config->Latitude; }, 'a'},
        {"QTH longitude", [config] { return config->Longitude; }, 'o'},
        {"pole latitude", [config] { return config->MagPoleLatitude; }, 'a'},
        {"pole longitude", [config] { return config->MagPoleLongitude; }, 'o'},
        {"sun latitude", [sun] { return sun->DXLatitude; }, 'a'},
        {"sun longitude", [sun] { return sun->DXLongitude; }, 'o'},
    };
    const std::map<char, QStringList> forms = {
        {'a', {" 33  52' S", " 90  59' N", "90°59'59\"S", "40° 14′ 20″ N", "-89.9999 S", "89.9999° N", "42 23' n"}},
        {'o', {"151°12'40\"E", " 180  59' W", "180°59'59\"W", "180° 59′ 59″ W", "-179.9999 E", "179.9999° W"}},
        {'g', {"MM99WW", "mm99ww", "RR99XX", "QQ00WW"}},
    };
    for (const char* name : {"C", "de_DE", "ja_JP", "ar_EG"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        // The prompt is made anew, as the start makes it under the locale.
        if (QPointer<GetQTH> open = GetQTH::Find()) {
            open->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MainWindow::ShowQTHPrompt();
        ASSERT_TRUE(GetQTH::Find());
        // Wider boxes push the Set buttons over; nothing overlaps or leaves its frame.
        GetQTH* prompt = GetQTH::Find();
        QWidgetList gridRow, angleRow;
        gridRow << prompt->Grid << prompt->GridSetCmd;
        angleRow << prompt->Latitude << prompt->Longitude << prompt->LatLogSetCmd;
        const QList<QWidgetList> rows{gridRow, angleRow};
        for (const QWidgetList& row : rows) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                const QWidget* frame = row[i]->parentWidget();
                EXPECT_TRUE(frame->rect().contains(row[i]->geometry())) << name << " " << row[i]->objectName().toStdString();
                EXPECT_TRUE(prompt->rect().contains(frame->geometry())) << name << " " << frame->objectName().toStdString();
                if (i > 0) {
                    EXPECT_LT(row[i - 1]->geometry().right(), row[i]->x()) << name << " " << row[i]->objectName().toStdString();
                }
            }
        }
        const QChar decimal = locale.decimalPoint().front();
        for (const Box& b : boxes) {
            QLineEdit* box = b.box();
            for (const QString& form : forms.at(b.axis)) {
                QStringList texts{form};
                if (form.contains(u'.')) texts << QString(form).replace(u'.', decimal);
                if (b.axis != 'g') texts << inDigitsOf(locale, texts.back());
                texts.removeDuplicates();
                for (const QString& text : texts) {
                    int missing = 0;
                    EXPECT_TRUE(showsWhole(box, text, &missing))
                        << name << ", " << b.name << " (" << box->width() << " px): \"" << text.toStdString()
                        << "\" lacks " << missing << " px";
                }
            }
        }
    }
}

// A date shown with its time reads day, month, year, time from left to
// right in every locale, also where the month name is written right to left
// (Arabic and Hebrew): the main window's caption, its "Location @" frame,
// the world map's caption with the sun's time, and the sunrise/sunset date.
TEST_F(ShownTextTest, DatesKeepTheirOrderBesideTheirTime) {
    Platform::Clock::SetForTests([] { return QDateTime(QDate(2026, 12, 18), QTime(3, 54, 9), Qt::UTC); });
    QString mapCaption;
    MainWindow::GetHooks().setWorldMapCaption = [&](const QString& caption) { mapCaption = caption; };
    SunriseSunset* sun = SunriseSunset::Load();
    struct Place {
        const char* name;
        std::function<QString()> shown;
        bool time;  // whether the text has the time after the date
        QString timeOfDay;
    };
    const Place places[] = {
        {"main window caption", [this] { TarvelModule::UpdateCaption(); return window_->windowTitle(); }, true,
         "03:54:09"},
        {"Location @", [this] {
             c().TimeZone->setText(QStringLiteral("-2"));
             TarvelModule::UpdateLocalTime(Platform::Vb::DateValue(Platform::Clock::UtcNow()));
             return c().LocationFrame->title();
         }, true, "05:54:09"},
        {"world map caption", [&] {
             TarvelModule::ComputeSolarPosition(Platform::Vb::DateValue(Platform::Clock::UtcNow()));
             TarvelModule::UpdateCaption();
             return mapCaption;
         }, true, "03:54"},
        {"sunrise/sunset date", [sun] {
             QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(sun->UTCDate, &click);
             return sun->UTCDate->text();
         }, false, ""},
    };
    for (const char* name : {"C", "de_DE", "ja_JP", "ar_EG", "he_IL"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        const Platform::Locale::Facts facts = Platform::Locale::FromQLocale(locale);
        Platform::Locale::SetForTests(facts);
        const QString month = facts.monthAbbreviations.value(11);
        for (const Place& p : places) {
            const QString text = p.shown();
            QStringList parts{QStringLiteral("18"), month, QStringLiteral("2026")};
            if (p.time) parts << p.timeOfDay;
            const QList<double> edges = leftEdges(text, c().LocationFrame->font(), parts);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                ASSERT_GE(edges[i], 0) << name << ", " << p.name << ": no \"" << parts[i].toStdString() << "\" in \""
                                       << text.toStdString() << "\"";
                if (i > 0) {
                    EXPECT_LT(edges[i - 1], edges[i])
                        << name << ", " << p.name << ": \"" << parts[i - 1].toStdString() << "\" is shown right of \""
                        << parts[i].toStdString() << "\" in \"" << text.toStdString() << "\"";
                }
            }
        }
    }
}
