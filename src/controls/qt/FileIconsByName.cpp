/*
 * Chooses icons and type texts for file list entries and sets up file dialogs to use them. An
 * entry is tested as root, then folder, then by the name patterns of the MIME database, with a
 * plain icon or the suffix as the last resort. Dialogs share one provider object, which is never
 * deleted.
 */
#include "controls/qt/FileIconsByName.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>

namespace korva {

namespace {

const QStyle* style() {
    return QApplication::style();
}

// The type its name gives a file: the first type whose patterns match the name; none when no
// pattern does. Only the name is looked at.
QMimeType typeByName(const QFileInfo& info) {
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(info.fileName());
    return types.isEmpty() ? QMimeType() : types.constFirst();
}

} // namespace

QIcon FileIconsByName::icon(IconType type) const {
    switch (type) {
    case Computer:
        return style()->standardIcon(QStyle::SP_ComputerIcon);
    case Desktop:
        return style()->standardIcon(QStyle::SP_DesktopIcon);
    case Trashcan:
        return style()->standardIcon(QStyle::SP_TrashIcon);
    case Network:
        return style()->standardIcon(QStyle::SP_DriveNetIcon);
    case Drive:
        return style()->standardIcon(QStyle::SP_DriveHDIcon);
    case Folder:
        return style()->standardIcon(QStyle::SP_DirIcon);
    case File:
        break;
    }
    return style()->standardIcon(QStyle::SP_FileIcon);
}

// The root is a folder too, so it must be tested first. A link to a folder counts as a folder here
// and gets the folder icon; only type() tells the two apart.
QIcon FileIconsByName::icon(const QFileInfo& info) const {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    const QIcon plain =
        info.isSymLink() ? style()->standardIcon(QStyle::SP_FileLinkIcon) : icon(File);
    const QMimeType mime = typeByName(info);
    if (!mime.isValid()) return plain;
    // The theme's icon for the exact type wins, then its generic one; the plain or link icon shows
    // only when the theme has neither.
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), plain));
}

QString FileIconsByName::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("Drive");
    if (info.isDir())
        return info.isSymLink() ? QStringLiteral("Folder Link") : QStringLiteral("Folder");
    const QMimeType mime = typeByName(info);
    if (mime.isValid()) return mime.comment().isEmpty() ? mime.name() : mime.comment();
    // With no matching type, a name ending in ".qqq" reads "QQQ File" and one without a suffix
    // just "File".
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

FileIconsByName* fileIconsByName() {
    static FileIconsByName* const provider = new FileIconsByName;
    return provider;
}

void useFileIconsByName(QFileDialog& dialog) {
    // The toolkit's own dialog, whose lists take the provider; a desktop's native dialog would
    // keep its own icon reading.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(fileIconsByName());
    // The view is found by the toolkit's internal object name and exists only once the dialog uses
    // its own widgets, so the option above comes first. If it is not found, the columns stay as
    // they are.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        fitDetailColumns(*details);
}

// The view needs its model already set, since the columns are counted now. Last-section stretching
// is switched off so that only column 0 takes the spare width.
void fitDetailColumns(QTreeView& details) {
    QHeaderView* header = details.header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(details.fontMetrics().horizontalAdvance(QStringLiteral("Name")) +
                                  16);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace korva
