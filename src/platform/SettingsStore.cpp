#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace Platform::SettingsStore {
namespace {

constexpr qsizetype kMaxLineLength = 64 * 1024;

// One line of the file as read; lines that are not a section or key=value
// are kept as they are so that saving never drops what it did not understand.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    QString section;  // for Section: its name; for Entry: the section it is in
    QString key;
    QString value;
    QByteArray raw;
};

struct File {
    std::vector<Line> lines;
    qint64 size = -1;
    qint64 mtimeNs = -1;
};

QHash<QString, File>& cache() {
    static QHash<QString, File> files;
    return files;
}

QString unescape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            if (n == u'n') out += u'\n';
            else if (n == u'r') out += u'\r';
            else if (n == u'\\') out += u'\\';
            else { out += c; out += n; }
        } else {
            out += c;
        }
    }
    return out;
}

QString escape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (const QChar c : v) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

bool validName(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c == u'[' || c == u']' || c == u'=' || c == u'\n' || c == u'\r' || c.unicode() < 32) return false;
    return true;
}

std::vector<Line> parse(const QByteArray& data) {
    std::vector<Line> lines;
    QString section;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArray raw = data.mid(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r')) raw.chop(1);
        Line line;
        line.raw = raw;
        if (raw.size() <= kMaxLineLength) {
            const QString text = QString::fromUtf8(raw);
            const QString trimmed = text.trimmed();
            if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() > 2) {
                line.kind = Line::Section;
                section = trimmed.mid(1, trimmed.size() - 2).trimmed();
                line.section = section;
            } else if (!section.isEmpty() && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
                const qsizetype eq = text.indexOf(u'=');
                if (eq > 0 && !text.left(eq).trimmed().isEmpty()) {
                    line.kind = Line::Entry;
                    line.section = section;
                    line.key = text.left(eq).trimmed();
                    line.value = unescape(text.mid(eq + 1));
                }
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

File& load(const QString& app) {
    const QString path = FilePath(app);
    QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 mtime = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    File& f = cache()[app.toLower()];
    if (f.size == size && f.mtimeNs == mtime) return f;
    f.lines.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) f.lines = parse(file.readAll());
    f.size = size;
    f.mtimeNs = mtime;
    return f;
}

QByteArray serialize(const std::vector<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines) {
        out += l.raw;
        out += '\n';
    }
    return out;
}

bool writeFile(const QString& app, File& f) {
    const QString path = FilePath(app);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);  // temp file in the same folder, renamed on commit
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray data = serialize(f.lines);
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    out.flush();
    if (::fsync(out.handle()) != 0) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) return false;
    QFileInfo info(path);
    f.size = info.size();
    f.mtimeNs = info.lastModified().toMSecsSinceEpoch();
    return true;
}

void setValue(File& f, const QString& section, const QString& key, const QString& value) {
    const QByteArray raw = (key + u'=' + escape(value)).toUtf8();
    qsizetype sectionEnd = -1;  // index after the last line of the section
    bool inSection = false;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        Line& l = f.lines[i];
        if (l.kind == Line::Section) {
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) sectionEnd = qsizetype(i) + 1;
            continue;
        }
        if (!inSection) continue;
        sectionEnd = qsizetype(i) + 1;
        if (l.kind == Line::Entry && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            l.raw = (l.key + u'=' + escape(value)).toUtf8();
            return;
        }
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.section = section;
    entry.key = key;
    entry.value = value;
    entry.raw = raw;
    if (sectionEnd < 0) {
        Line head;
        head.kind = Line::Section;
        head.section = section;
        head.raw = (u'[' + section + u']').toUtf8();
        f.lines.push_back(head);
        f.lines.push_back(entry);
        return;
    }
    // Insert after the section's last entry, ahead of trailing blank lines.
    qsizetype at = sectionEnd;
    while (at > 0 && f.lines[at - 1].kind == Line::Other && f.lines[at - 1].raw.trimmed().isEmpty()) --at;
    f.lines.insert(f.lines.begin() + at, entry);
}

}  // namespace

QString FilePath(const QString& app) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Ostrin/") + app + QStringLiteral(".ini");
}

bool IsWritable(const QString& app) { return app.compare(QLatin1String("Tarvel"), Qt::CaseInsensitive) == 0; }

QString Get(const QString& app, const QString& section, const QString& key, const QString& defaultValue) {
    if (!validName(app)) return defaultValue;
    const File& f = load(app);
    bool inSection = false;
    for (const Line& l : f.lines) {
        if (l.kind == Line::Section) {
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && l.kind == Line::Entry && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            return l.value;
        }
    }
    return defaultValue;
}

bool SaveMany(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values) {
    if (!IsWritable(app) || !validName(section)) return false;
    for (const auto& kv : values)
        if (!validName(kv.first)) return false;
    File& f = load(app);
    File updated = f;
    for (const auto& kv : values) setValue(updated, section, kv.first, kv.second);
    if (!writeFile(app, updated)) return false;
    f = std::move(updated);
    return true;
}

bool Save(const QString& app, const QString& section, const QString& key, const QString& value) {
    return SaveMany(app, section, {{key, value}});
}

void DropCache() { cache().clear(); }

}  // namespace Platform::SettingsStore
