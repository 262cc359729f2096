// Recordsets: table cursors on the primary-key order and dynaset snapshots,
// both reading the shared in-memory copy of their table.
#include "platform/RecordsetInternal.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace Platform {

// --- keys and comparisons -------------------------------------------------

namespace {

// Bool counts as a number here, so true is keyed, compared and bound as 1.
bool isNumberType(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong: return true;
        default: return false;
    }
}

// ASCII letters folded to lower case, as SQLite's NOCASE compares them.
void appendFolded(std::string& out, const QString& s) {
    bool ascii = true;
    for (const QChar c : s) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        for (const QChar c : s) {
            char b = char(c.unicode());
            if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
            out.push_back(b);
        }
        return;
    }
    // Folding after the conversion to UTF-8 leaves other letters alone: each byte of a multi-byte
    // character is 0x80 or above and so cannot fall between 'A' and 'Z'. É and é therefore stay
    // different keys.
    for (char b : s.toUtf8()) out.push_back(b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
}
std::string foldLower(const QString& s) {
    std::string out;
    out.reserve(size_t(s.size()));
    appendFolded(out, s);
    return out;
}

// Ends a text or blob part so that parts can be joined and still compare bytewise. A NUL in the
// data becomes 00 FF and the end is 00 00, so a shorter value sorts before one that continues it:
// "a" is 61 00 00, "a" with a NUL after it is 61 00 FF 00 00, and "ab" is 61 62 00 00.
void appendEscaped(std::string& key, const std::string& bytes) {
    for (char b : bytes) {
        key.push_back(b);
        if (b == '\0') key.push_back('\xff');
    }
    key.push_back('\0');
    key.push_back('\0');
}

void bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy at once. The byte array is a local
            // that is gone before the statement is stepped, so a static binding would leave SQLite
            // reading freed memory; the text binding below has the same need.
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default:
            if (isNumberType(v)) {
                sqlite3_bind_int64(st, i, v.toLongLong());
                return;
            }
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

// Turns the sign of a three-way comparison into the answer for one operator, so c need not be
// exactly -1 or 1.
bool holds(CompareOp op, int c) {
    switch (op) {
        case CompareOp::Equal: return c == 0;
        case CompareOp::NotEqual: return c != 0;
        case CompareOp::Less: return c < 0;
        case CompareOp::LessEqual: return c <= 0;
        case CompareOp::Greater: return c > 0;
        case CompareOp::GreaterEqual: return c >= 0;
    }
    return false;
}

}  // namespace

// Parts of different types are ordered by type alone, so a number is never weighed against text.
// std::string compares bytes as unsigned, which puts UTF-8 letters after the ASCII ones, as memcmp
// does on the encoded keys.
int CompareKeyParts(const KeyPart& a, const KeyPart& b) {
    if (a.type != b.type) return a.type < b.type ? -1 : 1;
    switch (a.type) {
        case KeyPart::Null: return 0;
        case KeyPart::Number: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        default: {
            const int c = a.bytes.compare(b.bytes);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
}

KeyPart MakeKeyPart(const QVariant& v, bool numericColumn) {
    KeyPart k;
    if (!v.isValid() || v.isNull()) return k;
    if (isNumberType(v)) {
        k.type = KeyPart::Number;
        k.number = v.toDouble();
        return k;
    }
    if (v.typeId() == QMetaType::QByteArray) {
        k.type = KeyPart::Blob;
        k.bytes = v.toByteArray().toStdString();
        return k;
    }
    const QString s = v.toString();
    // In a numeric column text that reads as a number is keyed as that number: " 12 " gives 12.0
    // and meets a stored 12. Text such as "12a" does not convert and goes on as a text key.
    if (numericColumn) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok) {
            k.type = KeyPart::Number;
            k.number = d;
            return k;
        }
    }
    k.type = KeyPart::Text;
    appendFolded(k.bytes, s);
    return k;
}

