#include "messaging/CommandParser.h"

#include "core/RecordCodec.h"

#include <cmath>

namespace DDEServerCommands {
namespace {

constexpr std::array<const char16_t*, kWordCount> kWords = {
    u"test", u"shutdown", u"iconify", u"activate", u"resetwindows", u"log", u"lookup", u"prefixlookup",
    u"spotlookup", u"getprefix", u"clearspots", u"plotprefix", u"plotfullprefix", u"plotfullcall", u"plotcall",
    u"plotgrid", u"plotloggedqso", u"clearloggedqsos", u"displayloggedqsos", u"completeloggedqsos",
    u"selectposition", u"showgrid", u"updatewithgrid", u"newlog", u"updateprogress", u"updatestatus",
    u"updatelogfilter", u"beaconlookup", u"selectbearing", u"rotatesp", u"rotatelp", u"updateoveridecall",
    u"updateoverideentity", u"newawards",
};

// A word left without its text, or one that would hide a later word behind
// it in the first-match walk, stops the build.
constexpr bool startsWith(const char16_t* text, const char16_t* head) {
    for (; *head; ++text, ++head)
        if (*text != *head) return false;
    return true;
}
constexpr bool wordsAreWellFormed() {
    for (size_t i = 0; i < kWords.size(); ++i) {
        if (kWords[i] == nullptr || *kWords[i] == u'\0') return false;
        for (size_t j = i + 1; j < kWords.size(); ++j)
            if (startsWith(kWords[j], kWords[i])) return false;
    }
    return true;
}
static_assert(wordsAreWellFormed(), "every command word needs a text, and no word may start a later one");

}  // namespace

QString WordText(Word w) { return QString::fromUtf16(kWords[size_t(w)]); }

ParsedCommand ParseCommand(QStringView command) {
    ParsedCommand p;
    int index = 0;
    if (!DDECommon::ParseInt16(command.left(3), index)) return p;
    p.indexOk = true;
    p.programIndex = index;
    const QStringView rest = command.size() > 3 ? command.mid(3) : QStringView();
    for (int i = 0; i < kWordCount; ++i) {
        const QStringView word(kWords[size_t(i)]);
        if (rest.size() < word.size()) continue;
        if (rest.left(word.size()).compare(word, Qt::CaseInsensitive) != 0) continue;
        p.matched = true;
        p.word = Word(i);
        p.argument = rest.mid(word.size()).toString();
        break;
    }
    return p;
}

double LeadingNumber(QStringView text) {
    // As a Val() reads: blanks skipped, optional sign, digits with one point.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    QString digits;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) digits += text[i++];
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == u'.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

long RoundHalfEven(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 2e9) return 0;
    return long(std::nearbyint(value));  // default rounding mode: half to even
}

}  // namespace DDEServerCommands
