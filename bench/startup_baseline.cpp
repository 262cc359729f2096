// The yardstick for the start-up figure: a bare Qt program that shows what
// the program's first paint shows in size, a main window of 60 controls
// (labels, boxes, buttons, two lists) and a second window with a 604 x 304
// picture, and nothing else. bench/startup.sh times both the same way.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget main;
    main.setWindowTitle(QStringLiteral("Baseline Info"));
    auto* grid = new QGridLayout(&main);
    for (int i = 0; i < 60; ++i) {
        QWidget* w;
        switch (i % 5) {
            case 0: w = new QLabel(QStringLiteral("label %1").arg(i)); break;
            case 1:
            case 2: w = new QLineEdit(QStringLiteral("%1").arg(i * 7)); break;
            case 3: w = new QPushButton(QStringLiteral("button %1").arg(i)); break;
            default: {
                auto* list = new QComboBox;
                for (int n = 0; n < 20; ++n) list->addItem(QStringLiteral("entry %1").arg(n));
                w = list;
            }
        }
        grid->addWidget(w, i / 6, i % 6);
    }
    QWidget mapWindow;
    mapWindow.setWindowTitle(QStringLiteral("Baseline Map"));
    auto* picture = new QLabel(&mapWindow);
    QImage image(604, 304, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    picture->setPixmap(QPixmap::fromImage(image));
    picture->resize(604, 304);
    mapWindow.resize(604, 304);
    mapWindow.show();
    main.show();
    return app.exec();
}
