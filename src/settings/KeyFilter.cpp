#include "settings/KeyFilter.h"

#include "core/CallsignText.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"
#include "platform/Vb.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

KeyFilter::KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator)
    : QValidator(box), box_(box), kind_(kind), separator_(std::move(separator)) {}

namespace {
bool isNumberKind(KeyFilter::Kind kind) {
    return kind == KeyFilter::Kind::Digits || kind == KeyFilter::Kind::SignedDigits || kind == KeyFilter::Kind::Lifetime;
}
}  // namespace

KeyFilter* KeyFilter::Install(QLineEdit* box, Kind kind, std::function<QChar()> separator) {
    auto* f = new KeyFilter(box, kind, std::move(separator));
    box->setValidator(f);
    box->installEventFilter(f);
    if (isNumberKind(kind)) {
        f->before_ = box->text();
        // Text set by code (a load, a peer) is what an edit starts from;
        // what is typed counts once the box takes it.
        QObject::connect(box, &QLineEdit::textChanged, f, [f](const QString& text) {
            if (!f->box_->isModified()) f->before_ = text;
        });
        QObject::connect(box, &QLineEdit::editingFinished, f, [f] { f->refuseUnread(); });
    }
    return f;
}

QString KeyFilter::NotANumber(const QString& text, const QString& why) {
    return QStringLiteral("\"%1\" is not a number (%2)").arg(text, why);
}

QString KeyFilter::BelowRange(const QString& text, int lowest) {
    return QStringLiteral("\"%1\" is not taken: it is below %2, the least this box takes").arg(text).arg(lowest);
}

void KeyFilter::refuseUnread() {
    const QString text = box_->text();
    if (text.trimmed().isEmpty()) return;
    const Platform::Vb::NumberReading r = Platform::Vb::ReadTypedNumber(text);
    QString refusal;
    if (!r.value) refusal = NotANumber(text, r.why);
    else if (kind_ != Kind::SignedDigits && *r.value < 0) refusal = BelowRange(text, 0);
    if (refusal.isEmpty()) {
        before_ = text;
        return;
    }
    // Shown again first: the box's own handlers store what reads, never this.
    box_->setText(before_);
    Platform::MessageSink::Show(refusal, QStringLiteral("Tarvel"));
}

bool KeyFilter::NumberCharacter(QChar c, QChar separator) {
    const Platform::Locale::Facts& f = Platform::Locale::Current();
    return c.category() == QChar::Number_DecimalDigit || QStringLiteral("+-.,\u066B\u066C\u2212").contains(c) ||
           c == separator || c == f.decimal || c == f.grouping || c.isSpace() || Platform::Vb::IsNumeral(c);
}

KeyFilter* KeyFilter::InstallTextRule(QLineEdit* box, Kind kind) {
    auto* f = new KeyFilter(box, kind, {});
    box->setValidator(f);
    return f;
}

bool KeyFilter::Accepts(Kind kind, QChar typed, const QString& text, QChar separator) {
    if (typed == u'\b') return true;
    Q_UNUSED(text);
    switch (kind) {
        case Kind::Digits:
        case Kind::SignedDigits:
        case Kind::Lifetime: return NumberCharacter(typed, separator);
        case Kind::Callsign: {
            // Pasted and stored text may be lower case; every reader folds it.
            const QChar upper = typed >= u'a' && typed <= u'z' ? QChar(char16_t(typed.unicode() - 32)) : typed;
            return TarvelModule::IsCallsignCharacter(upper);
        }
        case Kind::Latitude:
        case Kind::Longitude:
            // Dropping a mark the reader does not know ("40º14'N" as
            // "4014'N") would make another angle of the rest.
            return typed.isPrint();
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

QValidator::State KeyFilter::validate(QString& input, int& pos) const {
    if (!AcceptsText(kind_, input, separator())) return Invalid;
    if (highest_ < 0 || (kind_ != Kind::Digits && kind_ != Kind::Lifetime)) return Acceptable;
    // A run of digits past any double reads as infinite, so above too.
    const std::optional<double> v = Platform::Vb::ReadTypedNumber(input).value;
    if (v && std::trunc(*v) > highest_) {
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