// Compares a stored value with a searched one, by number if at least one side has a number type
// and both convert, else as folded text. So "12" equals the number 12, while the two texts "10"
// and "9" compare as text and "10" comes first. Two nulls are equal; a null against anything else
// clears comparable, and the returned 1 then means nothing, so callers must test comparable first.
int CompareValues(const QVariant& stored, const QVariant& given, bool& comparable) {
    const bool sNull = !stored.isValid() || stored.isNull();
    const bool gNull = !given.isValid() || given.isNull();
    comparable = true;
    if (sNull || gNull) {
        comparable = sNull && gNull;
        return comparable ? 0 : 1;
    }
    const bool numeric = isNumberType(stored) || isNumberType(given);
    if (numeric) {
        bool ok1 = false, ok2 = false;
        const double a = stored.toDouble(&ok1), b = given.toDouble(&ok2);
        if (ok1 && ok2) return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int c = foldLower(stored.toString()).compare(foldLower(given.toString()));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Writes the same bytes for a text that AppendKeyBytes writes through a KeyPart, but without
// building one. The two must stay identical, since the stored keys and the probes are matched byte
// for byte.
void AppendTextKeyBytes(std::string& key, QStringView text) {
    const qsizetype n = text.size();
    const char16_t* u = text.utf16();
    bool plain = true;  // ASCII without NUL: one byte a character, nothing to escape
    for (qsizetype i = 0; i < n && plain; ++i) plain = u[i] != 0 && u[i] < 0x80;
    // The length of the result is known beforehand only for plain text. Any other character may
    // take several bytes in UTF-8, and a NUL takes two when escaped.
    if (!plain) {
        key.push_back('\x03');
        std::string folded;
        appendFolded(folded, text.toString());
        appendEscaped(key, folded);
        return;
    }
    const size_t start = key.size();
    // One type byte, n characters and two terminating bytes, sized in one step: "Ab" takes 5
    // bytes, 03 61 62 00 00.
    key.resize(start + size_t(n) + 3);
    char* out = key.data() + start;
    *out++ = '\x03';
    for (qsizetype i = 0; i < n; ++i) {
        const char b = char(u[i]);
        *out++ = b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b;
    }
    out[0] = out[1] = '\0';
}

// Encodes one key column so that comparing the joined bytes of several columns gives the order of
// the columns compared one after another. The leading byte sorts nulls before numbers, numbers
// before text and text before blobs. Each part marks its own end, by a fixed length for null and
// number or by the 00 00 terminator, so bytes of one column cannot run into the next.
void AppendKeyBytes(std::string& key, const QVariant& v, bool numericColumn) {
    if (!numericColumn && v.typeId() == QMetaType::QString) {
        AppendTextKeyBytes(key, *static_cast<const QString*>(v.constData()));
        return;
    }
    const KeyPart k = MakeKeyPart(v, numericColumn);
    switch (k.type) {
        case KeyPart::Null: key.push_back('\x01'); return;
        case KeyPart::Number: {
            key.push_back('\x02');
            uint64_t bits;
            const double d = k.number == 0 ? 0.0 : k.number;  // -0 sorts as 0
            std::memcpy(&bits, &d, sizeof bits);
            // Makes the bits of a double sort as unsigned bytes. A positive number gets its sign
            // bit set; a negative one is inverted whole, as its magnitude grows in the wrong
            // direction. So -2 becomes 3FFF..., -1 becomes 400F... and 1 becomes BFF0..., in
            // rising order.
            bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
            // The highest byte goes first whatever the machine's byte order, because the
            // comparison runs from the first byte on.
            for (int shift = 56; shift >= 0; shift -= 8) key.push_back(char((bits >> shift) & 0xff));
            return;
        }
        case KeyPart::Text: key.push_back('\x03'); break;
        case KeyPart::Blob: key.push_back('\x04'); break;
    }
    appendEscaped(key, k.bytes);
}

namespace {
// <0, 0 (a starts with the probe) or >0.
int compareProbe(const std::string& a, const std::string& probe) {
    // A key longer than the probe but beginning with it counts as equal. That is how a probe of
    // only the first key columns meets all the rows that share them. A key that ends before the
    // probe does sorts before it.
    const size_t n = std::min(a.size(), probe.size());
    const int c = std::memcmp(a.data(), probe.data(), n);
    if (c) return c;
    return a.size() >= probe.size() ? 0 : -1;
}
}  // namespace

// Decides whether a seek may use the flat array and hash table instead of the tree. Building them
// means a walk over the whole index, which pays only for many seeks without a change between them.
// FlatLowerBound and FlatFindExact may be called only after this has returned true for the present
// version: before that their tables can be empty or hold iterators to rows that are gone.
bool TableCache::UseFlat() {
    if (seekVersion != version) {
        seekVersion = version;
        seeksSinceChange = 0;
    }
    // The count includes the present seek, so the first kFlatAfterSeeks - 1 seeks after a change
    // use the tree and the next one builds. Calling this more than once for a seek would bring
    // that forward.
    if (++seeksSinceChange < kFlatAfterSeeks) return false;
    if (flatVersion != version) {
        flat.clear();
        flat.reserve(index.size());
        for (auto it = index.begin(); it != index.end(); ++it) {
            FlatEntry e;
            const std::string& k = it->first.bytes;
            // The length is capped to fit its byte, so for a long key it says only that the key
            // does not fit inline. kInline must therefore stay below 255, or a capped length would
            // be taken for a true one.
            e.length = uint8_t(std::min<size_t>(k.size(), 255));
            // A longer key leaves just its beginning here; readers that find length above kInline
            // go to the full key through e.it.
            std::memcpy(e.key, k.data(), std::min(k.size(), FlatEntry::kInline));
            e.it = it;
            flat.push_back(e);
        }
        buildExact();
        flatVersion = version;
    }
    return true;
}

namespace {
// Eight bytes a step: keys are mostly under 16 bytes, so a byte-wise hash
// would cost more than the probe it saves.
uint64_t keyHash(const char* p, size_t n) {
    constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
    // The length goes into the hash first because the last step fills a short remainder with zero
    // bytes. Without it a key ending in "a" and the same key with one more zero byte would load
    // the same word and collide.
    uint64_t h = n * kMul;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * kMul;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}
// The lowest bit is forced on so that a tag is never 0, which marks an empty slot. Different keys
// can still share a tag, so a match of tags has to be confirmed on the key itself.
uint32_t tagOf(uint64_t h) { return uint32_t(h >> 32) | 1u; }

// Tests the whole key for equality, unlike compareProbe, which also accepts a key that merely
// begins with the probe. Short keys are answered from the array without touching the tree.
bool flatKeyIs(const FlatEntry& e, const char* p, size_t n) {
    if (e.length <= FlatEntry::kInline) return e.length == n && std::memcmp(e.key, p, n) == 0;
    const std::string& k = e.it->first.bytes;
    return k.size() == n && std::memcmp(k.data(), p, n) == 0;
}
}  // namespace

// Which bit of the filter a hash sets: other bits of it than the slot's.
size_t filterBit(uint64_t h, size_t bits) { return size_t(h >> 24) & (bits - 1); }

void TableCache::buildExact() {
    // The capacity is a power of two, so that the mask can replace a division, and at least twice
    // the number of entries, so that there is always an empty slot to end a search. With 100
    // entries it doubles from 16 to 256, and the filter gets 8 words, or 512 bits. The smallest
    // table has one filter word.
    size_t capacity = 16;
    while (capacity < 2 * flat.size()) capacity *= 2;
    exact.assign(capacity, HashSlot{0, 0});
    exactFilter.assign(std::max<size_t>(1, capacity / 32), 0);  // two bits a slot: four a key at least
    const size_t filterBits = exactFilter.size() * 64;
    const size_t mask = capacity - 1;
    const std::string* previous = nullptr;
    for (size_t i = 0; i < flat.size(); ++i) {
        const std::string& k = flat[i].it->first.bytes;
        // Rows with the same key lie together; "=" finds the first of them.
        if (previous && *previous == k) continue;
        // Points into the key held by the tree, which does not change during the build. As flat is
        // in key order, comparing with the one before is enough to find repeated keys.
        previous = &k;
        const uint64_t h = keyHash(k.data(), k.size());
        const size_t bit = filterBit(h, filterBits);
        // Sets this key's bit, then takes the first free slot from the hashed one on, going round
        // at the end of the table. The slot keeps the entry's place in flat, not an iterator.
        exactFilter[bit / 64] |= uint64_t(1) << (bit % 64);
        size_t slot = size_t(h) & mask;
        while (exact[slot].tag) slot = (slot + 1) & mask;
        exact[slot] = HashSlot{tagOf(h), uint32_t(i)};
    }
}

// Finds the first row whose whole key equals the probe, or end(). The hash covers all the bytes,
// so a probe of fewer columns than the key has would find nothing here even if rows begin with it;
// SeekProbe sends those to the lower bound.
IndexIterator TableCache::FlatFindExact(const std::string& probe) {
    const uint64_t h = keyHash(probe.data(), probe.size());
    const size_t bit = filterBit(h, exactFilter.size() * 64);
    // A clear bit proves that no key has this hash, which settles most misses in one look. A set
    // bit may belong to another key and proves nothing.
    if (!(exactFilter[bit / 64] >> (bit % 64) & 1)) return index.end();
    const uint32_t tag = tagOf(h);
    const size_t mask = exact.size() - 1;
    // Stops at the first empty slot. That is right because single keys are not taken out of the
    // table: it is rebuilt as a whole, so no gap can open between a key's hashed slot and where it
    // lies.
    for (size_t slot = size_t(h) & mask; exact[slot].tag; slot = (slot + 1) & mask) {
        const HashSlot& s = exact[slot];
        if (s.tag == tag && flatKeyIs(flat[s.flatIndex], probe.data(), probe.size())) return flat[s.flatIndex].it;
    }
    return index.end();
}

// Gives an upper limit, in bytes of folded UTF-8, for the length of the keys that begin with this
// character, or 0 when none does. The figures are gathered in one pass over the index and kept
// until the version changes. They describe the first key column only when it is the sole one,
// which LongestKeyStartingWith makes sure of.
int TableCache::LongestTextKey(char16_t first) {
    if (longestVersion != version) {
        longestByFirst.fill(0);
        longestAny = 0;
        for (const auto& [key, row] : index) {
            const std::string& b = key.bytes;
            // A text key is the type byte, the folded text (escaped: never
            // shorter than its characters) and two terminating bytes.
            const uint16_t length = uint16_t(std::min<size_t>(b.size() >= 3 ? b.size() - 3 : b.size(), 0xffff));
            // The overall maximum takes in keys that are not text as well, so it can be larger
            // than needed but not too small.
            longestAny = std::max(longestAny, length);
            if (b.size() >= 2 && b[0] == '\x03' && uint8_t(b[1]) < 128)
                longestByFirst[uint8_t(b[1])] = std::max(longestByFirst[uint8_t(b[1])], length);
        }
        longestVersion = version;
    }
    // Beyond ASCII the second byte of a key is part of a UTF-8 sequence and was not counted by
    // character, so the limit over all keys has to serve.
    if (first >= 128) return longestAny;
    const char16_t folded = first >= u'A' && first <= u'Z' ? char16_t(first - u'A' + u'a') : first;
    return longestByFirst[folded];
}

// Binary search giving the same place as index.lower_bound with a KeyProbe. With bias -1 it is the
// first key that begins with the probe or sorts after it; with +1 it is the first key past all
// that begin with it. For the two-column keys (A,1), (A,2), (B,1) and the probe A, that is (A,1)
// and (B,1).
IndexIterator TableCache::FlatLowerBound(const std::string& probe, int bias) {
    auto less = [&probe, bias](const FlatEntry& e) {
        int c;
        if (e.length <= FlatEntry::kInline) {
            const size_t n = std::min<size_t>(e.length, probe.size());
            // Compared as unsigned bytes, as memcmp does in compareProbe. With a signed char the
            // UTF-8 and number bytes from 0x80 up would sort before ASCII, and the search would
            // disagree with the order of the array.
            const auto* a = reinterpret_cast<const unsigned char*>(e.key);
            const auto* b = reinterpret_cast<const unsigned char*>(probe.data());
            size_t i = 0;
            while (i < n && a[i] == b[i]) ++i;
            c = i < n ? int(a[i]) - int(b[i]) : (e.length >= probe.size() ? 0 : -1);
        } else {
            c = compareProbe(e.it->first.bytes, probe);
        }
        return c ? c < 0 : bias > 0;
    };
    // Entries below lo are known to sort before the wanted place and those from hi on are known
    // not to, so the loop ends with lo on the first of the latter, or past the end.
    size_t lo = 0, hi = flat.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (less(flat[mid])) lo = mid + 1;
        else hi = mid;
    }
    return lo == flat.size() ? index.end() : flat[lo].it;
}

// Rows with equal key bytes are ordered by rowid, so duplicate keys keep separate places and a
// RowKey names exactly one row.
bool RowKeyLess::operator()(const RowKey& a, const RowKey& b) const {
    const int c = a.bytes.compare(b.bytes);
    if (c) return c < 0;
    return a.rowid < b.rowid;
}
// This and the overload below put a probe among the rows: bias -1 places it before all the rows
// whose keys begin with it, +1 after them. The two must stay mirror images, or the tree's searches
// would get contradictory answers.
bool RowKeyLess::operator()(const RowKey& a, const KeyProbe& b) const {
    const int c = compareProbe(a.bytes, *b.bytes);
    if (c) return c < 0;
    return b.bias > 0;
}
bool RowKeyLess::operator()(const KeyProbe& a, const RowKey& b) const {
    const int c = compareProbe(b.bytes, *a.bytes);
    if (c) return c > 0;
    return a.bias < 0;
}

// --- RecordsetImpl --------------------------------------------------------

void RecordsetImpl::Check() const {
    if (!open || !db || !db->open) throw DbError(kDbObjectClosed, cache ? cache->info.name : QString());
}

// Brings the recordset in step with the shared copy of the table. Methods that use the position
// call it first, because a change by another recordset or a reload can leave the stored iterator
// pointing at a row that no longer exists. The position survives as currentKey and its rowid, from
// which the iterator is found again.
void RecordsetImpl::Refresh() {
    Check();
    db->Load(*cache);
    // The move to the first row was put off at opening and happens here, once the rows are there.
    if (firstOnLoad) {
        firstOnLoad = false;
        seenVersion = cache->version;
        if (cache->index.empty()) SetNoCurrent(true, true);
        else SetTablePosition(cache->index.begin());
        return;
    }
    // Nothing has changed since the last look, so the iterator still holds and no search is
    // needed.
    if (cache->version == seenVersion) return;
    seenVersion = cache->version;
    // A dynaset keeps rowids and looks them up each time, and a table recordset that stands on no
    // row has no iterator to mend.
    if (kind != Recordset::Kind::Table || !(onRow || beforeKey)) return;
    auto found = cache->byRowid.find(currentKey.rowid);
    if (onRow && found != cache->byRowid.end()) {
        it = found->second;
        // An edit may have changed the key, so the position follows the row to its new place and
        // remembers the new key.
        currentKey = it->first;
        return;
    }
    // The row is gone: stand before its successor.
    it = cache->index.lower_bound(currentKey);
    // In this state `it` is the row after the lost one, or end(). MoveNext therefore goes to `it`
    // itself rather than past it, and MovePrevious to the row before it.
    onRow = false;
    beforeKey = true;
}

// The returned pointer leads into the shared copy, so it must not be kept across a write or
// another refresh. A dynaset whose row has been deleted gives nullptr although its position is
// within the snapshot.
const Row* RecordsetImpl::Current() {
    Refresh();
    if (kind == Recordset::Kind::Table) return onRow ? &it->second : nullptr;
    if (position < 0 || position >= long(snapshot.size())) return nullptr;
    auto found = cache->byRowid.find(snapshot[size_t(position)]);
    return found == cache->byRowid.end() ? nullptr : &found->second->second;
}

const Row* RecordsetImpl::CurrentOrThrow() {
    const Row* r = Current();
    if (!r) {
        // Tells a dynaset standing on a deleted row from a recordset that stands nowhere. A table
        // recordset has no such state: it has already stepped in front of the next row.
        if (kind == Recordset::Kind::Dynaset && position >= 0 && position < long(snapshot.size()))
            throw DbError(kDbRecordDeleted, cache->info.name);
        throw DbError(kDbNoCurrentRecord, cache->info.name);
    }
    return r;
}

// Moves a table recordset to a row and copies its key, which Refresh needs once the iterator can
// no longer be used. end() means having run past the last row and sets eof.
void RecordsetImpl::SetTablePosition(IndexIterator where) {
    if (where == cache->index.end()) {
        SetNoCurrent(false, true);
        return;
    }
    it = where;
    currentKey = where->first;
    onRow = true;
    beforeKey = false;
    bof = eof = false;
}

// Leaves the recordset without a row. Both flags set means empty; both clear is the state after a
// failed Seek, from which MoveNext and MovePrevious throw. For a dynaset the position goes to one
// of the two ends, so that a scan from there starts correctly.
void RecordsetImpl::SetNoCurrent(bool atBof, bool atEof) {
    onRow = false;
    beforeKey = false;
    bof = atBof;
    eof = atEof;
    if (kind == Recordset::Kind::Dynaset) position = atBof ? -1 : long(snapshot.size());
}

int RecordsetImpl::Column(const QString& name) const {
    const int c = cache->info.ColumnIndex(name);
    if (c < 0) throw DbError(kDbItemNotFound, name);
    return c;
}

// --- Database: opening recordsets ------------------------------------------

std::unique_ptr<Recordset> Database::OpenTable(const QString& table) {
    auto impl = std::make_unique<RecordsetImpl>();
    impl->db = impl_;
    impl->cache = impl_->Table(table);
    impl->kind = Recordset::Kind::Table;
    // The rows are read when the recordset first needs one.
    impl->firstOnLoad = true;
    // The set holds bare pointers, so a recordset has to be taken out before its impl goes; Close
    // does that.
    impl_->recordsets.insert(impl.get());
    return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

// Takes the rowids of all rows in the wished order. Only the rowids are kept: changes to a row
// show through, a deleted one is skipped when moving, and rows added elsewhere do not appear. The
// sort text is a list such as "Name DESC, Id", ascending when nothing is said, and is checked in
// full before the rows are read.
std::unique_ptr<Recordset> Database::OpenDynaset(const QString& table, const QString& sort) {
    auto impl = std::make_unique<RecordsetImpl>();
    impl->db = impl_;
    impl->cache = impl_->Table(table);
    impl->kind = Recordset::Kind::Dynaset;
    const TableInfo& info = impl->cache->info;
    std::vector<std::pair<int, bool>> order;  // column, descending
    for (const QString& raw : sort.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = raw.simplified().split(u' ');
        if (words.isEmpty() || words.size() > 2) throw DbError(kDbInvalidArgument, raw);
        const int c = info.ColumnIndex(words[0]);
        if (c < 0) throw DbError(kDbItemNotFound, words[0]);
        bool desc = false;
        if (words.size() == 2) {
            if (words[1].compare(u"DESC", Qt::CaseInsensitive) == 0) desc = true;
            else if (words[1].compare(u"ASC", Qt::CaseInsensitive) != 0) throw DbError(kDbInvalidArgument, raw);
        }
        order.emplace_back(c, desc);
    }
    impl_->Load(*impl->cache);
    struct Item {
        qint64 rowid;
        std::vector<KeyPart> keys;
    };
    std::vector<Item> items;
    items.reserve(impl->cache->byRowid.size());
    for (const auto& [key, row] : impl->cache->index) {
        Item item{row.rowid, {}};
        // The keys are made once for each row instead of at each comparison during the sort.
        for (const auto& [c, desc] : order) item.keys.push_back(MakeKeyPart(row.values[c], info.numeric[c]));
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        for (size_t i = 0; i < order.size(); ++i) {
            const int c = CompareKeyParts(a.keys[i], b.keys[i]);
            if (c) return order[i].second ? c > 0 : c < 0;
        }
        // std::sort does not keep the order of equal items, so the rowid settles ties and gives
        // the same order each time. Without a sort text it is the only criterion.
        return a.rowid < b.rowid;
    });
    for (const Item& item : items) impl->snapshot.push_back(item.rowid);
    impl->seenVersion = impl->cache->version;
    impl_->recordsets.insert(impl.get());
    std::unique_ptr<Recordset> r(new Recordset(std::move(impl)));
    if (r->impl_->snapshot.empty()) r->impl_->SetNoCurrent(true, true);
    else {
        r->impl_->position = 0;
        r->impl_->bof = r->impl_->eof = false;
    }
    return r;
}

// --- Recordset --------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<RecordsetImpl> impl) : impl_(std::move(impl)) {}

Recordset::~Recordset() { Close(); }

// May be called again: the destructor calls it too, and a second call finds open already false.
void Recordset::Close() {
    if (!impl_ || !impl_->open) return;
    impl_->open = false;
    if (impl_->db) impl_->db->recordsets.erase(impl_.get());
}

Recordset::Kind Recordset::kind() const { return impl_->kind; }
QString Recordset::TableName() const { return impl_->cache->info.name; }
bool Recordset::IsOpen() const { return impl_->open && impl_->db && impl_->db->open; }

void Recordset::SetIndex(const QString& name) {
    impl_->Check();
    if (impl_->kind != Kind::Table) throw DbError(kDbInvalidArgument, QStringLiteral("Index on a dynaset"));
    TableCache& cache = *impl_->cache;
    if (name.compare(u"PrimaryKey", Qt::CaseInsensitive) == 0) {
        if (cache.info.keyColumns.empty()) throw DbError(kDbNotAnIndex, name);
        impl_->indexName = QStringLiteral("PrimaryKey");
        return;
    }
    // Another name is an SQLite index: the primary key under another name,
    // or, in a table without one, the order the copy of the table keeps.
    const std::vector<int> columns = impl_->db->IndexColumns(cache.info, name);
    if (columns.empty()) throw DbError(kDbNotAnIndex, name);
    if (columns != cache.info.keyColumns) {
        if (!cache.info.keyColumns.empty()) throw DbError(kDbNotAnIndex, name);
        // The key columns belong to the table's shared copy, so this sets the order for all
        // recordsets on it. From then on an index over other columns is refused, as the key
        // columns are no longer empty.
        cache.info.keyColumns = columns;
        // Rows already read lie in the old order and under old keys, so they must be read anew
        // before anyone seeks.
        if (cache.loaded) impl_->db->InvalidateCaches();
    }
    impl_->indexName = name;
}
QString Recordset::Index() const { return impl_->indexName; }

void Recordset::Seek(SeekOp op, const QVariant& key) { seek(op, &key, 1); }

void Recordset::Seek(SeekOp op, const QVariantList& key) { seek(op, key.constData(), int(key.size())); }

void RecordsetImpl::CheckSeek(int count) {
    if (kind != Recordset::Kind::Table || indexName.isEmpty())
        throw DbError(kDbNotAnIndex, QStringLiteral("Seek without Index"));
    // Fewer values than key columns are allowed and seek by the first columns alone; more cannot
    // be matched to anything.
    if (count < 1 || count > int(cache->info.keyColumns.size())) throw DbError(kDbInvalidArgument, "Seek key");
}

// Moves to the row that r.probe, filled by the caller, and the operator select. With keys 10, 20,
// 20, 30 and probe 20, Equal and GreaterEqual give the first 20, Greater gives 30, LessEqual the
// last 20 and Less gives 10. With probe 25, Equal finds nothing, GreaterEqual gives 30 and
// LessEqual the last 20.
void RecordsetImpl::SeekProbe(SeekOp op, bool wholeKey) {
    const std::string& bytes = probe;
    auto& index = cache->index;
    const KeyProbe before{&bytes, -1}, after{&bytes, +1};
    // Asked just once, since each call counts as a seek.
    const bool flat = cache->UseFlat();
    auto lowerBefore = [&] { return flat ? cache->FlatLowerBound(bytes, -1) : index.lower_bound(before); };
    auto lowerAfter = [&] { return flat ? cache->FlatLowerBound(bytes, +1) : index.lower_bound(after); };
    IndexIterator found = index.end();
    switch (op) {
        case SeekOp::Equal: {
            if (flat && wholeKey) {
                found = cache->FlatFindExact(bytes);
                break;
            }
            auto it = lowerBefore();
            // The lower bound is merely the nearest row at or after the probe, so it still has to
            // be checked for beginning with it.
            if (it != index.end() && compareProbe(it->first.bytes, bytes) == 0) found = it;
            break;
        }
        case SeekOp::GreaterEqual: found = lowerBefore(); break;
        case SeekOp::Greater: found = lowerAfter(); break;
        case SeekOp::LessEqual: {
            auto it = lowerAfter();
            // The row wanted lies just before the bound. If the bound is the first row there is
            // none, and `found` stays end().
            if (it != index.begin()) found = std::prev(it);
            break;
        }
        case SeekOp::Less: {
            auto it = lowerBefore();
            if (it != index.begin()) found = std::prev(it);
            break;
        }
    }
    noMatch = found == index.end();
    if (noMatch) SetNoCurrent(false, false);
    else SetTablePosition(found);
}

// Builds the probe from the values in the order of the key columns, encoded just as the stored
// keys are, and leaves the search to SeekProbe. The flag for a whole key decides whether the hash
// table may answer.
void Recordset::seek(SeekOp op, const QVariant* key, int count) {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    r.CheckSeek(count);
    const TableInfo& info = r.cache->info;
    r.probe.clear();
    for (int i = 0; i < count; ++i) AppendKeyBytes(r.probe, key[i], info.numeric[size_t(info.keyColumns[size_t(i)])]);
    r.SeekProbe(op, count == int(info.keyColumns.size()));
}

// The shortcut for a single text value: no QVariant is made, and the bytes go straight into the
// probe, whose storage is reused from seek to seek.
void Recordset::Seek(SeekOp op, QStringView key) {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    r.CheckSeek(1);
    const TableInfo& info = r.cache->info;
    if (info.numeric[size_t(info.keyColumns[0])]) {
        // Text that reads as a number seeks a number: the general path decides.
        const QVariant v(key.toString());
        seek(op, &v, 1);
        return;
    }
    r.probe.clear();
    AppendTextKeyBytes(r.probe, key);
    r.SeekProbe(op, info.keyColumns.size() == 1);
}

bool Recordset::NoMatch() const { return impl_->noMatch; }

// Lets a caller give up on a text that is longer than any key with its first character before
// seeking it. A key of several columns or a numeric one offers no such limit, so the largest int
// is returned, which excludes nothing.
int Recordset::LongestKeyStartingWith(QChar c) {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    r.CheckSeek(1);
    const TableInfo& info = r.cache->info;
    if (info.keyColumns.size() != 1 || info.numeric[size_t(info.keyColumns[0])]) return std::numeric_limits<int>::max();
    return r.cache->LongestTextKey(c.unicode());
}

namespace {

enum class FindFrom { First, Last, Next, Previous };

// The first position of a dynaset's snapshot from `from` on, a step at a
// time, whose row still exists and satisfies pred; -1 when none.
template <class Pred>
long scanSnapshot(const RecordsetImpl& r, long from, int step, Pred pred) {
    // Both ends are tested, so callers may start at -1 or one past the last entry and simply get
    // -1 back.
    for (long i = from; i >= 0 && i < long(r.snapshot.size()); i += step) {
        auto f = r.cache->byRowid.find(r.snapshot[size_t(i)]);
        if (f != r.cache->byRowid.end() && pred(f->second->second)) return i;
    }
    return -1;
}
bool anyRow(const Row&) { return true; }

void standOn(RecordsetImpl& r, long position) {
    r.position = position;
    r.bof = r.eof = false;
}

// FindFirst/Last/Next/Previous: the table walks its index, the dynaset its
// snapshot; without a match the current row stays.
void find(RecordsetImpl& r, FindFrom from, const QString& column, CompareOp op, const QVariant& value) {
    r.Refresh();
    const int c = r.Column(column);
    const auto matches = [&](const Row& row) {
        bool comparable = false;
        const int cmp = CompareValues(row.values[size_t(c)], value, comparable);
        // A null row matches no operator, not even NotEqual, unless the searched value is null
        // too.
        return comparable && holds(op, cmp);
    };
    const bool forward = from == FindFrom::First || from == FindFrom::Next;
    // Set before the search, so that each early return below reports a failure while leaving the
    // position untouched.
    r.noMatch = true;
    if (r.kind == Recordset::Kind::Dynaset) {
        long start = 0;
        switch (from) {
            case FindFrom::First: start = 0; break;
            case FindFrom::Last: start = long(r.snapshot.size()) - 1; break;
            // From before the first row (-1) this starts at 0; from the end it starts out of range
            // and the scan finds nothing.
            case FindFrom::Next: start = std::max(0L, r.position + 1); break;
            case FindFrom::Previous: start = std::min(r.position, long(r.snapshot.size())) - 1; break;
        }
        const long found = scanSnapshot(r, start, forward ? 1 : -1, matches);
        if (found < 0) return;
        r.noMatch = false;
        standOn(r, found);
        return;
    }
    auto& index = r.cache->index;
    // Forward: the first row to look at; backward: the row after it.
    IndexIterator it = index.begin();
    switch (from) {
        case FindFrom::First: break;
        case FindFrom::Last: it = index.end(); break;
        // When the current row has been deleted, r.it is already the next one and has not been
        // looked at, so the search begins on it. After a failed Seek it begins at the first row.
        case FindFrom::Next: it = r.onRow ? std::next(r.it) : r.eof ? index.end() : r.beforeKey ? r.it : index.begin(); break;
        case FindFrom::Previous:
            if (!r.onRow && !r.beforeKey && !r.eof) return;  // before the first row
            it = (r.onRow || r.beforeKey) ? r.it : index.end();
            break;
    }
    if (forward) {
        for (; it != index.end() && !matches(it->second); ++it) {
        }
        if (it == index.end()) return;
    } else {
        // Steps back before testing, because `it` starts one row after the first candidate. The
        // test for begin() has to come before the step, which would otherwise leave the index.
        do {
            if (it == index.begin()) return;
            --it;
        } while (!matches(it->second));
    }
    r.noMatch = false;
    r.SetTablePosition(it);
}

}  // namespace

void Recordset::FindFirst(const QString& column, CompareOp op, const QVariant& value) {
    find(*impl_, FindFrom::First, column, op, value);
}
void Recordset::FindLast(const QString& column, CompareOp op, const QVariant& value) {
    find(*impl_, FindFrom::Last, column, op, value);
}
void Recordset::FindNext(const QString& column, CompareOp op, const QVariant& value) {
    find(*impl_, FindFrom::Next, column, op, value);
}
void Recordset::FindPrevious(const QString& column, CompareOp op, const QVariant& value) {
    find(*impl_, FindFrom::Previous, column, op, value);
}

void Recordset::MoveFirst() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.kind == Kind::Table) {
        if (r.cache->index.empty()) r.SetNoCurrent(true, true);
        else r.SetTablePosition(r.cache->index.begin());
        return;
    }
    // Rows deleted since the snapshot was taken are passed over. If none is left, the recordset
    // reports both ends, as an empty one does.
    const long found = scanSnapshot(r, 0, 1, anyRow);
    if (found >= 0) standOn(r, found);
    else r.SetNoCurrent(true, true);
}

