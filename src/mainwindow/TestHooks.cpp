#include "mainwindow/TestHooks.h"

#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "platform/ProgramFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QLineEdit>
#include <QTemporaryFile>
#include <cstdio>
#include <QTimer>
#include <utility>

namespace MainWindow {

void InstallTestHooksFromEnvironment(TarvelMain* window) {
    if (qEnvironmentVariable("TARVEL_TEST_HOOKS") != QLatin1String("1")) return;
    auto* timer = new QTimer(window);
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, window, [window] {
        const TarvelMainControls& c = window->controls();
        QString text;
        const auto line = [&text](const char* name, const QString& value) {
            text += QLatin1String(name) + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                    QLatin1Char('\n');
        };
        line("Caption", window->windowTitle());
        line("Prefix", c.Prefix->text());
        line("DXCC", c.DXCC->currentText());
        line("CountryCombo", c.CountryCombo->currentText());
        line("DXCCID", c.DXCCID->text());
        line("Location", c.Location->text());
        line("Continent", c.Continent->text());
        line("CQ", c.CQ->text());
        line("ITU", c.ITU->text());
        line("TimeZone", c.TimeZone->text());
        line("SelectedLatitude", c.SelectedLatitude->text());
        line("SelectedLongitude", c.SelectedLongitude->text());
        line("SelGrid", c.SelGrid->text());
        line("LoadState", QString::number(window->LoadState()));
        line("Place", QStringLiteral("%1 %2").arg(window->x()).arg(window->y()));
        // Off while a lookup or the callbook program's link is busy: a click then is lost.
        line("CallbookCmd", QLatin1String(c.QRZLookupCmd->isEnabled() ? "enabled" : "disabled"));
        // Which window and control take the keyboard, so a script types only once they do.
        // A window without a name (a message box) goes by its class.
        if (const QWidget* active = QApplication::activeWindow())
            line("ActiveWindow", active->objectName().isEmpty() ? QString::fromLatin1(active->metaObject()->className())
                                                                : active->objectName());
        else
            line("ActiveWindow", QString());
        line("FocusControl", QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        line("ProgressFrame", c.ProgressFrame->isEnabled() ? c.ProgressFrame->title() : QStringLiteral("(disabled)"));
        for (int r = 1; r <= 4; ++r) {
            QStringList cells;
            for (int col = 0; col < c.ProgressGrid->columnCount(); ++col)
                cells << (c.ProgressGrid->item(r, col) ? c.ProgressGrid->item(r, col)->text() : QString());
            const QByteArray name = "ProgressRow" + QByteArray::number(r);
            line(name.constData(), cells.join(QLatin1Char('|')));
        }
        for (const auto& [name, button] : {std::pair{"EarthMapCmdAt", c.EarthMapCmd}, std::pair{"DXCCMapCmdAt", c.DXCCMapCmd}}) {
            const QPoint at = button->mapToGlobal(button->rect().center());
            line(name, QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
        }
        // The world map's log controls, while it is shown.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QLatin1String("DXEarth") || !top->isVisible()) continue;
            if (auto* label = top->findChild<QLabel*>(QStringLiteral("LogLabel(1)"))) line("MapLogLabel", label->text());
            if (auto* qsos = top->findChild<QAbstractButton*>(QStringLiteral("PlotKind(1)")))
                line("MapPlotKind1", QLatin1String(qsos->isEnabled() ? "enabled" : "disabled") +
                                         QLatin1String(qsos->isChecked() ? " checked" : ""));
            QString filters;
            for (int n = 1; n <= 4; ++n) {
                auto* box = top->findChild<QAbstractButton*>(QStringLiteral("ProgressFilter(%1)").arg(n));
                filters += QLatin1Char(box && box->isChecked() ? '1' : '0');
            }
            line("MapProgressFilters", filters);
        }
        // The database window's buttons, while it is shown, and where they are for clicks.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QLatin1String("DXCCdata") || !top->isVisible()) continue;
            for (const char* name : {"SaveCmd", "RegenerateCmd"})
                if (auto* button = top->findChild<QPushButton*>(QLatin1String(name))) {
                    line((QByteArray("Editor") + name).constData(),
                         QLatin1String(button->isEnabled() ? "enabled" : "disabled"));
                    const QPoint at = button->mapToGlobal(button->rect().center());
                    line((QByteArray("Editor") + name + "At").constData(),
                         QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
                }
            // The Entity Name box, where a script types an edit that marks the tables stale.
            if (auto* box = top->findChild<QLineEdit*>(QStringLiteral("FieldBox(6)")); box && box->isVisible()) {
                const QPoint at = box->mapToGlobal(box->rect().center());
                line("EditorEntityNameAt", QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
            }
            if (auto* box = top->findChild<QLineEdit*>(QStringLiteral("NewVersion"))) {
                const QPoint at = box->mapToGlobal(box->rect().center());
                line("EditorNewVersion", box->text());
                line("EditorNewVersionAt", QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
            }
        }
        // The sunrise/sunset window's date, first row and Calculate button, while it is shown.
        if (const SunriseSunset* sun = SunriseSunset::Find(); sun && sun->isVisible()) {
            line("SunDate", sun->UTCDate->text());
            QStringList cells;
            for (int col = 0; col < sun->Display->columnCount(); ++col)
                cells << (sun->Display->item(0, col) ? sun->Display->item(0, col)->text() : QString());
            line("SunRow1", cells.join(QLatin1Char('|')));
            const QPoint at = sun->CalcCmd->mapToGlobal(sun->CalcCmd->rect().center());
            line("SunCalcCmdAt", QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
        }
        // Where the world map's plot-kind options are on the screen, for clicks.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (int k = 0; k < 3; ++k)
                if (QWidget* option = top->findChild<QWidget*>(QStringLiteral("PlotKind(%1)").arg(k));
                    option && top->objectName() == QLatin1String("DXEarth") && option->isVisible()) {
                    const QPoint at = option->mapToGlobal(QPoint(8, option->height() / 2));
                    const QByteArray name = "PlotKindAt" + QByteArray::number(k);
                    line(name.constData(), QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
                }
        // A new file renamed over the name: what stands there is never
        // opened. Never synced: the tests need no durability, and a sync a
        // few times a second holds the event loop behind the disk's
        // writeback, which the tests and benchmarks would take for the
        // program's own steps.
        const QString path = Platform::ProgramFolder() + QStringLiteral("/TestState.txt");
        QTemporaryFile f(path + QStringLiteral(".XXXXXX"));
        f.setAutoRemove(false);
        if (f.open()) {
            const bool written = f.write(text.toUtf8()) >= 0 && f.flush();
            f.close();
            if (!written || ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
                f.remove();
        }
    });
    timer->start();
}

}  // namespace MainWindow
