/*
 * Turns the text Qt gives for picked and dropped files back into native path bytes: picked names
 * by comparing folder entries on disk, dropped URLs by percent-decoding.
 */
#include "shell/qt/PickedFiles.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "platform/FileSystem.h"
#include "platform/qt/QtText.h"

namespace korva {

platform::NativePath pickedFile(const QString& name) {
    platform::FileSystem& fs = platform::fileSystem();
    const platform::NativePath encoded = platform::nativePath(name);
    if (encoded.empty() || fs.exists(encoded)) return encoded;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return encoded;
    const QString shownLeaf = name.mid(slash + 1);
    // The recursion ends at a path that exists, at "/" or at a name without a slash. With only
    // "/a" on disk, "/a/b/c" first resolves "/a/b", whose own folder "/a" comes back at once.
    const platform::NativePath folder =
        slash == 0 ? platform::NativePath("/") : pickedFile(name.left(slash));
    for (const platform::DirEntry& entry : fs.listDirectory(folder)) {
        if (platform::displayPath(platform::NativePath(entry.name)) == shownLeaf) {
            return folder / entry.name;
        }
    }
    return folder / platform::nativePath(shownLeaf).bytes();
}

platform::NativePath droppedFile(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // The encoded path keeps each byte that is not UTF-8 as its own "%XX"; the decoded text
    // would have lost it.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return platform::NativePath(path.toStdString());
}

} // namespace korva
