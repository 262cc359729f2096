#pragma once
// Small makers for the configuration window's controls: each gives the
// control its objectName ("Name" or "Name(i)"), caption and tooltip, so the
// tab builders read as lists of controls. A control with a handle
// (ConfigBoxes::Id) is named from it, and marked with it, so the window finds
// it by handle (TarvelConfig::boxControl), never by a name spelt twice.
#include "core/WindowBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <array>
#include <initializer_list>

namespace ConfigWidgets {

// The properties that mark a control with its handle and element (-1: none).
inline constexpr char kBoxProperty[] = "configBox";
inline constexpr char kElementProperty[] = "configBoxElement";

// A control's name: its handle's (and element's), or a text for a control
// without a handle (a frame, a button). Only a handle converts by itself: a
// text is named as one, so a name spelt where a handle belongs is no
// control the window finds by handle, and does not compile.
struct ControlName {
    QString text;
    int box = -1;
    int element = -1;
    ControlName() = default;
    explicit ControlName(const QString& t) : text(t) {}
    explicit ControlName(const char* t) : text(QString::fromLatin1(t)) {}
    ControlName(ConfigBoxes::Id id) : text(ConfigBoxes::ObjectName(id)), box(int(id)) {}
    ControlName(ConfigBoxes::Id id, int n) : text(ConfigBoxes::ObjectName(id, n)), box(int(id)), element(n) {}
    // Element n of this array.
    ControlName Element(int n) const {
        if (box < 0) return ControlName(ConfigBoxes::ElementName(text, n));
        return ControlName(ConfigBoxes::Id(box), n);
    }
};

inline ControlName ArrayName(const QString& name, int index) { return ControlName(ConfigBoxes::ElementName(name, index)); }
inline ControlName ArrayName(ConfigBoxes::Id id, int index) { return ControlName(id, index); }

template <class W>
W* Named(W* w, const ControlName& name, const QString& tip = QString()) {
    w->setObjectName(name.text);
    if (name.box >= 0) {
        w->setProperty(kBoxProperty, name.box);
        w->setProperty(kElementProperty, name.element);
    }
    if (!tip.isEmpty()) w->setToolTip(tip);
    return w;
}

inline QCheckBox* Check(QWidget* parent, const ControlName& name, const QString& caption, const QString& tip = QString()) {
    return Named(new QCheckBox(caption, parent), name, tip);
}
inline QPushButton* Button(QWidget* parent, const ControlName& name, const QString& caption,
                           const QString& tip = QString()) {
    auto* b = Named(new QPushButton(caption, parent), name, tip);
    b->setAutoDefault(false);
    return b;
}
inline QLineEdit* Text(QWidget* parent, const ControlName& name, const QString& tip = QString(), bool right = false) {
    auto* e = Named(new QLineEdit(parent), name, tip);
    if (right) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}
inline QGroupBox* Frame(QWidget* parent, const ControlName& name, const QString& title) {
    return Named(new QGroupBox(title, parent), name);
}
inline QLabel* Label(QWidget* parent, const QString& caption, const QString& tip = QString(),
                     const ControlName& name = ControlName()) {
    auto* l = Named(new QLabel(caption, parent), name, tip);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// An option array "Name(0)".."Name(N-1)" in one exclusive group; captions
// and tips by index ("" tip for none).
template <std::size_t N>
QButtonGroup* Options(std::array<QRadioButton*, N>& out, QWidget* parent, const ControlName& name,
                      std::initializer_list<const char*> captions, std::initializer_list<const char*> tips = {}) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto c = captions.begin();
    auto t = tips.begin();
    for (std::size_t i = 0; i < N; ++i) {
        const QString caption = c != captions.end() ? QString::fromUtf8(*c++) : QString();
        const QString tip = t != tips.end() ? QString::fromUtf8(*t++) : QString();
        out[i] = Named(new QRadioButton(caption, parent), name.Element(int(i)), tip);
        group->addButton(out[i], int(i));
    }
    return group;
}

}  // namespace ConfigWidgets
