#include "mainwindow/DXCCMap.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "platform/LoadTime.h"
#include "platform/PictureFile.h"
#include "platform/RegularFile.h"
#include "platform/Twips.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

Platform::WindowSlot<DXCCMap>::Steps DXCCMap::SlotSteps() { return Steps(&DXCCMap::Form_Load, &DXCCMap::Form_Unload); }

void DXCCMap::DestroyForTests() {
    DXCCMap* w = Find();
    slot().Release(w);
    delete w;
}

DXCCMap::DXCCMap() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("DXCCMap"));
    map = new QLabel(this);
    map->setObjectName(QStringLiteral("map"));
    map->move(0, 0);
    Common::CloseOnEscape(this);
}

void DXCCMap::Form_Load() {
    if (loaded_) return;
    loaded_ = true;
    Common::GuardVoid(QStringLiteral("DXCCMap.Form_Load"), [this] { Common::RestoreWindowPosition(this); });
}

void DXCCMap::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    Common::GuardVoid(QStringLiteral("DXCCMap.Form_Unload"), [this] {
        if (loaded_) Common::SaveWindowPosition(this);
    });
}

QString DXCCMap::ShowPicture(const QString& path, const QString& caption) {
    // The bytes first, through the reader that never waits on a FIFO.
    QByteArray bytes;
    const Platform::FileRead read = Platform::ReadRegularFile(path, bytes);
    if (read != Platform::FileRead::Ok) return Platform::FileReadProblem(read, path);
    // The reader would show the part before the cut as the whole map.
    if (const QString problem = Platform::PictureProblem(bytes); !problem.isEmpty()) return problem;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QImage picture = reader.read();
    if (picture.isNull()) return QStringLiteral("is not a picture (") + reader.errorString() + u')';
    map->setPixmap(QPixmap::fromImage(picture));
    map->resize(picture.size());
    setWindowState(Qt::WindowNoState);
    setWindowTitle(caption);
    // The window is the picture box and a small border (80 by 300 twips
    // with a title bar, which the window system draws here).
    resize(picture.width() + Platform::Twips::ToPixels(80) / 2, picture.height() + Platform::Twips::ToPixels(80) / 2);
    show();
    raise();
    setWindowState(Qt::WindowNoState);
    return QString();
}

void DXCCMap::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && !unloaded_) {
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}