void Recordset::MoveLast() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.kind == Kind::Table) {
        if (r.cache->index.empty()) r.SetNoCurrent(true, true);
        else r.SetTablePosition(std::prev(r.cache->index.end()));
        return;
    }
    const long found = scanSnapshot(r, long(r.snapshot.size()) - 1, -1, anyRow);
    if (found >= 0) standOn(r, found);
    else r.SetNoCurrent(true, true);
}

// Going on from the last row succeeds and sets eof; only the next call throws. An empty recordset
// has eof set from the start and throws at once.
void Recordset::MoveNext() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.eof) throw DbError(kDbNoCurrentRecord, TableName());
    if (r.kind == Kind::Table) {
        if (r.onRow) r.SetTablePosition(std::next(r.it));
        else if (r.beforeKey) r.SetTablePosition(r.it);
        else if (r.bof) MoveFirst();
        else throw DbError(kDbNoCurrentRecord, TableName());
        return;
    }
    const long found = scanSnapshot(r, r.position + 1, 1, anyRow);
    if (found >= 0) return standOn(r, found);
    r.position = long(r.snapshot.size());
    r.eof = true;
    r.bof = false;
}

// The mirror of MoveNext: stepping back from the first row sets bof, and the call after that
// throws. From eof it returns to the last row.
void Recordset::MovePrevious() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.bof) throw DbError(kDbNoCurrentRecord, TableName());
    if (r.kind == Kind::Table) {
        IndexIterator from;
        // For a deleted row r.it is its successor, so the row before r.it is the right one in both
        // cases.
        if (r.onRow || r.beforeKey) from = r.it;
        else if (r.eof) from = r.cache->index.end();
        else throw DbError(kDbNoCurrentRecord, TableName());
        if (from == r.cache->index.begin()) r.SetNoCurrent(true, false);
        else r.SetTablePosition(std::prev(from));
        return;
    }
    const long found = scanSnapshot(r, std::min(r.position, long(r.snapshot.size())) - 1, -1, anyRow);
    if (found >= 0) return standOn(r, found);
    r.position = -1;
    r.bof = true;
    r.eof = false;
}

