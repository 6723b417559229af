/*
 * Stateless conversions between the program's stored bytes or numbers and Qt's types; file names
 * go through QFile's encoding, not the code page.
 */
#include "platform/qt/QtText.h"

#include "platform/CodePage.h"
#include "platform/UiServices.h"

#include <QFile>

namespace platform {

QString fromCp1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // Where char is signed, the byte 0xE9 is -23; the cast makes it 233 before the look-up.
    for (const char byte : bytes)
        text.append(
            QChar(static_cast<char16_t>(cp1252ToUnicode(static_cast<unsigned char>(byte)))));
    return text;
}

std::string toCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    // Whole code points, not QChars: a character stored as a surrogate pair gives one byte instead
    // of two.
    const std::u32string codePoints = text.toStdU32String();
    for (const char32_t codePoint : codePoints)
        bytes.push_back(static_cast<char>(unicodeToCp1252(codePoint)));
    return bytes;
}

QString messageFromCp1252(std::string_view bytes) {
    return fromCp1252(messageLines(bytes));
}

QString displayPath(const NativePath& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.bytes()));
}

NativePath nativePath(const QString& name) {
    return NativePath(QFile::encodeName(name).toStdString());
}

// 0x00FF8040 gives red 64, green 128 and blue 255; the top byte is ignored.
QColor colorFromStored(uint32_t stored) {
    return QColor(static_cast<int>(stored & 0xFF), static_cast<int>((stored >> 8) & 0xFF),
                  static_cast<int>((stored >> 16) & 0xFF));
}

uint32_t storedFromColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

} // namespace platform
