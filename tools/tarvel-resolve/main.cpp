// tarvel-resolve: resolves callsigns read from stdin, one a line, through the
// program's own resolution code and its Databases/DXCC.mdb (opened read-only),
// and prints "call<TAB>entity number<TAB>DXCC prefix" (0 and "" when nothing
// resolves): one line of three fields for every line read, control
// characters and backslashes of the echoed text shown as \xNN and \\.
#include "platform/Bus.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "settings/TarvelConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Plain printable ASCII, the usual case, is copied as it is; anything else
// goes through the bus's escaping so no text can add a field or a line.
void appendField(std::string& out, const QString& text) {
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x20 || c >= 0x7f || c == u'\\') {
            out += Platform::Bus::Printable(text, int(n)).toUtf8().toStdString();
            return;
        }
    }
    for (qsizetype i = 0; i < n; ++i) out.push_back(char(p[i].unicode()));
}

void appendNumber(std::string& out, int value) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    out.append(p, size_t(end - p));
}

// Lines are read and answers written in large blocks: per-line stream reads,
// conversions and writes would cost more than the lookup itself.
class Resolver {
public:
    explicit Resolver(DXCCRecordsets& group) : group_(group) { out_.reserve(kBlock * 2); }

    void Line(const char* text, size_t size) {
        bool ascii = true;
        for (size_t i = 0; i < size && ascii; ++i) ascii = uint8_t(text[i]) < 0x80;
        const QString line = ascii ? QString::fromLatin1(text, qsizetype(size)) : QString::fromUtf8(text, qsizetype(size));
        const QString call = line.trimmed();
        const QString prefix = TarvelModule::GetCallInfo(call, group_, false);
        appendField(out_, call);
        out_.push_back('\t');
        appendNumber(out_, prefix.isEmpty() ? 0 : codeOf(prefix));
        out_.push_back('\t');
        appendField(out_, prefix);
        out_.push_back('\n');
        if (out_.size() >= kBlock) Flush();
    }
    void Flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }
    static constexpr size_t kBlock = 1 << 16;

private:
    // The entity number of a DXCC prefix; a few hundred entities, each
    // sought once.
    int codeOf(const QString& prefix) {
        if (const auto it = codes_.constFind(prefix); it != codes_.cend()) return *it;
        int code = 0;
        group_.EntityRecordset->Seek(Platform::SeekOp::Equal, prefix);
        if (!group_.EntityRecordset->NoMatch())
            code = group_.EntityRecordset->Field(QStringLiteral("CountryCode")).toInt();
        codes_.insert(prefix, code);
        return code;
    }

    DXCCRecordsets& group_;
    std::string out_;
    QHash<QString, int> codes_;
};

// A program killed while it wrote the file (a regeneration, say) leaves
// its journal beside it, and only a connection that may write can roll
// that back: the file is opened for writing once, which does, then
// read-only as before. Where this user may not write, the error says what to do.
std::shared_ptr<Platform::Database> openForReading(const QString& path) {
    using Platform::Database;
    const QString journal = path + QStringLiteral("-journal");
    try {
        return Database::Open(path, Database::Mode::ReadOnly);
    } catch (const Platform::DbUnfinishedChange&) {
    }
    try {
        Database::Open(path, Database::Mode::Shared)->Close();
        return Database::Open(path, Database::Mode::ReadOnly);
    } catch (const Platform::DbError& e) {
        throw std::runtime_error(
            QStringLiteral("a write that was cut short left %1 beside it, and it cannot be undone by this user "
                           "(%2); start Tarvel once, or run tarvel-resolve as a user who may write %3, to undo it")
                .arg(QFileInfo(journal).fileName(), QString::fromUtf8(e.what()), QFileInfo(path).absolutePath())
                .toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No windows here: no entity overrides (none without the configuration
    // window), and no callsign box to colour.
    TarvelConfig::GetHooks().checkLotW = [] {};
    const QString path = Platform::DatabasesFolder() + QStringLiteral("/DXCC.mdb");
    std::shared_ptr<Platform::Database> db;
    DXCCRecordsets group;
    try {
        db = openForReading(path);
        for (auto [rs, table] : {std::pair{&group.PrefixRecordset, "Prefix"}, std::pair{&group.EntityRecordset, "DXCC"},
                                 std::pair{&group.LocationRecordset, "Location"}}) {
            *rs = db->OpenTable(QString::fromLatin1(table));
            (*rs)->SetIndex(QStringLiteral("PrimaryKey"));
        }
        // The tables are read now, as part of the start, not by the first
        // lookup of the first line.
        TarvelModule::GetCallInfo(QStringLiteral("W1AW"), group, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvel-resolve: %s: %s\n", qPrintable(path), e.what());
        return 1;
    }
    Resolver resolver(group);
    std::vector<char> block(Resolver::kBlock);
    std::string partial;  // a line cut by the end of a block
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), stdin)) > 0) {
        const char* p = block.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                partial.append(p, size_t(end - p));
                break;
            }
            if (partial.empty()) {
                resolver.Line(p, size_t(nl - p));
            } else {
                partial.append(p, size_t(nl - p));
                resolver.Line(partial.data(), partial.size());
                partial.clear();
            }
            p = nl + 1;
        }
    }
    if (!partial.empty()) resolver.Line(partial.data(), partial.size());  // the last line, without its newline
    resolver.Flush();
    std::fflush(stdout);
    // Nothing is left to write or close: the process's end frees the tables
    // faster than their destructors would.
    std::_Exit(std::ferror(stdout) ? 1 : 0);
}