bool Recordset::Bof() const {
    impl_->Check();
    // Until the first read the flags have not been worked out, so the rows are fetched here. Later
    // calls return what the last move left and do not look for changes.
    if (impl_->firstOnLoad) impl_->Refresh();
    return impl_->bof;
}
bool Recordset::Eof() const {
    impl_->Check();
    if (impl_->firstOnLoad) impl_->Refresh();
    return impl_->eof;
}
// Tests for a closed recordset first, because Current would throw on it where this answers false.
bool Recordset::HasCurrent() const { return impl_->open && impl_->db->open && impl_->Current() != nullptr; }

// Names the state of the table's copy by its identity and version, so two equal marks mean that it
// has not changed between them. The mark shares ownership of the copy: its address cannot be taken
// by another while the mark lives. A dynaset or a closed database gives an empty mark.
Recordset::ContentMark Recordset::TableContentMark() const {
    RecordsetImpl& r = *impl_;
    if (r.kind != Kind::Table || !r.db->open) return {};
    // Held copies, or another connection's lock: the copies serve the last
    // commit seen, which is what the mark then stands for.
    r.db->ReadDataVersion();
    r.db->Load(*r.cache);  // a first read counts as a change: read it before the mark
    return {std::shared_ptr<const void>(r.cache), r.cache->version};
}

