/*
 * Builds log databases whose band and mode letters agree with a 44-letter status string, unless a
 * row brings its own. The string holds 11 bands for each of 4 modes, and StatusPosition is the one
 * mapping from a column pair to a place in it, counted from 1. RowsFromReference makes rows from a
 * DXCC table, and WriteProgressLog derives their summary letters while storing them. The shape
 * changes the schema first, and the row loop then skips any field the table lacks.
 */
#include "ProgressLogFixture.h"

#include "platform/Recordset.h"

namespace {

// The order is relied on: index i stands for column i + 3, so M160 is 3, M2 is 13, PHONE is 14 and
// PSK is 17.
const char* const kFields[] = {"M160", "M80", "M40", "M30", "M20", "M17", "M15", "M12",
                               "M10",  "M6",  "M2",  "PHONE", "CW", "RTTY", "PSK"};

// V outranks F, and F outranks W and R, which are equal. A blank, a lower-case letter or any other
// character counts as nothing.
int rank(QChar c) {
    switch (c.unicode()) {
    case 'W': case 'R': return 1;
    case 'F': return 2;
    case 'V': return 3;
    default: return 0;
    }
}

// Positions past the end are skipped, so a string cut short on purpose still works. On equal rank
// the earlier position wins: W then R keeps W. With no ranked letter the result is a null string.
QString best(const QString& s, const std::vector<int>& positions) {
    QChar kept = QLatin1Char(' ');
    for (int p : positions)
        if (p <= s.size() && rank(s[p - 1]) > rank(kept)) kept = s[p - 1];
    return kept == QLatin1Char(' ') ? QString() : QString(kept);
}

}  // namespace

// Each mode takes a run of 11 places: (3, 14) gives 1, (13, 14) gives 11, (3, 15) gives 12 and
// (13, 17) gives 44.
int StatusPosition(int b, int m) { return (b - 2) + (m - 14) * 11; }

// Places must lie in 1 to 44; if one is given twice, the later letter stays.
QString StatusWith(std::initializer_list<std::pair<int, char>> positions) {
    QString s(44, QLatin1Char(' '));
    for (auto [p, c] : positions) s[p - 1] = QLatin1Char(c);
    return s;
}

bool WriteProgressLog(const QString& path, const std::vector<ProgressRowFixture>& rows, const ProgressLogShape& shape,
                      QString* error) {
    try {
        auto db = Platform::Database::Create(path);
        if (!shape.withTable) {
            db->ExecuteScript(QStringLiteral("CREATE TABLE QSOs (Call TEXT(20));"));
            db->Close();
            return true;
        }
        QStringList columns;
        // An empty dropField equals no column name, so nothing is left out by default.
        const auto add = [&](const QString& name, const QString& type) {
            if (name.compare(shape.dropField, Qt::CaseInsensitive) != 0) columns << name + QLatin1Char(' ') + type;
        };
        add(QStringLiteral("CountryCode"),
            shape.keyedByCountryCode ? QStringLiteral("TEXT(3) PRIMARY KEY") : QStringLiteral("TEXT(3)"));
        add(QStringLiteral("Prefix"), QStringLiteral("TEXT(6)"));
        add(QStringLiteral("Valid"), QStringLiteral("BOOLEAN"));
        for (const char* f : kFields) add(QString::fromLatin1(f), QStringLiteral("TEXT(1)"));
        add(QStringLiteral("BANDMODES"), QStringLiteral("TEXT(44)"));
        add(QStringLiteral("CountryStatus"), QStringLiteral("TEXT(1)"));
        db->ExecuteScript(QStringLiteral("CREATE TABLE Progress (") + columns.join(QStringLiteral(", ")) +
                          QStringLiteral(");"));
        if (!shape.indexOnCountryCode.isEmpty())
            db->ExecuteScript(QStringLiteral("CREATE INDEX \"") + shape.indexOnCountryCode +
                              QStringLiteral("\" ON Progress (CountryCode);"));
        auto table = db->OpenTable(QStringLiteral("Progress"));
        const QStringList present = db->ColumnNames(QStringLiteral("Progress"));
        // Passing over absent columns lets the row loop below serve a table with a dropped field
        // too.
        const auto set = [&](const QString& name, const QVariant& v) {
            if (present.contains(name, Qt::CaseInsensitive)) table->SetField(name, v);
        };
        Platform::Transaction transaction(*db);
        for (const ProgressRowFixture& r : rows) {
            table->AddNew();
            set(QStringLiteral("CountryCode"), r.countryCode);
            set(QStringLiteral("Prefix"), r.prefix);
            set(QStringLiteral("Valid"), r.valid ? -1 : 0);
            // Indexes 0 to 10 are the bands, 11 to 14 the modes.
            for (int i = 0; i < 15; ++i) {
                QString letter;
                if (i < 11) {
                    // The row's own letters count only when there are exactly 11; otherwise the
                    // best over the four modes is taken, for M160 from places 1, 12, 23 and 34.
                    if (r.bandLetters.size() == 11) letter = r.bandLetters[i];
                    else letter = best(r.bandModes, {StatusPosition(i + 3, 14), StatusPosition(i + 3, 15),
                                                     StatusPosition(i + 3, 16), StatusPosition(i + 3, 17)});
                } else {
                    const int m = i + 3;
                    if (r.modeLetters.size() == 4) letter = r.modeLetters[i - 11];
                    else {
                        std::vector<int> p;
                        // Gathers the mode's whole run over the bands: 1 to 11 for PHONE, 34 to 44
                        // for PSK.
                        for (int b = 3; b <= 13; ++b) p.push_back(StatusPosition(b, m));
                        letter = best(r.bandModes, p);
                    }
                }
                set(QString::fromLatin1(kFields[i]), letter.isEmpty() ? QVariant() : QVariant(letter));
            }
            set(QStringLiteral("BANDMODES"), r.bandModes.isNull() ? QVariant() : QVariant(r.bandModes));
            set(QStringLiteral("CountryStatus"), QStringLiteral(" "));
            table->Update();
        }
        transaction.Commit();
        // Comes after the commit because SQLite cannot switch to WAL inside a transaction. The
        // mode is stored in the file, so it outlasts the close.
        if (shape.wal) db->ExecuteScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
        db->Close();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

std::vector<ProgressRowFixture> RowsFromReference(const QString& dxccDatabase, int count) {
    std::vector<ProgressRowFixture> rows;
    try {
        auto db = Platform::Database::Open(dxccDatabase, Platform::Database::Mode::ReadOnly);
        auto dxcc = db->OpenTable(QStringLiteral("DXCC"));
        int i = 0;
        for (dxcc->MoveFirst(); !dxcc->Eof() && (count <= 0 || int(rows.size()) < count); dxcc->MoveNext(), ++i) {
            ProgressRowFixture r;
            r.countryCode = dxcc->Text(QStringLiteral("CountryCode"));
            r.prefix = dxcc->Text(QStringLiteral("DXCCPrefix"));
            // A pattern that walks through every letter and leaves gaps.
            QString s(44, QLatin1Char(' '));
            static const char kLetters[] = " WRFV";
            // For i = 0 this repeats a blank, W, R, F, V; for i = 1 it repeats W, blank, F, V,
            // blank. The pattern comes round again after five entities.
            for (int p = 0; p < 44; ++p) s[p] = QLatin1Char(kLetters[(i * 7 + p * 3) % 5 == 0 ? 0 : (i + p) % 5]);
            r.bandModes = s;
            rows.push_back(r);
        }
        db->Close();
    } catch (...) {
        // Drops the rows read before the failure, so the caller gets the full result or none.
        rows.clear();
    }
    return rows;
}
