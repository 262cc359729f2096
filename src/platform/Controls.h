#pragma once
// Finding a window's controls by their names. Every control is a widget whose
// objectName is its name; a member of a control array is named "Name(i)".
// Names compare without case, as the bus's item names and the settings do.
// Controls of another window (a dialog parented to this one) are not this
// window's.
#include <QList>
#include <QString>

class QWidget;

namespace Platform::Controls {

// "Name(3)" for index 3 of the array Name.
QString ArrayName(const QString& name, int index);

// The window's control of that name ("Name" or "Name(i)"), nullptr when none.
QWidget* Find(const QWidget* window, const QString& name);
QWidget* Find(const QWidget* window, const QString& name, int index);

// The window's named controls, in creation order (the order their owners
// made them), without the window itself.
QList<QWidget*> ControlsOf(const QWidget* window);

// A control's text when it is a text box (QLineEdit, QTextEdit,
// QPlainTextEdit, an editable QComboBox) or a label (QLabel); for any other
// kind "" and *isText false.
QString TextOf(const QWidget* control, bool* isText = nullptr);

// What a control shows as its text, for the windows' read and write by name:
// a frame's caption, a button's text, else TextOf; "" for no control.
QString ShownText(const QWidget* control);
// Sets what ShownText reads, for a text box, label, frame or button; any
// other control, or none, is left as it is.
void SetShownText(QWidget* control, const QString& text);

struct TextItem {
    QString name;
    QString text;
};
// The window's text boxes and labels with their texts, in creation order.
QList<TextItem> TextItems(const QWidget* window);

}  // namespace Platform::Controls
