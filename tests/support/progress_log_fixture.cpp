// progress-log-fixture OUT SEED [COUNT]: writes a log database with a
// "Progress" table built from the entities of the reference database SEED.
#include "ProgressLogFixture.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: progress-log-fixture OUT SEED [COUNT]\n");
        return 2;
    }
    const auto rows = RowsFromReference(args[2], args.size() > 3 ? args[3].toInt() : 0);
    if (rows.empty()) {
        std::fprintf(stderr, "no entities in %s\n", qPrintable(args[2]));
        return 1;
    }
    QString error;
    if (!WriteProgressLog(args[1], rows, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
