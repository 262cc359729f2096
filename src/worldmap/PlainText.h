#pragma once
// Texts made of what peers send (calls, comments, frequencies) shown where
// Qt would take markup: a tooltip that could read as rich text is escaped,
// keeping its runs of blanks.
#include <QString>
#include <QTextDocument>

namespace WorldMap {

inline QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<qt style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace WorldMap
