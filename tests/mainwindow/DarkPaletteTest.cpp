// Under a dark palette every control of the program's windows stays
// readable: measured on the painted pixels of its text, the text and its
// background differ by at least 3:1. With TARVEL_DARK_SHOTS set to a folder,
// a picture of each window is left there.
#include "MainWindowFixture.h"

#include "mainwindow/ControlColors.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/IotaSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "reference/DXCCdata.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PlotForm.h"
#include "worldmap/StatusString.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The contrast ratio of two colours (1 .. 21) by their relative luminance.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, QColor(127, 127, 127));
    return p;
}

// The colour most pixels of the picture have (opaque).
QRgb commonestColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    return ground;
}

// The contrast of a text on its ground, from a picture of it and one of the
// same place with the texts blanked. The text's own pixels are those that
// the blanking changes visibly: a frame, a caret left in place or a stray
// pixel do not count. The ground is the commonest colour; as antialiasing
// only adds shades between the two, the text's colour is the one of its
// pixels farthest from the ground. 1 when no pixel of the text shows.
double textContrast(const QImage& withText, const QImage& withoutText) {
    const QRgb ground = commonestColour(withText);
    double best = 1.0;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x) {
            const QColor shown(withText.pixel(x, y)), blank(withoutText.pixel(x, y));
            // A gradient moved by a pixel is no text.
            if (contrast(shown, blank) >= 1.1) best = std::max(best, contrast(shown, QColor(ground)));
        }
    return best;
}

// While it lives, the texts of a window's controls and cells are blank, their
// signals held back; its end puts them back.
class BlankTexts {
public:
    explicit BlankTexts(QWidget* window) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                if (l->pixmap().isNull()) blank(l, l->text(), [l](const QString& t) { l->setText(t); });
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                blank(e, e->text(), [e](const QString& t) { e->setText(t); });
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                blank(b, b->text(), [b](const QString& t) { b->setText(t); });
            } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() >= 0) {
                const int i = c->currentIndex();
                blank(c, c->itemText(i), [c, i](const QString& t) { c->setItemText(i, t); });
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                blank(g, g->title(), [g](const QString& t) { g->setTitle(t); });
            } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
                const QSignalBlocker model(table->model());
                for (int r = 0; r < table->rowCount(); ++r)
                    for (int col = 0; col < table->columnCount(); ++col)
                        if (QTableWidgetItem* item = table->item(r, col))
                            blank(table, item->text(), [item](const QString& t) { item->setText(t); });
            }
        }
    }
    ~BlankTexts() {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    }
    BlankTexts(const BlankTexts&) = delete;
    BlankTexts& operator=(const BlankTexts&) = delete;

private:
    void blank(QObject* control, const QString& text, std::function<void(const QString&)> set) {
        const QSignalBlocker quiet(control);
        set(QString());
        undo_.push_back([control, text, set] {
            const QSignalBlocker quiet(control);
            set(text);
        });
    }
    std::vector<std::function<void()>> undo_;
};

// Where the box with the focus draws its caret, in the window.
std::optional<QRect> caret(QWidget* window) {
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!box || box->window() != window) return std::nullopt;
    const QRect r = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(box->mapTo(window, QPoint(r.center().x() - 1, r.top())), QSize(3, r.height()));
}

// A picture of the window, and one with its texts blanked. A caret is no
// text: where either picture has it, the other one's pixels are put.
std::pair<QImage, QImage> pictures(QWidget* window) {
    QImage shown = window->grab().toImage();
    const std::optional<QRect> shownCaret = caret(window);
    QImage bare;
    std::optional<QRect> bareCaret;
    {
        const BlankTexts blank(window);
        bare = window->grab().toImage();
        bareCaret = caret(window);
    }
    if (shownCaret) QPainter(&shown).drawImage(shownCaret->topLeft(), bare.copy(*shownCaret));
    if (bareCaret) QPainter(&bare).drawImage(bareCaret->topLeft(), shown.copy(*bareCaret));
    return {shown, bare};
}