int Recordset::RecordCount() const {
    RecordsetImpl& r = *impl_;
    if (r.kind == Kind::Table) {
        // Counting needs no copy of the rows; SQLite counts them faster.
        r.Check();
        r.db->EnsureFresh();
        if (!r.cache->loaded) return r.db->CountRows(*r.cache);
    }
    r.Refresh();
    if (r.kind == Kind::Table) return int(r.cache->index.size());
    int n = 0;
    // Counts the snapshot's rows that still exist, each lookup giving 0 or 1: three rowids of
    // which one is deleted make 2.
    for (qint64 id : r.snapshot) n += int(r.cache->byRowid.count(id));
    return n;
}

std::unique_ptr<Recordset> Recordset::Clone() const {
    // A recordset still waiting for its table's rows gives a clone that waits too.
    if (impl_->firstOnLoad) impl_->Check();
    else impl_->Refresh();
    // The copy keeps position, index and snapshot; its iterator holds because both share one copy
    // of the table, and the refresh above has made it current. A pending edit and its buffer stay
    // with the original.
    auto c = std::make_unique<RecordsetImpl>(*impl_);
    c->editMode = RecordsetImpl::EditMode::None;
    c->buffer.clear();
    c->noMatch = false;
    impl_->db->recordsets.insert(c.get());
    return std::unique_ptr<Recordset>(new Recordset(std::move(c)));
}

