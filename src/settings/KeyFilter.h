#pragma once
// Character filters of the program's text boxes. One filter judges every
// change of a box's text, so typing, paste and drop are held to the same
// characters; moving, deleting and shortcuts pass. A filter refuses only
// characters that cannot change what the text is read as: every mark an
// operator may type for a number or an angle passes (the degree sign as
// any keyboard gives it, either decimal symbol, digits of any script), and
// the box's reader reads the text as typed or says why it cannot.
#include <QValidator>
#include <functional>

class QLineEdit;

class KeyFilter : public QValidator {
    Q_OBJECT
public:
    enum class Kind {
        Digits,        // a number's characters (NumberCharacter) and Backspace
        SignedDigits,  // the same (the rotator offset box)
        Lifetime,      // the same (hours)
        Callsign,      // what a callsign holds (A-Z, 0-9, "/", "-"), a letter typed in upper case
        Latitude,      // every printable character and Backspace: ReadQthAngle judges the text
        Longitude,     // the same
    };
    // Installs itself on box; separator() gives the decimal separator (Lifetime).
    static KeyFilter* Install(QLineEdit* box, Kind kind, std::function<QChar()> separator = {});
    // A Digits box whose number (a Lifetime box whose whole part) exceeds
    // highest shows highest instead, however the text came (typed, pasted,
    // dropped or set by code): a run of digits too long for any reader never
    // stands in the box.
    void LimitTo(int highest);
    // A number box (Install) whose text does not read as a number when the
    // operator leaves it or presses Enter is refused with a word, quoting
    // the text ("\"10,6\" is not a number (the grouping symbol \",\" stands
    // only between groups of three digits)"), and shows again what it held
    // before the edit. So is a number below the least the box takes (0 for
    // Digits and Lifetime, whose keys hold no sign). An empty box is left as
    // it is.
    static QString NotANumber(const QString& text, const QString& why);
    static QString BelowRange(const QString& text, int lowest);

    // A digit of any script, a sign, "." "," and the Arabic decimal and
    // grouping symbols, the locale's own and a blank.
    static bool NumberCharacter(QChar c, QChar separator);
    // Only the rule on the box's text, for a box whose keys are handled by its
    // own window (the main window's position and K boxes).
    static KeyFilter* InstallTextRule(QLineEdit* box, Kind kind);

    // Whether a typed character passes into a box that holds text (Backspace is "\b").
    static bool Accepts(Kind kind, QChar typed, const QString& text, QChar separator);
    // Whether a box of this kind may hold text: every character passes and,
    // for Lifetime, the separator appears at most once.
    static bool AcceptsText(Kind kind, const QString& text, QChar separator);

    // A change that would make the box's text unacceptable (a paste of
    // "12JA1XYZ" into a digit box) is refused whole and the box keeps its text;
    // a number above the limit becomes the limit.
    State validate(QString& input, int& pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator);
    QChar separator() const;
    QLineEdit* box_;
    Kind kind_;
    std::function<QChar()> separator_;
    int highest_ = -1;  // none
    QString before_;  // the number box's text before the operator's edit
    void refuseUnread();
};
