#include "mainwindow/TarvelMain.h"

#include "core/Common.h"

#include <QCloseEvent>
#include <QLabel>

TarvelMain::TarvelMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TarvelMain"));
    setWindowTitle(QStringLiteral("Tarvel ") + Common::Version());
    auto* label = new QLabel(QStringLiteral("Tarvel"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(640, 400);
    Common::ErrorLog(QStringLiteral("Tarvel start"));
}

TarvelMain::~TarvelMain() = default;

void TarvelMain::closeEvent(QCloseEvent* event) {
    Common::Terminate();
    event->accept();
}
