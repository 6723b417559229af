#pragma once
// The status line's note (an autosave that could not write, and why). The note names a file by
// its whole path, which may be wider than the status line: the path is shortened in its middle
// so that what comes after it, the reason, stays in view; the whole note is the label's tool
// tip.
#include <QLabel>
#include <QString>

class QFontMetrics;

namespace korva {

// `note` as it fits `width` pixels in `metrics`: whole when it fits; else its first quoted part
// ("...") shortened in the middle with an ellipsis, as far as needed; else, when even that is
// too wide, cut at the end.
QString fitStatusNote(const QString& note, const QFontMetrics& metrics, int width);

class StatusNoteLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusNoteLabel(QWidget* parent = nullptr);
    void setNote(const QString& note);
    const QString& note() const { return note_; }
    // The status line gives the note what room it has: the note never widens the window.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString note_;
};

} // namespace korva