// Where a control draws its text: inside its frame, past a check mark or
// before a list's arrow.
QRect textArea(QWidget* w) {
    QRect r = w->rect().adjusted(3, 3, -3, -3);
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        r.setLeft(w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + 4);
    if (qobject_cast<QComboBox*>(w)) r.setRight(w->width() - 22);
    return r;
}

class DarkPaletteTest : public MainWindowFixture {
protected:
    void SetUp() override {
        savedStyle_ = QApplication::style()->name();
        savedPalette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        SunriseSunset::DestroyForTests();
        QApplication::setPalette(savedPalette_);
        QApplication::setStyle(QStyleFactory::create(savedStyle_));
    }
    void shot(QWidget* w, const char* name) {
        const QByteArray folder = qgetenv("TARVEL_DARK_SHOTS");
        if (!folder.isEmpty()) w->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name) + ".png");
    }
    // Every enabled control of the window that shows text, with its contrast.
    QStringList unreadable(QWidget* window) {
        QStringList bad;
        const auto [shown, bare] = pictures(window);
        const auto check = [&](QWidget* w, const QRect& area, const QString& what) {
            // Cut from the whole window's picture: what a parent paints
            // behind the control counts.
            const QRect place(w->mapTo(window, area.topLeft()), area.size());
            const double c = textContrast(shown.copy(place), bare.copy(place));
            if (c < 3.0) bad << QStringLiteral("%1 %2:1").arg(what).arg(c, 0, 'f', 2);
        };
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A dialog the window owns (the QTH prompt) is a window of its own.
            if (w->window() != window) continue;
            if (!w->isVisibleTo(window) || !w->isEnabled() || w->width() < 8 || w->height() < 8) continue;
            QString text;
            if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
            else if (auto* l = qobject_cast<QLabel*>(w)) text = l->pixmap().isNull() ? l->text() : QString();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* cb = qobject_cast<QComboBox*>(w)) text = cb->currentText();
            if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
                QStyleOptionGroupBox o;
                o.initFrom(g);
                o.text = g->title();
                o.subControls = QStyle::SC_GroupBoxLabel;
                o.textAlignment = g->alignment();
                const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
                check(g, title, QStringLiteral("title of ") + g->objectName());
            }
            if (text.trimmed().isEmpty() || qobject_cast<QGroupBox*>(w)) continue;
            check(w, textArea(w), w->objectName() + QStringLiteral(" \"") + text + u'"');
        }
        return bad;
    }
    QString savedStyle_;
    QPalette savedPalette_;
};

TEST_F(DarkPaletteTest, EveryControlReadsOnItsBackground) {
    window_->show();
    LookUp(QStringLiteral("JA1XYZ"));
    ASSERT_EQ(c().DXCC->currentText(), QStringLiteral("JA"));
    // The progress grid with each status letter and wanted (white) cells.
    QTableWidget* grid = c().ProgressGrid;
    StatusString::FormatGrid(grid, false);
    StatusString::UpdateGrid(grid, QStringLiteral("WRFVWRFVWRF WRFVWRFVWRF WRFVWRFVWRF WRFVWRFVWR"));
    QCoreApplication::processEvents();
    shot(window_.get(), "main_window");
    QStringList bad = unreadable(window_.get());
    const QImage cells = grid->viewport()->grab().toImage();
    QImage bareCells;
    {
        const BlankTexts blank(window_.get());
        bareCells = grid->viewport()->grab().toImage();
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int col = 0; col < grid->columnCount(); ++col) {
            QTableWidgetItem* item = grid->item(r, col);
            if (!item || item->text().trimmed().isEmpty()) continue;
            const QRect area = grid->visualItemRect(item).adjusted(1, 1, -1, -1);
            const double ratio = textContrast(cells.copy(area), bareCells.copy(area));
            if (ratio < 3.0)
                bad << QStringLiteral("grid %1,%2 \"%3\" %4:1").arg(r).arg(col).arg(item->text()).arg(ratio, 0, 'f', 2);
        }
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral("\n")).toStdString();

    MainWindow::ShowQTHPrompt();
    QCoreApplication::processEvents();
    GetQTH* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* q = qobject_cast<GetQTH*>(w); q && q->isVisible()) prompt = q;
    ASSERT_NE(prompt, nullptr);
    if (auto* box = prompt->findChild<QLineEdit*>(QStringLiteral("Grid"))) box->setText(QStringLiteral("FN31PR"));
    for (QLineEdit* box : prompt->findChildren<QLineEdit*>())
        if (box->text().isEmpty()) box->setText(QStringLiteral("41 42' N"));
    QCoreApplication::processEvents();
    shot(prompt, "qth_prompt");
    const QStringList promptBad = unreadable(prompt);
    EXPECT_TRUE(promptBad.isEmpty()) << promptBad.join(QStringLiteral("\n")).toStdString();
    prompt->close();
}

