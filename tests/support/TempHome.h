#pragma once
// A throw-away home for one test: XDG folders and the program folder point
// into a fresh temporary directory, removed again at the end.
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString root() const { return dir_.path(); }
    QString programFolder() const;   // $root/Tarvel, with Databases/ Maps/ Help/
    QString configFolder() const;    // $root/config/Ostrin
    QString runtimeFolder() const;   // $root/run (mode 0700)
    // Copies the built seed database into the program folder's Databases/.
    bool copySeedDatabase() const;

private:
    QTemporaryDir dir_;
    QByteArray saved_[5];
};