// A new table recordset on the same shared rows, useful from a dynaset too. It starts at the first
// row, not where this one stands, and takes over no index.
std::unique_ptr<Recordset> Recordset::TableView() const {
    impl_->Check();
    auto t = std::make_unique<RecordsetImpl>();
    t->db = impl_->db;
    t->cache = impl_->cache;
    t->kind = Kind::Table;
    t->firstOnLoad = true;
    impl_->db->recordsets.insert(t.get());
    return std::unique_ptr<Recordset>(new Recordset(std::move(t)));
}

int Recordset::FieldCount() const { return int(impl_->cache->info.columns.size()); }
QString Recordset::FieldName(int index) const {
    if (index < 0 || index >= FieldCount()) throw DbError(kDbItemNotFound, QString::number(index));
    return impl_->cache->info.columns[index];
}
QStringList Recordset::FieldNames() const { return impl_->cache->info.columns; }
int Recordset::FieldSize(const QString& name) const { return impl_->cache->info.sizes[size_t(impl_->Column(name))]; }

QVariant Recordset::Field(const QString& name) const { return Field(impl_->Column(name)); }

QVariant Recordset::Field(int index) const {
    RecordsetImpl& r = *impl_;
    r.Check();
    if (index < 0 || index >= FieldCount()) throw DbError(kDbItemNotFound, QString::number(index));
    // While an edit is pending the fields come from the buffer, so a caller reads back what it has
    // set. After AddNew the fields not yet set are null.
    if (r.editMode != RecordsetImpl::EditMode::None) return r.buffer[size_t(index)];
    return r.CurrentOrThrow()->values[size_t(index)];
}

