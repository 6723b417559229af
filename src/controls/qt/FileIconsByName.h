#pragma once
// Icons and type names for the file dialogs' lists and name completion, taken from an entry's
// name and its kind (folder, file, link) alone. No file is ever opened for them: reading a
// file to guess its type can block without end (a pipe, a device, a kernel log under /proc),
// and the models ask for icons on the thread that asks for an entry, the user-interface
// thread included.
#include <QAbstractFileIconProvider>

class QFileDialog;
class QTreeView;

namespace korva {

class FileIconsByName : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// One provider for the life of the program: a model's icon thread may still use it while a
// dialog is being destroyed.
FileIconsByName* fileIconsByName();

// Makes the file dialog the toolkit's own, not the desktop's native one, and gives its list and
// its name completion the provider above.
void useFileIconsByName(QFileDialog& dialog);

// Gives the details view of a folder list room for its Size, Type and Date columns: each as
// wide as its widest entry, the name taking the rest.
void fitDetailColumns(QTreeView& details);

} // namespace korva
