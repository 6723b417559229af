/*
 * Shows a status note in whatever width the label has, shortening a quoted path before anything
 * else. The full note is kept apart from the displayed text and fitted again on every resize, so
 * widening the label brings back what was cut. The tooltip carries the whole note.
 */
#include "shell/qt/StatusNoteLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace korva {

QString fitStatusNote(const QString& note, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(note) <= width) return note;
    const qsizetype open = note.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : note.indexOf(QLatin1Char('"'), open + 1);
    // False without quotes, with a single quote, and for an empty pair, where close is just open +
    // 1. Such notes are cut at their end.
    if (close > open + 1) {
        // Both quote marks survive the cut: the opening one ends this part and the closing one
        // starts the next.
        const QString before = note.left(open + 1);
        const QString after = note.mid(close);
        const QString ellipsis(QChar(0x2026));
        const int afterWidth = metrics.horizontalAdvance(after);
        // The path shortened in its middle, as far as needed.
        const int room = width - metrics.horizontalAdvance(before) - afterWidth;
        if (room >= metrics.horizontalAdvance(ellipsis)) {
            const QString quoted = note.mid(open + 1, close - open - 1);
            return before + metrics.elidedText(quoted, Qt::ElideMiddle, room) + after;
        }
        // Not even the words before the path fit beside the reason: they are cut at their
        // end and the path goes, the reason stays.
        const int beforeRoom = width - afterWidth - metrics.horizontalAdvance(ellipsis);
        if (beforeRoom > 0) {
            const QString cut = metrics.elidedText(before, Qt::ElideRight, beforeRoom);
            if (!cut.isEmpty()) return cut + ellipsis + after;
        }
    }
    return metrics.elidedText(note, Qt::ElideRight, width);
}

StatusNoteLabel::StatusNoteLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void StatusNoteLabel::setNote(const QString& note) {
    note_ = note;
    setToolTip(note);
    fit();
}

// A zero minimum width lets a layout squeeze the label below its text, which is what makes fitting
// necessary.
QSize StatusNoteLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusNoteLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void StatusNoteLabel::fit() {
    const QString shown = fitStatusNote(note_, fontMetrics(), contentsRect().width());
    // Setting an unchanged text again would only cause needless layout work during resizing.
    if (shown != text()) setText(shown);
}

} // namespace korva