QString Recordset::Text(const QString& name) const {
    const QVariant v = Field(name);
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    return v.isNull() ? QString() : v.toString();
}

// Starts a new row with all fields null. The current row stays where it is, and nothing is written
// before Update.
void Recordset::AddNew() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.db->mode == Database::Mode::ReadOnly) throw DbError(kDbCannotUpdate, TableName());
    r.buffer.assign(r.cache->info.columns.size(), QVariant());
    r.editMode = RecordsetImpl::EditMode::AddNew;
}

void Recordset::Edit() {
    RecordsetImpl& r = *impl_;
    if (r.db && r.db->mode == Database::Mode::ReadOnly) throw DbError(kDbCannotUpdate, TableName());
    const Row* row = r.CurrentOrThrow();
    r.buffer = row->values;
    // Update writes to this rowid, so moving the recordset between Edit and Update does not
    // redirect the change.
    r.editRowid = row->rowid;
    r.editMode = RecordsetImpl::EditMode::Edit;
}

void Recordset::SetField(const QString& name, const QVariant& value) {
    RecordsetImpl& r = *impl_;
    r.Check();
    if (r.editMode == RecordsetImpl::EditMode::None) throw DbError(kDbUpdateWithoutEdit, name);
    const int c = r.Column(name);
    const int size = r.cache->info.sizes[size_t(c)];
    // The limit counts QString's UTF-16 units and holds for text values alone; a size of 0 or less
    // sets none. The check comes before the buffer is touched, so a refused value leaves the old
    // one in place.
    if (size > 0 && value.isValid() && !value.isNull() && value.typeId() == QMetaType::QString &&
        value.toString().size() > size)
        throw DbError(kDbFieldTooSmall, name);
    r.buffer[size_t(c)] = value;
}

