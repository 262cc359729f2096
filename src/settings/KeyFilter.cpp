#include "settings/KeyFilter.h"

#include "core/CallsignText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

KeyFilter::KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator)
    : QValidator(box), box_(box), kind_(kind), separator_(std::move(separator)) {}

KeyFilter* KeyFilter::Install(QLineEdit* box, Kind kind, std::function<QChar()> separator) {
    auto* f = new KeyFilter(box, kind, std::move(separator));
    box->setValidator(f);
    box->installEventFilter(f);
    return f;
}

KeyFilter* KeyFilter::InstallTextRule(QLineEdit* box, Kind kind) {
    auto* f = new KeyFilter(box, kind, {});
    box->setValidator(f);
    return f;
}

bool KeyFilter::Accepts(Kind kind, QChar typed, const QString& text, QChar separator) {
    if (typed == u'\b') return true;
    const bool digit = typed >= u'0' && typed <= u'9';
    switch (kind) {
        case Kind::Digits: return digit;
        case Kind::SignedDigits: return digit || typed == u'-';
        case Kind::Lifetime: return digit || (typed == separator && !text.contains(separator));
        case Kind::Callsign: {
            // Pasted and stored text may be lower case; every reader folds it.
            const QChar upper = typed >= u'a' && typed <= u'z' ? QChar(char16_t(typed.unicode() - 32)) : typed;
            return TarvelModule::IsCallsignCharacter(upper);
        }
        case Kind::Latitude:
        case Kind::Longitude: {
            const QString letters = kind == Kind::Latitude ? QStringLiteral("NSns") : QStringLiteral("EWew");
            // The degree sign, primes and seconds' quote as operators write them.
            const QString marks = QStringLiteral(".' \"\u00B0\u2032\u2033");
            return digit || marks.contains(typed) || letters.contains(typed);
        }
    }
    return false;
}

bool KeyFilter::AcceptsText(Kind kind, const QString& text, QChar separator) {
    QString before;
    for (QChar c : text) {
        if (c == u'\b' || !Accepts(kind, c, before, separator)) return false;
        before.append(c);
    }
    return true;
}

QChar KeyFilter::separator() const { return separator_ ? separator_() : QLatin1Char('.'); }

void KeyFilter::LimitTo(int highest) {
    highest_ = highest;
    QString text = box_->text();
    int pos = box_->cursorPosition();
    if (validate(text, pos) == Acceptable && text != box_->text()) box_->setText(text);
}

namespace {
// Whether a run of digits stands for a number above highest, read without
// converting it (a hundred digits are no double).
bool above(const QString& digits, int highest) {
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0') ++first;
    const QString limit = QString::number(highest);
    const qsizetype length = digits.size() - first;
    if (length != limit.size()) return length > limit.size();
    return QStringView(digits).mid(first).compare(limit) > 0;
}
}  // namespace

QValidator::State KeyFilter::validate(QString& input, int& pos) const {
    if (!AcceptsText(kind_, input, separator())) return Invalid;
    if (highest_ < 0 || (kind_ != Kind::Digits && kind_ != Kind::Lifetime)) return Acceptable;
    const QString whole = kind_ == Kind::Lifetime ? input.section(separator(), 0, 0) : input;
    if (above(whole, highest_)) {
        input = QString::number(highest_);
        pos = int(input.size());
    }
    return Acceptable;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter applies a position box; the dialog must not take it as a click
    // of its default button.
    if ((kind_ == Kind::Latitude || kind_ == Kind::Longitude) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Q_EMIT box_->returnPressed();
        return true;
    }
    // A typed letter shows in upper case; stored rows and pasted text keep
    // theirs (every reader folds the case).
    if (kind_ == Kind::Callsign && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString typed = key->text();
        if (typed.size() != 1 || typed.at(0).unicode() < 32) return false;
        const QString upper = typed.toUpper();
        if (upper == typed) return false;
        box_->insert(upper);
        return true;
    }
    return false;
}