// A caption on a frame takes no ground of its own: the IOTA caption, plain
// and in the colour of a group with notes, shows on the frame's ground.
TEST_F(DarkPaletteTest, TheIotaCaptionShowsOnItsFramesGround) {
    window_->show();
    LookUp(QStringLiteral("JA1XYZ"));
    const auto commonest = [](const QImage& image) { return QColor(commonestColour(image)); };
    QLineEdit* caption = c().IOTAStatus;
    QWidget* frame = c().LocationFrame;
    const struct {
        const char* state;
        std::function<void()> show;
    } states[] = {{"plain", [] { TarvelModule::ResetIotaStatus(); }},
                  {"notes", [caption] { ControlColors::SetTextColor(caption, QColor(192, 0, 192)); }}};
    for (const auto& s : states) {
        s.show();
        QCoreApplication::processEvents();
        const QImage shot = window_->grab().toImage();
        const QColor ground = commonest(shot.copy(QRect(frame->mapTo(window_.get(), QPoint()), frame->size())));
        const QColor under = commonest(shot.copy(QRect(caption->mapTo(window_.get(), QPoint()), caption->size())));
        EXPECT_EQ(under.name().toStdString(), ground.name().toStdString()) << s.state;
        EXPECT_GE(ControlColors::Contrast(caption->palette().color(QPalette::Text), ground), 3.0) << s.state;
    }
    const QStringList bad = unreadable(window_.get());
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral("\n")).toStdString();
}

TEST_F(DarkPaletteTest, TheWorldMapsControlsReadOnTheirPanels) {
    window_->show();
    DXEarth* map = DXEarth::Load();
    map->show();
    QCoreApplication::processEvents();
    const QStringList bad = unreadable(map);
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral("\n")).toStdString();
    map->hide();
}

TEST_F(DarkPaletteTest, TheOtherWindowsReadOnTheirBackgrounds) {
    window_->show();
    LookUp(QStringLiteral("JA1XYZ"));
    TarvelConfig* config = TarvelConfig::Load();
    config->show();
    for (int i = 0; i < config->ConfigTab->count(); ++i) {
        config->ConfigTab->setCurrentIndex(i);
        QCoreApplication::processEvents();
        shot(config, QStringLiteral("config_tab%1").arg(i).toLatin1().constData());
        const QStringList bad = unreadable(config);
        EXPECT_TRUE(bad.isEmpty()) << config->ConfigTab->tabText(i).toStdString() << ":\n"
                                   << bad.join(QStringLiteral("\n")).toStdString();
    }
    config->hide();
    const struct {
        QWidget* window;
        const char* name;
    } others[] = {{SunriseSunset::Load(), "sunrise_sunset"},
                  {DXCCMap::Load(), "country_map"},
                  {DXCCdata::Find(), "dxcc_editor"},
                  {PlotForm::Load(), "plot_dialog"}};
    for (const auto& o : others) {
        ASSERT_NE(o.window, nullptr) << o.name;
        o.window->show();
        QCoreApplication::processEvents();
        shot(o.window, o.name);
        const QStringList bad = unreadable(o.window);
        EXPECT_TRUE(bad.isEmpty()) << o.name << ":\n" << bad.join(QStringLiteral("\n")).toStdString();
        o.window->hide();
    }
}

}  // namespace
