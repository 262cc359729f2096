#include "mainwindow/TestHooks.h"

#include "mainwindow/TarvelMain.h"
#include "platform/ProgramFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>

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
        QSaveFile f(Platform::ProgramFolder() + QStringLiteral("/TestState.txt"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(text.toUtf8());
            f.commit();
        }
    });
    timer->start();
}

}  // namespace MainWindow
