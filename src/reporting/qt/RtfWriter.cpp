/*
 * Turns a RichReport into the bytes of an RTF file. Each call of writeRtf makes one writer, which
 * works inwards from sections to documents, paragraphs and text runs, every level returning its
 * piece of RTF. Fonts and colours are collected in two lists on the way, and the text refers to
 * them by position. The head of the file is put together last, when both lists are complete, and
 * placed in front of the body.
 */
#include "reporting/qt/RtfWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <cmath>

#include "reporting/qt/RichReport.h"

namespace korva {

namespace {

// Serves a single write: the font and colour lists are never cleared, and the report is held by
// reference, so it must outlive the writer.
class RtfWriter {
public:
    explicit RtfWriter(const RichReport& report) : report_(report) {}

    QByteArray write() {
        // The tables come first in the file but are filled while the body is written.
        QByteArray body;
        bool first = true;
        for (const RichSection& section : report_.sections()) {
            if (!first) body += "\\sect";
            first = false;
            body += "\\sectd\\sbkpage" + sectionSettings(section) + "\n";
            // Header and footer may be null or empty and then get no group; the body is
            // dereferenced untested, so a section must have one.
            if (section.header && !section.header->isEmpty())
                body += "{\\header " + document(*section.header, true) + "}\n";
            if (section.footer && !section.footer->isEmpty())
                body += "{\\footer " + document(*section.footer, true) + "}\n";
            body += document(*section.body, false);
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil " + escape(fonts_[i]) + ";}";
        out += "}\n{\\colortbl;";
        for (const QColor& c : colors_) {
            out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                   QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ";";
        }
        out += "}\n\\paperw" + QByteArray::number(report_.pageWidth()) + "\\paperh" +
               QByteArray::number(report_.pageHeight()) + "\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    QByteArray sectionSettings(const RichSection& s) const {
        return "\\pgwsxn" + QByteArray::number(report_.pageWidth()) + "\\pghsxn" +
               QByteArray::number(report_.pageHeight()) + "\\marglsxn" +
               QByteArray::number(s.leftMargin) + "\\margrsxn" + QByteArray::number(s.rightMargin) +
               "\\margtsxn" + QByteArray::number(s.topMargin) + "\\margbsxn" +
               QByteArray::number(s.bottomMargin) + "\\headery" +
               QByteArray::number(kHeaderDistanceTwips) + "\\footery" +
               QByteArray::number(kHeaderDistanceTwips) + (s.mirrorMargins ? "\\margmirsxn" : "");
    }

    // The body's last paragraph is ended by \sect or by the end of the file, and a \par there
    // would add an empty paragraph. Headers and footers pass closeLast to end theirs inside their
    // own group.
    QByteArray document(const QTextDocument& doc, bool closeLast) {
        QByteArray out;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            out += paragraph(block);
            const bool last = !block.next().isValid();
            if (!last || closeLast) out += "\\par";
            out += "\n";
        }
        return out;
    }

    // \pard and \plain drop the settings of the paragraph before, so left-aligned text needs no
    // alignment word. Margins and indents are rounded but not converted; RTF reads them as twips,
    // 1440 to the inch.
    QByteArray paragraph(const QTextBlock& block) {
        const QTextBlockFormat f = block.blockFormat();
        QByteArray out = "\\pard\\plain";
        if (f.alignment() & Qt::AlignHCenter)
            out += "\\qc";
        else if (f.alignment() & Qt::AlignRight)
            out += "\\qr";
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out += "\\pagebb";
        // The word processor lays the pages out again: it keeps headings with their text.
        if (isHeading(block)) out += "\\keepn";
        if (f.leftMargin() != 0) out += "\\li" + QByteArray::number(qRound(f.leftMargin()));
        if (f.textIndent() != 0) out += "\\fi" + QByteArray::number(qRound(f.textIndent()));
        // \tqr and \tqc apply to the \tx that follows them, so the kind must come before the
        // position.
        for (const QTextOption::Tab& tab : TabStops(f)) {
            if (tab.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (tab.type == QTextOption::CenterTab)
                out += "\\tqc";
            out += "\\tx" + QByteArray::number(qRound(tab.position));
        }
        out += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) out += run(fragment, *block.document());
        }
        return out;
    }

    // The braces around a run end its font, size and style, so nothing has to be switched off for
    // the next one.
    QByteArray run(const QTextFragment& fragment, const QTextDocument& doc) {
        const QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat()) return picture(f.toImageFormat(), doc);
        QByteArray out = "{";
        QString family = f.fontFamilies().toStringList().value(0);
        if (family.isEmpty()) family = doc.defaultFont().family();
        out += "\\f" + QByteArray::number(fontIndex(family));
        const double points =
            f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
        // RTF counts in half points: 10.5 points gives \fs21.
        out += "\\fs" + QByteArray::number(qRound(points * 2));
        if (f.fontWeight() >= QFont::Bold) out += "\\b";
        if (f.fontItalic()) out += "\\i";
        if (f.fontUnderline()) out += "\\ul";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        // This blank only ends the last control word and is not shown; without it the text "12"
        // after \fs20 would read as \fs2012.
        out += ' ';
        // A word processor fills the field with the page number; the fragment's own text is the
        // result stored until then.
        if (f.hasProperty(kPageFieldProperty)) {
            out += "{\\field{\\*\\fldinst PAGE}{\\fldrslt " + escape(fragment.text()) + "}}";
        } else {
            out += escape(fragment.text());
        }
        out += "}";
        return out;
    }

    QByteArray picture(const QTextImageFormat& f, const QTextDocument& doc) {
        const QImage image =
            doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        if (image.isNull()) return {};
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QSizeF goal = pictureSize(f);
        // \picw and \pich give the image's pixels, the goal values the size it is shown at, in
        // twips.
        QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                         QByteArray::number(image.height()) + "\\picwgoal" +
                         QByteArray::number(qRound(goal.width())) + "\\pichgoal" +
                         QByteArray::number(qRound(goal.height())) + "\n";
        const QByteArray hex = png.toHex();
        for (int i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128) + "\n";
        out += "}";
        return out;
    }

    // The number returned goes straight into the body, so entries may only be appended, never
    // sorted or removed. The first font met becomes 0, the one \deff0 names.
    int fontIndex(const QString& family) {
        int index = fonts_.indexOf(family);
        if (index < 0) {
            fonts_.append(family);
            index = static_cast<int>(fonts_.size()) - 1;
        }
        return index;
    }

    int colorIndex(const QColor& color) {
        // Alpha is dropped before the search, so colours that differ only in transparency share
        // one entry.
        const QColor opaque = QColor(color.rgb());
        int index = colors_.indexOf(opaque);
        if (index < 0) {
            colors_.append(opaque);
            index = static_cast<int>(colors_.size()) - 1;
        }
        return index + 1; // entry 0 is the automatic colour
    }

    static QByteArray escape(const QString& text) {
        QByteArray out;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (c == QChar::LineSeparator || c == '\n') {
                out += "\\line ";
            } else if (c >= 0x20 && c < 0x80) {
                out += static_cast<char>(c);
            } else if (c >= 0x80) {
                out += "\\u" + QByteArray::number(static_cast<int16_t>(c)) + "?";
            }
        }
        return out;
    }

    const RichReport& report_;
    QStringList fonts_;
    QList<QColor> colors_;
};

} // namespace

QByteArray writeRtf(const RichReport& report) {
    return RtfWriter(report).write();
}

} // namespace korva
