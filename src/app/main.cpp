// Tarvel: where is this station, and how do I reach it from here?
#include "core/Common.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Signals.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel"));
    QApplication::setOrganizationName(QStringLiteral("Ostrin"));
    Common::Initialize();
    TarvelMain window;
    Platform::Signals::OnTerminate([&window] { window.close(); });
    window.show();
    return app.exec();
}