// Writes the buffer to the file, reads the stored row back and puts it in the shared copy. The
// edit is closed only at the end: an exception on the way leaves the mode and buffer as they were,
// so the caller can correct a field and try again or cancel.
void Recordset::Update() {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    if (r.editMode == RecordsetImpl::EditMode::None) throw DbError(kDbUpdateWithoutEdit, TableName());
    DatabaseImpl& db = *r.db;
    db.BeforeWrite();
    const TableInfo& info = r.cache->info;
    const int n = int(info.columns.size());
    qint64 rowid = r.editRowid;
    if (r.editMode == RecordsetImpl::EditMode::AddNew) {
        QString cols, params;
        for (int i = 0; i < n; ++i) {
            cols += (i ? "," : "") + QuotedName(info.columns[i]);
            // Numbered parameters match the binding below: two columns give ?1,?2, bound from
            // buffer entries 0 and 1.
            params += (i ? ",?" : "?") + QString::number(i + 1);
        }
        sqlite3_stmt* st = db.Prepare("INSERT INTO " + QuotedName(info.name) + " (" + cols + ") VALUES (" + params + ")");
        for (int i = 0; i < n; ++i) bindValue(st, i + 1, r.buffer[size_t(i)]);
        db.StepWrite(st, "insert into " + info.name);
        // Has to be asked before anything else inserts on this connection, since SQLite remembers
        // only the latest one.
        rowid = sqlite3_last_insert_rowid(db.db);
    } else {
        QString sets;
        for (int i = 0; i < n; ++i) sets += (i ? "," : "") + QuotedName(info.columns[i]) + "=?" + QString::number(i + 1);
        sqlite3_stmt* st =
            db.Prepare("UPDATE " + QuotedName(info.name) + " SET " + sets + " WHERE _rowid_=?" + QString::number(n + 1));
        for (int i = 0; i < n; ++i) bindValue(st, i + 1, r.buffer[size_t(i)]);
        // The rowid takes the number after the last column: with two columns the text reads WHERE
        // _rowid_=?3.
        sqlite3_bind_int64(st, n + 1, rowid);
        db.StepWrite(st, "update " + info.name);
    }
    // Read the row back as stored (column affinity may have converted values).
    sqlite3_stmt* st = db.Prepare("SELECT * FROM " + QuotedName(info.name) + " WHERE _rowid_=?1");
    sqlite3_bind_int64(st, 1, rowid);
    Row row;
    row.rowid = rowid;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        for (int i = 0; i < n; ++i) row.values.push_back(ColumnValue(st, i));
    // Ends the read before anything below can throw, so that the statement does not stay open on
    // the table.
    sqlite3_reset(st);
    TableCache& cache = *r.cache;
    if (rc == SQLITE_ROW) {
        // A copy that is not loaded needs no row, as it will be read whole. The version goes up
        // either way, which makes other recordsets find their rows again and retires the flat
        // tables.
        if (cache.loaded) cache.Insert(std::move(row));
        ++cache.version;
    } else if (db.inTransaction || !sqlite3_get_autocommit(db.db)) {
        // Inside a transaction the failure ends it: the guard rolls the row back.
        db.Fail(rc, "read back " + info.name);
    } else {
        // Outside one the row has landed in the file before the read back
        // failed: the write is no failure, and the copy, which cannot hold
        // the row as stored, is read again from the file at its next use.
        db.InvalidateCaches();
    }
    if (r.kind == Kind::Dynaset && r.editMode == RecordsetImpl::EditMode::AddNew) {
        // The dynaset that added the row gets it at the end of its snapshot, whatever its sort
        // order; other open dynasets do not see it.
        r.snapshot.push_back(rowid);
        // At eof the position must remain past the end. With three rows it is 3, which after the
        // addition would be the new row, so it becomes 4.
        if (r.eof) r.position = long(r.snapshot.size());
    }
    r.editMode = RecordsetImpl::EditMode::None;
    r.buffer.clear();
    r.lastModified = rowid;
}

void Recordset::CancelUpdate() {
    impl_->Check();
    if (impl_->editMode == RecordsetImpl::EditMode::None) throw DbError(kDbUpdateWithoutEdit, TableName());
    impl_->editMode = RecordsetImpl::EditMode::None;
    impl_->buffer.clear();
}

bool Recordset::EditInProgress() const { return impl_->editMode != RecordsetImpl::EditMode::None; }

void Recordset::Delete() {
    RecordsetImpl& r = *impl_;
    const Row* row = r.CurrentOrThrow();
    // Copied now, because the row itself is destroyed when the shared copy erases it.
    const qint64 rowid = row->rowid;
    DatabaseImpl& db = *r.db;
    db.BeforeWrite();
    sqlite3_stmt* st = db.Prepare("DELETE FROM " + QuotedName(r.cache->info.name) + " WHERE _rowid_=?1");
    sqlite3_bind_int64(st, 1, rowid);
    // The file is written first. If that throws, the shared copy still has the row and both agree.
    db.StepWrite(st, "delete from " + r.cache->info.name);
    TableCache& cache = *r.cache;
    if (cache.loaded) cache.Erase(rowid);
    ++cache.version;
    r.editMode = RecordsetImpl::EditMode::None;
    if (r.kind == Kind::Table) {
        r.currentKey.rowid = rowid;
        r.onRow = false;
        r.beforeKey = true;
        // Stands before the successor, as Refresh does for a row deleted elsewhere, so the next
        // MoveNext does not skip a row. A dynaset keeps its position and reports the row as
        // deleted until it is moved.
        r.it = cache.index.lower_bound(r.currentKey);
        r.seenVersion = cache.version;
    }
}

void Recordset::DeleteAll() {
    RecordsetImpl& r = *impl_;
    r.Check();
    if (r.kind != Kind::Table) throw DbError(kDbInvalidArgument, QStringLiteral("DeleteAll on a dynaset"));
    DatabaseImpl& db = *r.db;
    db.BeforeWrite();
    try {
        db.Exec("DELETE FROM " + QuotedName(r.cache->info.name));
    } catch (...) {
        // The write is noted on the failing path too, before the exception goes on to the caller.
        db.NoteWrite();
        throw;
    }
    db.NoteWrite();
    TableCache& cache = *r.cache;
    cache.index.clear();
    cache.byRowid.clear();
    // An emptied table is fully known, so the copy counts as loaded without a read.
    cache.loaded = true;
    ++cache.version;
    r.editMode = RecordsetImpl::EditMode::None;
    r.buffer.clear();
    r.seenVersion = cache.version;
    // The position is set right here; a first load still pending would otherwise set it again at
    // the next refresh.
    r.firstOnLoad = false;
    r.SetNoCurrent(true, true);
}

qint64 Recordset::Bookmark() const { return impl_->CurrentOrThrow()->rowid; }
qint64 Recordset::LastModified() const {
    // 0 stands for no row written through this recordset so far.
    if (!impl_->lastModified) throw DbError(kDbNoCurrentRecord, TableName());
    return impl_->lastModified;
}

void Recordset::SetBookmark(qint64 bookmark) {
    RecordsetImpl& r = *impl_;
    r.Refresh();
    auto f = r.cache->byRowid.find(bookmark);
    if (f == r.cache->byRowid.end()) throw DbError(kDbRecordDeleted, TableName());
    if (r.kind == Kind::Table) {
        r.SetTablePosition(f->second);
        return;
    }
    auto pos = std::find(r.snapshot.begin(), r.snapshot.end(), bookmark);
    // The row exists in the table but is not in this snapshot, as when another recordset added it
    // after this dynaset was opened. A row that is gone altogether was reported as deleted above.
    if (pos == r.snapshot.end()) throw DbError(kDbInvalidArgument, QStringLiteral("bookmark"));
    r.position = long(pos - r.snapshot.begin());
    r.bof = r.eof = false;
}

}  // namespace Platform
